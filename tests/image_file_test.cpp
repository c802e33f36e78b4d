// Tests of save_image and load_image: the byte layout, the end of a picture,
// width and sign handling, names, and failed writes.
#include <surfkit/files/image_file.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <surfkit/platform/graphics.h>
#include <surfkit/view/failure.h>
#include "support/directory.h"
#include "support/fixtures.h"

namespace {

using surfkit::frame_height;
using surfkit::frame_width;
using surfkit::load_image;
using surfkit::save_image;
using surfkit_test::directory_names;
using surfkit_test::file_size;
using surfkit_test::read_file;
using surfkit_test::screen_copy;
using surfkit_test::write_file;
using Bytes = std::vector<unsigned char>;
using Names = std::vector<std::string>;

constexpr long screen_bytes = static_cast<long>(frame_width) * frame_height;

// Every row holds all 16 colours, and no two neighbouring rows agree, so a
// swapped axis or a row shifted by one shows.
unsigned char pattern(int x, int y) { return static_cast<unsigned char>((x + 3 * y) % 16); }

Bytes pattern_bytes() {
  Bytes bytes;
  for (int y = 0; y < frame_height; ++y)
    for (int x = 0; x < frame_width; ++x) bytes.push_back(pattern(x, y));
  return bytes;
}

void paint(const Bytes& pixels) {
  for (long k = 0; k < screen_bytes; ++k)
    surfkit::putpixel(static_cast<surfkit::Word>(k % frame_width), static_cast<surfkit::Word>(k / frame_width),
                      pixels[static_cast<std::size_t>(k)]);
}

class ImageFileTest : public surfkit_test::FileTest {};

TEST_F(ImageFileTest, SaveWritesRowsFromTopAndLoadRestoresScreen) {
  const Bytes picture = pattern_bytes();
  paint(picture);
  ASSERT_EQ(1, save_image("PIC"));
  EXPECT_EQ(picture, read_file("PIC.IMG"));  // byte k is pixel (k mod 640, k div 640)

  paint(Bytes(screen_bytes, 0));
  ASSERT_EQ(1, load_image("PIC"));
  EXPECT_EQ(picture, screen_copy());
}

// The reader paints byte k at pixel k until the end of the file, the first 255,
// or the bottom of the screen, and leaves every later pixel as it was.
TEST_F(ImageFileTest, PaintsOnlyBytesBeforeEndOfFileOrEndMark) {
  struct Case {
    const char* name;
    long file_length;
    long end_mark_at;  // -1: none
    long painted;
  };
  const Case cases[] = {
      {"empty_file", 0, -1, 0},
      {"short_file", 700, -1, 700},  // the top row and 60 pixels of the next
      {"end_mark_at_byte_10", screen_bytes, 10, 10},
      {"end_mark_first", screen_bytes, 0, 0},
      {"end_mark_in_last_row", screen_bytes, screen_bytes - 5, screen_bytes - 5},
      {"longer_than_screen", screen_bytes + 3000, -1, screen_bytes},
  };
  const Bytes background = pattern_bytes();
  const unsigned char ink = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file(static_cast<std::size_t>(c.file_length), ink);
    if (c.end_mark_at >= 0) file[static_cast<std::size_t>(c.end_mark_at)] = 255;
    write_file("PIC.IMG", file);
    paint(background);

    EXPECT_EQ(1, load_image("PIC"));
    Bytes want = background;
    for (long k = 0; k < c.painted; ++k) want[static_cast<std::size_t>(k)] = ink;
    EXPECT_EQ(want, screen_copy());
  }
}

// A file of 641-byte rows with a dot at the start of each row: laid out by 640,
// row r's dot lands at x = 641 r mod 640 = r, y = 641 r div 640 = r, a diagonal.
TEST_F(ImageFileTest, FileOfAnotherWidthShears) {
  constexpr int wide = frame_width + 1;
  Bytes file(static_cast<std::size_t>(wide) * frame_height, 0);
  for (int r = 0; r < frame_height; ++r) file[static_cast<std::size_t>(r) * wide] = 14;
  write_file("PIC.IMG", file);

  ASSERT_EQ(1, load_image("PIC"));
  const Bytes screen = screen_copy();
  for (int y = 0; y < frame_height; ++y)
    for (int x = 0; x < frame_width; ++x)
      ASSERT_EQ(x == y ? 14 : 0, screen[static_cast<std::size_t>(y) * frame_width + x]) << x << "," << y;
}

