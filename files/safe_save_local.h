// safe_save_local.h: private to files/ and the tests: the seam that makes saves
// take the named temporary file, as on a filesystem without unnamed files.
#ifndef SURFKIT_FILES_SAFE_SAVE_LOCAL_H
#define SURFKIT_FILES_SAFE_SAVE_LOCAL_H

namespace surfkit {

// While on, every save uses a named temporary file beside its target, and
// open_scratch_file a named one removed at once.
void safe_save_use_named_temporaries(bool on);

}  // namespace surfkit

#endif
