// console.cpp: getch, from the window when one is open, else from standard input.
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/window.h>

#include <cerrno>
#include <csignal>
#include <termios.h>
#include <unistd.h>

namespace surfkit {

namespace {

termios saved_terminal;
volatile std::sig_atomic_t terminal_raw = 0;

void restore_terminal() {
  if (terminal_raw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_terminal);
    terminal_raw = 0;
  }
}

// A signal that ends the wait must not leave the terminal in raw mode.
extern "C" void restore_and_reraise(int sig) {
  restore_terminal();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

int read_one_byte() {
  unsigned char c = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n == 0) return -1;  // end of input: nothing to wait for
    if (errno != EINTR) return -1;
  }
}

}  // namespace

int getch() {
  if (window_is_open()) return window_wait_key(frame_pixels());
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved_terminal) != 0) return read_one_byte();

  termios raw = saved_terminal;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  struct sigaction action = {}, previous[4];
  action.sa_handler = restore_and_reraise;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 4; ++i) {
    sigaction(signals[i], nullptr, &previous[i]);
    // An ignored signal (SIGHUP under nohup) stays ignored: it must not end the wait.
    if (previous[i].sa_handler != SIG_IGN) sigaction(signals[i], &action, nullptr);
  }
  if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) terminal_raw = 1;
  const int key = read_one_byte();
  restore_terminal();
  for (int i = 0; i < 4; ++i) sigaction(signals[i], &previous[i], nullptr);
  return key;
}

}  // namespace surfkit
