/* The reference for launch time and peak memory in a window: an SDL window of the game's
 * size with a GL 3.3 core context (24-bit depth, as the game asks for) that clears and
 * swaps 30 frames. Built and run by measure.sh. */
#include <SDL.h>
#include <SDL_opengl.h>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return 1;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("empty", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        720, 1280, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
  if (!window) return 1;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) return 1;
  void (*clearColor)(float, float, float, float) =
      (void (*)(float, float, float, float))SDL_GL_GetProcAddress("glClearColor");
  void (*clear)(unsigned) = (void (*)(unsigned))SDL_GL_GetProcAddress("glClear");
  for (int frame = 0; frame < 30; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    clearColor(0.5f, 0.6f, 0.8f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
