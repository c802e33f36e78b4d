// scene.cpp: the demo surfaces and the scene's steps.
#include "demo/scene.h"

#include <cstdio>
#include <cstring>

#include <surfkit/files/image_file.h>
#include <surfkit/intersect/intersection.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/workers.h>
#include <surfkit/render/patch_file.h>
#include <surfkit/render/renderers.h>
#include <surfkit/view/failure.h>
#include <surfkit/view/real_memo.h>
#include <surfkit/view/view_state.h>
#include <surfkit/wire/wireframe.h>

namespace twosurf {

using namespace surfkit;

Real cylinder_x(Real u, Real) { return cylinder_radius * memo_cos(u); }
Real cylinder_y(Real u, Real) { return cylinder_radius * memo_sin(u); }
Real cylinder_z(Real, Real v) { return v; }
// A point's distance from the z-axis is |v|, so the helicoid meets the cylinder of radius 3 where
// its own v is 3 or -3, and the curve follows two helices.
Real helicoid_x(Real u, Real v) { return v * memo_cos(u); }
Real helicoid_y(Real u, Real v) { return v * memo_sin(u); }
Real helicoid_z(Real u, Real) { return u; }

void use_scene_threads() { set_worker_threads(hardware_threads()); }

// graphresult is read straight after initgraph, before another graphics call can change what it
// reports.
Word init_graphics() {
  set_window_title("twosurf");
  registerbgidriver(&egavga_driver);
  int driver = detect_driver, mode = 0;
  initgraph(&driver, &mode, "");
  return graphresult() == graph_ok ? 1 : 0;
}

// view_dir goes in first because setup_camera derives the camera from it; a new direction needs
// another setup_camera call.
void set_scene_camera() {
  view_state.view_dir = {scene_view_dir_x, scene_view_dir_y, scene_view_dir_z};
  setup_camera();
}

// On a 640x480 screen getmaxx() is 639 and getmaxy() is 479, so the centre is (159, 239).
void set_left_half_view() {
  // 16-bit integer division, then converted to Real.
  view_state.screen_cx = static_cast<Word>(getmaxx() / 4);
  view_state.screen_cy = static_cast<Word>(getmaxy() / 2);
  // set_right_half_view sets neither scale nor camera, so the right half depends on this value
  // still being in view_state.
  view_state.scale = scene_scale;
  view_state.steps_u = left_half_steps;
  view_state.steps_v = left_half_steps;
}

Word draw_left_half() {
  return render_two_surfaces(cylinder_x, cylinder_y, cylinder_z, cylinder_u_min, cylinder_u_max, cylinder_v_min,
                             cylinder_v_max, cylinder_style, helicoid_x, helicoid_y, helicoid_z, helicoid_u_min,
                             helicoid_u_max, helicoid_v_min, helicoid_v_max, helicoid_style, scene_name,
                             scene_box_color);
}

// With getmaxx() at 639 the product is 1917, well within 16 bits, and the centre column is 479.
void set_right_half_view() {
  // The product is formed in 16 bits, then divided as for the left half.
  view_state.screen_cx = static_cast<Word>(static_cast<Word>(3 * getmaxx()) / 4);
  view_state.screen_cy = static_cast<Word>(getmaxy() / 2);
  view_state.steps_u = right_half_steps;
  view_state.steps_v = right_half_steps;
  view_state.sample_step = right_half_sample_step;
}

void draw_meshes() {
  // draw_wireframe takes no colour argument, so the current colour has to be set before each
  // surface.
  setcolor(cylinder_mesh_color);
  draw_wireframe(cylinder_x, cylinder_y, cylinder_z, cylinder_u_min, cylinder_u_max, cylinder_v_min, cylinder_v_max);
  setcolor(helicoid_mesh_color);
  draw_wireframe(helicoid_x, helicoid_y, helicoid_z, helicoid_u_min, helicoid_u_max, helicoid_v_min, helicoid_v_max);
}

void draw_curve() {
  // Both calls pass the surfaces in the same order; only the rectangle and the last three
  // arguments differ.
  setcolor(curve_color);
  draw_intersection(cylinder_x, cylinder_y, cylinder_z, helicoid_x, helicoid_y, helicoid_z, cylinder_u_min,
                    cylinder_u_max, cylinder_v_min, cylinder_v_max, 1, 1, 1);
  draw_intersection(cylinder_x, cylinder_y, cylinder_z, helicoid_x, helicoid_y, helicoid_z, helicoid_u_min,
                    helicoid_u_max, helicoid_v_min, helicoid_v_max, -1, -1, -1);
}

namespace {

// Adds the reason of a failed step (or fallback, when the routine left none) to problem.
void note_failure(char* problem, int size, const char* fallback) {
  // problem must already be a terminated string. A first reason is written at offset 0 without a
  // separator, a second one after "; ", and snprintf cuts off what does not fit.
  const std::size_t used = std::strlen(problem);
  const char* reason = failure_reason()[0] != '\0' ? failure_reason() : fallback;
  std::snprintf(problem + used, static_cast<std::size_t>(size) - used, "%s%s", used ? "; " : "", reason);
}

}  // namespace

Word draw_scene(char* problem, int problem_size) {
  // The buffer needs room for at least this terminator; note_failure measures the string from
  // here, and it stays empty when both steps succeed.
  problem[0] = '\0';
  set_scene_camera();
  set_left_half_view();
  // A reason left by an earlier call would otherwise be reported as the painting's.
  clear_failure();
  const bool painted = draw_left_half() == 1;
  if (!painted) {
    char fallback[128];
    std::snprintf(fallback, sizeof fallback, "render_two_surfaces: no shaded picture: patch file %s%s not made",
                  scene_name, patch_extension);
    note_failure(problem, problem_size, fallback);
  }
  set_right_half_view();
  draw_meshes();
  draw_curve();
  // The save must not inherit the painting's reason, which problem already holds by now.
  clear_failure();
  // Saving comes last so that the image holds both halves, and it runs even when painted is false.
  const bool saved = save_image(scene_name) == 1;
  if (!saved) note_failure(problem, problem_size, "save_image: the screen image not written");
  return painted && saved ? 1 : 0;
}

}  // namespace twosurf
