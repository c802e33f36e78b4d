# The surfkit command as a user runs it, headless (the display variables
# removed), each run in a fresh directory of its own. Included by
# tests/CMakeLists.txt it adds the tests; run with -P it is one check:
#   same_files: PROGRAM (twosurf or the torus example) in one directory and
#               "surfkit render SCENE" in another write FILES byte for byte alike;
#   renders:    "surfkit render SCENE -o scene.png" exits 0, prints nothing, and
#               writes the PNG and every file the scene names (FILES).
if(CMAKE_SCRIPT_MODE_FILE)
  function(run_quietly what dir)
    file(REMOVE_RECURSE "${dir}")
    file(MAKE_DIRECTORY "${dir}")
    execute_process(COMMAND ${ARGN} INPUT_FILE /dev/null WORKING_DIRECTORY "${dir}" TIMEOUT 120
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status STREQUAL "0" OR NOT out STREQUAL "" OR NOT err STREQUAL "")
      message(FATAL_ERROR "${what}: exit status ${status}, printed '${out}${err}'")
    endif()
  endfunction()

  run_quietly("surfkit render ${SCENE}" "${RUN_DIR}/surfkit" "${SURFKIT}" render "${SCENE}" ${EXTRA})
  if(MODE STREQUAL "same_files")
    run_quietly("${PROGRAM}" "${RUN_DIR}/program" "${PROGRAM}" ${PROGRAM_ARGS})
  endif()
  foreach(name ${FILES})
    if(NOT EXISTS "${RUN_DIR}/surfkit/${name}")
      message(FATAL_ERROR "surfkit render ${SCENE} wrote no ${name}")
    endif()
    if(MODE STREQUAL "same_files")
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${RUN_DIR}/surfkit/${name}"
                              "${RUN_DIR}/program/${name}" RESULT_VARIABLE differ)
      if(NOT differ EQUAL 0)
        message(FATAL_ERROR "${name} from surfkit render ${SCENE} differs from ${PROGRAM}'s")
      endif()
    endif()
  endforeach()
  return()
endif()

if(NOT TARGET surfkit_command)
  return()
endif()
set(scenes ${PROJECT_SOURCE_DIR}/examples/scenes)

# The scene files against the programs that draw the same scenes in C++ (whose
# files the reference tests check independently), with one thread and with all.
foreach(threads 1 0)
  surfkit_add_test(NAME surfkit_twosurf_same_files_threads_${threads} HEADLESS
    COMMAND ${CMAKE_COMMAND} -DMODE=same_files -DSURFKIT=$<TARGET_FILE:surfkit_command>
            -DSCENE=${scenes}/twosurf.toml "-DEXTRA=--threads;${threads}"
            -DPROGRAM=$<TARGET_FILE:twosurf> -DPROGRAM_ARGS=now "-DFILES=2SUP1.DAT;2SUP1.IMG"
            -DRUN_DIR=${CMAKE_CURRENT_BINARY_DIR}/program_run/surfkit_twosurf_${threads}
            -P ${CMAKE_CURRENT_LIST_FILE})
endforeach()
if(TARGET torus_example)
  surfkit_add_test(NAME surfkit_torus_same_files HEADLESS
    COMMAND ${CMAKE_COMMAND} -DMODE=same_files -DSURFKIT=$<TARGET_FILE:surfkit_command>
            -DSCENE=${scenes}/torus.toml -DPROGRAM=$<TARGET_FILE:torus_example>
            "-DFILES=TORUS.DAT;TORUS.CFG;TORUS.IMG"
            -DRUN_DIR=${CMAKE_CURRENT_BINARY_DIR}/program_run/surfkit_torus
            -P ${CMAKE_CURRENT_LIST_FILE})
endif()

# Every example scene renders, with a PNG; FILES lists what each names.
set(example_files_twosurf "2SUP1.DAT;2SUP1.IMG")
set(example_files_torus "TORUS.DAT;TORUS.CFG;TORUS.IMG")
file(GLOB example_scenes CONFIGURE_DEPENDS ${scenes}/*.toml)
foreach(scene ${example_scenes})
  get_filename_component(name ${scene} NAME_WE)
  surfkit_add_test(NAME surfkit_example_${name} HEADLESS
    COMMAND ${CMAKE_COMMAND} -DMODE=renders -DSURFKIT=$<TARGET_FILE:surfkit_command>
            -DSCENE=${scene} "-DEXTRA=-o;scene.png" "-DFILES=scene.png;${example_files_${name}}"
            -DRUN_DIR=${CMAKE_CURRENT_BINARY_DIR}/program_run/surfkit_example_${name}
            -P ${CMAKE_CURRENT_LIST_FILE})
endforeach()

# surfkit_command_test runs the built command.
if(TARGET surfkit_command_test)
  target_compile_definitions(surfkit_command_test PRIVATE SURFKIT_PROGRAM="$<TARGET_FILE:surfkit_command>"
                                                           SURFKIT_EXAMPLE_SCENES="${scenes}")
  add_dependencies(surfkit_command_test surfkit_command)
endif()
