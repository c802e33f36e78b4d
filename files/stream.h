// stream.h: the byte-stream files under every file routine of the toolkit.
// Positioned reads and writes through a fixed-size buffer of the stream's own
// (never more than stream_buffer_bytes, however large the file).
#ifndef SURFKIT_FILES_STREAM_H
#define SURFKIT_FILES_STREAM_H

#include <cstddef>
#include <cstdint>

namespace surfkit {

constexpr std::size_t stream_buffer_bytes = 64 * 1024;

struct FileStream;  // an open file; owned by whoever opened it until stream_close

// A routine here that fails leaves the system's reason in errno (EISDIR or
// ENOTSUP for a name that is not a regular file, EMFILE when every stream is in
// use), for the caller's set_failure (view/failure.h).

// Modes "wb" (create or empty), "rb" and "r+b", as for C streams. nullptr when
// the file cannot be opened (or is not a regular file).
FileStream* stream_open(const char* path, const char* mode);

// A stream over an open descriptor, which it owns from then on (closed by
// stream_close, or at once when the result is nullptr); mode as above, with no
// emptying: the descriptor's file is taken as it is.
FileStream* stream_open_descriptor(int fd, const char* mode);

// Positions the next read or write at offset bytes from the start; 1 or 0.
int stream_seek(FileStream* stream, std::int64_t offset);
// Reads up to count bytes at the position; the number read (short at the end).
std::size_t stream_read(FileStream* stream, unsigned char* out, std::size_t count);
// Writes count bytes at the position; the number accepted.
std::size_t stream_write(FileStream* stream, const unsigned char* in, std::size_t count);
// Reads up to count bytes at offset straight from the file, leaving the stream's
// position and pages alone, so that several threads may read at once while no
// other call uses the stream. The bytes are the stream's once stream_flush has
// written its pages. The number read: short at the end or on a read error,
// which does not fail the stream.
std::size_t stream_read_at(const FileStream* stream, std::int64_t offset, unsigned char* out, std::size_t count);
// 1 when every byte written so far has reached the file, 0 after a failure.
int stream_flush(FileStream* stream);
// Flushes and closes; 1 when every write reached the file and the close succeeded.
int stream_close(FileStream* stream);
// True once a write, a flush or a read of this stream has failed.
bool stream_failed(const FileStream* stream);
// The errno of the stream's first failure; 0 while it has none.
int stream_error(const FileStream* stream);
// Flushes and returns the size of the stream's file as its descriptor tells it
// (fstat): a count that no other name for the file can change; -1 on failure.
std::int64_t stream_file_size(FileStream* stream);

}  // namespace surfkit

#endif
