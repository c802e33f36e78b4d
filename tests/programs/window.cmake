# The SDL2 window seen from an X server: each test starts a private Xvfb, runs the
# probe program (or twosurf) in it and looks at the window with window_x.
# Without SDL2 in the build, or without Xlib to look with, every one reports
# itself skipped (77), as it does when no X server can be started.
set(window_cases key close live typeahead events twosurf refused)
set(window_run LABELS window TIMEOUT 120 WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/window_run)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/window_run)
find_package(X11 QUIET)
if(SURFKIT_HAVE_SDL2 AND X11_FOUND)
  add_executable(window_probe ${CMAKE_CURRENT_LIST_DIR}/window_probe.cpp)
  target_link_libraries(window_probe PRIVATE surfkit)
  surfkit_exact_arithmetic(window_probe)
  add_executable(window_x ${CMAKE_CURRENT_LIST_DIR}/window_x.cpp)
  target_link_libraries(window_x PRIVATE X11::X11)
  target_include_directories(window_x PRIVATE ${SURFKIT_INCLUDE_DIR})
  surfkit_exact_arithmetic(window_x)
  foreach(case ${window_cases})
    surfkit_add_test(NAME window_${case} ${window_run}
      COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/run_under_xvfb.sh
              sh ${CMAKE_CURRENT_LIST_DIR}/window_test.sh ${case}
              $<TARGET_FILE:window_probe> $<TARGET_FILE:window_x> $<TARGET_FILE:twosurf>)
  endforeach()
else()
  if(SURFKIT_HAVE_SDL2)
    set(window_skip_reason "Xlib (libx11-dev) not found: the window cannot be looked at")
  else()
    set(window_skip_reason "this build has no SDL2 window")
  endif()
  foreach(case ${window_cases})
    surfkit_add_test(NAME window_${case} LABELS window SKIP "${window_skip_reason}")
  endforeach()
endif()
# The interactive surfkit show, under Xvfb as above; the last case a figure scene.
set(show_cases arrows drag zoom home resize burst close vanished figure)
foreach(case ${show_cases})
  if(SURFKIT_HAVE_SDL2 AND X11_FOUND AND TARGET surfkit_command)
    set(scene ${PROJECT_SOURCE_DIR}/examples/scenes/twosurf.toml)
    if(case STREQUAL "figure")
      set(scene ${CMAKE_CURRENT_LIST_DIR}/show_figure.toml)
    endif()
    surfkit_add_test(NAME window_show_${case} ${window_run}
      COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/run_under_xvfb.sh
              sh ${CMAKE_CURRENT_LIST_DIR}/show_test.sh ${case} $<TARGET_FILE:surfkit_command>
              $<TARGET_FILE:window_x> ${scene})
  else()
    surfkit_add_test(NAME window_show_${case} LABELS window SKIP "no SDL2 window, Xlib or surfkit command in this build")
  endif()
endforeach()

# Headless whatever the window back end: no display, or only SDL's unseen drivers.
surfkit_add_test(NAME window_unseen_display LABELS window TIMEOUT 120
                 COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/unseen_display.sh $<TARGET_FILE:twosurf>)
