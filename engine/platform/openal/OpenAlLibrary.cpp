// OpenAL's functions as the sound output and the audio system call them, forwarded to the
// library, which is opened the first time a device or loopback output is asked for. A
// headless run opens no sound output and never loads OpenAL (nor the sound servers' and
// codecs' libraries it needs). A newly used OpenAL function needs a forwarder here; the
// link fails until it has one. Extension functions come from alcGetProcAddress as before.

#include <AL/al.h>
#include <AL/alc.h>

#include "engine/platform/SharedLibrary.h"

namespace {

engine::SharedLibrary& OpenAl() {
  static engine::SharedLibrary library("libopenal.so.1");
  return library;
}

}  // namespace

extern "C" {

ALCdevice* alcOpenDevice(const ALCchar* devicename) {
  FALLLINE_FORWARD(OpenAl(), alcOpenDevice, nullptr, devicename);
}
ALCboolean alcCloseDevice(ALCdevice* device) {
  FALLLINE_FORWARD(OpenAl(), alcCloseDevice, ALC_FALSE, device);
}
ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attrlist) {
  FALLLINE_FORWARD(OpenAl(), alcCreateContext, nullptr, device, attrlist);
}
void alcDestroyContext(ALCcontext* context) {
  FALLLINE_FORWARD(OpenAl(), alcDestroyContext, , context);
}
ALCboolean alcMakeContextCurrent(ALCcontext* context) {
  FALLLINE_FORWARD(OpenAl(), alcMakeContextCurrent, ALC_FALSE, context);
}
ALCcontext* alcGetCurrentContext(void) {
  FALLLINE_FORWARD(OpenAl(), alcGetCurrentContext, nullptr);
}
ALCboolean alcIsExtensionPresent(ALCdevice* device, const ALCchar* extname) {
  FALLLINE_FORWARD(OpenAl(), alcIsExtensionPresent, ALC_FALSE, device, extname);
}
void* alcGetProcAddress(ALCdevice* device, const ALCchar* funcname) {
  FALLLINE_FORWARD(OpenAl(), alcGetProcAddress, nullptr, device, funcname);
}

ALenum alGetError(void) {
  FALLLINE_FORWARD(OpenAl(), alGetError, AL_INVALID_OPERATION);
}
void alGenBuffers(ALsizei n, ALuint* buffers) {
  FALLLINE_FORWARD(OpenAl(), alGenBuffers, , n, buffers);
}
void alDeleteBuffers(ALsizei n, const ALuint* buffers) {
  FALLLINE_FORWARD(OpenAl(), alDeleteBuffers, , n, buffers);
}
void alBufferData(ALuint buffer, ALenum format, const ALvoid* data, ALsizei size, ALsizei freq) {
  FALLLINE_FORWARD(OpenAl(), alBufferData, , buffer, format, data, size, freq);
}
void alGenSources(ALsizei n, ALuint* sources) {
  FALLLINE_FORWARD(OpenAl(), alGenSources, , n, sources);
}
void alDeleteSources(ALsizei n, const ALuint* sources) {
  FALLLINE_FORWARD(OpenAl(), alDeleteSources, , n, sources);
}
void alSourcePlay(ALuint source) {
  FALLLINE_FORWARD(OpenAl(), alSourcePlay, , source);
}
void alSourceStop(ALuint source) {
  FALLLINE_FORWARD(OpenAl(), alSourceStop, , source);
}
void alSourcef(ALuint source, ALenum param, ALfloat value) {
  FALLLINE_FORWARD(OpenAl(), alSourcef, , source, param, value);
}
void alSourcei(ALuint source, ALenum param, ALint value) {
  FALLLINE_FORWARD(OpenAl(), alSourcei, , source, param, value);
}
void alSource3f(ALuint source, ALenum param, ALfloat v1, ALfloat v2, ALfloat v3) {
  FALLLINE_FORWARD(OpenAl(), alSource3f, , source, param, v1, v2, v3);
}
void alListenerf(ALenum param, ALfloat value) {
  FALLLINE_FORWARD(OpenAl(), alListenerf, , param, value);
}
void alListener3f(ALenum param, ALfloat v1, ALfloat v2, ALfloat v3) {
  FALLLINE_FORWARD(OpenAl(), alListener3f, , param, v1, v2, v3);
}

}  // extern "C"
