// cairo_library.h: private to figure/ and vector/: cairo and FreeType, loaded at
// run time. Included after every other header, it turns each call of the
// functions below into a call through the loaded table, so that a program that
// draws no annotation and writes no SVG or PDF never maps libcairo and the
// libraries it pulls in (pixman, fontconfig, X11...: some 2.5 ms of every start).
#ifndef SURFKIT_FIGURE_CAIRO_LIBRARY_H
#define SURFKIT_FIGURE_CAIRO_LIBRARY_H

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <surfkit/platform/status.h>

namespace surfkit {

// The libraries by the sonames they have kept since cairo 1.0 and FreeType 2.0.
constexpr const char* cairo_soname = "libcairo.so.2";
// Opened before cairo. FT_Face handles made through this library are passed into cairo, so both
// must use the same FreeType copy; a libcairo that depends on this soname gets the one already
// loaded.
constexpr const char* freetype_soname = "libfreetype.so.6";

// The functions surfkit calls, each with the library that defines it.
#define SURFKIT_CAIRO_FUNCTIONS(X)                \
  X(freetype, FT_Done_Face)                       \
  X(freetype, FT_Done_FreeType)                   \
  X(freetype, FT_Init_FreeType)                   \
  X(freetype, FT_New_Face)                        \
  X(cairo, cairo_arc)                             \
  X(cairo, cairo_close_path)                      \
  X(cairo, cairo_create)                          \
  X(cairo, cairo_destroy)                         \
  X(cairo, cairo_fill)                            \
  X(cairo, cairo_font_face_destroy)               \
  X(cairo, cairo_font_face_set_user_data)         \
  X(cairo, cairo_font_face_status)                \
  X(cairo, cairo_font_options_create)             \
  X(cairo, cairo_font_options_destroy)            \
  X(cairo, cairo_font_options_set_antialias)      \
  X(cairo, cairo_font_options_set_hint_metrics)   \
  X(cairo, cairo_font_options_set_hint_style)     \
  X(cairo, cairo_font_options_set_subpixel_order) \
  X(cairo, cairo_ft_font_face_create_for_ft_face) \
  X(cairo, cairo_image_surface_create)            \
  X(cairo, cairo_image_surface_get_data)          \
  X(cairo, cairo_image_surface_get_stride)        \
  X(cairo, cairo_line_to)                         \
  X(cairo, cairo_matrix_init_identity)            \
  X(cairo, cairo_matrix_init_scale)               \
  X(cairo, cairo_move_to)                         \
  X(cairo, cairo_new_sub_path)                    \
  X(cairo, cairo_paint)                           \
  X(cairo, cairo_pattern_add_color_stop_rgb)      \
  X(cairo, cairo_pattern_create_linear)           \
  X(cairo, cairo_pattern_destroy)                 \
  X(cairo, cairo_pdf_surface_create_for_stream)   \
  X(cairo, cairo_pdf_surface_set_metadata)        \
  X(cairo, cairo_rectangle)                       \
  X(cairo, cairo_restore)                         \
  X(cairo, cairo_save)                            \
  X(cairo, cairo_scaled_font_create)              \
  X(cairo, cairo_scaled_font_destroy)             \
  X(cairo, cairo_scaled_font_extents)             \
  X(cairo, cairo_scaled_font_text_extents)        \
  X(cairo, cairo_set_fill_rule)                   \
  X(cairo, cairo_set_font_face)                   \
  X(cairo, cairo_set_font_options)                \
  X(cairo, cairo_set_font_size)                   \
  X(cairo, cairo_set_line_cap)                    \
  X(cairo, cairo_set_line_join)                   \
  X(cairo, cairo_set_line_width)                  \
  X(cairo, cairo_set_source)                      \
  X(cairo, cairo_set_source_rgb)                  \
  X(cairo, cairo_set_source_rgba)                 \
  X(cairo, cairo_show_text)                       \
  X(cairo, cairo_status_to_string)                \
  X(cairo, cairo_stroke)                          \
  X(cairo, cairo_surface_destroy)                 \
  X(cairo, cairo_surface_finish)                  \
  X(cairo, cairo_surface_flush)                   \
  X(cairo, cairo_surface_mark_dirty)              \
  X(cairo, cairo_surface_status)                  \
  X(cairo, cairo_svg_surface_create_for_stream)

// One function pointer per entry of the list above, each named exactly like its function. A new
// function needs two edits: an entry in the list, which creates the member here and its lookup in
// load(), and a define at the end of this header. Without the define, a call still compiles but
// refers to the real symbol directly, bypassing the table.
struct CairoLibrary {
// For cairo_fill this gives decltype(&::cairo_fill) cairo_fill, a pointer with the signature the
// cairo header declares, so calls through the table are type-checked as usual. The leading ::
// names the global function rather than the member being declared. decltype does not evaluate its
// operand, so no link-time reference to the library arises. The library argument is unused here;
// only the lookup in load() needs it.
#define SURFKIT_CAIRO_MEMBER(library, name) decltype(&::name) name;
  SURFKIT_CAIRO_FUNCTIONS(SURFKIT_CAIRO_MEMBER)
#undef SURFKIT_CAIRO_MEMBER
};

// The table, loaded at the first call from any thread; null when a library or
// function could not be loaded, and cairo_library_status() then says why.
// Every entry point checks it before its first cairo call.
const CairoLibrary* cairo_library();
// Shares the one cached load with cairo_library(), so calling it first also triggers the load, and
// both agree for the rest of the process.
Status cairo_library_status();

}  // namespace surfkit

