// axes.h: the coordinate axes drawn in perspective.
#ifndef SURFKIT_VIEW_AXES_H
#define SURFKIT_VIEW_AXES_H

#include <surfkit/view/real.h>

namespace surfkit {

// The three world axes from the origin to axis_length along each, as lines in
// color, labelled "x", "y", "z" at their ends (top-left corner on the end) in
// the colour current before the call, which is current again afterwards.
void draw_axes(Word axis_length, Word color);

}  // namespace surfkit

#endif
