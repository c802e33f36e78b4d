// settings_file.cpp: save_settings and load_settings, one value at a time in file order.
#include <surfkit/files/settings_file.h>

#include <cerrno>

#include <surfkit/files/file_name.h>
#include <surfkit/files/safe_save.h>
#include <surfkit/files/stream.h>
#include <surfkit/view/failure.h>

namespace surfkit {

namespace {

// Where each value of the file lives, in file order: the one list both the
// writer and the reader walk.
struct SettingsFields {
  // Each entry points straight at a caller's variable, so the list is good only while those
  // variables live. Both loops dereference every entry without a null test, so the initialiser
  // must fill all 9 and all 42.
  Word* words[settings_word_count];
  Real* reals[settings_real_count];
};

// Takes plain references because the reader stores through the pointers; the writer passes its own
// by-value parameters and only reads through them.
SettingsFields settings_fields(SurfaceStyle& style, Word& box_color, Box& box, CornerDistances& distances,
                               ViewState& view) {
  // This order is the file layout: moving an entry makes existing files load into the wrong
  // fields. With 2-byte words and 10-byte Reals, view.eye_distance follows 9 words and 15 Reals,
  // so it lies at 9 * 2 + 15 * 10 = 168.
  return {
      {&style.front_edge, &style.back_edge, &style.front_ink, &style.front_paper, &style.back_ink,
       &style.back_paper, &style.front_pattern, &style.back_pattern, &box_color},
      {&box.x_min, &box.x_max, &box.y_min, &box.y_max, &box.z_min, &box.z_max,
       &distances.max_corner_distance, &distances.corner_distance[0], &distances.corner_distance[1],
       &distances.corner_distance[2], &distances.corner_distance[3], &distances.corner_distance[4],
       &distances.corner_distance[5], &distances.corner_distance[6], &distances.corner_distance[7],
       &view.eye_distance, &view.plane_distance, &view.view_normal.x, &view.view_normal.y,
       &view.view_normal.z, &view.plane_offset, &view.up_axis.x, &view.up_axis.y, &view.up_axis.z,
       &view.right_axis.x, &view.right_axis.y, &view.right_axis.z, &view.view_dir.x, &view.view_dir.y,
       &view.view_dir.z, &view.screen_cx, &view.screen_cy, &view.scale, &view.sample_step,
       &view.eye_point.x, &view.eye_point.y, &view.eye_point.z, &view.plane_point.x, &view.plane_point.y,
       &view.plane_point.z, &view.steps_u, &view.steps_v}};
}

// Finite, and an encoding the x87 takes as a number: the exponent not all ones,
// and the integer bit set wherever the exponent is not 0 (pseudo-denormals,
// which the x87 reads as denormals, pass).
bool usable_number(Real value) {
  unsigned char bytes[real_bytes];
  encode_real(value, bytes);
  // Bytes 8 and 9 hold the exponent, low byte first, with the sign on top, which the mask drops.
  // 1.0 gives exponent 0x3FFF with byte 7 at 0x80 and passes; the same exponent with byte 7 at 0
  // is refused.
  const unsigned exponent = (bytes[8] | (bytes[9] << 8)) & 0x7FFFu;
  const bool integer_bit = (bytes[7] & 0x80u) != 0;
  return exponent != 0x7FFFu && (exponent == 0 || integer_bit);
}

}  // namespace

bool settings_view_usable(const ViewState& v) {
  const Real judged[] = {v.view_normal.x, v.view_normal.y, v.view_normal.z, v.eye_point.x, v.eye_point.y,
                         v.eye_point.z,   v.plane_point.x, v.plane_point.y, v.plane_point.z, v.plane_offset,
                         v.right_axis.x,  v.right_axis.y,  v.right_axis.z,  v.up_axis.x,    v.up_axis.y,
                         v.up_axis.z,     v.scale,         v.screen_cx,     v.screen_cy,     v.view_dir.x,
                         v.view_dir.y,    v.view_dir.z,    v.eye_distance,  v.sample_step,   v.steps_u,
                         v.steps_v};
  // Runs before the comparisons below, so that they meet only valid finite numbers.
  for (const Real value : judged)
    if (!usable_number(value)) return false;
  // Step counts are Reals and need not be whole: 1.5 passes, 0.5 does not.
  if (!(v.steps_u >= 1 && v.steps_v >= 1)) return false;
  return !(v.view_dir.x == 0 && v.view_dir.y == 0 && v.view_dir.z == 0);
}

Word save_settings(const char* name, SurfaceStyle style, Word box_color, Box box, CornerDistances distances) {
  char file_name[file_name_capacity];
  if (!name_file("save_settings", name, settings_extension, file_name)) return 0;
  SafeSave save;
  FileStream* file = safe_save_begin(file_name, save);
  // Nothing was created in this case, so there is no save to abort.
  if (!file) {
    set_failure("save_settings", "cannot create", file_name, errno);
    return 0;
  }
  const SettingsFields fields = settings_fields(style, box_color, box, distances, view_state);
  // Neither loop returns early, so every save that began reaches its one commit. Once the stream
  // has failed, further writes do nothing.
  for (const Word* word : fields.words) {
    unsigned char bytes[word_bytes];
    encode_word(*word, bytes);
    stream_write(file, bytes, word_bytes);
  }
  for (const Real* real : fields.reals) {
    unsigned char bytes[real_bytes];
    encode_real(*real, bytes);
    stream_write(file, bytes, real_bytes);
  }
  // A failed write shows at commit, which then keeps the old file.
  if (safe_save_commit(save)) return 1;
  // The failed commit has already dropped the new file; an abort here would end the save twice.
  set_failure("save_settings", "cannot write", file_name, errno);
  return 0;
}

Word load_settings(const char* name, SurfaceStyle& style, Word& box_color, Box& box, CornerDistances& distances) {
  char file_name[file_name_capacity];
  if (!name_file("load_settings", name, settings_extension, file_name)) return 0;
  FileStream* file = stream_open(file_name, "rb");
  if (!file) {
    set_failure("load_settings", "cannot open", file_name, errno);
    return 0;
  }

  // Everything is read into copies first: a short file must change nothing.
  SurfaceStyle read_style{};
  Word read_box_color = 0;
  Box read_box{};
  CornerDistances read_distances{};
  // Starts from the current view, so a member outside the field list would keep its value when the
  // whole struct is copied back.
  ViewState read_view = view_state;
  const SettingsFields fields = settings_fields(read_style, read_box_color, read_box, read_distances, read_view);
  bool complete = true;
  for (Word* word : fields.words) {
    unsigned char bytes[word_bytes];
    // The first short read stops all later reads and decodes. In a file of 437 bytes the last
    // Real, steps_v, gets 9 of its 10 bytes and is not decoded.
    complete = complete && stream_read(file, bytes, word_bytes) == word_bytes;
    if (complete) *word = decode_word(bytes);
  }
  for (Real* real : fields.reals) {
    unsigned char bytes[real_bytes];
    complete = complete && stream_read(file, bytes, real_bytes) == real_bytes;
    if (complete) *real = decode_real(bytes);
  }
  // Taken before the close, which returns the stream to a pool where another thread may claim it.
  const int error = stream_error(file);
  stream_close(file);
  // Tested before completeness, because a read error also leaves the data incomplete and would
  // otherwise be reported as a short file.
  if (error != 0) {
    set_failure("load_settings", "cannot read", file_name, error);
    return 0;
  }
  if (!complete) {
    set_failure("load_settings", "no whole settings file in", file_name, 0);
    return 0;
  }
  if (!settings_view_usable(read_view)) {
    set_failure("load_settings", "no usable view in", file_name, 0);
    return 0;
  }

  // No step from here on can fail, so the destinations and view_state change together or not at
  // all.
  style = read_style;
  box_color = read_box_color;
  box = read_box;
  distances = read_distances;
  view_state = read_view;
  return 1;
}

}  // namespace surfkit
