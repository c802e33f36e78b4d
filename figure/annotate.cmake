# The annotations of figures (title, box, ticks, labels, colour bars): drawn
# through cairo with the figure font, or left out in a build without cairo.
include(${PROJECT_SOURCE_DIR}/cmake/Cairo.cmake)
set(surfkit_annotate_dir ${CMAKE_CURRENT_LIST_DIR})
if(SURFKIT_HAVE_CAIRO)
  target_sources(surfkit PRIVATE ${surfkit_annotate_dir}/annotate.cpp ${surfkit_annotate_dir}/annotate_font.cpp
                                 ${surfkit_annotate_dir}/annotate_layout.cpp ${surfkit_annotate_dir}/cairo_library.cpp)
else()
  target_sources(surfkit PRIVATE ${surfkit_annotate_dir}/annotate_none.cpp)
endif()
target_sources(surfkit PRIVATE ${surfkit_annotate_dir}/annotate_ticks.cpp)
set_property(SOURCE ${surfkit_annotate_dir}/annotate_font.cpp ${surfkit_annotate_dir}/annotate_none.cpp
             APPEND PROPERTY COMPILE_DEFINITIONS "SURFKIT_FIGURE_FONT=\"${SURFKIT_FIGURE_FONT}\"")
target_sources(surfkit PUBLIC FILE_SET HEADERS BASE_DIRS ${SURFKIT_INCLUDE_DIR} FILES
  ${SURFKIT_INCLUDE_DIR}/surfkit/figure/annotate.h ${SURFKIT_INCLUDE_DIR}/surfkit/figure/annotate_layout.h)
