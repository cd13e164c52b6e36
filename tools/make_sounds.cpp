// Synthesises the game's sounds and its music loop into content/sounds/*.wav (22 050 Hz,
// mono, 16-bit).
// Every sound is made from seeded noise and sine waves, so a run writes the same files
// each time. Each sound is scaled to a loudness for its kind (the loudest 100 ms of it, as
// RMS), under a peak ceiling; the tool prints the levels it measured so that the set can be
// checked for balance without listening.

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/audio/Wav.h"

namespace {

constexpr int kRate = 22050;
constexpr double kPi = std::numbers::pi;
constexpr float kPeakCeiling = -1.0f;  // dBFS

using Signal = std::vector<float>;

int Frames(double seconds) {
  return static_cast<int>(std::lround(seconds * kRate));
}
double TimeOf(int frame) {
  return static_cast<double>(frame) / kRate;
}

// A small seeded generator (xorshift64*), the same on every machine.
class Noise {
 public:
  explicit Noise(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  // Uniform in [-1, 1).
  float Next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    const uint64_t bits = (state_ * 0x2545F4914F6CDD1Dull) >> 40;  // 24 bits
    return static_cast<float>(bits) / 8388608.0f - 1.0f;
  }
  float Uniform(float lo, float hi) { return lo + (hi - lo) * 0.5f * (Next() + 1.0f); }

 private:
  uint64_t state_;
};

// A second-order filter in the usual low-pass / high-pass / band-pass forms.
class Biquad {
 public:
  enum class Kind { LowPass, HighPass, BandPass };

  Biquad(Kind kind, double hz, double q) : kind_(kind), q_(q) { SetFrequency(hz); }

  void SetFrequency(double hz) {
    const double w = 2.0 * kPi * std::clamp(hz, 10.0, kRate * 0.45) / kRate;
    const double alpha = std::sin(w) / (2.0 * q_);
    const double c = std::cos(w);
    double b0 = 0, b1 = 0, b2 = 0;
    switch (kind_) {
      case Kind::LowPass:
        b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
        break;
      case Kind::HighPass:
        b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
        break;
      case Kind::BandPass:
        b0 = alpha, b1 = 0, b2 = -alpha;
        break;
    }
    const double a0 = 1 + alpha;
    b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0;
    a1_ = -2 * c / a0, a2_ = (1 - alpha) / a0;
  }

  float Process(float x) {
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
    return static_cast<float>(y);
  }