// Bytes above 127 reach putpixel negative (0x83 as -125); the screen keeps the
// low 4 bits of the colour, which are the low 4 bits of the byte: 0x83 -> 3.
TEST_F(ImageFileTest, BytesAbove127KeepTheirLowFourBits) {
  Bytes file;
  for (int b = 0; b < 255; ++b) file.push_back(static_cast<unsigned char>(b));
  write_file("PIC.IMG", file);

  ASSERT_EQ(1, load_image("PIC"));
  const Bytes screen = screen_copy();
  EXPECT_EQ(3, screen[0x83]);
  for (int b = 0; b < 255; ++b) EXPECT_EQ(b & 15, screen[static_cast<std::size_t>(b)]) << b;
  EXPECT_EQ(0, screen[255]);  // the file ended there
}

// A file as long as 41 943 040 pixels takes the row number past 65535, where a
// 16-bit y wraps back to row 0; the reader must stop at the bottom instead. The
// tail is a hole, so the file costs no disk.
TEST_F(ImageFileTest, HugeFileStopsAtBottomOfScreen) {
  const Bytes picture = pattern_bytes();
  write_file("PIC.IMG", picture);
  ASSERT_EQ(0, truncate("PIC.IMG", 48l << 20));  // zeros after the first screen

  ASSERT_EQ(1, load_image("PIC"));
  EXPECT_EQ(picture, screen_copy());
}

TEST_F(ImageFileTest, NamesCutAtFirstDotAndTakeImg) {
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {{"2SUP1", "2SUP1.IMG"}, {"PIC.BMP", "PIC.IMG"}, {".x", ".IMG"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surfkit_test::ScratchDir case_dir;
    ASSERT_EQ(1, save_image(c.name));
    EXPECT_EQ(Names{c.file}, directory_names());
    EXPECT_EQ(screen_bytes, file_size(c.file));
    EXPECT_EQ(1, load_image(c.name));
  }
}

TEST_F(ImageFileTest, MissingFileReturnsZeroAndLeavesScreen) {
  const Bytes picture = pattern_bytes();
  paint(picture);
  EXPECT_EQ(0, load_image("NONE"));
  EXPECT_EQ(picture, screen_copy());
}

TEST_F(ImageFileTest, DirectoryWhereFileShouldBeIsRefused) {
  ASSERT_EQ(0, mkdir("PIC.IMG", 0777));
  EXPECT_EQ(0, save_image("PIC"));
  EXPECT_EQ(0, load_image("PIC"));
  struct stat st;
  ASSERT_EQ(0, stat("PIC.IMG", &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(Names{"PIC.IMG"}, directory_names());
}

// A save that cannot write the whole screen returns 0 and leaves the previous
// file as it was (or no file), with no temporary file beside it.
TEST_F(ImageFileTest, FailedWriteReturnsZeroAndKeepsOldFile) {
  const Bytes old_file(5000, 9);
  for (const bool had_file : {true, false}) {
    SCOPED_TRACE(had_file ? "old_file" : "no_old_file");
    surfkit_test::ScratchDir case_dir;
    if (had_file) write_file("PIC.IMG", old_file);
    paint(pattern_bytes());
    // 0: refused with the reason a file size limit gives (EFBIG); 1: saved; 2: another reason.
    const int result = surfkit_test::run_with_file_size_limit(100000, [] {
      if (save_image("PIC") != 0) return 1;
      return std::strcmp(surfkit::failure_reason(), "save_image: cannot write PIC.IMG: File too large") ? 2 : 0;
    });
    EXPECT_EQ(0, result);
    if (had_file) {
      EXPECT_EQ(old_file, read_file("PIC.IMG"));
      EXPECT_EQ(Names{"PIC.IMG"}, directory_names());
    } else {
      EXPECT_EQ(Names{}, directory_names());
    }
  }
}

}  // namespace
