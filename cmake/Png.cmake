# PNG output (files/png_file.cpp): through libpng when it is found; without it
# the calls stay and fail with their reason (png_available() returns 0).
set(SURFKIT_HAVE_PNG OFF)
if(SURFKIT_PNG)
  find_package(PNG QUIET)
  if(PNG_FOUND)
    set(SURFKIT_HAVE_PNG ON)
    target_link_libraries(surfkit PRIVATE PNG::PNG)
    set_property(SOURCE files/png_file.cpp APPEND PROPERTY COMPILE_DEFINITIONS SURFKIT_WITH_LIBPNG=1)
  endif()
endif()
message(STATUS "surfkit PNG output: ${SURFKIT_HAVE_PNG}")
