/* The reference for launch time and peak memory in a window: an SDL window of the game's
 * size with a GL 3.3 core context (24-bit depth, as the game asks for) that clears and
 * swaps 30 frames. Built and run by measure.sh and launch.sh.
 *
 *   empty_window [clear | triangle | fill] [frames]
 *
 * With `triangle` it also draws one triangle a frame with a program of its own: what the
 * driver itself takes once anything is drawn (its shader compiler and code generator, the
 * state of a draw), which an empty window never pays. With `fill` that triangle covers the
 * whole window with the depth test on: the least a frame that draws every pixel once costs
 * (clear, one pass over the window, present), the floor under any level's frame time.
 * `clear` (the default) only clears and presents; `frames` (default 30) runs longer, for
 * frame times. */
#include <SDL.h>
#include <SDL_opengl.h>
#include <stdlib.h>
#include <string.h>

typedef unsigned (*CreateShaderFn)(unsigned);
typedef void (*ShaderSourceFn)(unsigned, int, const char* const*, const int*);
typedef void (*UintFn)(unsigned);
typedef unsigned (*CreateProgramFn)(void);
typedef void (*AttachShaderFn)(unsigned, unsigned);
typedef void (*GenFn)(int, unsigned*);
typedef void (*DrawArraysFn)(unsigned, int, int);
typedef int (*GetUniformLocationFn)(unsigned, const char*);
typedef void (*Uniform1fFn)(int, float);

static const char* kVertex =
    "#version 330 core\n"
    "const vec2 corners[3] = vec2[3](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(0.0, 0.5));\n"
    "uniform float scale;\n"
    "void main() { gl_Position = vec4(scale * corners[gl_VertexID], 0.5, 1.0); }\n";
static const char* kFragment =
    "#version 330 core\n"
    "out vec4 color;\n"
    "void main() { color = vec4(1.0, 0.5, 0.2, 1.0); }\n";

static unsigned MakeProgram(void) {
  CreateShaderFn createShader = (CreateShaderFn)SDL_GL_GetProcAddress("glCreateShader");
  ShaderSourceFn shaderSource = (ShaderSourceFn)SDL_GL_GetProcAddress("glShaderSource");
  UintFn compileShader = (UintFn)SDL_GL_GetProcAddress("glCompileShader");
  CreateProgramFn createProgram = (CreateProgramFn)SDL_GL_GetProcAddress("glCreateProgram");
  AttachShaderFn attachShader = (AttachShaderFn)SDL_GL_GetProcAddress("glAttachShader");
  UintFn linkProgram = (UintFn)SDL_GL_GetProcAddress("glLinkProgram");
  const unsigned vertex = createShader(GL_VERTEX_SHADER);
  const unsigned fragment = createShader(GL_FRAGMENT_SHADER);
  shaderSource(vertex, 1, &kVertex, NULL);
  shaderSource(fragment, 1, &kFragment, NULL);
  compileShader(vertex);
  compileShader(fragment);
  const unsigned program = createProgram();
  attachShader(program, vertex);
  attachShader(program, fragment);
  linkProgram(program);
  return program;
}

int main(int argc, char** argv) {
  const int fill = argc > 1 && strcmp(argv[1], "fill") == 0;
  const int triangle = fill || (argc > 1 && strcmp(argv[1], "triangle") == 0);
  const int frames = argc > 2 ? atoi(argv[2]) : 30;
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
  UintFn useProgram = (UintFn)SDL_GL_GetProcAddress("glUseProgram");
  UintFn bindVertexArray = (UintFn)SDL_GL_GetProcAddress("glBindVertexArray");
  DrawArraysFn drawArrays = (DrawArraysFn)SDL_GL_GetProcAddress("glDrawArrays");
  if (triangle) {
    GenFn genVertexArrays = (GenFn)SDL_GL_GetProcAddress("glGenVertexArrays");
    unsigned vao = 0;
    genVertexArrays(1, &vao);
    bindVertexArray(vao);
    const unsigned program = MakeProgram();
    useProgram(program);
    GetUniformLocationFn location =
        (GetUniformLocationFn)SDL_GL_GetProcAddress("glGetUniformLocation");
    Uniform1fFn uniform1f = (Uniform1fFn)SDL_GL_GetProcAddress("glUniform1f");
    // A triangle with corners at (+-4, -4) and (0, 4) covers the whole window.
    uniform1f(location(program, "scale"), fill ? 8.0f : 1.0f);
    if (fill) ((UintFn)SDL_GL_GetProcAddress("glEnable"))(GL_DEPTH_TEST);
  }
  for (int frame = 0; frame < frames; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    clearColor(0.5f, 0.6f, 0.8f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (triangle) drawArrays(GL_TRIANGLES, 0, 3);
    SDL_GL_SwapWindow(window);
  }
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
