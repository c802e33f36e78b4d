// fixtures.cpp: the shared test fixtures.
#include "support/fixtures.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace surfkit_test {

// Puts a test into known surroundings: its own working directory, TMPDIR, a headless screen, or a
// child process with its own limits. Directory and TMPDIR are process-wide, so objects that change
// the same one must be destroyed in reverse order of creation. The fork helpers run the body in a
// child, which keeps its limits and signal settings out of the test process. Line recorders share
// one list and one observer, so they must not overlap.
ScratchDir::ScratchDir() {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd)) previous_ = cwd;
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/surfkit-test-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with its own NUL.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) std::abort();
  path_ = buf.data();
  if (chdir(path_.c_str()) != 0) std::abort();
}

ScratchDir::~ScratchDir() {
  // The process leaves the directory before it is deleted; otherwise later relative paths would
  // have nothing to start from.
  if (!previous_.empty() && chdir(previous_.c_str()) != 0) std::abort();
  const std::string cmd = "rm -rf '" + path_ + "'";
  if (std::system(cmd.c_str()) != 0) std::perror("rm");
}

ScopedTmpdir::ScopedTmpdir(const std::string& path) {
  const char* old = std::getenv("TMPDIR");
  // Kept apart from saved_ so that a TMPDIR set to an empty string is not restored as unset.
  had_ = old != nullptr;
  if (had_) saved_ = old;
  setenv("TMPDIR", path.c_str(), 1);
}

ScopedTmpdir::~ScopedTmpdir() {
  if (had_)
    setenv("TMPDIR", saved_.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

void ScreenTest::SetUp() {
  surfkit::set_window_allowed(false);
  int driver = surfkit::detect_driver, mode = 0;
  surfkit::initgraph(&driver, &mode, "");
  surfkit::view_state = surfkit::ViewState{};
}

void ScreenTest::TearDown() {
  surfkit::set_line_observer(nullptr);
  surfkit::closegraph();
}

int run_with_file_size_limit(long limit_bytes, const std::function<int()>& body) {
  // Output still buffered here would be copied into the child and could appear twice.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {static_cast<rlim_t>(limit_bytes), static_cast<rlim_t>(limit_bytes)};
    setrlimit(RLIMIT_FSIZE, &lim);
    // _exit skips the exit handlers and static destructors inherited from the test process. Just
    // the low 8 bits of the result survive, so a body returning 256 reads as 0.
    _exit(body());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_with_default_signals(long limit_bytes, const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) std::signal(signal, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    // A signal mask survives fork, and a blocked signal would stay pending instead of ending the
    // child.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (limit_bytes >= 0) {
      struct rlimit lim = {static_cast<rlim_t>(limit_bytes), static_cast<rlim_t>(limit_bytes)};
      setrlimit(RLIMIT_FSIZE, &lim);
    }
    _exit(body());
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return status;
}

namespace {
// At file scope because record is a free function with no recorder object to write to;
// constructing a recorder empties it.
std::vector<RecordedLine> recorded;
void record(surfkit::Word x1, surfkit::Word y1, surfkit::Word x2, surfkit::Word y2) {
  recorded.push_back({x1, y1, x2, y2});
}
}  // namespace

LineRecorder::LineRecorder() {
  recorded.clear();
  surfkit::set_line_observer(record);
}
LineRecorder::~LineRecorder() { surfkit::set_line_observer(nullptr); }
const std::vector<RecordedLine>& LineRecorder::lines() const { return recorded; }
void LineRecorder::clear() { recorded.clear(); }

std::vector<unsigned char> screen_copy() {
  const unsigned char* p = surfkit::frame_pixels();
  // A copy, so it still shows this moment after further drawing changes the frame.
  return std::vector<unsigned char>(p, p + surfkit::frame_width * surfkit::frame_height);
}

std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

long file_size(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void write_file(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace surfkit_test
