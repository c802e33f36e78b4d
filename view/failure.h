// failure.h: the toolkit's result convention, and why the last failing routine
// failed, in words a program can print.
//
// Results are small integers, the same across the toolkit:
//   1   done: the picture painted, the file written or read.
//   0   a file routine failed (derive_file_name, save_image, load_image,
//       save_settings, load_settings); a failed save keeps the previous file.
//   -1  a renderer (render_two_surfaces, render_surface) painted nothing: its
//       patch file could not be named, created, written completely or named on
//       disk, its step counts are not finite, or its records would not fit.
//   2   render_surface painted its picture but could not save its settings file
//       (the previous one is kept); the reason is recorded as for a failure.
// A routine that fails so records its reason here before it returns, as
//   "render_two_surfaces: cannot create 2SUP1.DAT: Permission denied"
//   (the routine, what it could not do, the file name, the system's error text).
// The calls beneath them (files/stream.h, files/safe_save.h), which answer with a
// null stream or a short count, leave the system's reason in errno instead, for
// the routine above to record.
// Some results are answers, not failures, and record nothing: newton_solve's
// -1 (a singular Jacobian) and its step count, invert_matrix3's and
// surface_normal's 0, registerbgidriver's -1 for a driver it does not know.
//
// The reason belongs to the calling thread and stays until the next failure
// or clear_failure(); a routine that succeeds leaves it as it was.
#ifndef SURFKIT_VIEW_FAILURE_H
#define SURFKIT_VIEW_FAILURE_H

namespace surfkit {

// The longest reason kept, its terminating NUL included; longer ones are cut.
constexpr int kFailureReasonSize = 512;

// The calling thread's last reason, or "" when there has been none.
const char* failure_reason();

// Forgets the calling thread's reason.
void clear_failure();

// Records "ROUTINE: WHAT NAME: ERROR-TEXT" (the system's text of error, an errno
// value), or "ROUTINE: WHAT NAME" when error is 0; name may be null ("ROUTINE: WHAT").
void set_failure(const char* routine, const char* what, const char* name, int error);

}  // namespace surfkit

#endif
