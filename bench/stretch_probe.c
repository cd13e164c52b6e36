/* What the stretch of a lower render scale costs on the GL driver at hand: a 720 x 1280
 * window, a scene buffer of SCALE per axis (its size rounded up to 64 pixels, as the
 * renderer does) filled by one depth-tested triangle, then put over the window in one of
 * these ways (MODE):
 *   none    the scene buffer is filled, the window only cleared: the baseline
 *   strip   a rectangle that samples the scene texture (the renderer's stretch)
 *   blit    glBlitFramebuffer from the scene buffer to the window
 *   direct  no scene buffer: the triangle straight into the window at full size
 *   empty   nothing drawn, only the swap
 * FORMAT: rgba (GL_RGBA8), bgra (GL_BGRA_EXT, needs EXT_texture_format_BGRA8888),
 * rgba-bgra-data (GL_RGBA8 given BGRA data). NEAREST=1 samples nearest, DEPTH is the
 * window's depth size (0: none), ES=1 asks for an OpenGL ES 3.0 context. Prints the median
 * and p90 frame time and the processor time per frame (all threads of the process: on a
 * shared machine it swings less than the wall time). Built and run by stretch.sh. */
#include <SDL.h>
#include <epoxy/gl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

enum { kWidth = 720, kHeight = 1280, kFrames = 300, kWarmUp = 30 };

static const char* Env(const char* name, const char* otherwise) {
  const char* value = getenv(name);
  return value && *value ? value : otherwise;
}

