// stream.cpp: FileStream over positioned reads and writes (pread/pwrite) with a
// small write-back page cache of its own.
//
// Every stream lives in a fixed pool and owns stream_buffer_bytes of cache, cut
// into pages of page_bytes. A page of a readable stream always holds the file's
// bytes (zeros past the end) plus the writes made since; a page of a write-only
// stream holds one contiguous run of written bytes and nothing else, since the
// file cannot be read back through it. Dirty bytes reach the file when their
// page is evicted (least recently used first), at stream_flush and at
// stream_close; a write the file refuses (EFBIG, ENOSPC) marks the stream failed.
// Reads, and writes larger than the cache, go straight between the file and the
// caller's bytes for the whole pages the stream does not hold.
#include <surfkit/files/stream.h>
#include <surfkit/files/stream_local.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace surfkit {

namespace {

constexpr int stream_pool_size = 8;  // a ninth open fails like an unopenable file
constexpr std::size_t page_bytes = 8192;
constexpr int page_slots = static_cast<int>(stream_buffer_bytes / page_bytes);
static_assert(page_slots * page_bytes == stream_buffer_bytes, "pages must tile the stream buffer");

struct Page {
  std::int64_t index;       // page number in the file (offset / page_bytes); -1 when the slot is free
  std::uint64_t last_used;  // the stream's clock at the last access, for eviction
  std::size_t dirty_lo;     // bytes [dirty_lo, dirty_hi) of the page still to be written; empty when equal
  std::size_t dirty_hi;
};

}  // namespace

struct FileStream {
  bool in_use;
  bool can_read, can_write;
  bool failed;
  int error;  // the errno of the first failure; meaningful once failed
  int fd;
  std::int64_t position;  // where the next read or write starts
  std::int64_t size;      // the file's size with the cached writes: reads end here
  std::uint64_t clock;
  int recent[2];  // slots of the two pages used last: a sort's two scans alternate between them
  Page pages[page_slots];
  unsigned char data[page_slots][page_bytes];
};

namespace {

FileStream pool[stream_pool_size];

// Marks the stream failed; the first failure's error is the one kept.
void fail(FileStream* s, int error) {
  if (!s->failed) s->error = error;
  s->failed = true;
}

// What an open of something other than a regular file reports.
int not_regular_error(mode_t mode) { return S_ISDIR(mode) ? EISDIR : ENOTSUP; }

char failing_mode[8] = {};
int failing_count = 0;

// Parses an fopen mode of the forms r, r+, w, w+ with an optional 'b' anywhere.
bool open_flags(const char* mode, int& flags, bool& can_read, bool& can_write) {
  if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w')) return false;
  bool plus = false;
  for (const char* c = mode + 1; *c; ++c) {
    if (*c == '+')
      plus = true;
    else if (*c != 'b')
      return false;
  }
  can_read = mode[0] == 'r' || plus;
  can_write = mode[0] == 'w' || plus;
  flags = (can_read && can_write) ? O_RDWR : (can_read ? O_RDONLY : O_WRONLY);
  if (mode[0] == 'w') flags |= O_CREAT | O_TRUNC;
  return true;
}

// The slot of page index when it is one of the two used last, else -1.
inline int recent_page(const FileStream* s, std::int64_t index) {
  if (s->pages[s->recent[0]].index == index) return s->recent[0];
  if (s->pages[s->recent[1]].index == index) return s->recent[1];
  return -1;
}

int find_page(FileStream* s, std::int64_t index) {
  const int hinted = recent_page(s, index);
  if (hinted >= 0) return hinted;
  for (int k = 0; k < page_slots; ++k) {
    if (s->pages[k].index == index) return k;
  }
  return -1;
}

// Writes the page's dirty bytes to the file; a refused or short write fails the stream.
void write_back(FileStream* s, int slot) {
  Page& p = s->pages[slot];
  std::size_t at = p.dirty_lo;
  while (at < p.dirty_hi && !s->failed) {
    const ssize_t n = ::pwrite(s->fd, s->data[slot] + at, p.dirty_hi - at,
                               static_cast<off_t>(p.index * static_cast<std::int64_t>(page_bytes) + at));
    if (n > 0) {
      at += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      fail(s, n < 0 ? errno : EIO);
    }
  }
  p.dirty_lo = p.dirty_hi = 0;
}

// Reads count bytes at offset into out, zeros past the file's end; false (the
// stream failed) on a read error.
bool read_zero_filled(FileStream* s, unsigned char* out, std::size_t count, std::int64_t offset) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(s->fd, out + got, count - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      fail(s, errno);
      return false;
    }
  }
  std::memset(out + got, 0, count - got);
  return true;
}

