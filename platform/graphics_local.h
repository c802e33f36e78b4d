// graphics_local.h: private to platform/ and the tests: the seam that watches line().
#ifndef SURFKIT_PLATFORM_GRAPHICS_LOCAL_H
#define SURFKIT_PLATFORM_GRAPHICS_LOCAL_H

#include <surfkit/platform/graphics.h>

namespace surfkit {

// Called with the end points of every line() call before it is drawn; nullptr
// to stop. Lets a test record the segments a routine draws.
using LineObserver = void (*)(Word x1, Word y1, Word x2, Word y2);
void set_line_observer(LineObserver observer);

}  // namespace surfkit

#endif