#ifndef SURFKIT_CAIRO_LIBRARY_TABLE_ONLY
// Each define replaces the bare name, with or without an argument list, so a function passed as a
// callback also comes from the table. cairo_arc(cr, ...) becomes (cairo_library()->cairo_arc)(cr,
// ...); the inner name stays as it is because a macro is not expanded again within its own
// expansion. A cairo or FreeType header first included after this point would have its
// declarations rewritten, hence the rule to include this header last. The pointer is dereferenced
// without a null test, and cairo_library is looked up unqualified, so callers outside namespace
// surfkit must make it visible.
#define FT_Done_Face (cairo_library()->FT_Done_Face)
#define FT_Done_FreeType (cairo_library()->FT_Done_FreeType)
#define FT_Init_FreeType (cairo_library()->FT_Init_FreeType)
#define FT_New_Face (cairo_library()->FT_New_Face)
#define cairo_arc (cairo_library()->cairo_arc)
#define cairo_close_path (cairo_library()->cairo_close_path)
#define cairo_create (cairo_library()->cairo_create)
#define cairo_destroy (cairo_library()->cairo_destroy)
#define cairo_fill (cairo_library()->cairo_fill)
#define cairo_font_face_destroy (cairo_library()->cairo_font_face_destroy)
#define cairo_font_face_set_user_data (cairo_library()->cairo_font_face_set_user_data)
#define cairo_font_face_status (cairo_library()->cairo_font_face_status)
#define cairo_font_options_create (cairo_library()->cairo_font_options_create)
#define cairo_font_options_destroy (cairo_library()->cairo_font_options_destroy)
#define cairo_font_options_set_antialias (cairo_library()->cairo_font_options_set_antialias)
#define cairo_font_options_set_hint_metrics (cairo_library()->cairo_font_options_set_hint_metrics)
#define cairo_font_options_set_hint_style (cairo_library()->cairo_font_options_set_hint_style)
#define cairo_font_options_set_subpixel_order (cairo_library()->cairo_font_options_set_subpixel_order)
#define cairo_ft_font_face_create_for_ft_face (cairo_library()->cairo_ft_font_face_create_for_ft_face)
#define cairo_image_surface_create (cairo_library()->cairo_image_surface_create)
#define cairo_image_surface_get_data (cairo_library()->cairo_image_surface_get_data)
// Rows of an image surface are this many bytes apart, which may exceed width times pixel size, so
// step through the pixels with it.
#define cairo_image_surface_get_stride (cairo_library()->cairo_image_surface_get_stride)
#define cairo_line_to (cairo_library()->cairo_line_to)
#define cairo_matrix_init_identity (cairo_library()->cairo_matrix_init_identity)
#define cairo_matrix_init_scale (cairo_library()->cairo_matrix_init_scale)
#define cairo_move_to (cairo_library()->cairo_move_to)
#define cairo_new_sub_path (cairo_library()->cairo_new_sub_path)
#define cairo_paint (cairo_library()->cairo_paint)
#define cairo_pattern_add_color_stop_rgb (cairo_library()->cairo_pattern_add_color_stop_rgb)
#define cairo_pattern_create_linear (cairo_library()->cairo_pattern_create_linear)
#define cairo_pattern_destroy (cairo_library()->cairo_pattern_destroy)
// The PDF and SVG constructors are looked up like all the others. A libcairo built without either
// backend therefore fails the whole load, and raster annotations become unavailable with it.
#define cairo_pdf_surface_create_for_stream (cairo_library()->cairo_pdf_surface_create_for_stream)
#define cairo_pdf_surface_set_metadata (cairo_library()->cairo_pdf_surface_set_metadata)
#define cairo_rectangle (cairo_library()->cairo_rectangle)
#define cairo_restore (cairo_library()->cairo_restore)
#define cairo_save (cairo_library()->cairo_save)
#define cairo_scaled_font_create (cairo_library()->cairo_scaled_font_create)
#define cairo_scaled_font_destroy (cairo_library()->cairo_scaled_font_destroy)
#define cairo_scaled_font_extents (cairo_library()->cairo_scaled_font_extents)
#define cairo_scaled_font_text_extents (cairo_library()->cairo_scaled_font_text_extents)
#define cairo_set_fill_rule (cairo_library()->cairo_set_fill_rule)
#define cairo_set_font_face (cairo_library()->cairo_set_font_face)
#define cairo_set_font_options (cairo_library()->cairo_set_font_options)
#define cairo_set_font_size (cairo_library()->cairo_set_font_size)
#define cairo_set_line_cap (cairo_library()->cairo_set_line_cap)
#define cairo_set_line_join (cairo_library()->cairo_set_line_join)
#define cairo_set_line_width (cairo_library()->cairo_set_line_width)
#define cairo_set_source (cairo_library()->cairo_set_source)
#define cairo_set_source_rgb (cairo_library()->cairo_set_source_rgb)
#define cairo_set_source_rgba (cairo_library()->cairo_set_source_rgba)
#define cairo_show_text (cairo_library()->cairo_show_text)
// This too goes through the table, so it cannot describe a failed load: the pointer would be null.
// Use cairo_library_status() for that, and this one for errors cairo itself reports.
#define cairo_status_to_string (cairo_library()->cairo_status_to_string)
#define cairo_stroke (cairo_library()->cairo_stroke)
#define cairo_surface_destroy (cairo_library()->cairo_surface_destroy)
#define cairo_surface_finish (cairo_library()->cairo_surface_finish)
// Flush before touching the pixels directly and mark the surface dirty afterwards; otherwise cairo
// may work from stale contents.
#define cairo_surface_flush (cairo_library()->cairo_surface_flush)
#define cairo_surface_mark_dirty (cairo_library()->cairo_surface_mark_dirty)
#define cairo_surface_status (cairo_library()->cairo_surface_status)
// Types, enum constants and the callback typedefs come from the cairo headers at compile time and
// need no entry; only functions defined in the libraries do.
#define cairo_svg_surface_create_for_stream (cairo_library()->cairo_svg_surface_create_for_stream)
#endif

#endif
