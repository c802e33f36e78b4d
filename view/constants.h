// constants.h: every constant of the toolkit, each defined here and nowhere else.
// Decimal constants are the double values of their decimals held as Reals
// (Real(1e-6), never 1e-6L, which is a different number).
#ifndef SURFKIT_VIEW_CONSTANTS_H
#define SURFKIT_VIEW_CONSTANTS_H

#include <surfkit/view/real.h>

namespace surfkit {

// Screen of the graphics mode: 640x480 pixels in 16 colours.
constexpr int screen_width = 640;
constexpr int screen_height = 480;
constexpr int color_count = 16;

// View state start values.
constexpr Real start_eye_distance = 10000;
constexpr Real start_plane_distance = 2000;
constexpr Real start_scale = 20;
constexpr Real start_steps = 40;
constexpr Real start_sample_step = Real(0.02);
constexpr Real start_view_dir_x = 3;
constexpr Real start_view_dir_y = 1;
constexpr Real start_view_dir_z = Real(0.5);

// Length of the probe that finds a world axis's picture (a 32-bit float).
constexpr Real axis_probe_length = Real(10.0f);

// File names: the work buffer, NUL included, and the three extensions.
constexpr int file_name_capacity = 80;
constexpr const char* patch_extension = ".DAT";
constexpr const char* image_extension = ".IMG";
constexpr const char* settings_extension = ".CFG";

// Surface normals: the central-difference step and the least usable length.
constexpr Real normal_step = Real(1e-6);
// Shading: level = trunc(((1 + shade) * shade_level_scale) / shade_level_divisor).
constexpr Real shade_level_scale = Real(15.0);
constexpr Real shade_level_divisor = Real(2.0);

// Patch fill: the point buffer and the starting bounds of the span searches.
constexpr int point_buffer_capacity = 3000;
constexpr int fill_search_bound = 10000;

// Newton solver and intersection tracer.
constexpr Real jacobian_step = Real(1e-6);
constexpr Real singular_threshold = Real(1e-10);
constexpr Real newton_tolerance = Real(1e-8);
constexpr Word newton_step_limit = 100;
constexpr Real meet_tolerance = Real(1e-5);
// Intersection curves traced by several threads: scan values solved per batch.
constexpr int curve_batch_capacity = 2048;

// Worker threads: at most this many share a routine's work (the caller's included).
constexpr int worker_thread_limit = 32;

// Wire meshes drawn with workers: samples per batch, samples of one curve per
// block (the unit of shared work), and blocks per batch.
constexpr int wire_batch_capacity = 16384;
constexpr int wire_block_size = 256;
constexpr int wire_batch_blocks = 256;

// Patch passes with workers: patches per batch (two batches alternate) and per
// block (the unit of shared work).
constexpr int patch_batch_capacity = 2048;
constexpr int patch_block_size = 64;

// Image file: the byte that ends a picture when read back.
constexpr unsigned char image_end_mark = 255;

// Safe saves: the most symbolic links followed from a name to the file it saves,
// and the name of the temporary file beside that file (mkstemp fills the X's).
constexpr int save_link_limit = 40;
constexpr const char* save_temporary_pattern = ".surfkit-XXXXXX";

}  // namespace surfkit

#endif
