// failure.h: why the last failing toolkit routine failed, in words a program can print.
//
// The toolkit's results stay small integers (see each routine's contract):
//   1  done;  0  a file routine or init_graphics failed;  -1  a renderer made no picture
//   (its patch file could not be created, written or read back).
// A routine that returns a failure also records its reason here, such as
//   "render_two_surfaces: cannot create 2SUP1.DAT: Permission denied".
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