// Fills the slot with the file's bytes of page index, zeros past the end; 0 on a read error.
int load_page(FileStream* s, int slot, std::int64_t index) {
  return read_zero_filled(s, s->data[slot], page_bytes, index * static_cast<std::int64_t>(page_bytes)) ? 1 : 0;
}

// A slot for page index: a free one, else the least recently used, written back first.
int claim_slot(FileStream* s, std::int64_t index) {
  int victim = 0;
  for (int k = 0; k < page_slots; ++k) {
    if (s->pages[k].index < 0) {
      victim = k;
      break;
    }
    if (s->pages[k].last_used < s->pages[victim].last_used) victim = k;
  }
  if (s->pages[victim].index >= 0) write_back(s, victim);
  s->pages[victim].index = index;
  s->pages[victim].dirty_lo = s->pages[victim].dirty_hi = 0;
  return victim;
}

// Positions are never negative, so the unsigned forms compile to a shift and a mask.
inline std::int64_t page_of(std::int64_t position) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(position) / page_bytes);
}
inline std::size_t offset_in_page(std::int64_t position) {
  return static_cast<std::size_t>(static_cast<std::uint64_t>(position) % page_bytes);
}

void touch(FileStream* s, int slot) {
  s->pages[slot].last_used = ++s->clock;
  if (slot != s->recent[0]) {
    s->recent[1] = s->recent[0];
    s->recent[0] = slot;
  }
}

// Copies of a few dozen bytes (one record) are the common case: moved in
// 16-byte pieces, the last ones overlapping, they avoid a block move's start-up.
inline void copy_16(unsigned char* to, const unsigned char* from) {
  unsigned char piece[16];
  std::memcpy(piece, from, 16);
  std::memcpy(to, piece, 16);
}

inline void copy_bytes(unsigned char* to, const unsigned char* from, std::size_t n) {
  if (n > 64) {
    std::memcpy(to, from, n);
  } else if (n > 32) {
    copy_16(to, from);
    copy_16(to + 16, from + 16);
    copy_16(to + n - 32, from + n - 32);
    copy_16(to + n - 16, from + n - 16);
  } else if (n >= 16) {
    copy_16(to, from);
    copy_16(to + n - 16, from + n - 16);
  } else {
    for (std::size_t k = 0; k < n; ++k) to[k] = from[k];
  }
}

void mark_dirty(Page& p, std::size_t lo, std::size_t hi) {
  if (p.dirty_lo == p.dirty_hi) {
    p.dirty_lo = lo;
    p.dirty_hi = hi;
    return;
  }
  if (lo < p.dirty_lo) p.dirty_lo = lo;
  if (hi > p.dirty_hi) p.dirty_hi = hi;
}

// The slot of page index holding the file's bytes, loaded on a miss; -1 on a read error.
int readable_page(FileStream* s, std::int64_t index, bool whole_page_follows) {
  int slot = find_page(s, index);
  if (slot >= 0) return slot;
  slot = claim_slot(s, index);
  const std::int64_t start = index * static_cast<std::int64_t>(page_bytes);
  if (whole_page_follows) return slot;  // every byte is about to be overwritten
  if (start >= s->size) {
    std::memset(s->data[slot], 0, page_bytes);  // nothing of the file lies here yet
    return slot;
  }
  if (!load_page(s, slot, index)) {
    s->pages[slot].index = -1;
    return -1;
  }
  return slot;
}

// The slot of page index in a write-only stream, ready to take bytes [lo, hi):
// a run that would not join the cached one is written out first.
int writable_page(FileStream* s, std::int64_t index, std::size_t lo, std::size_t hi) {
  int slot = find_page(s, index);
  if (slot < 0) return claim_slot(s, index);
  Page& p = s->pages[slot];
  if (p.dirty_lo != p.dirty_hi && (lo > p.dirty_hi || hi < p.dirty_lo)) write_back(s, slot);
  return slot;
}

// The bytes of the whole pages from the position on, within count, up to the
// first page the stream holds: those a large read or write can take straight
// between the file and the caller.
std::size_t unheld_bytes(const FileStream* s, std::size_t count) {
  const std::int64_t first = page_of(s->position);
  std::int64_t pages = static_cast<std::int64_t>(count / page_bytes);
  for (int k = 0; k < page_slots; ++k) {
    const std::int64_t held = s->pages[k].index;
    if (held >= first && held < first + pages) pages = held - first;
  }
  return static_cast<std::size_t>(pages) * page_bytes;
}

// Whole pages none of which is held, read straight into out from the file (zeros
// past its end, as load_page gives them): a large read, such as a block of
// records, is not copied twice. The number of bytes read, 0 when the next page is
// held; -1 on a read error.
std::ptrdiff_t read_past_pages(FileStream* s, unsigned char* out, std::size_t count) {
  const std::size_t want = unheld_bytes(s, count);
  if (!read_zero_filled(s, out, want, s->position)) return -1;
  s->position += static_cast<std::int64_t>(want);
  return static_cast<std::ptrdiff_t>(want);
}

