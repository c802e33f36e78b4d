// stream.cpp: FileStream over C streams (a first, plain version).
#include "files/stream.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace surfkit {

struct FileStream {
  std::FILE* file;
  bool failed;
};

namespace {
char failing_mode[8] = {};
int failing_count = 0;
}  // namespace

void stream_fail_next_opens(const char* mode, int count) {
  std::snprintf(failing_mode, sizeof failing_mode, "%s", mode ? mode : "");
  failing_count = count;
}

FileStream* stream_open(const char* path, const char* mode) {
  if (failing_count > 0 && std::strcmp(mode, failing_mode) == 0) {
    --failing_count;
    return nullptr;
  }
  std::FILE* f = std::fopen(path, mode);
  if (!f) return nullptr;
  struct stat st;
  if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(f);
    return nullptr;
  }
  return new FileStream{f, false};
}

int stream_seek(FileStream* s, std::int64_t offset) { return fseeko(s->file, offset, SEEK_SET) == 0 ? 1 : 0; }

std::size_t stream_read(FileStream* s, unsigned char* out, std::size_t count) {
  const std::size_t n = std::fread(out, 1, count, s->file);
  if (n < count && std::ferror(s->file)) s->failed = true;
  return n;
}

std::size_t stream_write(FileStream* s, const unsigned char* in, std::size_t count) {
  const std::size_t n = std::fwrite(in, 1, count, s->file);
  if (n < count) s->failed = true;
  return n;
}

int stream_flush(FileStream* s) {
  if (std::fflush(s->file) != 0) s->failed = true;
  return s->failed ? 0 : 1;
}

int stream_close(FileStream* s) {
  const bool ok = std::fclose(s->file) == 0 && !s->failed;
  delete s;
  return ok ? 1 : 0;
}

bool stream_failed(const FileStream* s) { return s->failed; }

}  // namespace surfkit