 private:
  Kind kind_;
  double q_;
  double b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

using Kind = Biquad::Kind;

// Attack then exponential decay: `rate` per second; `attack` in seconds.
float Envelope(double t, double attack, double rate) {
  if (t < attack) return static_cast<float>(t / attack);
  return static_cast<float>(std::exp(-(t - attack) * rate));
}

// Fades the last `seconds` to silence so that no one-shot ends on a step.
void FadeTail(Signal& s, double seconds) {
  const int n = std::min(Frames(seconds), static_cast<int>(s.size()));
  for (int i = 0; i < n; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / n;
}

// Rounds off the highest peaks (the signal scaled to a peak of 1, through tanh), so that
// sharp transients do not hold the whole sound down under the peak ceiling.
void Saturate(Signal& s, float drive) {
  float peak = 0.0f;
  for (float v : s) peak = std::max(peak, std::abs(v));
  if (peak <= 0.0f) return;
  for (float& v : s) v = std::tanh(drive * v / peak) / std::tanh(drive);
}

// Makes a seamless loop of `length` frames from a longer signal: its end, past `length`, is
// blended into its start with equal power, so the last frame leads straight into the first.
Signal Loop(const Signal& source, int length) {
  const int blend = static_cast<int>(source.size()) - length;
  Signal out(source.begin(), source.begin() + length);
  for (int i = 0; i < blend; ++i) {
    const double u = (i + 0.5) / blend;
    out[i] = static_cast<float>(source[length + i] * std::cos(u * kPi / 2) +
                                source[i] * std::sin(u * kPi / 2));
  }
  return out;
}

// ---- the sounds ----------------------------------------------------------------------------

Signal SnowHiss() {
  Noise noise(11);
  Biquad high(Kind::HighPass, 2200, 0.7), high2(Kind::HighPass, 2200, 0.7);
  Biquad low(Kind::LowPass, 8000, 0.7);
  Biquad grain(Kind::LowPass, 40, 0.7);  // slow grain of the snow surface
  const int length = Frames(2.0), blend = Frames(0.25), preroll = Frames(0.2);
  Signal s;
  for (int i = 0; i < preroll + length + blend; ++i) {
    const float g = 1.0f + 6.0f * grain.Process(noise.Next());
    const float v =
        low.Process(high2.Process(high.Process(noise.Next()))) * std::clamp(g, 0.3f, 1.7f);
    if (i >= preroll) s.push_back(v);
  }
  return Loop(s, length);
}

Signal BoardRumble() {
  Noise noise(23);
  Biquad low(Kind::LowPass, 160, 0.8), low2(Kind::LowPass, 160, 0.8);
  Biquad bedHigh(Kind::HighPass, 30, 0.7), toneHigh(Kind::HighPass, 30, 0.7);
  const int length = Frames(2.0), blend = Frames(0.25), preroll = Frames(0.2);
  // The noise bed is looped by blending; the tones and the wobble repeat in whole cycles
  // every two seconds, so they are laid over the finished loop instead. Blended with
  // themselves they would swell by up to 3 dB at the seam, each time round.
  Signal bed, tones;
  for (int i = 0; i < preroll + length + blend; ++i) {
    const double t = TimeOf(i);
    const double tone = 0.35 * std::sin(2 * kPi * 55.0 * t) + 0.15 * std::sin(2 * kPi * 82.5 * t);
    const double wobble = 1.0 + 0.2 * std::sin(2 * kPi * 2.0 * t);
    const float noiseBed =
        bedHigh.Process(static_cast<float>(6.0 * low2.Process(low.Process(noise.Next())) * wobble));
    const float toneLayer = toneHigh.Process(static_cast<float>(tone * wobble));
    if (i < preroll) continue;
    bed.push_back(noiseBed);
    if (static_cast<int>(tones.size()) < length) tones.push_back(toneLayer);
  }
  Signal s = Loop(bed, length);
  for (int i = 0; i < length; ++i) s[i] += tones[i];
  return s;
}

Signal Chime() {
  struct Partial {
    double ratio, amplitude, decay;
  };
  const Partial partials[] = {
      {1.0, 1.0, 2.2}, {2.0, 0.45, 3.5}, {3.01, 0.22, 5.0}, {4.16, 0.1, 7.0}};
  const double f0 = 1046.5;  // the game raises it by 5 % and 10 % for later chimes
  Signal s(Frames(1.4));
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    const double t = TimeOf(i);
    double v = 0.0;
    for (const Partial& p : partials)
      v += p.amplitude * Envelope(t, 0.004, p.decay) * std::sin(2 * kPi * f0 * p.ratio * t);
    s[i] = static_cast<float>(v);
  }
  FadeTail(s, 0.1);
  return s;
}

Signal Whoosh() {
  Noise noise(37);
  Biquad band(Kind::BandPass, 500, 1.2), band2(Kind::BandPass, 500, 1.2);
  const double length = 0.7;
  Signal s(Frames(length));
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    const double u = TimeOf(i) / length;
    // The band rises to its brightest just after the middle, then falls away.
    const double centre = 350.0 + 2400.0 * std::sin(kPi * std::pow(u, 0.8));
    band.SetFrequency(centre);
    band2.SetFrequency(centre);
    const double shape = std::pow(std::sin(kPi * std::pow(u, 0.7)), 2.0);
    s[i] = static_cast<float>(shape * band2.Process(band.Process(noise.Next())));
  }
  FadeTail(s, 0.05);
  return s;
}

Signal Thump() {
  Noise noise(41);
  Biquad low(Kind::LowPass, 400, 0.7);
  Signal s(Frames(0.35));
  double phase = 0.0;
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    const double t = TimeOf(i);
    const double hz = 45.0 + 75.0 * std::exp(-t * 18.0);  // the pitch drops as it lands
    phase += 2 * kPi * hz / kRate;
    const double body = std::sin(phase) * Envelope(t, 0.003, 11.0);
    const double snow = 0.6 * low.Process(noise.Next()) * Envelope(t, 0.002, 40.0);
    s[i] = static_cast<float>(body + snow);
  }
  FadeTail(s, 0.04);
  return s;
}

