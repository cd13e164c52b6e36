/*
 * Runs a fuzz body and lets the input errors of content, scripts and recordings pass in silence,
 * while any other standard exception is printed and aborts the process.
 */
#include "fuzz/InputErrors.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "engine/app/ScriptedInput.h"
#include "engine/content/ContentLibrary.h"
#include "engine/platform/FrameRecording.h"

namespace fallline::fuzz {

void ExpectOnlyInputErrors(const std::function<void()>& body) {
  try {
    body();
  } catch (const engine::ContentError&) {
  } catch (const engine::ScriptError&) {
  } catch (const engine::RecordingError&) {
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fuzz: unexpected exception: %s\n", error.what());
    std::abort();
  }
}

}  // namespace fallline::fuzz
