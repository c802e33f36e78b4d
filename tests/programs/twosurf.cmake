# twosurf as a user starts it, with no display: with an argument it ends at once;
# without one, standard input at its end lets the final getch return at once.
add_test(NAME twosurf_with_argument
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
          sh -c "cd \"$1\" && \"$2\" now" sh ${CMAKE_CURRENT_BINARY_DIR}/program_run $<TARGET_FILE:twosurf>)
add_test(NAME twosurf_without_argument
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
          sh -c "cd \"$1\" && \"$2\" </dev/null && test -s 2SUP1.IMG" sh ${CMAKE_CURRENT_BINARY_DIR}/program_run
          $<TARGET_FILE:twosurf>)
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/program_run)
set_tests_properties(twosurf_with_argument twosurf_without_argument PROPERTIES TIMEOUT 60 RUN_SERIAL TRUE)
