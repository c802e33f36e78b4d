# Installs the build into a fresh prefix, checks that no private header went
# with it, then configures, builds and runs the consumer project and the examples
# against it, and runs the installed surfimg on the consumer's picture.
# Given: BUILD_DIR, WORK_DIR, CONSUMER_DIR, EXAMPLES_DIR, GENERATOR, CXX_COMPILER,
# CONFIG, WITH_SURFIMG.
set(prefix ${WORK_DIR}/prefix)
set(config_args)
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/run)

function(run step)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err
                  WORKING_DIRECTORY ${WORK_DIR}/run)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${step} failed (${result}):\n${out}\n${err}")
  endif()
endfunction()

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args})

# Exactly the public headers are installed: no internal one, and none missing.
file(GLOB_RECURSE installed RELATIVE ${prefix}/include ${prefix}/include/*.h)
list(SORT installed)
file(STRINGS ${PUBLIC_HEADERS} expected)
if(NOT installed STREQUAL expected)
  set(extra ${installed})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  list(REMOVE_ITEM missing ${installed})
  message(FATAL_ERROR "the installed headers are not the public ones: installed besides them: ${extra}; "
                      "not installed: ${missing}")
endif()

# The test seams and the folders' private headers stay in the tree.
file(GLOB_RECURSE installed_headers ${prefix}/include/*.h)
foreach(header ${installed_headers})
  if(header MATCHES "_local\\.h$")
    message(FATAL_ERROR "a private header was installed: ${header}")
  endif()
  file(STRINGS ${header} seams REGEX "stream_fail_next_opens|set_line_observer")
  if(seams)
    message(FATAL_ERROR "an installed header declares a test seam: ${header}")
  endif()
endforeach()

set(programs twosurf)
if(WITH_SURFIMG)
  list(APPEND programs surfimg)
endif()
foreach(program ${programs})
  if(NOT EXISTS ${prefix}/bin/${program})
    message(FATAL_ERROR "the install holds no bin/${program}")
  endif()
endforeach()

# The README's C++ example (its one ```cpp block), built as the consumer's second program.
file(READ ${README} readme)
string(FIND "${readme}" "```cpp\n" block_start)
if(block_start LESS 0)
  message(FATAL_ERROR "README.md holds no ```cpp block")
endif()
math(EXPR block_start "${block_start} + 7")
string(SUBSTRING "${readme}" ${block_start} -1 block)
string(FIND "${block}" "\n```" block_end)
string(SUBSTRING "${block}" 0 ${block_end} block)
file(WRITE ${WORK_DIR}/readme_example.cpp "${block}\n")

run("consumer configure" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${CONFIG} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DREADME_EXAMPLE=${WORK_DIR}/readme_example.cpp)
run("consumer build" ${CMAKE_COMMAND} --build ${WORK_DIR}/build ${config_args})

find_program(app NAMES app PATHS ${WORK_DIR}/build ${WORK_DIR}/build/${CONFIG} NO_DEFAULT_PATH REQUIRED)
run("consumer run" ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${app})
find_program(readme_example NAMES readme_example PATHS ${WORK_DIR}/build ${WORK_DIR}/build/${CONFIG}
             NO_DEFAULT_PATH REQUIRED)
run("the README's C++ example" ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${readme_example})
foreach(picture twosurf_figure.png twosurf_screen.png)
  if(NOT EXISTS ${WORK_DIR}/run/${picture})
    message(FATAL_ERROR "the README's C++ example wrote no ${picture}")
  endif()
endforeach()
if(WITH_SURFIMG)
  if(NOT EXISTS ${WORK_DIR}/run/app_screen.png)
    message(FATAL_ERROR "the program's save_png wrote no app_screen.png")
  endif()
  run("installed surfimg" ${prefix}/bin/surfimg png APP.IMG app.png)
  if(NOT EXISTS ${WORK_DIR}/run/app.png)
    message(FATAL_ERROR "the installed surfimg wrote no app.png")
  endif()
endif()
# The examples as a user builds them from their folder, and run: their files must
# equal, byte for byte, those of the same examples built in the tree.
run("examples configure" ${CMAKE_COMMAND} -S ${EXAMPLES_DIR} -B ${WORK_DIR}/examples -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${CONFIG} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run("examples build" ${CMAKE_COMMAND} --build ${WORK_DIR}/examples ${config_args})
file(MAKE_DIRECTORY ${WORK_DIR}/installed ${WORK_DIR}/in_tree)
foreach(example torus_example shaded_example)
  find_program(installed_${example} NAMES ${example} PATHS ${WORK_DIR}/examples ${WORK_DIR}/examples/${CONFIG}
               NO_DEFAULT_PATH REQUIRED)
  find_program(in_tree_${example} NAMES ${example} PATHS ${BUILD_DIR}/examples ${BUILD_DIR}/examples/${CONFIG}
               NO_DEFAULT_PATH REQUIRED)
  foreach(side installed in_tree)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${${side}_${example}}
                    RESULT_VARIABLE result WORKING_DIRECTORY ${WORK_DIR}/${side})
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${example} (${side}) failed (${result})")
    endif()
  endforeach()
endforeach()
file(GLOB written RELATIVE ${WORK_DIR}/in_tree ${WORK_DIR}/in_tree/*)
list(LENGTH written written_count)
if(written_count LESS 6)
  message(FATAL_ERROR "the examples wrote only ${written}")
endif()
foreach(name ${written})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/in_tree/${name} ${WORK_DIR}/installed/${name}
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${name} from the examples built against the package differs from the tree's")
  endif()
endforeach()
message(STATUS "installed, built and ran a program and the examples against ${prefix}")
