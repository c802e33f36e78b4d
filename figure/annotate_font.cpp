// annotate_font.cpp: DejaVu Sans through FreeType and cairo-ft.
#include <surfkit/figure/annotate_font.h>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <surfkit/figure/annotate_layout.h>
#include <surfkit/figure/cairo_library.h>  // last: it routes the cairo calls

namespace surfkit {

namespace {

// The FreeType library and face behind one cairo font face, freed with it.
struct FontFile {
  // Both handles start null so that free_font_file can clean up after an open that stopped
  // halfway.
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

// cairo identifies user data by this object's address; its contents do not matter.
const cairo_user_data_key_t font_file_key = {};

// Called by open on its failure paths, and by cairo when a successfully opened font face dies. The
// face goes before the library that created it.
void free_font_file(void* data) {
  auto* file = static_cast<FontFile*>(data);
  if (file->face) FT_Done_Face(file->face);
  if (file->library) FT_Done_FreeType(file->library);
  delete file;
}

}  // namespace

const char* figure_font_path() { return SURFKIT_FIGURE_FONT; }
bool annotations_available() { return true; }

// Drops only this object's reference. A cairo context that still uses the face keeps it, and the
// FontFile behind it, alive.
FigureFont::~FigureFont() {
  if (face_) cairo_font_face_destroy(face_);
}

// Expects face_ to be null on entry. Until the user data is attached the FontFile belongs to this
// function, so each failure path frees it; afterwards it belongs to the cairo face.
Status FigureFont::open() {
  if (!cairo_library()) return cairo_library_status();
  auto* file = new FontFile;
  if (FT_Init_FreeType(&file->library) != 0) {
    free_font_file(file);
    return Status::failure("figure font: FreeType cannot start");
  }
  if (FT_New_Face(file->library, figure_font_path(), 0, &file->face) != 0) {
    free_font_file(file);
    return Status::failure(std::string("figure font ") + figure_font_path() +
                           ": cannot be read (install fonts-dejavu-core)");
  }
  face_ = cairo_ft_font_face_create_for_ft_face(file->face, 0);
  // If attaching fails, cairo will not call free_font_file, so it is called by hand below, after
  // the cairo face that uses the FreeType face has been destroyed.
  if (cairo_font_face_status(face_) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(face_, &font_file_key, file, free_font_file) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(face_);
    // Keeps the destructor from destroying the face a second time.
    face_ = nullptr;
    free_font_file(file);
    return Status::failure("figure font: cairo cannot use it");
  }
  return {};
}

// Shared by measure and use_figure_font, so the sizes used for placing match the text as drawn.
void set_figure_font_options(cairo_font_options_t* options) {
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
}

// Needs a successful open first. The height comes from the font and not from the text, so "1" and
// "y" get the same ascent and descent at one size.
void FigureFont::measure(const std::string& text, double size_px, double& width, double& ascent,
                         double& descent) const {
  cairo_matrix_t size, identity;
  // The size sits in the font matrix and the other matrix is the identity, so the results come out
  // in pixels.
  cairo_matrix_init_scale(&size, size_px, size_px);
  cairo_matrix_init_identity(&identity);
  cairo_font_options_t* options = cairo_font_options_create();
  set_figure_font_options(options);
  cairo_scaled_font_t* font = cairo_scaled_font_create(face_, &size, &identity, options);
  cairo_font_extents_t line;
  cairo_text_extents_t ink;
  cairo_scaled_font_extents(font, &line);
  cairo_scaled_font_text_extents(font, text.c_str(), &ink);
  // The advance, unlike the ink's width, includes the space around the glyphs.
  width = ink.x_advance;
  ascent = line.ascent;
  descent = line.descent;
  cairo_scaled_font_destroy(font);
  cairo_font_options_destroy(options);
}

void use_figure_font(cairo_t* cr, const FigureFont& font, double size_px) {
  cairo_set_font_face(cr, font.face());
  cairo_set_font_size(cr, size_px);
  cairo_font_options_t* options = cairo_font_options_create();
  set_figure_font_options(options);
  cairo_set_font_options(cr, options);
  // The context has its own copy of the options by now.
  cairo_font_options_destroy(options);
}

}  // namespace surfkit
