// SDL's functions as the desktop driver calls them, forwarded to the library, which is
// opened the first time a window or GL context is asked for. A headless run without
// screenshots never loads SDL (nor the display and input libraries it needs).
// A newly used SDL function needs a forwarder here; the link fails until it has one.

#include <SDL.h>

#include "engine/platform/SharedLibrary.h"

namespace {

// Built on the first call and shared by the forwarders below, so the library is opened once
// whichever of them comes first.
engine::SharedLibrary& Sdl() {
  static engine::SharedLibrary library("libSDL2-2.0.so.0");
  return library;
}

}  // namespace

extern "C" {

// The macro looks up the real function by this one's own name and keeps the pointer in a static,
// so later calls skip the lookup. The -1 is SDL's own failure code, so a caller's usual check
// covers a missing library too.
int SDL_InitSubSystem(Uint32 flags) {
  FALLLINE_FORWARD(Sdl(), SDL_InitSubSystem, -1, flags);
}
// The empty third argument turns the macro's return into a plain `return;`, as a void function
// needs.
void SDL_QuitSubSystem(Uint32 flags) {
  FALLLINE_FORWARD(Sdl(), SDL_QuitSubSystem, , flags);
}
// When the library did not open, SDL has no message to give, so the loader's reason is returned
// instead. The pointer stays valid after the call because the string lives in the static library
// object.
const char* SDL_GetError(void) {
  FALLLINE_FORWARD(Sdl(), SDL_GetError, Sdl().error().c_str());
}
SDL_bool SDL_SetHint(const char* name, const char* value) {
  FALLLINE_FORWARD(Sdl(), SDL_SetHint, SDL_FALSE, name, value);
}
// Falls back to the caller's default, as SDL does for a hint that is not set.
SDL_bool SDL_GetHintBoolean(const char* name, SDL_bool defaultValue) {
  FALLLINE_FORWARD(Sdl(), SDL_GetHintBoolean, defaultValue, name, defaultValue);
}
const char* SDL_GetCurrentVideoDriver(void) {
  FALLLINE_FORWARD(Sdl(), SDL_GetCurrentVideoDriver, nullptr);
}
// Without the library the clock stands at 0.
Uint32 SDL_GetTicks(void) {
  FALLLINE_FORWARD(Sdl(), SDL_GetTicks, 0);
}
// Null is also SDL's answer when a window cannot be created.
SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
  FALLLINE_FORWARD(Sdl(), SDL_CreateWindow, nullptr, title, x, y, w, h, flags);
}
void SDL_DestroyWindow(SDL_Window* window) {
  FALLLINE_FORWARD(Sdl(), SDL_DestroyWindow, , window);
}
Uint32 SDL_GetWindowID(SDL_Window* window) {
  FALLLINE_FORWARD(Sdl(), SDL_GetWindowID, 0, window);
}
// Without the library `w` and `h` are not written and keep the caller's values.
void SDL_GetWindowSize(SDL_Window* window, int* w, int* h) {
  FALLLINE_FORWARD(Sdl(), SDL_GetWindowSize, , window, w, h);
}
void SDL_SetWindowSize(SDL_Window* window, int w, int h) {
  FALLLINE_FORWARD(Sdl(), SDL_SetWindowSize, , window, w, h);
}
// 0 means no event is waiting, so a polling loop ends at once; `event` is not written.
int SDL_PollEvent(SDL_Event* event) {
  FALLLINE_FORWARD(Sdl(), SDL_PollEvent, 0, event);
}
// Negative, since 0 would mean that an event filter dropped the event.
int SDL_PushEvent(SDL_Event* event) {
  FALLLINE_FORWARD(Sdl(), SDL_PushEvent, -1, event);
}
void SDL_FlushEvents(Uint32 minType, Uint32 maxType) {
  FALLLINE_FORWARD(Sdl(), SDL_FlushEvents, , minType, maxType);
}
// The trailing comma is needed: it passes the empty `missing` argument.
void SDL_GL_ResetAttributes(void) {
  FALLLINE_FORWARD(Sdl(), SDL_GL_ResetAttributes, );
}
int SDL_GL_SetAttribute(SDL_GLattr attr, int value) {
  FALLLINE_FORWARD(Sdl(), SDL_GL_SetAttribute, -1, attr, value);
}
// Null reads as a failed context creation.
SDL_GLContext SDL_GL_CreateContext(SDL_Window* window) {
  FALLLINE_FORWARD(Sdl(), SDL_GL_CreateContext, nullptr, window);
}
void SDL_GL_DeleteContext(SDL_GLContext context) {
  FALLLINE_FORWARD(Sdl(), SDL_GL_DeleteContext, , context);
}
int SDL_GL_MakeCurrent(SDL_Window* window, SDL_GLContext context) {
  FALLLINE_FORWARD(Sdl(), SDL_GL_MakeCurrent, -1, window, context);
}
// Null is also what SDL gives when no window is current.
SDL_Window* SDL_GL_GetCurrentWindow(void) {
  FALLLINE_FORWARD(Sdl(), SDL_GL_GetCurrentWindow, nullptr);
}
// As with the window size, the outputs are not written without the library.
void SDL_GL_GetDrawableSize(SDL_Window* window, int* w, int* h) {
  FALLLINE_FORWARD(Sdl(), SDL_GL_GetDrawableSize, , window, w, h);
}
int SDL_GL_SetSwapInterval(int interval) {
  FALLLINE_FORWARD(Sdl(), SDL_GL_SetSwapInterval, -1, interval);
}
void SDL_GL_SwapWindow(SDL_Window* window) {
  FALLLINE_FORWARD(Sdl(), SDL_GL_SwapWindow, , window);
}

