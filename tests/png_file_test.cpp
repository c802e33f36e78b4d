// Tests of the PNG writer: the pixels decoded back with libpng itself and
// compared with the palette, and every kind of output a name can stand for:
// standard output, a FIFO, a device, a link, a file with its own mode and owner.
#include <surfkit/files/png_file.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <surfkit/platform/graphics.h>
#include <surfkit/platform/palette.h>
#include <surfkit/view/failure.h>
#include "support/directory.h"
#include "support/fixtures.h"

#if SURFKIT_TEST_DECODE_PNG
#include <png.h>
#endif

namespace {

using Bytes = std::vector<unsigned char>;
using surfkit_test::directory_names;
using surfkit_test::read_file;
using surfkit_test::write_file;

// 5 x 3 indices: an odd width, so that the last byte of a row holds one pixel;
// values above 15 must count by their low 4 bits.
constexpr int kWidth = 5, kHeight = 3;
const std::uint8_t kIndices[kWidth * kHeight] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 0xFF};

#if SURFKIT_TEST_DECODE_PNG

// The PNG in bytes shows kIndices, each pixel a scale x scale block of its palette colour.
void expect_shows_indices(const Bytes& bytes, int scale) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) << "does not decode";
  EXPECT_TRUE(image.format & PNG_FORMAT_FLAG_COLORMAP);
  EXPECT_EQ(image.colormap_entries, 16u);
  ASSERT_EQ(image.width, unsigned(kWidth * scale));
  ASSERT_EQ(image.height, unsigned(kHeight * scale));
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  for (unsigned y = 0; y < image.height; ++y) {
    for (unsigned x = 0; x < image.width; ++x) {
      const auto want = surfkit::default_palette[kIndices[(y / scale) * kWidth + x / scale] & 15];
      const unsigned char* got = &rgb[(y * image.width + x) * 3];
      ASSERT_TRUE(got[0] == want.r && got[1] == want.g && got[2] == want.b) << "pixel (" << x << ", " << y << ")";
    }
  }
}

#else

void expect_shows_indices(const Bytes&, int) {}

#endif

mode_t file_type(const char* path, bool follow = false) {
  struct stat st;
  return (follow ? stat(path, &st) : lstat(path, &st)) == 0 ? st.st_mode & S_IFMT : 0;
}

// Standard output sent to the file capture for the length of body.
void with_stdout_to(const char* capture, const std::function<void()>& body) {
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  const int fd = open(capture, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  dup2(fd, STDOUT_FILENO);
  close(fd);
  body();
  dup2(saved, STDOUT_FILENO);
  close(saved);
}

class PngFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!surfkit::png_available()) {
      // A build without libpng: the calls are there and fail with their reason.
      EXPECT_EQ(surfkit::save_png("x.png", 1), 0);
      EXPECT_NE(std::strstr(surfkit::failure_reason(), "not built in"), nullptr) << surfkit::failure_reason();
      EXPECT_TRUE(directory_names().empty());
      GTEST_SKIP() << "built without libpng";
    }
#if !SURFKIT_TEST_DECODE_PNG
    GTEST_SKIP() << "no libpng to decode with";
#endif
  }
  surfkit_test::ScratchDir dir;
};

TEST_F(PngFileTest, PixelsAtEveryScale) {
  for (int scale : {1, 2, 3}) {
    SCOPED_TRACE(scale);
    ASSERT_EQ(surfkit::write_png("p.png", kIndices, kWidth, kHeight, scale), 1) << surfkit::failure_reason();
    expect_shows_indices(read_file("p.png"), scale);
  }
  EXPECT_EQ(directory_names(), std::vector<std::string>{"p.png"});  // no temporary file left
}

// In memory, the very bytes a file gets; a size out of range fails and leaves out empty.
TEST_F(PngFileTest, BytesInMemoryAreTheFilesBytes) {
  std::vector<unsigned char> bytes = {1, 2, 3};
  for (int scale : {1, 3}) {
    ASSERT_EQ(surfkit::encode_png_bytes(kIndices, kWidth, kHeight, scale, bytes), 1) << surfkit::failure_reason();
    expect_shows_indices(bytes, scale);
    ASSERT_EQ(surfkit::write_png("p.png", kIndices, kWidth, kHeight, scale), 1);
    EXPECT_TRUE(bytes == read_file("p.png"));
  }
  EXPECT_EQ(surfkit::encode_png_bytes(kIndices, kWidth, kHeight, 0, bytes), 0);
  EXPECT_TRUE(bytes.empty());
  EXPECT_STREQ(surfkit::failure_reason(), "encode_png_bytes: picture size out of range");
}

