# surfimg_test runs the built surfimg and decodes its PNGs with libpng itself.
if(TARGET surfimg AND TARGET surfimg_test)
  find_package(PNG QUIET)
  target_link_libraries(surfimg_test PRIVATE PNG::PNG)
  target_compile_definitions(surfimg_test PRIVATE SURFIMG_PROGRAM="$<TARGET_FILE:surfimg>")
  add_dependencies(surfimg_test surfimg)
endif()

# show in a real window, on a private Xvfb server: skipped (77) without one. The
# window is looked at with window_x, which window.cmake builds when Xlib is found.
find_package(X11 QUIET)
if(TARGET surfimg AND SURFKIT_HAVE_SDL2 AND X11_FOUND)
  surfkit_add_test(NAME surfimg_show_window LABELS window TIMEOUT 60
                   COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/surfimg_show.sh $<TARGET_FILE:surfimg> $<TARGET_FILE:window_x>)
endif()
