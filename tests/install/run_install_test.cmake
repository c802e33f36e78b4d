# Installs the build into a fresh prefix, then configures, builds and runs the
# consumer project against it, and runs the installed surfimg on its picture.
# Given: BUILD_DIR, WORK_DIR, CONSUMER_DIR, GENERATOR, CXX_COMPILER, CONFIG, WITH_SURFIMG.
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

set(programs twosurf)
if(WITH_SURFIMG)
  list(APPEND programs surfimg)
endif()
foreach(program ${programs})
  if(NOT EXISTS ${prefix}/bin/${program})
    message(FATAL_ERROR "the install holds no bin/${program}")
  endif()
endforeach()

run("consumer configure" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${CONFIG} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
run("consumer build" ${CMAKE_COMMAND} --build ${WORK_DIR}/build ${config_args})

find_program(app NAMES app PATHS ${WORK_DIR}/build ${WORK_DIR}/build/${CONFIG} NO_DEFAULT_PATH REQUIRED)
run("consumer run" ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${app})
if(WITH_SURFIMG)
  if(NOT EXISTS ${WORK_DIR}/run/app_screen.png)
    message(FATAL_ERROR "the program's save_png wrote no app_screen.png")
  endif()
  run("installed surfimg" ${prefix}/bin/surfimg png APP.IMG app.png)
  if(NOT EXISTS ${WORK_DIR}/run/app.png)
    message(FATAL_ERROR "the installed surfimg wrote no app.png")
  endif()
endif()
message(STATUS "installed, built and ran a program against ${prefix}")
