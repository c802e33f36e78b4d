// frame_rows.h: private to the toolkit: drawing on the screen from several threads
// at once, each into rows of its own.
//
// What putpixel, putpixel_row and line draw, limited to rows top .. bottom and
// to the screen, written straight into the frame buffer: the current colour,
// the line observer and the window's refresh are left alone, so that threads
// drawing disjoint rows touch nothing in common. The drawing thread asks
// frame_rows_shareable() first and calls note_drawn() once they are done.
#ifndef SURFKIT_PLATFORM_FRAME_ROWS_H
#define SURFKIT_PLATFORM_FRAME_ROWS_H

#include <cstdint>

#include <surfkit/platform/graphics.h>

namespace surfkit {

struct FrameRows {
  int top, bottom;  // 0 <= top <= bottom < frame_height
};

void putpixel_in(FrameRows rows, int x, int y, Word color);
void putpixel_row_in(FrameRows rows, int x, int y, const std::uint8_t* colors, int count);
void line_in(FrameRows rows, Word x1, Word y1, Word x2, Word y2, Word color);

// Graphics are active and no line observer watches: drawing in rows draws what
// the plain calls would.
bool frame_rows_shareable();
// On the drawing thread once the rows are drawn: counts `calls` drawing calls
// towards the window's refresh, as the plain calls count theirs.
void note_drawn(unsigned calls);

}  // namespace surfkit

#endif