// save_png writes the screen: a few plotted pixels come back where they were drawn.
TEST_F(PngFileTest, SavePngWritesTheScreen) {
  surfkit::set_window_allowed(false);
  int driver = surfkit::detect_driver, mode = 0;
  surfkit::initgraph(&driver, &mode, "");
  surfkit::putpixel(0, 0, 14);
  surfkit::putpixel(639, 479, 9);
  surfkit::putpixel(320, 240, 4);
  ASSERT_EQ(surfkit::save_png("screen.png", 1), 1) << surfkit::failure_reason();
  surfkit::closegraph();
#if SURFKIT_TEST_DECODE_PNG
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, "screen.png"));
  ASSERT_EQ(image.width, 640u);
  ASSERT_EQ(image.height, 480u);
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  long coloured = 0;
  for (std::size_t k = 0; k < rgb.size(); k += 3) coloured += rgb[k] || rgb[k + 1] || rgb[k + 2];
  EXPECT_EQ(coloured, 3);
  const struct { int x, y, color; } plotted[] = {{0, 0, 14}, {639, 479, 9}, {320, 240, 4}};
  for (const auto& p : plotted) {
    const unsigned char* got = &rgb[(std::size_t(p.y) * 640 + p.x) * 3];
    const auto want = surfkit::default_palette[p.color];
    EXPECT_TRUE(got[0] == want.r && got[1] == want.g && got[2] == want.b) << p.x << ", " << p.y;
  }
#endif
}

TEST_F(PngFileTest, DashWritesStandardOutput) {
  int written = 0;
  with_stdout_to("captured", [&] { written = surfkit::write_png("-", kIndices, kWidth, kHeight, 2); });
  ASSERT_EQ(written, 1) << surfkit::failure_reason();
  expect_shows_indices(read_file("captured"), 2);
  EXPECT_EQ(directory_names(), std::vector<std::string>{"captured"});  // no file named "-"
}

// A FIFO is written into while a reader drains it, and stays a FIFO.
TEST_F(PngFileTest, FifoIsWrittenIntoWithAReader) {
  ASSERT_EQ(mkfifo("pipe.png", 0644), 0);
  Bytes received;
  std::thread reader([&] {
    const int fd = open("pipe.png", O_RDONLY);
    unsigned char buffer[4096];
    for (ssize_t got; fd >= 0 && (got = read(fd, buffer, sizeof buffer)) > 0;) received.insert(received.end(), buffer, buffer + got);
    if (fd >= 0) close(fd);
  });
  const int written = surfkit::write_png("pipe.png", kIndices, kWidth, kHeight, 3);
  reader.join();
  ASSERT_EQ(written, 1) << surfkit::failure_reason();
  EXPECT_EQ(file_type("pipe.png"), S_IFIFO);
  expect_shows_indices(received, 3);
  EXPECT_EQ(directory_names(), std::vector<std::string>{"pipe.png"});
}