// Whole pages from the position on, none of which is held, written straight from
// in to the file: a write larger than the cache, such as a sorted block of
// records, is not copied into pages to be written out 8 KB at a time. The number
// of bytes written, 0 when the next page is held; a write the file refuses
// fails the stream.
std::size_t write_past_pages(FileStream* s, const unsigned char* in, std::size_t count) {
  const std::size_t want = unheld_bytes(s, count);
  std::size_t done = 0;
  while (done < want && !s->failed) {
    const ssize_t n = ::pwrite(s->fd, in + done, want - done, static_cast<off_t>(s->position));
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      s->position += n;
    } else if (!(n < 0 && errno == EINTR)) {
      fail(s, n < 0 ? errno : EIO);
    }
  }
  if (s->position > s->size) s->size = s->position;
  return done;
}

// stream_read beyond its fast path: page by page, loading what is missing. Kept
// out of line so that the fast path stays a small leaf (the sort calls it for
// every key it compares).
[[gnu::noinline]] std::size_t read_through_pages(FileStream* s, unsigned char* out, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t index = page_of(s->position);
    const std::size_t offset = offset_in_page(s->position);
    if (offset == 0 && count - done >= page_bytes) {
      const std::ptrdiff_t n = read_past_pages(s, out + done, count - done);
      if (n < 0) break;
      done += static_cast<std::size_t>(n);
      if (n > 0) continue;
    }
    std::size_t n = page_bytes - offset;
    if (n > count - done) n = count - done;
    const int slot = readable_page(s, index, false);
    if (slot < 0) break;
    touch(s, slot);
    copy_bytes(out + done, s->data[slot] + offset, n);
    done += n;
    s->position += static_cast<std::int64_t>(n);
  }
  return done;
}

}  // namespace

void stream_fail_next_opens(const char* mode, int count) {
  std::snprintf(failing_mode, sizeof failing_mode, "%s", mode ? mode : "");
  failing_count = count;
}

namespace {

// The test seam: true, with errno set, when this open is to fail.
bool open_refused(const char* mode) {
  if (failing_count > 0 && std::strcmp(mode, failing_mode) == 0) {
    --failing_count;
    errno = EACCES;
    return true;
  }
  return false;
}

// Claiming and freeing a stream of the pool: every thread shares it (scene files
// read, figures saved and patch files written at once).
std::mutex pool_lock;

// A stream of the pool not in use, claimed for the caller, or nullptr (errno
// EMFILE) when all are in use.
FileStream* free_stream() {
  const std::lock_guard<std::mutex> claiming(pool_lock);
  for (FileStream& candidate : pool) {
    if (!candidate.in_use) {
      candidate.in_use = true;
      candidate.fd = -1;
      return &candidate;
    }
  }
  errno = EMFILE;
  return nullptr;
}

// Gives a claimed stream back to the pool; errno is kept.
void release_stream(FileStream* s) {
  const int error = errno;
  {
    const std::lock_guard<std::mutex> freeing(pool_lock);
    s->fd = -1;
    s->in_use = false;
  }
  errno = error;
}

// The free stream s over fd, which it owns from then on; closes fd and gives
// nullptr, errno set, when fd is not a regular file.
FileStream* adopt(FileStream* s, int fd, bool can_read, bool can_write) {
  struct stat st;
  const int error = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : not_regular_error(st.st_mode);
  if (error != 0) {
    ::close(fd);
    release_stream(s);
    errno = error;
    return nullptr;
  }
  s->can_read = can_read;
  s->can_write = can_write;
  s->failed = false;
  s->error = 0;
  s->fd = fd;
  s->position = 0;
  s->size = static_cast<std::int64_t>(st.st_size);
  s->clock = 0;
  s->recent[0] = s->recent[1] = 0;
  for (Page& p : s->pages) p = Page{-1, 0, 0, 0};
  return s;
}

}  // namespace

FileStream* stream_open(const char* path, const char* mode) {
  int flags = 0;
  bool can_read = false, can_write = false;
  if (path == nullptr || !open_flags(mode, flags, can_read, can_write)) {
    errno = EINVAL;
    return nullptr;
  }
  if (open_refused(mode)) return nullptr;
  FileStream* s = free_stream();
  if (s == nullptr) return nullptr;
  // O_NONBLOCK keeps a FIFO from blocking the open; adopt refuses it.
  const int fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0) {
    release_stream(s);
    return nullptr;
  }
  return adopt(s, fd, can_read, can_write);
}

