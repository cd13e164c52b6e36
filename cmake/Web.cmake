# The WebAssembly build (the `web` preset, emscripten's toolchain). The third-party
# libraries come from the prefix scripts/setup-web fills; they are declared here as the
# same targets the desktop build finds, so the folders' CMakeLists read the same.

set(FALLLINE_WEB_PREFIX "" CACHE PATH "Where scripts/setup-web put the web libraries")
if(NOT FALLLINE_WEB_PREFIX)
  if(DEFINED ENV{FALLLINE_WEB_CACHE})
    set(FALLLINE_WEB_PREFIX "$ENV{FALLLINE_WEB_CACHE}/prefix")
  elseif(DEFINED ENV{XDG_CACHE_HOME})
    set(FALLLINE_WEB_PREFIX "$ENV{XDG_CACHE_HOME}/fallline-web/prefix")
  else()
    set(FALLLINE_WEB_PREFIX "$ENV{HOME}/.cache/fallline-web/prefix")
  endif()
endif()
if(NOT EXISTS "${FALLLINE_WEB_PREFIX}/lib/libBulletDynamics.a")
  message(FATAL_ERROR "No web libraries in ${FALLLINE_WEB_PREFIX}: run scripts/setup-web first")
endif()
set(web_include "${FALLLINE_WEB_PREFIX}/include")
set(web_lib "${FALLLINE_WEB_PREFIX}/lib")

# Exceptions are thrown and caught in our code and in fmt; the routines' symmetric transfer
# needs tail calls to keep the stack flat.
set(FALLLINE_WEB_CODE_FLAGS -fwasm-exceptions -mtail-call)
add_compile_options(${FALLLINE_WEB_CODE_FLAGS})
# This toolchain's libc++ has the coroutine library only as <experimental/coroutine>
# (engine/routine/Coroutine.h), which its clang calls deprecated.
add_compile_options(-Wno-deprecated-experimental-coroutine)
add_link_options(${FALLLINE_WEB_CODE_FLAGS} -sALLOW_MEMORY_GROWTH=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)

# fallline_web_library(TARGET INCLUDE_DIR [LIBS names...])
function(fallline_web_library target include)
  add_library(${target} INTERFACE IMPORTED)
  set(libs)
  foreach(name ${ARGN})
    list(APPEND libs "${web_lib}/lib${name}.a")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${include}"
                                              INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

fallline_web_library(fmt::fmt "${web_include}" fmt)
fallline_web_library(SQLite::SQLite3 "${web_include}" sqlite3)
fallline_web_library(glm::glm "${web_include}")
fallline_web_library(nlohmann_json::nlohmann_json "${web_include}")
fallline_web_library(CLI11::CLI11 "${web_include}")
fallline_web_library(box2d::box2d "${web_include}" box2d)
fallline_web_library(PkgConfig::BULLET "${web_include}/bullet" BulletDynamics BulletCollision LinearMath)
# The system library's stb functions are compiled from the same headers here.
add_library(fallline_web_stb STATIC "${PROJECT_SOURCE_DIR}/engine/platform/web/StbImplementation.cpp")
target_include_directories(fallline_web_stb SYSTEM PUBLIC "${web_include}/stb")
foreach(stb PkgConfig::RENDER_STB PkgConfig::UI_STB PkgConfig::TOOLS_STB)
  add_library(${stb} INTERFACE IMPORTED)
  set_target_properties(${stb} PROPERTIES INTERFACE_LINK_LIBRARIES fallline_web_stb)
endforeach()
# Emscripten's own OpenAL on Web Audio.
add_library(OpenAL::OpenAL INTERFACE IMPORTED)
set_target_properties(OpenAL::OpenAL PROPERTIES INTERFACE_LINK_LIBRARIES "-lopenal")
