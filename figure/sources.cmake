# figure/: the figure renderer (true colour, lit, antialiased rasters and their
# PNG files). PNG encoding needs libpng (found by cmake/Png.cmake); without it
# encode_figure_png fails with its reason and the raster still works.
target_sources(surfkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/color_map.cpp
  ${CMAKE_CURRENT_LIST_DIR}/figure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/figure_camera.cpp
  ${CMAKE_CURRENT_LIST_DIR}/figure_curves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/figure_grid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/figure_intersection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/figure_light.cpp
  ${CMAKE_CURRENT_LIST_DIR}/figure_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/figure_png.cpp
  ${CMAKE_CURRENT_LIST_DIR}/figure_raster.cpp
  ${CMAKE_CURRENT_LIST_DIR}/figure_world.cpp)
target_sources(surfkit PUBLIC FILE_SET HEADERS BASE_DIRS ${SURFKIT_INCLUDE_DIR} FILES
  ${SURFKIT_INCLUDE_DIR}/surfkit/figure/color_map.h
  ${SURFKIT_INCLUDE_DIR}/surfkit/figure/figure.h
  ${SURFKIT_INCLUDE_DIR}/surfkit/figure/figure_model.h
  ${SURFKIT_INCLUDE_DIR}/surfkit/figure/figure_view.h
  ${SURFKIT_INCLUDE_DIR}/surfkit/figure/figure_world.h)
if(SURFKIT_HAVE_PNG)
  set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/figure_png.cpp APPEND PROPERTY COMPILE_DEFINITIONS SURFKIT_WITH_LIBPNG=1)
else()
  message(STATUS "surfkit figures: no libpng, so no figure PNG files (install libpng-dev)")
endif()
# The annotations (title, box, ticks, labels, colour bars), through cairo when found.
include(${CMAKE_CURRENT_LIST_DIR}/annotate.cmake)
