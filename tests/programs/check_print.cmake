# check_print_renders_the_same: `surfkit check SCENE --print` of every example
# scene is a scene that renders to the same bytes as the scene itself: every
# file the two renders write (the PNG, the patch, settings and image files) is
# compared. Standard output of --print holds only the scene's text.
# Included by tests/CMakeLists.txt it adds the test; run with -P it is the check.
if(CMAKE_SCRIPT_MODE_FILE)
  file(REMOVE_RECURSE "${RUN_DIR}")
  file(GLOB scenes "${SOURCE_DIR}/examples/scenes/*.toml")
  set(faults "")
  foreach(scene ${scenes})
    get_filename_component(name "${scene}" NAME_WE)
    set(first "${RUN_DIR}/${name}/scene")
    set(second "${RUN_DIR}/${name}/printed")
    file(MAKE_DIRECTORY "${first}" "${second}")
    execute_process(COMMAND "${SURFKIT}" check "${scene}" --print OUTPUT_FILE "${RUN_DIR}/${name}/printed.toml"
                    RESULT_VARIABLE status ERROR_VARIABLE err TIMEOUT 60)
    if(NOT status STREQUAL "0")
      string(APPEND faults "${name}: check --print failed (${status}): ${err}\n")
      continue()
    endif()
    execute_process(COMMAND "${SURFKIT}" render "${scene}" -o out.png WORKING_DIRECTORY "${first}"
                    RESULT_VARIABLE status_1 ERROR_VARIABLE err_1 TIMEOUT 120)
    execute_process(COMMAND "${SURFKIT}" render "${RUN_DIR}/${name}/printed.toml" -o out.png
                    WORKING_DIRECTORY "${second}" RESULT_VARIABLE status_2 ERROR_VARIABLE err_2 TIMEOUT 120)
    if(NOT status_1 STREQUAL "0" OR NOT status_2 STREQUAL "0")
      string(APPEND faults "${name}: render failed: ${err_1} ${err_2}\n")
      continue()
    endif()
    file(GLOB made RELATIVE "${first}" "${first}/*")
    file(GLOB made_again RELATIVE "${second}" "${second}/*")
    if(NOT made STREQUAL made_again)
      string(APPEND faults "${name}: the printed scene wrote other files (${made_again}, not ${made})\n")
      continue()
    endif()
    foreach(file ${made})
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${first}/${file}" "${second}/${file}"
                      RESULT_VARIABLE differ)
      if(NOT differ EQUAL 0)
        string(APPEND faults "${name}: ${file} differs between the scene and its printed form\n")
      endif()
    endforeach()
  endforeach()
  file(REMOVE_RECURSE "${RUN_DIR}")
  if(NOT faults STREQUAL "")
    message(FATAL_ERROR "${faults}")
  endif()
elseif(TARGET surfkit_command AND SURFKIT_HAVE_PNG)
  surfkit_add_test(NAME check_print_renders_the_same LABELS unit
                   COMMAND ${CMAKE_COMMAND} -DSURFKIT=$<TARGET_FILE:surfkit_command> -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                           -DRUN_DIR=${CMAKE_CURRENT_BINARY_DIR}/check_print -P ${CMAKE_CURRENT_LIST_FILE})
endif()
