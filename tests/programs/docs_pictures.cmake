# docs_pictures_current: every docs/NAME.png is what `surfkit render
# examples/scenes/NAME.toml` draws today, byte for byte, so that a change of
# any published picture is a decision (redraw them with the example_pngs target
# and commit the new files).
# Included by tests/CMakeLists.txt it adds the test; run with -P it is the check.
if(CMAKE_SCRIPT_MODE_FILE)
  file(REMOVE_RECURSE "${RUN_DIR}")
  file(MAKE_DIRECTORY "${RUN_DIR}")
  file(GLOB scenes "${SOURCE_DIR}/examples/scenes/*.toml")
  set(faults "")
  foreach(scene ${scenes})
    get_filename_component(name "${scene}" NAME_WE)
    set(published "${SOURCE_DIR}/docs/${name}.png")
    if(NOT EXISTS "${published}")
      continue()
    endif()
    execute_process(COMMAND "${SURFKIT}" render "${scene}" -o "${RUN_DIR}/${name}.png"
                    WORKING_DIRECTORY "${RUN_DIR}" TIMEOUT 120 RESULT_VARIABLE status ERROR_VARIABLE err)
    if(NOT status STREQUAL "0")
      string(APPEND faults "${name}: surfkit render failed (${status}): ${err}\n")
      continue()
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${RUN_DIR}/${name}.png" "${published}"
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      string(APPEND faults "docs/${name}.png is not what examples/scenes/${name}.toml draws now\n")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${RUN_DIR}")
  if(NOT faults STREQUAL "")
    message(FATAL_ERROR "${faults}")
  endif()
elseif(TARGET surfkit_command AND SURFKIT_HAVE_PNG AND SURFKIT_HAVE_CAIRO)  # the pictures have text
  surfkit_add_test(NAME docs_pictures_current LABELS unit
                   COMMAND ${CMAKE_COMMAND} -DSURFKIT=$<TARGET_FILE:surfkit_command> -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                           -DRUN_DIR=${CMAKE_CURRENT_BINARY_DIR}/docs_pictures -P ${CMAKE_CURRENT_LIST_FILE})
endif()