// A hit on something solid: a low knock, a crunch of mid noise and rattling debris.
Signal Crash(uint64_t seed, double length, double knockHz, double crunchHz) {
  Noise noise(seed);
  Biquad crunch(Kind::BandPass, crunchHz, 0.9), body(Kind::LowPass, 300, 0.7);
  Signal s(Frames(length));
  // Debris: short bursts at seeded times.
  std::vector<double> hits;
  for (double at = 0.04; at < length * 0.7; at += noise.Uniform(0.03f, 0.09f)) hits.push_back(at);
  double phase = 0.0;
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    const double t = TimeOf(i);
    phase += 2 * kPi * (knockHz * (0.7 + 0.3 * std::exp(-t * 20.0))) / kRate;
    double v = 0.9 * std::sin(phase) * Envelope(t, 0.002, 14.0);
    const float n = noise.Next();
    v += 1.4 * crunch.Process(n) * Envelope(t, 0.001, 9.0);
    v += 0.8 * body.Process(n) * Envelope(t, 0.001, 6.0);
    double rattle = 0.0;
    for (double at : hits)
      if (t >= at) rattle += Envelope(t - at, 0.001, 60.0) * std::exp(-at * 4.0);
    v += 0.5 * rattle * crunch.Process(noise.Next());
    s[i] = static_cast<float>(v);
  }
  // Rounded off, the hit can stand far above everything else under the peak ceiling.
  Saturate(s, 3.0f);
  FadeTail(s, 0.08);
  return s;
}

// Something brittle giving way: a sharp crack, then splinters.
Signal Break(uint64_t seed, double crackHz, double splinterHz) {
  Noise noise(seed);
  Biquad crack(Kind::HighPass, crackHz, 0.7), splinter(Kind::BandPass, splinterHz, 1.5);
  Biquad pop(Kind::LowPass, 250, 0.7);
  const double length = 0.45;
  Signal s(Frames(length));
  std::vector<std::pair<double, double>> splinters;  // time, strength
  for (double at = 0.01; at < 0.3; at += noise.Uniform(0.012f, 0.045f))
    splinters.emplace_back(at, noise.Uniform(0.3f, 1.0f) * std::exp(-at * 6.0));
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    const double t = TimeOf(i);
    const float n = noise.Next();
    double v = 0.6 * crack.Process(n) * Envelope(t, 0.001, 45.0);
    v += 1.2 * pop.Process(n) * Envelope(t, 0.001, 25.0);
    double grains = 0.0;
    for (const auto& [at, strength] : splinters)
      if (t >= at) grains += strength * Envelope(t - at, 0.0005, 90.0);
    v += 2.0 * grains * splinter.Process(noise.Next());
    s[i] = static_cast<float>(v);
  }
  Saturate(s, 2.5f);
  FadeTail(s, 0.06);
  return s;
}

Signal Sparkle() {
  Noise noise(53);
  Biquad air(Kind::HighPass, 5000, 0.7);
  const double notes[] = {1318.5, 1661.2, 1975.5, 2637.0};  // a rising major arpeggio
  Signal s(Frames(0.75));
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    const double t = TimeOf(i);
    double v = 0.0;
    for (int k = 0; k < 4; ++k) {
      const double at = 0.06 * k;
      if (t < at) continue;
      const double local = t - at;
      v += 0.6 * Envelope(local, 0.003, 7.0) *
           (std::sin(2 * kPi * notes[k] * local) + 0.3 * std::sin(2 * kPi * 2 * notes[k] * local));
    }
    v += 0.25 * air.Process(noise.Next()) * Envelope(t, 0.01, 5.0);
    s[i] = static_cast<float>(v);
  }
  FadeTail(s, 0.08);
  return s;
}

Signal Blip(double hz, double seconds, double decay, uint64_t seed, double noiseShare) {
  Noise noise(seed);
  Biquad band(Kind::BandPass, hz, 2.0);
  Signal s(Frames(seconds));
  for (int i = 0; i < static_cast<int>(s.size()); ++i) {
    const double t = TimeOf(i);
    const double e = Envelope(t, 0.0008, decay);
    s[i] = static_cast<float>(
        e * (std::sin(2 * kPi * hz * t) + noiseShare * band.Process(noise.Next())));
  }
  FadeTail(s, seconds * 0.3);
  return s;
}

