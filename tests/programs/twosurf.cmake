# twosurf as a user starts it, with no display, each run in a fresh directory of
# its own. Included by tests/CMakeLists.txt it adds the tests; run with -P it is
# the check of one run: exit status 0, nothing printed, 2SUP1.IMG and 2SUP1.DAT
# written.
#   with_argument:    "twosurf now" ends at once. Its standard input is a FIFO
#                     that never delivers a byte nor ends, so awaiting a key hangs.
#   without_argument: "twosurf </dev/null": the final getch meets the end of
#                     input and returns at once.
if(CMAKE_SCRIPT_MODE_FILE)
  file(REMOVE_RECURSE "${RUN_DIR}")
  file(MAKE_DIRECTORY "${RUN_DIR}")
  if(RUN_MODE STREQUAL "with_argument")
    execute_process(COMMAND mkfifo "${RUN_DIR}/no_key" RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
      message(FATAL_ERROR "mkfifo failed: ${made}")
    endif()
    # <> opens the FIFO for reading and writing: the open does not block, and a
    # read would wait for ever, since the program itself holds the writing end.
    execute_process(COMMAND sh -c "exec \"$0\" now <>\"$1\"" "${TWOSURF}" "${RUN_DIR}/no_key"
                    WORKING_DIRECTORY "${RUN_DIR}" TIMEOUT 60
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  else()
    execute_process(COMMAND "${TWOSURF}" INPUT_FILE /dev/null
                    WORKING_DIRECTORY "${RUN_DIR}" TIMEOUT 60
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  endif()
  set(faults "")
  if(NOT status STREQUAL "0")
    string(APPEND faults "exit status: ${status}\n")
  endif()
  if(NOT out STREQUAL "")
    string(APPEND faults "printed on stdout: ${out}\n")
  endif()
  if(NOT err STREQUAL "")
    string(APPEND faults "printed on stderr: ${err}\n")
  endif()
  # One byte per pixel of the 640x480 screen.
  if(NOT EXISTS "${RUN_DIR}/2SUP1.IMG")
    string(APPEND faults "2SUP1.IMG not written\n")
  else()
    file(SIZE "${RUN_DIR}/2SUP1.IMG" image_size)
    if(NOT image_size EQUAL 307200)
      string(APPEND faults "2SUP1.IMG has ${image_size} bytes, not 640 * 480\n")
    endif()
  endif()
  if(NOT EXISTS "${RUN_DIR}/2SUP1.DAT")
    string(APPEND faults "2SUP1.DAT not left on disk\n")
  endif()
  if(NOT faults STREQUAL "")
    message(FATAL_ERROR "twosurf ${RUN_MODE}:\n${faults}")
  endif()
  return()
endif()

foreach(run_mode with_argument without_argument)
  add_test(NAME twosurf_${run_mode}
    COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
            ${CMAKE_COMMAND} -DTWOSURF=$<TARGET_FILE:twosurf> -DRUN_MODE=${run_mode}
            -DRUN_DIR=${CMAKE_CURRENT_BINARY_DIR}/program_run/twosurf_${run_mode}
            -P ${CMAKE_CURRENT_LIST_FILE})
  set_tests_properties(twosurf_${run_mode} PROPERTIES TIMEOUT 120)
endforeach()
