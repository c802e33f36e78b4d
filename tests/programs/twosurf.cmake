# twosurf as a user starts it, with no display, each run in a fresh directory of
# its own. Included by tests/CMakeLists.txt it adds the tests; run with -P it is
# the check of one run.
#   with_argument:    "twosurf now" ends at once. Its standard input is a FIFO
#                     that never delivers a byte nor ends, so awaiting a key hangs.
#   without_argument: "twosurf </dev/null": the final getch meets the end of
#                     input and returns at once.
#   Both: exit status 0, nothing printed, 2SUP1.IMG and 2SUP1.DAT written.
#   help_long, help_short: "twosurf --help" and "twosurf now -h" print the usage
#                     on standard output, exit 0 and write no file.
#   dat_is_directory, img_is_directory: a directory stands where 2SUP1.DAT or
#                     2SUP1.IMG would go: exit status 1, one line on standard
#                     error naming that file, and what could be saved still is.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(SET CMP0057 NEW)  # if(IN_LIST) in script mode
  file(REMOVE_RECURSE "${RUN_DIR}")
  file(MAKE_DIRECTORY "${RUN_DIR}")
  set(want_status 0)
  set(want_files 2SUP1.DAT 2SUP1.IMG)
  set(args now)
  if(RUN_MODE STREQUAL "help_long")
    set(args --help)
    set(want_files "")
  elseif(RUN_MODE STREQUAL "help_short")
    set(args now -h)
    set(want_files "")
  elseif(RUN_MODE STREQUAL "dat_is_directory")
    file(MAKE_DIRECTORY "${RUN_DIR}/2SUP1.DAT")
    set(want_status 1)
    set(want_named 2SUP1.DAT)
    set(want_files 2SUP1.IMG)
  elseif(RUN_MODE STREQUAL "img_is_directory")
    file(MAKE_DIRECTORY "${RUN_DIR}/2SUP1.IMG")
    set(want_status 1)
    set(want_named 2SUP1.IMG)
    set(want_files 2SUP1.DAT)
  endif()

  if(RUN_MODE STREQUAL "without_argument")
    execute_process(COMMAND "${TWOSURF}" INPUT_FILE /dev/null
                    WORKING_DIRECTORY "${RUN_DIR}" TIMEOUT 60
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  else()
    execute_process(COMMAND mkfifo "${RUN_DIR}/no_key" RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
      message(FATAL_ERROR "mkfifo failed: ${made}")
    endif()
    # <> opens the FIFO for reading and writing: the open does not block, and a
    # read would wait for ever, since the program itself holds the writing end.
    execute_process(COMMAND sh -c "f=$1; shift; exec \"$0\" \"$@\" <>\"$f\"" "${TWOSURF}" "${RUN_DIR}/no_key" ${args}
                    WORKING_DIRECTORY "${RUN_DIR}" TIMEOUT 60
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    file(REMOVE "${RUN_DIR}/no_key")
  endif()

  set(faults "")
  if(NOT status STREQUAL "${want_status}")
    string(APPEND faults "exit status: ${status}, not ${want_status}\n")
  endif()
  if(RUN_MODE MATCHES "^help_")
    if(NOT out MATCHES "^usage: twosurf")
      string(APPEND faults "no usage on stdout: ${out}\n")
    endif()
  elseif(NOT out STREQUAL "")
    string(APPEND faults "printed on stdout: ${out}\n")
  endif()
  if(want_named)
    # One line, the program's name first, naming the file that could not be made.
    if(NOT err MATCHES "^twosurf: [^\n]*${want_named}[^\n]*\n$")
      string(APPEND faults "not one line naming ${want_named} on stderr: ${err}\n")
    endif()
  elseif(NOT err STREQUAL "")
    string(APPEND faults "printed on stderr: ${err}\n")
  endif()

  # Exactly the files wanted, the image one byte per pixel of the 640x480 screen.
  file(GLOB files RELATIVE "${RUN_DIR}" "${RUN_DIR}/*")
  foreach(name 2SUP1.DAT 2SUP1.IMG)
    list(REMOVE_ITEM files ${name})
    set(path "${RUN_DIR}/${name}")
    if(name IN_LIST want_files)
      if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
        string(APPEND faults "${name} not written\n")
      elseif(name STREQUAL "2SUP1.IMG")
        file(SIZE "${path}" image_size)
        if(NOT image_size EQUAL 307200)
          string(APPEND faults "2SUP1.IMG has ${image_size} bytes, not 640 * 480\n")
        endif()
      endif()
    elseif(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
      string(APPEND faults "${name} written\n")
    endif()
  endforeach()
  if(files)
    string(APPEND faults "other files left: ${files}\n")
  endif()
  if(NOT faults STREQUAL "")
    message(FATAL_ERROR "twosurf ${RUN_MODE}:\n${faults}")
  endif()
  return()
endif()

foreach(run_mode with_argument without_argument help_long help_short dat_is_directory img_is_directory)
  surfkit_add_test(NAME twosurf_${run_mode} HEADLESS TIMEOUT 120
    COMMAND ${CMAKE_COMMAND} -DTWOSURF=$<TARGET_FILE:twosurf> -DRUN_MODE=${run_mode}
            -DRUN_DIR=${CMAKE_CURRENT_BINARY_DIR}/program_run/twosurf_${run_mode}
            -P ${CMAKE_CURRENT_LIST_FILE})
endforeach()
