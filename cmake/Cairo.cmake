# cairo with its PDF and SVG surfaces, and FreeType for loading the figure font
# by file: the annotations (figure/annotate*.cpp) and the vector figures
# (vector/) need them. Without them the raster figure has no annotations and SVG
# and PDF output fail with their reason (vector_figures_available() is false).
include_guard(GLOBAL)
option(SURFKIT_CAIRO "Draw figure annotations and write SVG and PDF figures when cairo and FreeType are found" ON)
set(SURFKIT_HAVE_CAIRO OFF)
if(SURFKIT_CAIRO)
  find_package(PkgConfig QUIET)
  if(PKG_CONFIG_FOUND)
    pkg_check_modules(SURFKIT_CAIRO_LIBS QUIET IMPORTED_TARGET cairo cairo-ft cairo-pdf cairo-svg freetype2)
    if(SURFKIT_CAIRO_LIBS_FOUND)
      set(SURFKIT_HAVE_CAIRO ON)
    endif()
  endif()
endif()
# The font the annotations are drawn in, loaded from this file (fonts-dejavu-core).
set(SURFKIT_FIGURE_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf" CACHE FILEPATH
    "The TrueType font of figure annotations")
# Only the headers are used: figure/cairo_library.cpp loads the libraries when
# a figure is annotated or an SVG or PDF written, since linking them would add
# some 2.5 ms to the start of every program.
if(SURFKIT_HAVE_CAIRO)
  target_include_directories(surfkit PRIVATE ${SURFKIT_CAIRO_LIBS_INCLUDE_DIRS})
  target_compile_options(surfkit PRIVATE ${SURFKIT_CAIRO_LIBS_CFLAGS_OTHER})
  target_link_libraries(surfkit PRIVATE ${CMAKE_DL_LIBS})
  message(STATUS "surfkit annotations, SVG and PDF figures: ON (cairo ${SURFKIT_CAIRO_LIBS_cairo_VERSION}, loaded when used; font ${SURFKIT_FIGURE_FONT})")
else()
  message(STATUS "surfkit annotations, SVG and PDF figures: OFF (install libcairo2-dev and libfreetype-dev for them; "
                 "without them the raster figure has no annotations and SVG/PDF output is unavailable)")
endif()
