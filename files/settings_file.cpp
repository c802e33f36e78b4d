// STUB: to be written.
#include "files/settings_file.h"
namespace surfkit {
Word save_settings(const char*, SurfaceStyle, Word, Box, CornerDistances) { return 0; }
Word load_settings(const char*, SurfaceStyle&, Word&, Box&, CornerDistances&) { return 0; }
}  // namespace surfkit
