// web_token.cpp: random tokens and their comparison.
#include <surfkit/web/web_token.h>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace surfkit {

namespace {

// Makes a token by filling a byte array with random data and writing each byte as two hex digits,
// and compares a given text with a token. Two sources are tried in order, and each loops until the
// array is full, so a short read never leaves unfilled bytes in a token.
constexpr std::size_t token_bytes = web_token_digits / 2;

// Fills buffer from getrandom, which blocks only until the pool is first seeded.
bool from_getrandom(unsigned char* buffer, std::size_t size) {
  std::size_t have = 0;
  while (have < size) {
    const ssize_t got = getrandom(buffer + have, size - have, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;  // ENOSYS on an old kernel: the device below
    }
    have += static_cast<std::size_t>(got);
  }
  return true;
}

bool from_urandom(unsigned char* buffer, std::size_t size, int& error_number) {
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error_number = errno;
    return false;
  }
  std::size_t have = 0;
  while (have < size) {
    const ssize_t got = read(fd, buffer + have, size - have);
    if (got < 0 && errno == EINTR) continue;
    // read returns 0 at end of file without setting errno, so EIO is reported in place of a stale
    // value.
    if (got <= 0) {
      error_number = got < 0 ? errno : EIO;
      close(fd);
      return false;
    }
    have += static_cast<std::size_t>(got);
  }
  close(fd);
  return true;
}

}  // namespace

Status new_web_token(std::string& token) {
  unsigned char bytes[token_bytes];
  int error_number = 0;
  if (!from_getrandom(bytes, sizeof bytes) && !from_urandom(bytes, sizeof bytes, error_number))
    return Status::failure(std::string("no random source for the token: /dev/urandom: ") +
                           std::strerror(error_number));
  static constexpr char digits[] = "0123456789abcdef";
  token.clear();
  for (unsigned char b : bytes) {
    // The high four bits come first: 0xa7 becomes "a7".
    token += digits[b >> 4];
    token += digits[b & 15];
  }
  return {};
}

bool web_token_matches(std::string_view given, std::string_view token) {
  // Differences are gathered with OR instead of returning early. A wrong length sets bit 0, which
  // no later step can clear, so padding a short text with 0 cannot make it match.
  unsigned difference = given.size() == token.size() ? 0 : 1;
  for (std::size_t i = 0; i < token.size(); ++i)
    difference |= static_cast<unsigned char>(token[i]) ^ static_cast<unsigned char>(i < given.size() ? given[i] : 0);
  return difference == 0;
}

}  // namespace surfkit