static double Seconds(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static double ProcessorSeconds(void) {
  struct rusage r;
  getrusage(RUSAGE_SELF, &r);
  return (double)(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         (double)(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
}

static GLuint Shader(GLenum kind, const char* header, const char* body) {
  const char* parts[2] = {header, body};
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 2, parts, NULL);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(shader, sizeof log, NULL, log);
    fprintf(stderr, "shader: %s\n", log);
    exit(1);
  }
  return shader;
}

static GLuint Program(const char* header, const char* vertex, const char* fragment) {
  GLuint program = glCreateProgram();
  glAttachShader(program, Shader(GL_VERTEX_SHADER, header, vertex));
  glAttachShader(program, Shader(GL_FRAGMENT_SHADER, header, fragment));
  glLinkProgram(program);
  return program;
}

static int Compare(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(void) {
  const char* mode = Env("MODE", "strip");
  const char* format = Env("FORMAT", "rgba");
  const int nearest = atoi(Env("NEAREST", "0"));
  const int depth = atoi(Env("DEPTH", "24"));
  const int es = atoi(Env("ES", "0"));
  const float scale = (float)atof(Env("SCALE", "0.7"));

  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_Window* window = SDL_CreateWindow("stretch", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL);
  if (!window) return 1;
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context || SDL_GL_MakeCurrent(window, context) != 0) return 1;
  SDL_GL_SetSwapInterval(0);
  int windowDepth = 0;
  SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &windowDepth);

  const char* header = es ? "#version 300 es\nprecision mediump float;\n" : "#version 330 core\n";
  const GLuint stretch = Program(
      header,
      "uniform vec2 uExtent; out vec2 vUv;\n"
      "void main() {\n"
      "  vec2 c = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));\n"
      "  gl_Position = vec4(c * 2.0 - 1.0, 0.0, 1.0); vUv = c * uExtent;\n"
      "}\n",
      "in vec2 vUv; uniform sampler2D uScene; layout(location = 0) out vec4 outColor;\n"
      "void main() { outColor = texture(uScene, vUv); }\n");
  const GLuint fill = Program(
      header,
      "out vec4 vColor;\n"
      "void main() {\n"
      "  vec2 c = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
      "  gl_Position = vec4(c * 2.0 - 1.0, 0.5, 1.0); vColor = vec4(c * 0.5, 0.3, 1.0);\n"
      "}\n",
      "in vec4 vColor; layout(location = 0) out vec4 outColor;\n"
      "void main() { outColor = vColor; }\n");
  GLuint vao = 0;
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);

  const int sceneWidth = (int)(kWidth * scale + 0.5f), sceneHeight = (int)(kHeight * scale + 0.5f);
  int targetWidth = (sceneWidth + 63) / 64 * 64, targetHeight = (sceneHeight + 63) / 64 * 64;
  if (targetWidth > kWidth) targetWidth = kWidth;
  if (targetHeight > kHeight) targetHeight = kHeight;
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  if (!strcmp(format, "bgra"))
    glTexImage2D(GL_TEXTURE_2D, 0, GL_BGRA_EXT, targetWidth, targetHeight, 0, GL_BGRA_EXT,
                 GL_UNSIGNED_BYTE, NULL);
  else if (!strcmp(format, "rgba-bgra-data"))
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, targetWidth, targetHeight, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, NULL);
  else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, targetWidth, targetHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, NULL);
  if (glGetError() != GL_NO_ERROR) {
    fprintf(stderr, "format %s: the texture cannot be made in this context\n", format);
    return 1;
  }
  const GLint filter = nearest ? GL_NEAREST : GL_LINEAR;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  GLuint sceneDepth = 0, scene = 0;
  glGenRenderbuffers(1, &sceneDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, targetWidth, targetHeight);
  glGenFramebuffers(1, &scene);
  glBindFramebuffer(GL_FRAMEBUFFER, scene);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    fprintf(stderr, "format %s: the scene buffer is not complete\n", format);
    return 1;
  }
  glUseProgram(stretch);
  glUniform1i(glGetUniformLocation(stretch, "uScene"), 0);
  glUniform2f(glGetUniformLocation(stretch, "uExtent"), (float)sceneWidth / (float)targetWidth,
              (float)sceneHeight / (float)targetHeight);

  double swaps[kFrames];
  double processorStart = 0.0;
  for (int frame = 0; frame < kFrames; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
    if (!strcmp(mode, "direct")) {
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(0, 0, kWidth, kHeight);
      glEnable(GL_DEPTH_TEST);
      glClear(GL_DEPTH_BUFFER_BIT);
      glUseProgram(fill);
      glDrawArrays(GL_TRIANGLES, 0, 3);
    } else if (strcmp(mode, "empty") != 0) {
      glBindFramebuffer(GL_FRAMEBUFFER, scene);
      glViewport(0, 0, sceneWidth, sceneHeight);
      glEnable(GL_DEPTH_TEST);
      glClear(GL_DEPTH_BUFFER_BIT);
      glUseProgram(fill);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glDisable(GL_DEPTH_TEST);
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glViewport(0, 0, kWidth, kHeight);
      if (!strcmp(mode, "strip")) {
        glUseProgram(stretch);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      } else if (!strcmp(mode, "blit")) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, scene);
        glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, kWidth, kHeight,
                          GL_COLOR_BUFFER_BIT, (GLenum)filter);
      } else {
        glClear(GL_COLOR_BUFFER_BIT);
      }
    }
    SDL_GL_SwapWindow(window);
    swaps[frame] = Seconds();
    if (frame == kWarmUp) processorStart = ProcessorSeconds();
  }
  if (glGetError() != GL_NO_ERROR) fprintf(stderr, "a GL error while drawing\n");
  const double processor = ProcessorSeconds() - processorStart;
  double times[kFrames];
  int n = 0;
  for (int frame = kWarmUp + 1; frame < kFrames; ++frame)
    times[n++] = 1000.0 * (swaps[frame] - swaps[frame - 1]);
  qsort(times, (size_t)n, sizeof times[0], Compare);
  printf("%-6s %-14s %-7s scale %.2f, window depth %2d%s: frame ms median %5.2f, p90 %5.2f;"
         " processor ms per frame %5.2f\n",
         mode, format, nearest ? "nearest" : "linear", scale, windowDepth, es ? ", ES" : "",
         times[n / 2], times[n * 9 / 10], 1000.0 * processor / n);
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
