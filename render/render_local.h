// render_local.h: private to render/: the pieces the shaded renderers are built from.
#ifndef SURFKIT_RENDER_RENDER_LOCAL_H
#define SURFKIT_RENDER_RENDER_LOCAL_H

#include <cstdint>
#include <vector>

#include <surfkit/files/settings_file.h>
#include <surfkit/files/stream.h>
#include <surfkit/render/patch_file.h>
#include <surfkit/render/patch_fill.h>
#include <surfkit/view/depth_buffer.h>
#include <surfkit/view/real.h>
#include <surfkit/view/surface.h>
#include <surfkit/view/view_state.h>

namespace surfkit {

// One surface of a picture: its functions, its parameter rectangle, its number.
struct SurfacePatches {
  SurfaceFunctions surface;
  Real u_min, u_max, v_min, v_max;
  Word surface_id;
};

// What depth recording keeps of a patch beside its record: the corners' eye
// distances in the record's ring order, and half the patch's shorter side.
struct PatchDepths {
  double corner[4];
  double slack;
};

// Every record's depths, found again by its bytes once the sort has moved it.
// Records with the same bytes take their depths in the order they were written.
struct PatchDepthTable {
  static constexpr std::uint32_t none = 0xffffffff;
  struct Entry {
    unsigned char bytes[patch_record_bytes];
    PatchDepths depths;
    std::uint32_t next = none;  // the next entry written with the same bytes
  };
  // As written: sized for every record before the pass (zeroed pages, touched
  // only by the workers that fill them), then cut to the records written.
  std::vector<Entry, ZeroedAllocator<Entry>> entries;
  std::size_t written = 0;           // entries given to the records listed so far
  std::vector<std::uint32_t> slots;  // hashed bytes: the first entry with them (none: empty), probed in turn
  std::vector<std::uint32_t> taken;  // at the first entry with some bytes: the next one to take
};
// The most records whose depths are kept (80 bytes each in memory); a larger
// picture, whose patches are mostly smaller than a pixel, lies flat at each
// patch's mean depth with a slack of half its shorter side on the screen.
constexpr RecordIndex patch_depth_table_limit = RecordIndex{1} << 21;
// Makes the entries findable by their bytes; after the last add.
void index_patch_depths(PatchDepthTable& table);
// The next untaken depths of a record with these bytes; null when there are none.
const PatchDepths* take_patch_depths(PatchDepthTable& table, const PatchRecord& record);
// For any thread: the depths of a record whose bytes one entry alone has (they are
// its, as take_patch_depths would give them, which need not then be called);
// null, with shared set when several entries have them: take those in order.
const PatchDepths* unique_patch_depths(const PatchDepthTable& table, const PatchRecord& record, bool& shared);

// The box reduced to the single point of the surface at (u_min, v_min).
void start_box(const SurfacePatches& surface, Box& box);

// Whether the view's grid over the surface makes any patch: finite ends and
// steps that move the parameters (else write_surface_patches writes nothing).
bool grid_makes_patches(const SurfacePatches& surface);

// Cuts the surface into patches on the view's grid and writes one record per
// patch, folding every corner into box as it is made. 1, or 0 as soon as a
// record cannot be written. With depths, each record's bytes and depths fill
// its next entry (sized for them).
int write_surface_patches(FileStream* file, const SurfacePatches& surface, Box& box,
                          PatchDepthTable* depths = nullptr);

// Eye distances of the box's corners d000 .. d111 and their greatest value.
CornerDistances box_corner_distances(const Box& box);

// The twelve edges of the box in box_color. The first drawing draws them all; the
// second only those whose both corners are strictly nearer than the farthest.
void draw_box_frame(const Box& box, const CornerDistances& distances, Word box_color, bool second_drawing);

// Paints the sorted patch file from its last record to its first (counted from
// the file's size through its descriptor): styles[k - 1] for surface k, the
// last style for any other number; shaded selects shade-level patterns. With
// target every patch paints through it, its depths from the records' table
// (indexed) or, without one, flat. first_hiding: what the sort found
// (sort_patches), or first_hiding_unknown for the painter to search itself.
void paint_patch_file(FileStream* file, const SurfaceStyle* styles, int style_count, bool shaded,
                      PatchDepthTable* depths = nullptr, const DepthTarget* target = nullptr,
                      RecordIndex first_hiding = first_hiding_unknown);

// The whole shaded picture of its surfaces: patch file created, patches
// written, sorted, named, framed and painted. box starts at the first surface's
// (u_min, v_min) point once the file exists and the grid fits. 1 when painted;
// -1, nothing drawn and the reason recorded under routine's name, when the
// patch file cannot be created, written completely or named, when the step
// counts are not finite, or when the records would not fit on the filesystem.
// depth: null, or the buffer the patches are tested against (as the call
// found it) and recorded into (render_surfaces).
Word render_patch_picture(const SurfacePatches* surfaces, int surface_count, Box& box, const SurfaceStyle* styles,
                          int style_count, bool shaded, const char* name, Word box_color,
                          CornerDistances& distances, const char* routine, DepthBuffer* depth = nullptr);

}  // namespace surfkit

#endif
