# The independent reference_demo against the project's programs, byte for byte.
# Each test runs the program (headless) in one scratch directory and the
# reference in another, then compares every output file pair; on a mismatch
# reference_compare lists where the files part.
#   demo_matches_reference             twosurf (with an argument, so it ends at once)
#   shaded_example_matches_reference   shaded_example against `reference_demo shaded`
#   torus_example_matches_reference    torus_example against `reference_demo torus`
if(CMAKE_SCRIPT_MODE_FILE)
  # pairs: a flat list of triples: comparison kind, the program's file, the reference's file.
  if(SCENE STREQUAL "demo")
    set(program_args now)
    set(reference_args)
    set(pairs "patch;2SUP1.DAT;REF.DAT" "image;2SUP1.IMG;REF.IMG")
  elseif(SCENE STREQUAL "shaded")
    set(program_args)
    set(reference_args shaded)
    set(pairs "patch;SHADED.DAT;SHADED-REF.DAT" "image;SHADED.IMG;SHADED-REF.IMG")
  elseif(SCENE STREQUAL "torus")
    set(program_args)
    set(reference_args torus)
    set(pairs "patch;TORUS.DAT;TORUS-REF.DAT" "settings;TORUS.CFG;TORUS-REF.CFG"
              "image;TORUS.IMG;TORUS-REF.IMG" "image;TORUSW.IMG;TORUSW-REF.IMG")
  else()
    message(FATAL_ERROR "reference.cmake: unknown SCENE '${SCENE}'")
  endif()
  get_filename_component(program_name "${PROGRAM}" NAME)
  set(program_dir "${RUN_DIR}/program")
  set(reference_dir "${RUN_DIR}/reference")
  file(REMOVE_RECURSE "${RUN_DIR}")
  file(MAKE_DIRECTORY "${program_dir}" "${reference_dir}")
  execute_process(COMMAND "${PROGRAM}" ${program_args} INPUT_FILE /dev/null
                  WORKING_DIRECTORY "${program_dir}" TIMEOUT 120 RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${program_name} ${program_args}: exit status ${status}")
  endif()
  execute_process(COMMAND "${REFERENCE}" ${reference_args} WORKING_DIRECTORY "${reference_dir}" TIMEOUT 600
                  RESULT_VARIABLE status)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "reference_demo ${reference_args}: exit status ${status}")
  endif()
  set(faults "")
  list(LENGTH pairs count)
  math(EXPR last "${count} - 1")
  foreach(index RANGE 0 ${last} 3)
    math(EXPR at_program "${index} + 1")
    math(EXPR at_reference "${index} + 2")
    list(GET pairs ${index} kind)
    list(GET pairs ${at_program} program_file)
    list(GET pairs ${at_reference} reference_file)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                            "${program_dir}/${program_file}" "${reference_dir}/${reference_file}"
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      execute_process(COMMAND "${COMPARE}" ${kind} "${program_dir}/${program_file}"
                              "${reference_dir}/${reference_file}"
                      OUTPUT_VARIABLE listing ERROR_VARIABLE listing)
      string(APPEND faults "${program_file} differs from ${reference_file} (first: ${program_name}, second: reference):\n${listing}")
    endif()
  endforeach()
  if(NOT faults STREQUAL "")
    message(FATAL_ERROR "${faults}")
  endif()
  return()
endif()

add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/reference ${CMAKE_CURRENT_BINARY_DIR}/reference)
foreach(case "demo_matches_reference;demo;twosurf"
             "shaded_example_matches_reference;shaded;shaded_example"
             "torus_example_matches_reference;torus;torus_example")
  list(GET case 0 test_name)
  list(GET case 1 scene)
  list(GET case 2 program)
  surfkit_add_test(NAME ${test_name} HEADLESS TIMEOUT 900
    COMMAND ${CMAKE_COMMAND} -DSCENE=${scene} -DPROGRAM=$<TARGET_FILE:${program}>
            -DREFERENCE=$<TARGET_FILE:reference_demo> -DCOMPARE=$<TARGET_FILE:reference_compare>
            -DRUN_DIR=${CMAKE_CURRENT_BINARY_DIR}/program_run/${test_name}
            -P ${CMAKE_CURRENT_LIST_FILE})
endforeach()
