# surfkit serve's page in a real browser (tests/browser/serve_test.mjs):
# Debian's chromium, headless, driven by puppeteer-core from tests/browser's
# node_modules (npm ci there). Skipped (77) when node, chromium or the modules
# are missing.
if(NOT TARGET surfkit_command OR NOT SURFKIT_HAVE_WEB)
  return()
endif()
find_program(SURFKIT_NODE node)
if(SURFKIT_NODE)
  add_test(NAME browser_serve
           COMMAND ${SURFKIT_NODE} ${PROJECT_SOURCE_DIR}/tests/browser/serve_test.mjs $<TARGET_FILE:surfkit_command>
                   ${PROJECT_SOURCE_DIR}/examples/scenes/sphere.toml)
else()
  add_test(NAME browser_serve COMMAND ${CMAKE_COMMAND} -E echo "skipped: no node")
  set_tests_properties(browser_serve PROPERTIES SKIP_REGULAR_EXPRESSION "skipped")
endif()
set_tests_properties(browser_serve PROPERTIES LABELS browser SKIP_RETURN_CODE 77 TIMEOUT 60)
