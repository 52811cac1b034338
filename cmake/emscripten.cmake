# The wasm preset's toolchain: Debian's emscripten (package emscripten), found through
# emcc on the path. Its tools run on node and need Debian's node modules.
find_program(ORVENNA_EMCC emcc REQUIRED)
get_filename_component(_orvenna_emcc_real ${ORVENNA_EMCC} REALPATH)
get_filename_component(_orvenna_emscripten_root ${_orvenna_emcc_real} DIRECTORY)
if(NOT DEFINED ENV{NODE_PATH})
  set(ENV{NODE_PATH} /usr/share/nodejs)
endif()
include(${_orvenna_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake)
