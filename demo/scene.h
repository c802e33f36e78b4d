// scene.h: the demo scene: a cylinder and a helicoid passing through each other,
// shaded on the left half of the screen, as wire meshes with their intersection
// curve on the right half, saved as 2SUP1.IMG (the patch file is 2SUP1.DAT).
#ifndef TWOSURF_DRIVER_SCENE_H
#define TWOSURF_DRIVER_SCENE_H

#include <surfkit/view/real.h>

namespace twosurf {

using surfkit::Real;
using surfkit::SurfaceStyle;
using surfkit::Word;

// ---- The two surfaces -------------------------------------------------------
// The cylinder's radius is a 32-bit float, multiplied in after the cosine or sine.
constexpr Real cylinder_radius = Real(3.0f);

Real cylinder_x(Real u, Real v);  // 3 cos u: u is the angle around the z-axis
Real cylinder_y(Real u, Real v);  // 3 sin u
Real cylinder_z(Real u, Real v);  // v, the height
Real helicoid_x(Real u, Real v);  // v cos u: u is angle and height, v the signed distance from the axis
Real helicoid_y(Real u, Real v);  // v sin u
Real helicoid_z(Real u, Real v);  // u

// Parameter ranges (3.14, not pi: the cylinder keeps a gap of about 0.0032 radians).
constexpr Real cylinder_u_min = Real(-3.14), cylinder_u_max = Real(3.14);
constexpr Real cylinder_v_min = -7, cylinder_v_max = 7;
constexpr Real helicoid_u_min = -7, helicoid_u_max = 7;
constexpr Real helicoid_v_min = -7, helicoid_v_max = 7;

// Front faces solid (255), back faces in the half-tone 85, outlines black.
constexpr SurfaceStyle cylinder_style = {0, 0, 4, 0, 4, 0, 255, 85};
constexpr SurfaceStyle helicoid_style = {0, 0, 3, 0, 3, 0, 255, 85};

// ---- The view ---------------------------------------------------------------
constexpr Real scene_view_dir_x = 2, scene_view_dir_y = 1, scene_view_dir_z = 1;
constexpr Real scene_scale = 25;
constexpr Real left_half_steps = 50;   // patch grid of the shaded picture
constexpr Real right_half_steps = 15;  // mesh cells of the wire meshes
constexpr Real right_half_sample_step = Real(0.005);

// ---- Colours and files ------------------------------------------------------
constexpr Word scene_box_color = -1;  // no frame
constexpr Word cylinder_mesh_color = 4;
constexpr Word helicoid_mesh_color = 1;
constexpr Word curve_color = 14;
constexpr const char* scene_name = "2SUP1";

// ---- The run, step by step --------------------------------------------------
// Lets the toolkit share the scene's independent work over every core
// (platform/workers.h): the scene's surfaces are pure functions. No pixel changes.
void use_scene_threads();
// Enters graphics mode; 1 when the graphics library reports success.
Word init_graphics();
// view_dir (2, 1, 1), then setup_camera.
void set_scene_camera();
// Centre (getmaxx/4, getmaxy/2), scale 25, 50 x 50 grid.
void set_left_half_view();
// The shaded picture of both surfaces; its result is render_two_surfaces's.
Word draw_left_half();
// Centre (3*getmaxx/4, getmaxy/2), 15 x 15 mesh, sample step 0.005.
void set_right_half_view();
// Both wire meshes, cylinder in red, helicoid in blue.
void draw_meshes();
// The intersection curve in yellow: two calls, one per surface's rectangle.
void draw_curve();
// The whole scene after init_graphics, ending with save_image of 2SUP1. Every
// step runs whatever an earlier one gave, so what was drawn is saved. 1 when
// the picture and the image file were made; 0 otherwise, with why in problem:
// one line, the failing routines' failure_reason()s joined by "; ".
Word draw_scene(char* problem, int problem_size);

}  // namespace twosurf

#endif
