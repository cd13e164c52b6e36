#pragma once

// The renderer's one shader set. Each source is written once; a version header for
// OpenGL 3.3 core or OpenGL ES 3.0 goes in front of it when it is compiled.

#include "engine/render/gl/GlApi.h"

#include <string>

#include "engine/platform/RenderContext.h"

namespace engine::detail {

class ProgramBinaries;

extern const char* const kMeshVertexShader;
extern const char* const kMeshFragmentShader;
extern const char* const kStretchVertexShader;
extern const char* const kStretchFragmentShader;
extern const char* const kSkyVertexShader;
extern const char* const kSkyFragmentShader;
extern const char* const kQuadVertexShader;
extern const char* const kQuadFragmentShader;

const char* ShaderHeader(GraphicsApi api);

// Compiles and links a program; `defines` ("#define TEXTURED\n" or "") picks a variant.
// Returns 0 with the compiler's words in `error` on failure. With `binaries`, a program
// kept there is loaded instead, and one compiled here is put there.
GLuint BuildProgram(GraphicsApi api, const char* name, const char* defines,
                    const char* vertexSource, const char* fragmentSource, std::string& error,
                    ProgramBinaries* binaries = nullptr);

// A fingerprint of every shader source as `api` compiles them: kept programs built from
// other sources are not used.
uint64_t ShaderSourceFingerprint(GraphicsApi api);

}  // namespace engine::detail
