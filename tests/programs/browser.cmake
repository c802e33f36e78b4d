# surfkit serve's page in a real browser (tests/browser/serve_test.mjs):
# Debian's chromium, headless, driven by puppeteer-core from tests/browser's
# node_modules (npm ci there). Skipped (77) when node, chromium or the modules
# are missing.
if(NOT TARGET surfkit_command OR NOT SURFKIT_HAVE_WEB)
  return()
endif()
find_program(SURFKIT_NODE node)
if(SURFKIT_NODE)
  surfkit_add_test(NAME browser_serve LABELS browser TIMEOUT 60
                   COMMAND ${SURFKIT_NODE} ${PROJECT_SOURCE_DIR}/tests/browser/serve_test.mjs
                           $<TARGET_FILE:surfkit_command> ${PROJECT_SOURCE_DIR}/examples/scenes/sphere.toml)
else()
  surfkit_add_test(NAME browser_serve LABELS browser SKIP "no node")
endif()