// A device node (here one like /dev/null, made in the scratch directory) is
// written into, not replaced by a regular file.
TEST_F(PngFileTest, DeviceIsWrittenIntoNotReplaced) {
  if (mknod("null.png", S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "mknod: " << std::strerror(errno);
  ASSERT_EQ(surfkit::write_png("null.png", kIndices, kWidth, kHeight, 1), 1) << surfkit::failure_reason();
  EXPECT_EQ(file_type("null.png"), S_IFCHR);
  struct stat st;
  ASSERT_EQ(stat("null.png", &st), 0);
  EXPECT_EQ(st.st_rdev, makedev(1, 3));
  EXPECT_EQ(directory_names(), std::vector<std::string>{"null.png"});
}

// A link is saved through: the link stays, its target (also a new one) gets the picture.
TEST_F(PngFileTest, LinkIsSavedThroughToItsTarget) {
  write_file("target.png", {'o', 'l', 'd'});
  ASSERT_EQ(symlink("target.png", "link.png"), 0);
  ASSERT_EQ(symlink("new_target.png", "dangling.png"), 0);
  for (const char* link : {"link.png", "dangling.png"}) {
    SCOPED_TRACE(link);
    ASSERT_EQ(surfkit::write_png(link, kIndices, kWidth, kHeight, 1), 1) << surfkit::failure_reason();
    EXPECT_EQ(file_type(link), S_IFLNK);
    expect_shows_indices(read_file(link), 1);
  }
  EXPECT_EQ(directory_names(), (std::vector<std::string>{"dangling.png", "link.png", "new_target.png", "target.png"}));
}

// An existing file keeps its permission bits and, where the process may give it, its owner.
TEST_F(PngFileTest, ExistingFileKeepsModeAndOwner) {
  write_file("private.png", {'o', 'l', 'd'});
  ASSERT_EQ(chmod("private.png", 0600), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown("private.png", 4242, 4343), 0);
  }
  ASSERT_EQ(surfkit::write_png("private.png", kIndices, kWidth, kHeight, 1), 1) << surfkit::failure_reason();
  struct stat st;
  ASSERT_EQ(stat("private.png", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
  }
  expect_shows_indices(read_file("private.png"), 1);
}

// Each failure returns 0 with a reason naming the routine and the file, and leaves nothing behind.
TEST_F(PngFileTest, FailuresSayWhyAndLeaveNothing) {
  ASSERT_EQ(mkdir("folder.png", 0755), 0);
  write_file("plain", {'x'});
  struct Case {
    const char* name;
    const char* path;
    int width, height, scale;
    const char* reason_has;
  };
  const Case cases[] = {
      {"directory", "folder.png", kWidth, kHeight, 1, "write_png: cannot write folder.png: Is a directory"},
      {"missing_folder", "nowhere/out.png", kWidth, kHeight, 1, "nowhere/out.png"},
      {"below_a_file", "plain/out.png", kWidth, kHeight, 1, "plain/out.png"},
      {"empty_name", "", kWidth, kHeight, 1, "write_png: no file name"},
      {"scale_zero", "out.png", kWidth, kHeight, 0, "out of range"},
      {"too_wide", "out.png", surfkit::png_max_side, kHeight, 2, "out of range"},
      {"no_width", "out.png", 0, kHeight, 1, "out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surfkit::clear_failure();
    EXPECT_EQ(surfkit::write_png(c.path, kIndices, c.width, c.height, c.scale), 0);
    EXPECT_NE(std::strstr(surfkit::failure_reason(), c.reason_has), nullptr) << surfkit::failure_reason();
    EXPECT_EQ(directory_names(), (std::vector<std::string>{"folder.png", "plain"}));
    EXPECT_TRUE(directory_names("folder.png").empty());
  }
  EXPECT_EQ(read_file("plain"), Bytes{'x'});
}

// A full file system (here a file-size limit) fails the save and keeps the old file.
TEST_F(PngFileTest, FailedWriteKeepsOldFile) {
  const Bytes old = {'o', 'l', 'd'};
  write_file("out.png", old);
  std::vector<std::uint8_t> noise(640 * 480);
  for (std::size_t k = 0; k < noise.size(); ++k) noise[k] = static_cast<std::uint8_t>(k * 2654435761u >> 13);
  const int status = surfkit_test::run_with_file_size_limit(2000, [&] {
    const int written = surfkit::write_png("out.png", noise.data(), 640, 480, 1);
    return written == 0 && std::strstr(surfkit::failure_reason(), "out.png") ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_file("out.png"), old);
  EXPECT_EQ(directory_names(), std::vector<std::string>{"out.png"});
}

TEST(SameFileTest, NamesOfOneFile) {
  surfkit_test::ScratchDir dir;
  write_file("a", {'a'});
  write_file("b", {'b'});
  ASSERT_EQ(symlink("a", "to_a"), 0);
  ASSERT_EQ(link("a", "hard_a"), 0);
  ASSERT_EQ(mkdir("sub", 0755), 0);
  struct Case {
    const char *x, *y;
    int want;
  };
  const Case cases[] = {{"a", "a", 1},      {"a", "./a", 1},   {"a", "to_a", 1},  {"to_a", "hard_a", 1},
                        {"a", "sub/../a", 1}, {"a", "b", 0},   {"a", "missing", 0}, {"missing", "missing", 0}};
  for (const Case& c : cases) EXPECT_EQ(surfkit::same_file(c.x, c.y), c.want) << c.x << " " << c.y;
  // "-" is standard output: the same file when standard output goes to it.
  with_stdout_to("b", [&] {
    EXPECT_EQ(surfkit::same_file("-", "b"), 1);
    EXPECT_EQ(surfkit::same_file("a", "-"), 0);
  });
}

}  // namespace
