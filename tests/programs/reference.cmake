# demo_matches_reference: twosurf (headless, with an argument, so it ends at
# once) and the independent reference_demo each run in a scratch directory of
# their own; 2SUP1.DAT must equal REF.DAT and 2SUP1.IMG must equal REF.IMG byte
# for byte. On a mismatch reference_compare lists where the files part.
if(CMAKE_SCRIPT_MODE_FILE)
  set(program_dir "${RUN_DIR}/twosurf")
  set(reference_dir "${RUN_DIR}/reference")
  file(REMOVE_RECURSE "${RUN_DIR}")
  file(MAKE_DIRECTORY "${program_dir}" "${reference_dir}")
  execute_process(COMMAND "${TWOSURF}" now INPUT_FILE /dev/null
                  WORKING_DIRECTORY "${program_dir}" TIMEOUT 120 RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "twosurf now: exit status ${status}")
  endif()
  execute_process(COMMAND "${REFERENCE}" WORKING_DIRECTORY "${reference_dir}" TIMEOUT 600
                  RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "reference_demo: exit status ${status}")
  endif()
  set(faults "")
  foreach(pair "patch;2SUP1.DAT;REF.DAT" "image;2SUP1.IMG;REF.IMG")
    list(GET pair 0 kind)
    list(GET pair 1 program_file)
    list(GET pair 2 reference_file)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                            "${program_dir}/${program_file}" "${reference_dir}/${reference_file}"
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      execute_process(COMMAND "${COMPARE}" ${kind} "${program_dir}/${program_file}"
                              "${reference_dir}/${reference_file}"
                      OUTPUT_VARIABLE listing ERROR_VARIABLE listing)
      string(APPEND faults "${program_file} differs from ${reference_file} (first: twosurf, second: reference):\n${listing}")
    endif()
  endforeach()
  if(NOT faults STREQUAL "")
    message(FATAL_ERROR "${faults}")
  endif()
  return()
endif()

add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/reference ${CMAKE_CURRENT_BINARY_DIR}/reference)
add_test(NAME demo_matches_reference
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=SDL_VIDEODRIVER
          ${CMAKE_COMMAND} -DTWOSURF=$<TARGET_FILE:twosurf> -DREFERENCE=$<TARGET_FILE:reference_demo>
          -DCOMPARE=$<TARGET_FILE:reference_compare>
          -DRUN_DIR=${CMAKE_CURRENT_BINARY_DIR}/program_run/demo_matches_reference
          -P ${CMAKE_CURRENT_LIST_FILE})
set_tests_properties(demo_matches_reference PROPERTIES TIMEOUT 900)
