# The wasm preset's tests, run by ctest: the module under node's test runner (one test
# per file, so that ctest runs them side by side), compared with the native build in
# ORVENNA_NATIVE_BUILD (the default preset's, built first by scripts/test.sh), and the
# numerics probe of both builds compared byte for byte.
set(ORVENNA_NATIVE_BUILD "${PROJECT_SOURCE_DIR}/build/default" CACHE PATH
    "A native (default preset) build of the same sources, for comparison")
find_program(ORVENNA_NODE node REQUIRED)

file(GLOB _module_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/module/*.test.mjs)
foreach(_file IN LISTS _module_tests)
  get_filename_component(_name ${_file} NAME_WE)
  add_test(NAME WasmModule.${_name} COMMAND ${ORVENNA_NODE} --test ${_file})
  set_tests_properties(WasmModule.${_name} PROPERTIES ENVIRONMENT
    "ORVENNA_SOURCE_DIR=${PROJECT_SOURCE_DIR};ORVENNA_WEB_DIR=${ORVENNA_WEB_OUTPUT};ORVENNA_NATIVE_BUILD=${ORVENNA_NATIVE_BUILD}")
endforeach()

add_test(NAME WasmNumericsMatchLinux
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/compare_numerics.sh
          ${ORVENNA_NATIVE_BUILD}/tests/platform/numerics_probe
          $<TARGET_FILE:orvenna_numerics_probe_wasm> ${CMAKE_BINARY_DIR}/test-output/numerics)

# The page: built into the site folder (esbuild, from web/node_modules, which
# scripts/deps/web.sh installs), then driven in headless Chromium.
add_test(NAME WasmPage.Build COMMAND ${ORVENNA_NODE} ${CMAKE_CURRENT_SOURCE_DIR}/build.mjs)
set_tests_properties(WasmPage.Build PROPERTIES FIXTURES_SETUP orvenna_page
  ENVIRONMENT "ORVENNA_WEB_DIR=${ORVENNA_WEB_OUTPUT}")
file(GLOB _page_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/page/*.test.mjs)
foreach(_file IN LISTS _page_tests)
  get_filename_component(_name ${_file} NAME_WE)
  add_test(NAME WasmPage.${_name} COMMAND ${ORVENNA_NODE} --test ${_file})
  set_tests_properties(WasmPage.${_name} PROPERTIES FIXTURES_REQUIRED orvenna_page TIMEOUT 600 ENVIRONMENT
    "ORVENNA_SOURCE_DIR=${PROJECT_SOURCE_DIR};ORVENNA_WEB_DIR=${ORVENNA_WEB_OUTPUT};ORVENNA_NATIVE_BUILD=${ORVENNA_NATIVE_BUILD};ORVENNA_TEST_OUTPUT_DIR=${CMAKE_BINARY_DIR}/test-output/page")
endforeach()
