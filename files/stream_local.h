// stream_local.h: private to files/ and the tests: the seam that makes opens fail.
#ifndef SURFKIT_FILES_STREAM_LOCAL_H
#define SURFKIT_FILES_STREAM_LOCAL_H

#include <surfkit/files/stream.h>

namespace surfkit {

// The next `count` opens in `mode` fail as if the file could not be opened
// (count 0 ends it). Lets tests provoke a failing reopen as root.
void stream_fail_next_opens(const char* mode, int count);

}  // namespace surfkit

#endif