// ---- levels --------------------------------------------------------------------------------

// ---- the music -----------------------------------------------------------------------------

// Adds a note into a loop of s.size() frames, wrapping round its end: a note that rings on
// past the loop's last frame sounds on at its start, so the loop has no seam at all.
template <typename Voice>
void AddWrapped(Signal& s, double start, double seconds, Voice&& voice) {
  const int first = Frames(start);
  const int count = Frames(seconds);
  const int length = static_cast<int>(s.size());
  for (int i = 0; i < count; ++i) s[(first + i) % length] += voice(TimeOf(i));
}

// A soft pad note: two slightly detuned sines and a faint octave, swelling in and out.
float PadAt(double t, double hz, double hold, double amplitude) {
  const double attack = 1.4, release = 1.8;
  double env = t < attack ? t / attack : 1.0;
  if (t > hold) env *= std::max(0.0, 1.0 - (t - hold) / release);
  env = env * env * (3.0 - 2.0 * env);  // smooth ends
  const double v = std::sin(2 * kPi * hz * t) + 0.8 * std::sin(2 * kPi * hz * 1.004 * t + 1.3) +
                   0.15 * std::sin(2 * kPi * hz * 2.0 * t);
  return static_cast<float>(amplitude * env * v);
}

// A gentle bell: a sine with a quiet fifth partial above it, fading slowly.
float BellAt(double t, double hz, double amplitude) {
  const double env = Envelope(t, 0.01, 2.2);
  return static_cast<float>(amplitude * env *
                            (std::sin(2 * kPi * hz * t) + 0.2 * std::sin(2 * kPi * hz * 3.0 * t)));
}

// A calm loop for the menu and the ride: four slow chords (C major 7, A minor 7, F major 7,
// G with an added sixth), a low root under each, and a few bell notes from the pentatonic
// scale at seeded places. 16 s, seamless.
Signal Music() {
  constexpr double kChord = 4.0;
  const double chords[4][4] = {{261.63, 329.63, 392.00, 493.88},
                               {220.00, 261.63, 329.63, 392.00},
                               {174.61, 220.00, 261.63, 329.63},
                               {196.00, 246.94, 293.66, 329.63}};
  const double roots[4] = {65.41, 55.00, 87.31, 98.00};
  const double bells[] = {523.25, 587.33, 659.25, 783.99, 880.00, 1046.50};
  Signal s(Frames(4 * kChord));
  for (int c = 0; c < 4; ++c) {
    const double at = c * kChord;
    for (double hz : chords[c])
      AddWrapped(s, at, kChord + 1.8, [&](double t) { return PadAt(t, hz, kChord, 0.12); });
    AddWrapped(s, at, kChord + 1.8, [&](double t) { return PadAt(t, roots[c], kChord, 0.2); });
  }
  Noise noise(71);
  for (double at = 0.5; at < 4 * kChord; at += 1.0 + 1.0 * (noise.Next() + 1.0)) {
    const double hz = bells[static_cast<int>((noise.Next() + 1.0) * 0.5 * 5.999)];
    AddWrapped(s, at, 3.0, [&](double t) { return BellAt(t, hz, 0.18); });
  }
  return s;
}

float Db(double level) {
  return static_cast<float>(20.0 * std::log10(std::max(level, 1e-9)));
}

double Peak(const Signal& s) {
  double peak = 0.0;
  for (float v : s) peak = std::max(peak, static_cast<double>(std::abs(v)));
  return peak;
}

double Rms(const Signal& s, size_t begin, size_t end) {
  double sum = 0.0;
  for (size_t i = begin; i < end; ++i) sum += static_cast<double>(s[i]) * s[i];
  return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
}

// The RMS of the loudest 100 ms: how loud the sound is heard, whatever its tail.
double Loudness(const Signal& s) {
  const size_t window = std::min(s.size(), static_cast<size_t>(Frames(0.1)));
  const size_t hop = static_cast<size_t>(Frames(0.01));
  double loudest = 0.0;
  for (size_t at = 0; at + window <= s.size(); at += hop)
    loudest = std::max(loudest, Rms(s, at, at + window));
  return loudest;
}

