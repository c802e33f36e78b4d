// fuzz_scene.h: fuzzed surfaces and views for the drawing targets. A surface
// component is one of a few formula families with fuzzed coefficients, read
// from process-wide records because a SurfaceFn takes no context.
#ifndef SURFKIT_FUZZ_FUZZ_SCENE_H
#define SURFKIT_FUZZ_FUZZ_SCENE_H

#include "fuzz_support.h"
#include <surfkit/view/real.h>
#include <surfkit/view/view_state.h>

namespace surfkit_fuzz {

constexpr int scene_surface_count = 2;
constexpr int component_coefficients = 6;

// One component x, y or z of a surface: a formula family and its coefficients.
struct ComponentFormula {
  int family;  // see component_value
  Real c[component_coefficients];
};
extern ComponentFormula scene_components[scene_surface_count][3];  // [surface][x, y, z]

// Reads the three components of surface s (0 or 1).
void read_surface(Input& in, int s);
// The component functions of surface s, in the order x, y, z. Pure functions of
// the records above, so they may run on several threads at once.
surfkit::SurfaceFn surface_fn(int s, int axis);

// Grid steps as the renderers and meshes take them: mostly small positive
// counts, now and then zero, negative, NaN or infinite; never above largest.
// The renderers' grids keep to a few dozen cells: at most render_steps.
constexpr Real render_steps = Real(4.5);
Real read_steps(Input& in, Real largest);

// Both of the view's step counts finite: else the renderers refuse the grid.
bool steps_finite();
// Every pixel of the screen still colour 0, as start_headless_graphics left it.
bool screen_untouched();

// One end of a parameter range: mostly in [-20, 20], now and then any Real.
Real read_range_end(Input& in);

// A view within reason: view_dir non-zero with components in [-4, 4] (each
// sometimes exactly 0), distances in [-20000, 20000] and apart, scale, screen
// centre and grid steps (up to largest_steps) read too; then setup_camera.
// sample_step is left alone.
void read_view(Input& in, Real largest_steps);

// A SurfaceStyle of any eight words.
surfkit::SurfaceStyle read_style(Input& in);

// The patch file a renderer left: whole records only, at most max_records of
// them, every surface_id in 1 .. last_surface_id, every shade finite, and the
// depths ascending when none is NaN. Stops the run when one fails.
void check_patch_file(const char* file_name, long max_records, int last_surface_id);

}  // namespace surfkit_fuzz

#endif
