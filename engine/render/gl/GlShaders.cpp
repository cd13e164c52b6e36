/*
 * Holds the GLSL for meshes, sky, quads and the scaled-up scene, and turns a vertex and fragment
 * pair into a linked program. BuildProgram first tries a kept binary; failing that it compiles
 * both stages, links them and hands the result back to the store for a later start. A vertex and a
 * fragment source meet only through their varyings, so the two must be compiled with the same
 * defines. Failure is a zero handle throughout, and the GL objects made on the way are deleted.
 * The GL calls need a current context on the calling thread.
 */
#include "engine/render/gl/GlShaders.h"

#include <vector>

#include "engine/core/Fnv1a.h"
#include "engine/render/gl/ProgramBinaries.h"

namespace engine::detail {

namespace {

// Shared by every shader: the sky gradient and the fog. On a software rasteriser each
// operation per pixel costs, so colour, light and fog are worked out per vertex wherever
// the result can be interpolated; fully fogged geometry still lands exactly on the sky,
// which is linear in screen height. Colours are squared into linear light and
// square-rooted back (pow() is dear).
constexpr const char* kCommon = R"(
uniform vec3 uSkyTop;     // sRGB, at the top of the screen
uniform vec3 uSkyBottom;  // sRGB, at the bottom
uniform vec4 uFog;        // start distance, 1 / (end - start), enabled, fog takes the sky
uniform vec3 uFogColor;   // sRGB
uniform vec3 uCameraPos;

// The sky's colour at a point's height on the screen.
vec3 SkyAt(vec4 clip) {
  float t = clip.w > 0.0 ? clamp(clip.y / clip.w * 0.5 + 0.5, 0.0, 1.0) : 0.5;
  return mix(uSkyBottom, uSkyTop, t);
}

// How much fog covers a point, 0 to 1.
float FogAmount(vec3 world) {
  if (uFog.z < 0.5) return 0.0;
  float f = clamp((distance(world, uCameraPos) - uFog.x) * uFog.y, 0.0, 1.0);
  return f * f * (3.0 - 2.0 * f);
}

vec3 FogColorAt(vec4 clip) { return uFog.w > 0.5 ? SkyAt(clip) : uFogColor; }
)";

}  // namespace

// Meshes are lit per vertex: the shapes here are smooth enough for it, and per pixel only
// the texture remains.
const char* const kMeshVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;

uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;

#ifdef TEXTURED
uniform vec4 uColor;  // sRGB with alpha
#else
// Untextured meshes take their colour (sRGB with alpha) as an attribute: one value for a
// whole mesh, or one per vertex for merged meshes.
layout(location = 3) in vec4 aColor;
#endif
uniform int uLit;
uniform int uDoubleSided;
uniform vec3 uToLight;     // unit
uniform vec3 uLightColor;  // linear (sRGB squared), times intensity
uniform vec3 uAmbient;     // linear

// Few varyings: a software rasteriser sets up every one for every triangle.
#ifdef TEXTURED
out vec4 vColor;   // sRGB, scaled down by the fog
out vec3 vFogAdd;  // the fog's share of the pixel
out vec2 vUv;
#else
out vec4 vColor;   // sRGB, fog included
#endif

// A soft shoulder keeps bright snow from clipping flat.
vec3 Shoulder(vec3 c) {
  vec3 over = max(c - vec3(0.8), vec3(0.0));
  return min(c, vec3(0.8)) + over / (vec3(1.0) + 5.0 * over);
}

void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  gl_Position = uViewProjection * world;
#ifdef TEXTURED
  vec4 color = uColor;
#else
  vec4 color = aColor;
#endif
  vec4 base = color;
  if (uLit != 0) {
    vec3 n = normalize(uNormalMatrix * aNormal);
    // Two-sided surfaces (ribbons) are lit on the side the camera sees, whatever their
    // winding.
    if (uDoubleSided != 0 && dot(n, uCameraPos - world.xyz) < 0.0) n = -n;
    // Half-Lambert: light wraps round the shape, so shaded sides keep their form.
    float wrap = dot(n, uToLight) * 0.5 + 0.5;
    // Sky light from above, a little less from below.
    vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
    vec3 albedo = base.rgb * base.rgb;
    color.rgb = sqrt(Shoulder(albedo * (ambient + uLightColor * (wrap * wrap))));
  }
  float fog = FogAmount(world.xyz);
#ifdef TEXTURED
  vColor = vec4(color.rgb * (1.0 - fog), color.a);
  vFogAdd = FogColorAt(gl_Position) * fog;
  vUv = aUv;
#else
  vColor = vec4(color.rgb * (1.0 - fog) + FogColorAt(gl_Position) * fog, color.a);
#endif
}
)";

