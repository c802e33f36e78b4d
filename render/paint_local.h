// paint_local.h: private to render/: what the painter makes of a record, shared by
// its one-thread pass and its pass in bands of rows on the workers.
#ifndef SURFKIT_RENDER_PAINT_LOCAL_H
#define SURFKIT_RENDER_PAINT_LOCAL_H

#include <surfkit/files/settings_file.h>
#include <surfkit/render/patch_file.h>
#include <surfkit/render/patch_fill.h>
#include <surfkit/render/render_local.h>

namespace surfkit {

// A record as it is painted: its ring of corners, its outline's colour, the
// fill's ink, paper and pattern.
struct PaintItem {
  Word x0, y0, x1, y1, x2, y2, x3, y3;
  Word edge, ink, paper, pattern;
};
// False for a record that paints nothing: a corner that projects nowhere (NaN or
// infinite) leaves it without depth or shade.
bool paint_item(const PatchRecord& r, const SurfaceStyle* styles, int style_count, bool shaded, PaintItem& item);
// The fill's depths of a record: d (its table's), or flat at its depth when null.
QuadDepth quad_depth(const PatchRecord& r, const PatchDepths* d, const DepthTarget& target);

// Whether the record paints every pixel of the screen, hiding every record painted
// before it; from its bytes, for most records without decoding its Reals.
bool hides_earlier(const PatchRecord& r);
bool hides_earlier(const unsigned char (&bytes)[patch_record_bytes]);
// The first of records from .. count - 1 that hides_earlier, searched on the
// worker threads; -1 when there is none (or the drawing was asked to stop), -2
// when a block could not be read whole (search one by one).
RecordIndex first_painted_in_bands(FileStream* file, RecordIndex from, RecordIndex count);
// The records searched one by one before the workers search the rest.
constexpr RecordIndex first_search_alone = 4096;
// Paints records from first down to 0 one by one, as the public calls paint them.
void paint_one_by_one(FileStream* file, RecordIndex first, const SurfaceStyle* styles, int style_count,
                      bool shaded, PatchDepthTable* depths, const DepthTarget* target);
// Paints records from first down to 0 in bands of rows on the worker threads,
// with the bytes of paint_one_by_one (frame_rows_shareable() must hold). -1 when
// done or when the drawing was asked to stop (the picture then unfinished);
// else the record from which paint_one_by_one must go on, in a block that could
// not be read whole.
RecordIndex paint_in_bands(FileStream* file, RecordIndex first, const SurfaceStyle* styles, int style_count,
                           bool shaded, PatchDepthTable* depths, const DepthTarget* target);

}  // namespace surfkit

#endif
