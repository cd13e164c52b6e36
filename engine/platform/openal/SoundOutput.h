#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace engine {

// Where mixed sound goes: a sound device, or a loopback output that mixes only when asked
// (tests and tools), each with its OpenAL context. The audio system creates its sources
// and buffers in that context; OpenAL's device calls stay in this folder.
class SoundOutput {
 public:
  // The named device, or the system's default one for "". Null, with the reason in
  // `error`, when none opens.
  static std::unique_ptr<SoundOutput> OpenDevice(const std::string& deviceName,
                                                 std::string* error = nullptr);
  // Stereo 16-bit frames at `rate` per second, mixed by RenderLoopback. A plain mix: no
  // limiter and no head-related filtering, so that levels can be measured.
  static std::unique_ptr<SoundOutput> OpenLoopback(int rate, std::string* error = nullptr);

  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Several engines may each hold an output; the one in use must be current before any
  // other OpenAL call.
  void MakeCurrent() const;
  bool loopback() const { return loopback_; }
  // Mixes the next frames into `interleavedStereo` (two samples per frame). Loopback only.
  void RenderLoopback(std::span<int16_t> interleavedStereo);

 private:
  struct Handles;
  SoundOutput(std::unique_ptr<Handles> handles, bool loopback);
  std::unique_ptr<Handles> handles_;
  bool loopback_ = false;
};

}  // namespace engine