// Zero crossings per second over two: about the main frequency of a tone, and a rough
// brightness for noise (a hiss reads high, a rumble low).
double CrossingHz(const Signal& s) {
  int crossings = 0;
  for (size_t i = 1; i < s.size(); ++i)
    if ((s[i - 1] < 0.0f) != (s[i] < 0.0f)) ++crossings;
  return crossings * 0.5 * kRate / static_cast<double>(s.size());
}

struct Sound {
  std::string name;
  float loudness;  // target, dBFS RMS of the loudest 100 ms
  bool loop;
  std::function<Signal()> make;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Synthesises the game's sounds into wave files"};
  std::string out = std::string(FALLLINE_SOURCE_DIR) + "/content/sounds";
  app.add_option("--out", out, "Folder to write the .wav files into");
  CLI11_PARSE(app, argc, argv);

  // The music and the board's loops sit under everything else; the chimes stand clearly
  // above the ride; a crash is by far the loudest thing in the game.
  const std::vector<Sound> sounds = {
      {"music_loop", -28.0f, true, Music},
      {"snow_hiss_loop", -24.0f, true, SnowHiss},
      {"board_rumble_loop", -24.0f, true, BoardRumble},
      {"chime", -13.0f, false, Chime},
      {"whoosh", -20.0f, false, Whoosh},
      {"thump", -18.0f, false, Thump},
      {"crash_1", -5.0f, false, [] { return Crash(101, 0.8, 70.0, 900.0); }},
      {"crash_2", -5.0f, false, [] { return Crash(102, 0.7, 58.0, 1300.0); }},
      {"crash_3", -5.0f, false, [] { return Crash(103, 0.9, 82.0, 700.0); }},
      {"break_1", -16.0f, false, [] { return Break(201, 2500.0, 1800.0); }},
      {"break_2", -16.0f, false, [] { return Break(202, 3200.0, 2400.0); }},
      {"break_3", -16.0f, false, [] { return Break(203, 1900.0, 1400.0); }},
      {"checkpoint", -13.0f, false, Sparkle},
      {"click", -18.0f, false, [] { return Blip(1800.0, 0.04, 120.0, 301, 0.6); }},
      {"tick", -20.0f, false, [] { return Blip(3400.0, 0.025, 200.0, 302, 0.3); }},
  };

  std::filesystem::create_directories(out);
  fmt::print("{:<18} {:>7} {:>9} {:>9} {:>11} {:>9} {:>6}\n", "sound", "seconds", "peak dB",
             "RMS dB", "loudest dB", "cross Hz", "seam");
  for (const Sound& sound : sounds) {
    Signal s = sound.make();
    const double loudness = Loudness(s);
    const double peak = Peak(s);
    const double gain = std::min(std::pow(10.0, sound.loudness / 20.0) / loudness,
                                 std::pow(10.0, kPeakCeiling / 20.0) / peak);
    engine::WavData wav{kRate, 1, {}};
    wav.samples.reserve(s.size());
    for (float& v : s) {
      v = static_cast<float>(v * gain);
      wav.samples.push_back(
          static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
    }
    engine::WriteWavFile(std::filesystem::path(out) / (sound.name + ".wav"), wav);

    // For a loop: the step from its last frame to its first, against the RMS of all its
    // steps from one frame to the next. A seamless loop's seam is one ordinary step (below
    // about 3); a click would stand far above.
    std::string seam = "-";
    if (sound.loop) {
      double steps = 0.0;
      for (size_t i = 1; i < s.size(); ++i)
        steps += static_cast<double>(s[i] - s[i - 1]) * (s[i] - s[i - 1]);
      const double typical = std::sqrt(steps / static_cast<double>(s.size() - 1));
      seam = fmt::format("{:.2f}", std::abs(s.front() - s.back()) / typical);
    }
    fmt::print("{:<18} {:>7.2f} {:>9.1f} {:>9.1f} {:>11.1f} {:>9.0f} {:>6}\n", sound.name,
               static_cast<double>(s.size()) / kRate, Db(Peak(s)), Db(Rms(s, 0, s.size())),
               Db(Loudness(s)), CrossingHz(s), seam);
  }
  return 0;
}
