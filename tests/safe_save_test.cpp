// Tests of the safe save: the old file survives every failure, links are saved
// through to their targets, permissions carry over, temporaries never collide.
#include <surfkit/files/safe_save.h>
#include <surfkit/files/stream_local.h>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/directory.h"
#include "support/fixtures.h"

namespace {

using surfkit::safe_save_abort;
using surfkit::safe_save_begin;
using surfkit::safe_save_commit;
using surfkit::SafeSave;
using surfkit_test::directory_names;
using surfkit_test::read_file;
using surfkit_test::write_file;
using Bytes = std::vector<unsigned char>;
using Names = std::vector<std::string>;

const Bytes old_content = {'o', 'l', 'd', '\n'};

Bytes content(std::size_t length, unsigned char seed) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 13);
  return bytes;
}

// Begin, write everything, commit: the result of the commit, or 0 from begin.
int save(const char* name, const Bytes& bytes) {
  SafeSave save;
  surfkit::FileStream* stream = safe_save_begin(name, save);
  if (!stream) return 0;
  surfkit::stream_write(stream, bytes.data(), bytes.size());
  return safe_save_commit(save);
}

mode_t mode_of(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? st.st_mode & 07777 : 0;
}

bool is_link(const char* path) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

class SafeSaveTest : public ::testing::Test {
 protected:
  surfkit_test::ScratchDir dir;
};

TEST_F(SafeSaveTest, CommitReplacesFileWhole) {
  write_file("F", content(100000, 1));
  const Bytes shorter = content(10, 2);
  ASSERT_EQ(1, save("F", shorter));
  EXPECT_EQ(shorter, read_file("F"));  // nothing of the longer old file is left
  EXPECT_EQ(Names{"F"}, directory_names());
}

// Every way a save can fail leaves the old file byte for byte, and nothing beside it.
TEST_F(SafeSaveTest, FailureKeepsOldFileAndLeavesNoTemporary) {
  // A write past the file-size limit, seen at commit.
  EXPECT_EQ(0, surfkit_test::run_with_file_size_limit(1000, [] {
              write_file("F", old_content);
              return save("F", content(5000, 3));
            }));
  EXPECT_EQ(old_content, read_file("F"));
  EXPECT_EQ(Names{"F"}, directory_names());

  // The caller gives up half way.
  SafeSave abandoned;
  surfkit::FileStream* stream = safe_save_begin("F", abandoned);
  ASSERT_NE(nullptr, stream);
  surfkit::stream_write(stream, content(50, 4).data(), 50);
  safe_save_abort(abandoned);
  EXPECT_EQ(old_content, read_file("F"));
  EXPECT_EQ(Names{"F"}, directory_names());

  // The temporary file cannot be opened for writing.
  surfkit::stream_fail_next_opens("r+b", 1);
  EXPECT_EQ(0, save("F", content(50, 5)));
  surfkit::stream_fail_next_opens("r+b", 0);
  EXPECT_EQ(old_content, read_file("F"));
  EXPECT_EQ(Names{"F"}, directory_names());
}

TEST_F(SafeSaveTest, NewFileUnderSizeLimitLeavesNothing) {
  EXPECT_EQ(0, surfkit_test::run_with_file_size_limit(1000, [] { return save("F", content(5000, 3)); }));
  EXPECT_EQ(Names{}, directory_names());
}

TEST_F(SafeSaveTest, DirectoryWhereFileShouldBeIsRefused) {
  ASSERT_EQ(0, mkdir("F", 0777));
  EXPECT_EQ(0, save("F", content(10, 6)));
  struct stat st;
  ASSERT_EQ(0, stat("F", &st));
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(Names{"F"}, directory_names());
  EXPECT_EQ(Names{}, directory_names("F"));
}

// The directory refuses new files while the file itself is writable: the save
// fails rather than overwrite in place. Root passes every permission check, so
// as root the save runs in a child that has become an ordinary user.
TEST_F(SafeSaveTest, ReadOnlyDirectoryRefusesTemporaryAndKeepsFile) {
  constexpr uid_t nobody = 65534;
  const bool root = geteuid() == 0;
  ASSERT_EQ(0, mkdir("d", 0777));
  write_file("d/F", old_content);
  ASSERT_EQ(0, chmod("d/F", 0666));
  if (root) {
    ASSERT_EQ(0, chown("d", nobody, nobody));
    ASSERT_EQ(0, chmod(".", 0711));  // the scratch directory is private to its owner
  }
  ASSERT_EQ(0, chmod("d", 0555));
  const int result = surfkit_test::run_with_file_size_limit(1l << 30, [root] {
    if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) return 2;
    if (access("d/F", W_OK) != 0) return 3;  // the file itself could be overwritten
    return save("d/F", content(10, 7));
  });
  chmod("d", 0777);
  EXPECT_EQ(0, result);
  EXPECT_EQ(old_content, read_file("d/F"));
  EXPECT_EQ(Names{"F"}, directory_names("d"));
}