// 0 has no flag set, so a test for fullscreen answers no.
Uint32 SDL_GetWindowFlags(SDL_Window* window) {
  FALLLINE_FORWARD(Sdl(), SDL_GetWindowFlags, 0, window);
}
int SDL_SetWindowFullscreen(SDL_Window* window, Uint32 flags) {
  FALLLINE_FORWARD(Sdl(), SDL_SetWindowFullscreen, -1, window, flags);
}
void SDL_GetWindowPosition(SDL_Window* window, int* x, int* y) {
  FALLLINE_FORWARD(Sdl(), SDL_GetWindowPosition, , window, x, y);
}
void SDL_SetWindowPosition(SDL_Window* window, int x, int y) {
  FALLLINE_FORWARD(Sdl(), SDL_SetWindowPosition, , window, x, y);
}
// On -1 none of the four border sizes has been written.
int SDL_GetWindowBordersSize(SDL_Window* window, int* top, int* left, int* bottom, int* right) {
  FALLLINE_FORWARD(Sdl(), SDL_GetWindowBordersSize, -1, window, top, left, bottom, right);
}
// With 0 displays, a loop over them does not run.
int SDL_GetNumVideoDisplays(void) {
  FALLLINE_FORWARD(Sdl(), SDL_GetNumVideoDisplays, 0);
}
// `rect` holds usable bounds only when the result is 0.
int SDL_GetDisplayUsableBounds(int displayIndex, SDL_Rect* rect) {
  FALLLINE_FORWARD(Sdl(), SDL_GetDisplayUsableBounds, -1, displayIndex, rect);
}
// SDL_FALSE makes a joystick look like one without a controller mapping.
SDL_bool SDL_IsGameController(int joystickIndex) {
  FALLLINE_FORWARD(Sdl(), SDL_IsGameController, SDL_FALSE, joystickIndex);
}
SDL_GameController* SDL_GameControllerOpen(int joystickIndex) {
  FALLLINE_FORWARD(Sdl(), SDL_GameControllerOpen, nullptr, joystickIndex);
}
void SDL_GameControllerClose(SDL_GameController* controller) {
  FALLLINE_FORWARD(Sdl(), SDL_GameControllerClose, , controller);
}
// Borrowed from the controller: closing the controller ends its use.
SDL_Joystick* SDL_GameControllerGetJoystick(SDL_GameController* controller) {
  FALLLINE_FORWARD(Sdl(), SDL_GameControllerGetJoystick, nullptr, controller);
}
// -1 is SDL's invalid instance id; real ids count from 0.
SDL_JoystickID SDL_JoystickInstanceID(SDL_Joystick* joystick) {
  FALLLINE_FORWARD(Sdl(), SDL_JoystickInstanceID, -1, joystick);
}
}  // extern "C"
