#pragma once

#include <functional>

namespace fallline::fuzz {

// Runs `body`. A ContentError or ScriptError (what the program reports in one line with
// exit status 2) is an expected outcome of hostile input. Any other exception aborts with
// its message, so that the fuzzer keeps the input as a crash: the program would have ended
// with exit status 1 and an unplaced message.
void ExpectOnlyInputErrors(const std::function<void()>& body);

}  // namespace fallline::fuzz
