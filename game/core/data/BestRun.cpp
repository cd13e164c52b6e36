/*
 * Turns a best run into a compact byte string and back. Encode writes a magic line, then the
 * fields in a fixed order, with the path as whole-number differences between neighbouring samples.
 * Decode reads that order back through Reader, whose failure flag stays set, and gives a run only
 * if the bytes parse, pass the range checks and are used up exactly. Writes and reads must change
 * together.
 */
#include "game/core/data/BestRun.h"

#include <cmath>

#include "engine/core/BitCast.h"
#include "engine/core/Varint.h"

namespace Kestrel::Core::Data {

namespace {

constexpr std::string_view kMagic = "fallline-best 1\n";
constexpr float kPositionUnits = 1024.0f;  // per world unit
constexpr float kAngleUnits = 100.0f;      // per degree
constexpr uint64_t kMostSamples = 1u << 20;

using engine::PutSigned;
using engine::PutVarint;

void PutText(std::string& out, std::string_view text) {
  PutVarint(out, text.size());
  out.append(text);
}

// 1.5 world units become 1536. A NaN lands on the upper edge, because fmin returns its other
// argument; casting a NaN would be undefined.
int64_t Quantize(float value, float units) {
  const double scaled = std::round(static_cast<double>(value) * units);
  // Far beyond any course: kept at the edge rather than overflowing.
  return static_cast<int64_t>(std::fmax(-4.0e15, std::fmin(4.0e15, scaled)));
}

// Reads what Encode wrote; every read checks what is left.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return at_ == bytes_.size(); }

  // Seven bits per byte, lowest first, the top bit set while more follow: AC 02 gives 44 + (2 <<
  // 7) = 300. Running out of bytes, or a tenth byte still asking for more, fails, and each later
  // read returns 0.
  uint64_t Varint() {
    uint64_t value = 0;
    for (int shift = 0; shift < 64 && ok_; shift += 7) {
      if (at_ >= bytes_.size()) break;
      const auto byte = static_cast<uint8_t>(bytes_[at_++]);
      value |= static_cast<uint64_t>(byte & 0x7f) << shift;
      if ((byte & 0x80) == 0) return value;
    }
    ok_ = false;
    return 0;
  }
  // The lowest bit carries the sign: raw 3 gives 1 ^ -1 = -2, raw 4 gives 2.
  int64_t Signed() {
    const uint64_t raw = Varint();
    return static_cast<int64_t>(raw >> 1) ^ -static_cast<int64_t>(raw & 1);
  }
  std::string Text() {
    const uint64_t length = Varint();
    // Compared with what is left, as at_ + length could wrap for a huge length.
    if (!ok_ || length > bytes_.size() - at_) {
      ok_ = false;
      return {};
    }
    std::string text(bytes_.substr(at_, length));
    at_ += length;
    return text;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

std::string BestRun::Encode() const {
  std::string out(kMagic);
  out.reserve(kMagic.size() + recording.size() + content.size() + path.size() * 6 + 32);
  PutSigned(out, raceTime);
  PutText(out, content);
  PutVarint(out, engine::BitCast<uint32_t>(physicsStep));
  PutText(out, recording);
  PutVarint(out, path.size());
  int64_t last[4] = {0, 0, 0, 0};
  for (const RiderPathSample& sample : path) {
    const int64_t now[4] = {Quantize(sample.position.x, kPositionUnits),
                            Quantize(sample.position.y, kPositionUnits),
                            Quantize(sample.position.z, kPositionUnits),
                            Quantize(sample.angle, kAngleUnits)};
    // The first sample is stored whole, since last starts at 0: x of 1.5 then 1.625 writes 1536,
    // then 128.
    for (int i = 0; i < 4; ++i) {
      PutSigned(out, now[i] - last[i]);
      last[i] = now[i];
    }
  }
  return out;
}

std::optional<BestRun> BestRun::Decode(std::string_view bytes) {
  if (!bytes.starts_with(kMagic)) return std::nullopt;
  Reader in(bytes.substr(kMagic.size()));
  BestRun run;
  const int64_t raceTime = in.Signed();
  if (raceTime < 0 || raceTime > INT32_MAX) return std::nullopt;
  run.raceTime = static_cast<int32_t>(raceTime);
  run.content = in.Text();
  const uint64_t stepBits = in.Varint();
  run.physicsStep = engine::BitCast<float>(static_cast<uint32_t>(stepBits));
  // The negated test refuses NaN as well as zero and negatives.
  if (stepBits > UINT32_MAX || !(run.physicsStep > 0.0f)) return std::nullopt;
  run.recording = in.Text();
  const uint64_t count = in.Varint();
  // Bounds the count before the resize, so a damaged one cannot demand a huge allocation; ok()
  // covers the reads above too.
  if (!in.ok() || count > kMostSamples) return std::nullopt;
  run.path.resize(count);
  int64_t last[4] = {0, 0, 0, 0};
  for (RiderPathSample& sample : run.path) {
    // Wrapping, as a damaged blob may add anything: the result is checked, not trusted.
    for (int64_t& value : last)
      value = static_cast<int64_t>(static_cast<uint64_t>(value) +
                                   static_cast<uint64_t>(in.Signed()));
    if (!in.ok()) return std::nullopt;
    sample.position = glm::vec3(static_cast<float>(last[0]) / kPositionUnits,
                                static_cast<float>(last[1]) / kPositionUnits,
                                static_cast<float>(last[2]) / kPositionUnits);
    sample.angle = static_cast<float>(last[3]) / kAngleUnits;
  }
  if (!in.atEnd()) return std::nullopt;
  return run;
}

}  // namespace Kestrel::Core::Data