// The fog's share is added after the texture is multiplied in, or the image would tint the fog.
// With fog 0.25, a white mesh colour and a texel of 0.5, the pixel is 0.75 * 0.5 = 0.375 plus a
// quarter of the fog colour. The second texture coordinate is flipped, so v = 0 samples at 1.
const char* const kMeshFragmentShader = R"(
in vec4 vColor;
#ifdef TEXTURED
in vec3 vFogAdd;
in vec2 vUv;
uniform sampler2D uTexture;
#endif

layout(location = 0) out vec4 outColor;

void main() {
#ifdef TEXTURED
  vec4 color = vColor * texture(uTexture, vec2(vUv.x, 1.0 - vUv.y));
  outColor = vec4(color.rgb + vFogAdd, color.a);
#else
  outColor = vColor;
#endif
}
)";

// Setting z and w both to 1 gives depth 1 after the divide, so a depth test of GL_LESS against a
// buffer cleared to 1 would reject the sky. The height formula is the one in SkyAt: y = -1 gives
// the bottom colour, 0 an even mix, 1 the top. Change both together, or fogged geometry stops
// matching the sky behind it.
const char* const kSkyVertexShader = R"(
// Rectangles on the far plane, in normalised device coordinates: the parts of the screen the
// sky can show in. The gradient is linear in height, so the corners' colours interpolate to
// it exactly.
layout(location = 0) in vec2 aCorner;
out vec3 vColor;
void main() {
  gl_Position = vec4(aCorner, 1.0, 1.0);
  vColor = mix(uSkyBottom, uSkyTop, aCorner.y * 0.5 + 0.5);
}
)";

// The interpolated colour is already sRGB, so it goes out without a square root.
const char* const kSkyFragmentShader = R"(
in vec3 vColor;
layout(location = 0) out vec4 outColor;
void main() { outColor = vec4(vColor, 1.0); }
)";

// The scene drawn at a reduced scale, stretched over the window: a rectangle over the whole
// screen (two triangles) whose texture coordinates reach the used part of the scene's
// buffer. Kept to a bare copy of the texel: a software rasteriser then takes its fast
// path for screen-aligned rectangles.
const char* const kStretchVertexShader = R"(
uniform vec2 uExtent;  // the used share of the scene texture
out vec2 vUv;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
  vUv = corner * uExtent;
}
)";

// The vertex shader needs no vertex buffer: ids 0 to 3 give the corners (0,0), (1,0), (0,1) and
// (1,1), the order of a triangle strip. With uExtent at (0.5, 0.5), id 3 lands on the screen's top
// right corner and samples at (0.5, 0.5), so the rest of the buffer is left out.
const char* const kStretchFragmentShader = R"(
in vec2 vUv;
uniform sampler2D uScene;
layout(location = 0) out vec4 outColor;
void main() { outColor = texture(uScene, vUv); }
)";

// Variants: TEXTURED samples the image; FOG (world quads) takes the fog.
const char* const kQuadVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;

uniform mat4 uViewProjection;

out vec4 vColor;
#ifdef TEXTURED
out vec2 vUv;
#endif
#if defined(TEXTURED) && defined(FOG)
out vec3 vFogAdd;
#endif

void main() {
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
  vColor = aColor;
#ifdef TEXTURED
  vUv = aUv;
#endif
#ifdef FOG
  float fog = FogAmount(aPosition);
  vColor.rgb *= 1.0 - fog;
#ifdef TEXTURED
  vFogAdd = FogColorAt(gl_Position) * fog;
#else
  vColor.rgb += FogColorAt(gl_Position) * fog;
#endif
#endif
}
)";

// The limit is -0.5 rather than 0, so a u slightly below zero still samples the image; a flat quad
// needs a u below -0.5 at all its corners, such as -1. The texture is read before the choice
// because its mip level comes from differences between neighbouring pixels, which GLSL leaves
// undefined inside a branch that varies per pixel.
const char* const kQuadFragmentShader = R"(
in vec4 vColor;
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
#if defined(TEXTURED) && defined(FOG)
in vec3 vFogAdd;
#endif

layout(location = 0) out vec4 outColor;

void main() {
#ifdef TEXTURED
  // Flat-colour quads carry a u below zero, so they share a batch with textured ones.
  vec4 texel = texture(uTexture, vUv);
  vec4 color = vColor * (vUv.x < -0.5 ? vec4(1.0) : texel);
#else
  vec4 color = vColor;
#endif
#if defined(TEXTURED) && defined(FOG)
  color.rgb += vFogAdd;
#endif
  outColor = color;
}
)";

// The text must come first in a shader, since GLSL allows only comments and white space before
// #version. ES fragment shaders have no default precision for floats, hence the extra line there.
// The result is a string literal, so nobody frees it.
const char* ShaderHeader(GraphicsApi api) {
  return api == GraphicsApi::OpenGLES30 ? "#version 300 es\nprecision highp float;\n"
                                        : "#version 330 core\n";
}