FileStream* stream_open_descriptor(int fd, const char* mode) {
  int flags = 0;
  bool can_read = false, can_write = false;
  if (fd < 0) return nullptr;  // errno from whatever failed to give a descriptor
  FileStream* s = nullptr;
  const bool parsed = open_flags(mode, flags, can_read, can_write);
  if (!parsed || open_refused(mode) || (s = free_stream()) == nullptr) {
    const int error = parsed ? errno : EINVAL;
    ::close(fd);
    errno = error;
    return nullptr;
  }
  return adopt(s, fd, can_read, can_write);
}

int stream_seek(FileStream* s, std::int64_t offset) {
  if (offset < 0) return 0;
  s->position = offset;
  return 1;
}

std::size_t stream_read(FileStream* s, unsigned char* out, std::size_t count) {
  if (!s->can_read) {
    fail(s, EBADF);
    return 0;
  }
  if (s->position >= s->size) return 0;
  const auto available = static_cast<std::uint64_t>(s->size - s->position);
  if (count > available) count = static_cast<std::size_t>(available);
  {
    // Fast path: the whole request inside one of the two pages used last.
    const std::int64_t index = page_of(s->position);
    const std::size_t offset = offset_in_page(s->position);
    const int slot = recent_page(s, index);
    if (slot >= 0 && offset + count <= page_bytes) {
      touch(s, slot);
      copy_bytes(out, s->data[slot] + offset, count);
      s->position += static_cast<std::int64_t>(count);
      return count;
    }
  }
  return read_through_pages(s, out, count);
}

std::size_t stream_write(FileStream* s, const unsigned char* in, std::size_t count) {
  if (!s->can_write) fail(s, EBADF);
  if (s->failed) return 0;
  {
    // Fast path: the whole request inside one of the two pages used last, and
    // for a write-only stream joining the run of bytes that page holds.
    const std::int64_t index = page_of(s->position);
    const std::size_t offset = offset_in_page(s->position);
    const int slot = recent_page(s, index);
    if (slot >= 0 && offset + count <= page_bytes) {
      Page& p = s->pages[slot];
      if (s->can_read || p.dirty_lo == p.dirty_hi || (offset <= p.dirty_hi && offset + count >= p.dirty_lo)) {
        touch(s, slot);
        copy_bytes(s->data[slot] + offset, in, count);
        mark_dirty(p, offset, offset + count);
        s->position += static_cast<std::int64_t>(count);
        if (s->position > s->size) s->size = s->position;
        return count;
      }
    }
  }
  std::size_t done = 0;
  while (done < count) {
    const std::int64_t index = page_of(s->position);
    const std::size_t offset = offset_in_page(s->position);
    if (count >= stream_buffer_bytes && offset == 0 && count - done >= page_bytes) {
      const std::size_t n = write_past_pages(s, in + done, count - done);
      done += n;
      if (s->failed) break;
      if (n > 0) continue;
    }
    std::size_t n = page_bytes - offset;
    if (n > count - done) n = count - done;
    const int slot =
        s->can_read ? readable_page(s, index, n == page_bytes) : writable_page(s, index, offset, offset + n);
    if (slot < 0 || s->failed) break;  // an eviction's write-back may have failed
    touch(s, slot);
    copy_bytes(s->data[slot] + offset, in + done, n);
    mark_dirty(s->pages[slot], offset, offset + n);
    done += n;
    s->position += static_cast<std::int64_t>(n);
    if (s->position > s->size) s->size = s->position;
  }
  return done;
}

std::size_t stream_read_at(const FileStream* s, std::int64_t offset, unsigned char* out, std::size_t count) {
  if (!s->can_read || offset < 0) return 0;
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(s->fd, out + got, count - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n > 0) got += static_cast<std::size_t>(n);
    else if (n == 0 || errno != EINTR) break;
  }
  return got;
}

int stream_flush(FileStream* s) {
  // Ascending page order, so that a file written front to back grows in order.
  for (;;) {
    int next = -1;
    for (int k = 0; k < page_slots; ++k) {
      const Page& p = s->pages[k];
      if (p.index >= 0 && p.dirty_lo != p.dirty_hi && (next < 0 || p.index < s->pages[next].index)) next = k;
    }
    if (next < 0) break;
    write_back(s, next);
  }
  if (!s->failed) return 1;
  errno = s->error;
  return 0;
}

int stream_close(FileStream* s) {
  if (s == nullptr) return 0;
  const int flushed = stream_flush(s);
  const int closed = ::close(s->fd) == 0 ? 1 : 0;
  const int error = !flushed ? s->error : errno;
  release_stream(s);
  if (flushed && closed) return 1;
  errno = error;
  return 0;
}

bool stream_failed(const FileStream* s) { return s->failed; }
int stream_error(const FileStream* s) { return s->failed ? s->error : 0; }

std::int64_t stream_file_size(FileStream* s) {
  if (!stream_flush(s)) return -1;
  struct stat st;
  if (::fstat(s->fd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

}  // namespace surfkit
