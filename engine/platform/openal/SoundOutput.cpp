/*
 * Opens an OpenAL device and its context, for real output or for loopback, and keeps both in one
 * owned object. Each opening function fills a Handles step by step; when a step fails, the early
 * return destroys it and so releases what was already open. The current context is state shared by
 * all outputs, so an output is made current before it is used. Without the extension header,
 * opening a loopback just reports failure.
 */
#include "engine/platform/openal/SoundOutput.h"

#include <AL/alc.h>
// The loopback output (for measuring the mix) is an OpenAL Soft extension; the browser's
// OpenAL has none.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#include <AL/efx.h>
#define FALLLINE_AUDIO_LOOPBACK 1
#endif

namespace engine {

struct SoundOutput::Handles {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
#if defined(FALLLINE_AUDIO_LOOPBACK)
  // Looked up while a loopback opens; stays null for a device output.
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
#endif

  // Also runs on a half-filled Handles, hence the null checks. The context goes before the device
  // it was created on.
  ~Handles() {
    // A context must not be current when it is destroyed. Another output's current context is left
    // alone.
    if (context && alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    if (context) alcDestroyContext(context);
    if (device) alcCloseDevice(device);
  }
};

namespace {

// The mix uses no effect sends. OpenAL Soft makes room for 256 voices at once, each with
// room for every send: none saves about 0.7 MB.
#if defined(FALLLINE_AUDIO_LOOPBACK)
#define FALLLINE_NO_SENDS ALC_MAX_AUXILIARY_SENDS, 0,
#else
#define FALLLINE_NO_SENDS
#endif

std::unique_ptr<SoundOutput> Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return nullptr;
}

}  // namespace

std::unique_ptr<SoundOutput> SoundOutput::OpenDevice(const std::string& deviceName,
                                                     std::string* error) {
  auto handles = std::make_unique<Handles>();
  // Null asks OpenAL for its default device.
  handles->device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
  if (!handles->device) return Fail(error, "no sound device");
  // The list ends at the final 0; the macro brings its own trailing comma, so it can also expand
  // to nothing.
  const ALCint attributes[] = {FALLLINE_NO_SENDS 0};
  handles->context = alcCreateContext(handles->device, attributes);
  if (!handles->context) return Fail(error, "the sound device has no context");
  // The constructor is private, out of reach of make_unique.
  return std::unique_ptr<SoundOutput>(new SoundOutput(std::move(handles), false));
}

std::unique_ptr<SoundOutput> SoundOutput::OpenLoopback(int rate, std::string* error) {
#if !defined(FALLLINE_AUDIO_LOOPBACK)
  (void)rate;
  return Fail(error, "no loopback");
#else
  // A null device asks about the library itself. If the library cannot be opened, the forwarder
  // answers ALC_FALSE and the function ends here.
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return Fail(error, "no loopback");
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
      alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
      alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
  auto handles = std::make_unique<Handles>();
  handles->renderSamples =
      reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  handles->device = open && handles->renderSamples ? open(nullptr) : nullptr;
  if (!handles->device || !supported(handles->device, rate, ALC_STEREO_SOFT, ALC_SHORT_SOFT))
    return Fail(error, "no loopback");
  // Pairs of attribute and value, ended by 0. The channels and sample type must match the
  // interleaved int16_t buffer that RenderLoopback fills.
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                               ALC_STEREO_SOFT,
                               ALC_FORMAT_TYPE_SOFT,
                               ALC_SHORT_SOFT,
                               ALC_FREQUENCY,
                               rate,
                               ALC_HRTF_SOFT,
                               ALC_FALSE,
                               ALC_OUTPUT_LIMITER_SOFT,
                               ALC_FALSE,
                               FALLLINE_NO_SENDS 0};
  handles->context = alcCreateContext(handles->device, attributes);
  if (!handles->context) return Fail(error, "the sound device has no context");
  return std::unique_ptr<SoundOutput>(new SoundOutput(std::move(handles), true));
#endif
}

SoundOutput::SoundOutput(std::unique_ptr<Handles> handles, bool loopback)
    : handles_(std::move(handles)), loopback_(loopback) {}

// Defined here because unique_ptr needs the complete Handles to delete it.
SoundOutput::~SoundOutput() = default;

void SoundOutput::MakeCurrent() const {
  // Skips the switch when this context is already current.
  if (alcGetCurrentContext() != handles_->context) alcMakeContextCurrent(handles_->context);
}

void SoundOutput::RenderLoopback(std::span<int16_t> interleavedStereo) {
  if (!loopback_) return;
#if defined(FALLLINE_AUDIO_LOOPBACK)
  MakeCurrent();
  // OpenAL counts frames, not samples: a span of 1024 samples asks for 512 frames.
  handles_->renderSamples(handles_->device, interleavedStereo.data(),
                          static_cast<ALCsizei>(interleavedStereo.size() / 2));
#else
  (void)interleavedStereo;
#endif
}

}  // namespace engine
