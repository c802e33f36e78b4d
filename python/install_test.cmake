# cmake --install into a fresh prefix, then the installed module imported by the
# interpreter from PREFIX/SITE alone and made to draw the demo scene.
# Given: BUILD_DIR, WORK_DIR, CONFIG, PYTHON, SITE, SCENE.
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
set(config_args)
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} ${config_args}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed (${result}):\n${err}")
endif()
file(GLOB installed ${prefix}/${SITE}/surfkit.*.so)
if(NOT installed)
  message(FATAL_ERROR "the install holds no ${SITE}/surfkit.*.so")
endif()
set(check [=[
import os, sys, surfkit
where = os.path.dirname(surfkit.__file__)
assert os.path.samefile(where, sys.argv[1]), f"surfkit imported from {where}"
image = surfkit.render(sys.argv[2])
assert isinstance(image, surfkit.Image) and image.shape == (480, 640) and image.max() > 0
]=])
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        PYTHONPATH=${prefix}/${SITE} PYTHONDONTWRITEBYTECODE=1
                        ${PYTHON} -c "${check}" ${prefix}/${SITE} ${SCENE}
                WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed module failed (${result}):\n${out}\n${err}")
endif()
