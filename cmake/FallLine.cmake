# fallline_library(NAME SOURCES... [PUBLIC_LIBS libs...] [PRIVATE_LIBS libs...])
# A static library of our own code, rooted at the project folder for includes.
function(fallline_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE fallline_warnings ${ARG_PRIVATE_LIBS})
endfunction()

# fallline_headers_of(TARGET IMPORTED)
# The headers of an imported library without linking it: SDL and OpenAL are opened only when
# the program makes a window or a sound output (engine/platform/SharedLibrary.h).
function(fallline_headers_of target imported)
  target_include_directories(${target} SYSTEM PRIVATE
    $<TARGET_PROPERTY:${imported},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} PRIVATE
    $<TARGET_PROPERTY:${imported},INTERFACE_COMPILE_DEFINITIONS>)
endfunction()

# fallline_test(NAME SOURCES... LIBS libs...)
# One GoogleTest executable; each test case becomes a CTest test.
function(fallline_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE fallline_warnings ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE FALLLINE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null")
endfunction()
