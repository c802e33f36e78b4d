// file_name_test.cpp: derive_file_name: the cut at the first '.', the appended
// extension, and the refusal of names that do not fit the 80-character buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <surfkit/files/file_name.h>

namespace {

using surfkit::file_name_capacity;

// One row of the table: a name and an extension, and the file name they must give. The row's own
// name only labels a failure.
struct NameCase {
  const char* name;
  std::string base;
  const char* extension;
  std::string want;  // empty: refused (a derived name always holds the extension)
};

// Lengths around the limit: 75 characters, 4 of extension and the terminating zero fill the 80
// exactly, and 76 are one too many. They stand above the table because it copies them while it is
// being initialised, and objects in one file are initialised from top to bottom.
const std::string a75(75, 'a'), a76(76, 'a'), a79(79, 'a');

// Two limits apply. The cut name with its extension must fit, and so must the name as given: 80
// characters are refused even where the result would be just abc.IMG.
const NameCase kNameCases[] = {
    {"demo_patch_file", "2SUP1", ".DAT", "2SUP1.DAT"},
    {"demo_image_file", "2SUP1", ".IMG", "2SUP1.IMG"},
    {"settings_file", "view", ".CFG", "view.CFG"},
    {"extension_replaced", "scene.old", ".DAT", "scene.DAT"},
    {"cut_at_first_dot", "a.b.c", ".IMG", "a.IMG"},
    {"dot_in_directory_part", "dir.d/x", ".DAT", "dir.DAT"},
    {"relative_directory", "./scene", ".DAT", ".DAT"},
    {"trailing_dot", "name.", ".CFG", "name.CFG"},
    {"empty_name", "", ".DAT", ".DAT"},
    {"directory_without_dot", "out/run1/scene", ".IMG", "out/run1/scene.IMG"},
    {"75_before_extension_fits", a75, ".DAT", a75 + ".DAT"},
    {"76_without_dot_refused", a76, ".DAT", ""},
    {"75_then_dot_fits", a75 + ".", ".DAT", a75 + ".DAT"},
    {"76_then_dot_refused", a76 + ".x", ".DAT", ""},
    {"79_characters_short_base_fits", "abc." + std::string(75, 'z'), ".IMG", "abc.IMG"},
    {"80_characters_short_base_refused", "abc." + std::string(76, 'z'), ".IMG", ""},
    {"79_without_dot_refused", a79, ".DAT", ""},
    {"very_long_refused", std::string(5000, 'q') + ".x", ".DAT", ""},
};

TEST(FileNameTest, DerivesOrRefuses) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.name);
    char out[file_name_capacity];
    // Filled with a visible character so that a missing terminating zero is not hidden by zeros
    // already there.
    std::memset(out, '#', sizeof out);
    const int ok = surfkit::derive_file_name(c.base.c_str(), c.extension, out);
    // For a refused name only the return value is checked; what the buffer then holds is left
    // open.
    if (c.want.empty()) {
      EXPECT_EQ(0, ok);
    } else {
      ASSERT_EQ(1, ok);
      EXPECT_STREQ(c.want.c_str(), out);
    }
  }
}

TEST(FileNameTest, NeverWritesPastTheBuffer) {
  // The buffer sits inside a larger one; nothing beyond its 80 characters changes.
  for (const std::string& base : {a75, a76, a79, std::string(80, 'b'), std::string(200, 'c')}) {
    SCOPED_TRACE(base.size());
    struct {
      char out[file_name_capacity];
      char guard[32];
    } buffers;
    std::memset(&buffers, '#', sizeof buffers);
    surfkit::derive_file_name(base.c_str(), ".DAT", buffers.out);
    // Both members are char arrays, so guard follows out without a gap and the first byte written
    // too far changes it.
    for (char g : buffers.guard) ASSERT_EQ('#', g);
  }
}

TEST(FileNameTest, LeavesTheCallersStringAlone) {
  // A writable array, so that cutting the name in place at its first dot would show in the last
  // check.
  char name[] = "dir.d/scene.old";
  char out[file_name_capacity];
  ASSERT_EQ(1, surfkit::derive_file_name(name, ".IMG", out));
  EXPECT_STREQ("dir.IMG", out);
  EXPECT_STREQ("dir.d/scene.old", name);
}

TEST(FileNameTest, RefusesMissingStrings) {
  char out[file_name_capacity];
  // A null name or extension is refused with 0, like a name that is too long.
  EXPECT_EQ(0, surfkit::derive_file_name(nullptr, ".DAT", out));
  EXPECT_EQ(0, surfkit::derive_file_name("scene", nullptr, out));
}

}  // namespace
