# {fmt}'s headers (Debian's libfmt-dev), used header-only by the library's number
# formatter (src/geometry/float_chars.cpp). Cross toolchains (mingw-w64, emscripten)
# do not search the build machine's /usr/include, and must not see all of it: the
# fmt folder alone is copied into the build tree and given as a system include folder.
find_path(ORVENNA_FMT_INCLUDE_DIR fmt/format.h
  PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT ORVENNA_FMT_INCLUDE_DIR)
  message(FATAL_ERROR "fmt/format.h not found: install libfmt-dev")
endif()
set(_orvenna_fmt_copy ${CMAKE_BINARY_DIR}/fmt-include)
file(COPY ${ORVENNA_FMT_INCLUDE_DIR}/fmt DESTINATION ${_orvenna_fmt_copy})
add_library(orvenna_fmt INTERFACE)
target_include_directories(orvenna_fmt SYSTEM INTERFACE ${_orvenna_fmt_copy})
target_compile_definitions(orvenna_fmt INTERFACE FMT_HEADER_ONLY)
