# animate_test runs the built surfkit animate and decodes what it wrote with the
# encoders' own libraries: giflib for GIF, libavformat for MP4. The cases of a
# format the build lacks are skipped.
if(TARGET animate_test)
  target_compile_definitions(animate_test PRIVATE SURFKIT_PROGRAM="$<TARGET_FILE:surfkit_command>"
                             SURFKIT_SCENES="${PROJECT_SOURCE_DIR}/examples/scenes")
  add_dependencies(animate_test surfkit_command)
  if(SURFKIT_HAVE_PNG)
    target_link_libraries(animate_test PRIVATE PNG::PNG)  # a figure's PNG read back
  endif()
  if(SURFKIT_ANIMATE_HAVE_GIF)
    target_include_directories(animate_test PRIVATE ${GIF_INCLUDE_DIRS})
    target_link_libraries(animate_test PRIVATE ${GIF_LIBRARIES})
    target_compile_definitions(animate_test PRIVATE SURFKIT_TEST_GIF=1)
  endif()
  if(SURFKIT_ANIMATE_HAVE_MP4)
    target_include_directories(animate_test PRIVATE ${SURFKIT_AV_INCLUDE_DIRS})
    target_link_libraries(animate_test PRIVATE ${SURFKIT_AV_LINK_LIBRARIES})
    target_compile_definitions(animate_test PRIVATE SURFKIT_TEST_MP4=1)
  endif()
endif()
