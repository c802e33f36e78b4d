# surfimg_test runs the built surfimg and decodes its PNGs with libpng itself.
if(TARGET surfimg AND TARGET surfimg_test)
  find_package(PNG QUIET)
  target_link_libraries(surfimg_test PRIVATE PNG::PNG)
  target_compile_definitions(surfimg_test PRIVATE SURFIMG_PROGRAM="$<TARGET_FILE:surfimg>")
  add_dependencies(surfimg_test surfimg)
endif()
