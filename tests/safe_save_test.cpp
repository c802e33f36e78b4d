// Tests of the safe save: the old file survives every failure, links are saved
// through to their targets, permissions carry over, temporaries never collide.
#include <surfkit/files/safe_save.h>
#include <surfkit/files/safe_save_local.h>
#include <surfkit/files/stream_local.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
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

// Every test runs twice: with the unnamed file where the filesystem can make
// one, and with the named temporary file of filesystems that cannot.
class SafeSaveTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { surfkit::safe_save_use_named_temporaries(named()); }
  void TearDown() override { surfkit::safe_save_use_named_temporaries(false); }
  static bool named() { return GetParam(); }
  surfkit_test::ScratchDir dir;
};

INSTANTIATE_TEST_SUITE_P(BothKinds, SafeSaveTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "named_temporary" : "unnamed_file");
                         });

// A scratch file holds what is written to it and has no name in its directory.
TEST_P(SafeSaveTest, ScratchFileHasNoName) {
  const int fd = surfkit::open_scratch_file(".");
  ASSERT_GE(fd, 0) << std::strerror(errno);
  EXPECT_EQ(Names{}, directory_names());
  const unsigned char written[3] = {7, 8, 9};
  unsigned char read_back[3] = {};
  EXPECT_EQ(pwrite(fd, written, 3, 100), 3);
  EXPECT_EQ(pread(fd, read_back, 3, 100), 3);
  EXPECT_EQ(std::memcmp(written, read_back, 3), 0);
  close(fd);
  EXPECT_EQ(surfkit::open_scratch_file("missing"), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST_P(SafeSaveTest, CommitReplacesFileWhole) {
  write_file("F", content(100000, 1));
  const Bytes shorter = content(10, 2);
  ASSERT_EQ(1, save("F", shorter));
  EXPECT_EQ(shorter, read_file("F"));  // nothing of the longer old file is left
  EXPECT_EQ(Names{"F"}, directory_names());
}

// Every way a save can fail leaves the old file byte for byte, and nothing beside it.
TEST_P(SafeSaveTest, FailureKeepsOldFileAndLeavesNoTemporary) {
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

TEST_P(SafeSaveTest, NewFileUnderSizeLimitLeavesNothing) {
  EXPECT_EQ(0, surfkit_test::run_with_file_size_limit(1000, [] { return save("F", content(5000, 3)); }));
  EXPECT_EQ(Names{}, directory_names());
}

TEST_P(SafeSaveTest, DirectoryWhereFileShouldBeIsRefused) {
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
TEST_P(SafeSaveTest, ReadOnlyDirectoryRefusesTemporaryAndKeepsFile) {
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
TEST_P(SafeSaveTest, SymbolicLinkSavedThroughToTarget) {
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

TEST_P(SafeSaveTest, LinkLoopIsRefused) {
  ASSERT_EQ(0, symlink("G", "F"));
  ASSERT_EQ(0, symlink("F", "G"));
  EXPECT_EQ(0, save("F", content(10, 9)));
  EXPECT_EQ((Names{"F", "G"}), directory_names());
}

TEST_P(SafeSaveTest, PermissionsCarryOver) {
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

TEST_P(SafeSaveTest, OwnerCarriesOverWherePermitted) {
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

// Two saves of one name in progress at once get their own new files (unnamed,
// or under two temporary names); the later commit wins and nothing is left behind.
TEST_P(SafeSaveTest, TemporaryFilesNeverCollide) {
  write_file("F", old_content);
  SafeSave first, second;
  surfkit::FileStream* a = safe_save_begin("F", first);
  surfkit::FileStream* b = safe_save_begin("F", second);
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  if (named()) {
    EXPECT_STRNE(first.temporary, second.temporary);
    EXPECT_EQ(3u, directory_names().size());
  } else {
    EXPECT_STREQ("", first.temporary);
    EXPECT_EQ(Names{"F"}, directory_names()) << "an unfinished save has no name";
  }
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

namespace {

// A save begun, half written, then the signal raised in the middle of it: the
// process ends by the signal, or its handler runs, before the commit.
int save_interrupted_by(int signal) {
  SafeSave save;
  surfkit::FileStream* stream = safe_save_begin("F", save);
  if (!stream) return 2;
  const Bytes half = content(5000, 15);
  surfkit::stream_write(stream, half.data(), half.size());
  surfkit::stream_flush(stream);
  raise(signal);
  return 10 + safe_save_commit(save);  // reached only where the signal did not end the process
}

volatile sig_atomic_t host_saw = 0;
void host_handler(int signal) { host_saw = signal; }

const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// With the default dispositions each signal ends the process mid-save, and
// neither a temporary file nor a changed target is left.
TEST_P(SafeSaveTest, EndingSignalLeavesNothingBehind) {
  for (const int signal : kEndingSignals) {
    SCOPED_TRACE(signal);
    write_file("F", old_content);
    const int status = surfkit_test::run_with_default_signals(-1, [signal] { return save_interrupted_by(signal); });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(signal, WTERMSIG(status));
    EXPECT_EQ(old_content, read_file("F"));
    EXPECT_EQ(Names{"F"}, directory_names());
  }
}

// The file-size limit with SIGXFSZ at its default, as a shell's ulimit -f sets
// it: the write past the limit ends the process, and nothing is left.
TEST_P(SafeSaveTest, FileSizeLimitSignalLeavesNothingBehind) {
  for (const bool had_file : {true, false}) {
    SCOPED_TRACE(had_file);
    surfkit_test::ScratchDir case_dir;
    if (had_file) write_file("F", old_content);
    const int status = surfkit_test::run_with_default_signals(1000, [] { return save("F", content(5000, 16)); });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(SIGXFSZ, WTERMSIG(status));
    if (had_file) {
      EXPECT_EQ(old_content, read_file("F"));
    }
    EXPECT_EQ(had_file ? Names{"F"} : Names{}, directory_names());
  }
}

// A handler the host program installed before the save still gets the signal.
// The process goes on, so the save's temporary name is already gone and the
// save fails, keeping the old file; afterwards the host's handler is in place.
// An ignored signal stays ignored and the save completes.
TEST_P(SafeSaveTest, HostHandlersAndIgnoredSignalsArePassedOn) {
  for (const int signal : kEndingSignals) {
    SCOPED_TRACE(signal);
    write_file("F", old_content);
    const int handled = surfkit_test::run_with_default_signals(-1, [signal] {
      std::signal(signal, host_handler);
      const int result = save_interrupted_by(signal);
      const bool interrupted = !named() || errno == EINTR;  // the failed commit says why
      struct sigaction now;
      sigaction(signal, nullptr, &now);
      const bool host_back = now.sa_handler == host_handler;
      return (host_saw == signal ? 0 : 1) | (host_back ? 0 : 2) | (result >= 10 ? 0 : 4) |
             (result == 11 ? 8 : 0) * (named() ? 1 : 0) | (interrupted ? 0 : 16);
    });
    ASSERT_TRUE(WIFEXITED(handled)) << handled;
    EXPECT_EQ(0, WEXITSTATUS(handled)) << "1: host handler not called, 2: not put back, 4: ended, 8: committed, 16: errno not EINTR";
    EXPECT_EQ(Names{"F"}, directory_names());
    if (named()) {
      EXPECT_EQ(old_content, read_file("F"));
    }

    const int ignored = surfkit_test::run_with_default_signals(-1, [signal] {
      std::signal(signal, SIG_IGN);
      return save_interrupted_by(signal);
    });
    ASSERT_TRUE(WIFEXITED(ignored)) << ignored;
    EXPECT_EQ(11, WEXITSTATUS(ignored)) << "the save goes on and commits";
    EXPECT_EQ(content(5000, 15), read_file("F"));
    EXPECT_EQ(Names{"F"}, directory_names());
  }
}

// Publish names the file at once and leaves the stream open for reading.
TEST_P(SafeSaveTest, PublishNamesTheFileAndKeepsTheStream) {
  write_file("F", old_content);
  SafeSave save;
  surfkit::FileStream* stream = safe_save_begin("F", save);
  ASSERT_NE(nullptr, stream);
  const Bytes fresh = content(70000, 17);  // more than the stream's cache
  surfkit::stream_write(stream, fresh.data(), fresh.size());
  ASSERT_EQ(1, surfkit::safe_save_publish(save));
  EXPECT_EQ(fresh, read_file("F"));
  EXPECT_EQ(Names{"F"}, directory_names());
  Bytes back(fresh.size());
  ASSERT_EQ(1, surfkit::stream_seek(stream, 0));
  EXPECT_EQ(fresh.size(), surfkit::stream_read(stream, back.data(), back.size()));
  EXPECT_EQ(fresh, back);
  EXPECT_EQ(1, surfkit::stream_close(stream));
}

}  // namespace