// A link is saved through to the file it names; the link stays a link and the
// temporary file went beside the target (nothing is left in either directory).
TEST_F(SafeSaveTest, SymbolicLinkSavedThroughToTarget) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link, what it points at ("/": from the case's directory)
    const char* save_as;
    const char* target;
    bool target_exists;
  };
  const Case cases[] = {
      {"relative_link", {{"F", "t/real"}}, "F", "t/real", true},
      {"absolute_link", {{"F", "/t/real"}}, "F", "t/real", true},
      {"chain_of_links", {{"F", "G"}, {"G", "t/real"}}, "F", "t/real", true},
      {"link_read_from_its_own_directory", {{"a/F", "../t/real"}}, "a/F", "t/real", true},
      {"dangling_link_creates_target", {{"F", "t/new"}}, "F", "t/new", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surfkit_test::ScratchDir case_dir;
    ASSERT_EQ(0, mkdir("t", 0777));
    ASSERT_EQ(0, mkdir("a", 0777));
    if (c.target_exists) write_file(c.target, old_content);
    for (const auto& [link, points_at] : c.links) {
      const std::string to = points_at[0] == '/' ? case_dir.path() + points_at : points_at;
      ASSERT_EQ(0, symlink(to.c_str(), link));
    }

    const Bytes fresh = content(300, 8);
    ASSERT_EQ(1, save(c.save_as, fresh));
    EXPECT_EQ(fresh, read_file(c.target));
    for (const auto& link : c.links) EXPECT_TRUE(is_link(link.first)) << link.first;
    const std::string target_name = std::string(c.target).substr(2);
    EXPECT_EQ(Names{target_name}, directory_names("t"));
  }
}

TEST_F(SafeSaveTest, LinkLoopIsRefused) {
  ASSERT_EQ(0, symlink("G", "F"));
  ASSERT_EQ(0, symlink("F", "G"));
  EXPECT_EQ(0, save("F", content(10, 9)));
  EXPECT_EQ((Names{"F", "G"}), directory_names());
}

TEST_F(SafeSaveTest, PermissionsCarryOver) {
  write_file("F", old_content);
  ASSERT_EQ(0, chmod("F", 0640));
  ASSERT_EQ(1, save("F", content(10, 10)));
  EXPECT_EQ(0640u, mode_of("F"));

  // A new file gets what "wb" would give it: 0666 less the umask.
  const mode_t previous = umask(027);
  const int saved = save("N", content(10, 11));
  umask(previous);
  ASSERT_EQ(1, saved);
  EXPECT_EQ(0640u, mode_of("N"));
}

TEST_F(SafeSaveTest, OwnerCarriesOverWherePermitted) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  write_file("F", old_content);
  ASSERT_EQ(0, chown("F", 1234, 5678));
  ASSERT_EQ(0, chmod("F", 0604));
  ASSERT_EQ(1, save("F", content(10, 12)));
  struct stat st;
  ASSERT_EQ(0, stat("F", &st));
  EXPECT_EQ(1234u, st.st_uid);
  EXPECT_EQ(5678u, st.st_gid);
  EXPECT_EQ(0604u, st.st_mode & 07777);
}

// Two saves of one name in progress at once get their own temporary files; the
// later commit wins and nothing is left behind.
TEST_F(SafeSaveTest, TemporaryFilesNeverCollide) {
  write_file("F", old_content);
  SafeSave first, second;
  surfkit::FileStream* a = safe_save_begin("F", first);
  surfkit::FileStream* b = safe_save_begin("F", second);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_STRNE(first.temporary, second.temporary);
  EXPECT_EQ(3u, directory_names().size());
  const Bytes one = content(20, 13), two = content(30, 14);
  surfkit::stream_write(a, one.data(), one.size());
  surfkit::stream_write(b, two.data(), two.size());
  ASSERT_EQ(1, safe_save_commit(first));
  EXPECT_EQ(one, read_file("F"));
  ASSERT_EQ(1, safe_save_commit(second));
  EXPECT_EQ(two, read_file("F"));
  EXPECT_EQ(Names{"F"}, directory_names());
}

}  // namespace
