// font_test.cpp: the 8x8 font's table and how outtextxy lays it on the screen.
#include <string>
#include <vector>

#include <surfkit/platform/font8x8.h>
#include "support/fixtures.h"

namespace {

using namespace surfkit;

constexpr int glyph_count = font_last_char - font_first_char + 1;
constexpr Word paper = 9;  // background under the text: must survive it
constexpr Word ink = 14;

bool glyph_pixel(int c, int row, int col) { return (font8x8[c - font_first_char][row] >> (7 - col)) & 1; }

void fill_screen(Word color) {
  setcolor(color);
  for (Word y = 0; y < frame_height; ++y) line(0, y, frame_width - 1, y);
}

// The screen that text at (x, y) should leave on a paper-coloured screen: each
// character takes the next 8-pixel cell, whatever is off the screen is dropped.
std::vector<unsigned char> expected_screen(int x, int y, const char* text) {
  std::vector<unsigned char> want(frame_width * frame_height, paper);
  for (int i = 0; text[i] != '\0'; ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    if (c < font_first_char || c > font_last_char) continue;
    for (int row = 0; row < 8; ++row)
      for (int col = 0; col < 8; ++col) {
        const int px = x + 8 * i + col, py = y + row;
        if (px >= 0 && px < frame_width && py >= 0 && py < frame_height && glyph_pixel(c, row, col))
          want[py * frame_width + px] = ink;
      }
  }
  return want;
}

TEST(FontTableTest, SpaceIsBlankAndEveryOtherGlyphIsDrawn) {
  for (int row = 0; row < 8; ++row) EXPECT_EQ(0, font8x8[0][row]);
  for (int c = font_first_char + 1; c <= font_last_char; ++c) {
    int set = 0;
    for (int row = 0; row < 8; ++row) set += font8x8[c - font_first_char][row] != 0;
    EXPECT_GT(set, 0) << "glyph " << c << " is empty";
  }
}

// A glyph copied twice by mistake would make two characters read alike.
TEST(FontTableTest, NoTwoGlyphsAlike) {
  for (int a = 0; a < glyph_count; ++a)
    for (int b = a + 1; b < glyph_count; ++b) {
      bool same = true;
      for (int row = 0; row < 8; ++row) same = same && font8x8[a][row] == font8x8[b][row];
      EXPECT_FALSE(same) << "glyphs " << a + font_first_char << " and " << b + font_first_char;
    }
}

// Text is set cell against cell: a glyph in the outer columns would touch its
// neighbour. Only '_' spans the cell, so that a run of them draws one rule.
TEST(FontTableTest, OuterColumnsClearButUnderscore) {
  for (int c = font_first_char; c <= font_last_char; ++c) {
    if (c == '_') continue;
    for (int row = 0; row < 8; ++row) {
      EXPECT_FALSE(glyph_pixel(c, row, 0)) << "glyph " << c << " row " << row;
      EXPECT_FALSE(glyph_pixel(c, row, 7)) << "glyph " << c << " row " << row;
    }
  }
}

class OutTextTest : public surfkit_test::ScreenTest {};

// Placement, colour, foreground only and clipping, against the whole screen.
TEST_F(OutTextTest, DrawsInkAtTopLeftAndClipsAtEveryEdge) {
  struct Case {
    const char* name;
    Word x, y;
    const char* text;
  };
  const Case cases[] = {
      {"axis_labels", 100, 50, "x y z"},
      {"all_printable", 0, 200,
       " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"},
      {"left_edge", -5, 10, "xyz"},
      {"top_edge", 10, -5, "xyz"},
      {"right_edge_no_wrap", 636, 10, "xyz"},
      {"bottom_edge_no_wrap", 10, 476, "xyz"},
      {"top_left_corner", -3, -3, "Wq"},
      {"bottom_right_corner", 634, 474, "Wq"},
      {"far_left", -32768, 100, "xyz"},
      {"far_right", 32760, 100, "xyz"},
      {"far_below", 100, 32767, "xyz"},
      {"empty", 100, 100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fill_screen(paper);
    setcolor(ink);
    outtextxy(c.x, c.y, c.text);
    EXPECT_EQ(expected_screen(c.x, c.y, c.text), surfkit_test::screen_copy());
  }
}

// Control bytes, DEL and bytes above 127 have no glyph: they leave the screen as it
// was (and are not looked up beyond the table), while printable neighbours still draw.
TEST_F(OutTextTest, BytesWithoutGlyphDrawNothing) {
  const char* const texts[] = {"\x01", "\x1f", "\t\n\r", "\x7f", "\x80", "\xa0", "\xff", "A\200\377B"};
  for (const char* text : texts) {
    SCOPED_TRACE(testing::PrintToString(std::string(text)));
    fill_screen(paper);
    setcolor(ink);
    outtextxy(300, 200, text);
    EXPECT_EQ(expected_screen(300, 200, text), surfkit_test::screen_copy());
  }
}

}  // namespace
