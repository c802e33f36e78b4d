# vector/: SVG and PDF figures. The painter's order with splitting
# (depth_order) needs nothing; writing the files needs cairo (cmake/Cairo.cmake):
# without it write_vector_figure fails with its reason.
include(${PROJECT_SOURCE_DIR}/cmake/Cairo.cmake)
set(surfkit_vector_dir ${CMAKE_CURRENT_LIST_DIR})
target_sources(surfkit PRIVATE ${surfkit_vector_dir}/depth_order.cpp ${surfkit_vector_dir}/vector_save.cpp)
if(SURFKIT_HAVE_CAIRO)
  target_sources(surfkit PRIVATE ${surfkit_vector_dir}/vector_figure.cpp ${surfkit_vector_dir}/vector_bytes.cpp)
else()
  target_sources(surfkit PRIVATE ${surfkit_vector_dir}/vector_none.cpp)
endif()
target_sources(surfkit PUBLIC FILE_SET HEADERS BASE_DIRS ${SURFKIT_INCLUDE_DIR} FILES
  ${SURFKIT_INCLUDE_DIR}/surfkit/vector/depth_order.h ${SURFKIT_INCLUDE_DIR}/surfkit/vector/vector_figure.h)