namespace {

// Compiles one stage. The caller owns the shader returned; on failure it gets 0, with the driver's
// message in `log`, which is otherwise left alone.
GLuint Compile(GraphicsApi api, GLenum stage, const char* defines, const char* source,
               std::string& log) {
  // The order matters: the version first, then the defines that the #ifdefs test, then the shared
  // functions before the source that calls them.
  const char* parts[] = {ShaderHeader(api), defines, kCommon, source};
  const GLuint shader = glCreateShader(stage);
  // The null lengths mean each part ends at its NUL. The 4 must follow the size of `parts`.
  glShaderSource(shader, 4, parts, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The reported length counts the closing NUL. When it is 0, one zero byte is still allocated,
    // so the text reads as an empty string.
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
    log = text.data();
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

#if defined(__EMSCRIPTEN__)
// WebGL keeps no program binaries.
GLuint LoadBinary(const ProgramBinary&) {
  // A zero sends BuildProgram on to compile from source.
  return 0;
}
void KeepBinary(GLuint, const std::string&, ProgramBinaries&) {}
#else
// 0 when the driver no longer takes the bytes (another build of it, say).
GLuint LoadBinary(const ProgramBinary& binary) {
  const GLuint program = glCreateProgram();
  glProgramBinary(program, binary.format, binary.bytes.data(),
                  static_cast<GLsizei>(binary.bytes.size()));
  // glProgramBinary reports its outcome through the link status, just as a link does.
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok) return program;
  glDeleteProgram(program);
  return 0;
}

// Copies a linked program's binary into the store, in memory only; ProgramBinaries::Save writes it
// out. A driver that offers no binary is passed over silently, as the program itself still works.
void KeepBinary(GLuint program, const std::string& key, ProgramBinaries& binaries) {
  GLint length = 0;
  glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return;
  ProgramBinary binary;
  binary.bytes.resize(static_cast<size_t>(length));
  GLenum format = 0;
  GLsizei written = 0;
  glGetProgramBinary(program, length, &written, &format, binary.bytes.data());
  if (written <= 0) return;
  // The buffer was sized by the driver's estimate; cutting it to what was written keeps padding
  // out of the file.
  binary.bytes.resize(static_cast<size_t>(written));
  binary.format = format;
  binaries.Put(key, std::move(binary));
}
#endif

}  // namespace

// Chains one hash through the header, the shared block and the sources. The defines are left out
// because they are part of each program's own key. A new shader must join this list, or edits to
// it would not change the fingerprint.
uint64_t ShaderSourceFingerprint(GraphicsApi api) {
  uint64_t hash = kFnv1aStart;
  for (const char* source : {ShaderHeader(api), kCommon, kMeshVertexShader, kMeshFragmentShader,
                             kStretchVertexShader, kStretchFragmentShader, kSkyVertexShader,
                             kSkyFragmentShader, kQuadVertexShader, kQuadFragmentShader})
    hash = Fnv1a("\xff", Fnv1a(source, hash));  // 0xff ends each source
  return hash;
}

// The caller owns the program returned. `error` is written only on failure.
GLuint BuildProgram(GraphicsApi api, const char* name, const char* defines,
                    const char* vertexSource, const char* fragmentSource, std::string& error,
                    ProgramBinaries* binaries) {
  // The name "mesh" with TEXTURED gives "mesh\n#define TEXTURED\n". The sources are not in the
  // key, so two programs with different sources need different names or defines.
  const std::string key = std::string(name) + "\n" + defines;
  if (binaries) {
    // A kept binary the driver refuses is no error: control falls through to compiling, and
    // KeepBinary then replaces the entry under the same key.
    if (const ProgramBinary* kept = binaries->Find(key))
      if (const GLuint program = LoadBinary(*kept)) return program;
  }
  std::string log;
  const GLuint vertex = Compile(api, GL_VERTEX_SHADER, defines, vertexSource, log);
  if (!vertex) {
    error = std::string(name) + " vertex shader: " + log;
    return 0;
  }
  const GLuint fragment = Compile(api, GL_FRAGMENT_SHADER, defines, fragmentSource, log);
  if (!fragment) {
    glDeleteShader(vertex);
    error = std::string(name) + " fragment shader: " + log;
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
#if !defined(__EMSCRIPTEN__)
  // The hint takes effect at the next link, so it has to be set before glLinkProgram.
  if (binaries) glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#endif
  glLinkProgram(program);
  // Attached shaders are only marked here; GL frees them when the program goes. Doing it before
  // the status check covers success and failure alike.
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> text(static_cast<size_t>(length > 0 ? length : 1), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    error = std::string(name) + " program: " + text.data();
    glDeleteProgram(program);
    return 0;
  }
  if (binaries) KeepBinary(program, key, *binaries);
  return program;
}

}  // namespace engine::detail
