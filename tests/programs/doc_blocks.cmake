# docs_scenes_render: every ```toml block of docs/scenes.md and README.md is a
# whole scene that renders, and every error example fails with the message
# written under it (tests/docs/doc_blocks.py says how blocks are marked).
if(NOT CMAKE_SCRIPT_MODE_FILE AND TARGET surfkit_command AND SURFKIT_HAVE_PNG)
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(Python3_Interpreter_FOUND)
    set(documents ${PROJECT_SOURCE_DIR}/README.md)
    if(EXISTS ${PROJECT_SOURCE_DIR}/docs/scenes.md)
      list(APPEND documents ${PROJECT_SOURCE_DIR}/docs/scenes.md)
    endif()
    surfkit_add_test(NAME docs_scenes_render LABELS unit
                     COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/docs/doc_blocks.py
                             $<TARGET_FILE:surfkit_command> ${CMAKE_CURRENT_BINARY_DIR}/doc_blocks ${documents})
  endif()
endif()
