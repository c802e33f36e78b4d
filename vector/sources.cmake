# vector/: SVG and PDF figures. The painter's order with splitting
# (depth_order) needs nothing; writing the files needs cairo (cmake/Cairo.cmake).
include(${PROJECT_SOURCE_DIR}/cmake/Cairo.cmake)
target_sources(surfkit PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/depth_order.cpp)
target_sources(surfkit PUBLIC FILE_SET HEADERS BASE_DIRS ${SURFKIT_INCLUDE_DIR} FILES
  ${SURFKIT_INCLUDE_DIR}/surfkit/vector/depth_order.h)
