// failure.cpp: the calling thread's last failure reason.
#include <surfkit/view/failure.h>

#include <cstdio>
#include <cstring>

namespace surfkit {

namespace {
thread_local char reason[kFailureReasonSize] = "";
}

const char* failure_reason() { return reason; }

void clear_failure() { reason[0] = '\0'; }

void set_failure(const char* routine, const char* what, const char* name, int error) {
  char error_text[256] = "";
  if (error != 0) {
    // The GNU strerror_r may return a static string instead of filling the buffer.
    const char* text = strerror_r(error, error_text, sizeof error_text);
    std::snprintf(reason, sizeof reason, "%s: %s%s%s: %s", routine, what, name ? " " : "", name ? name : "",
                  text);
  } else {
    std::snprintf(reason, sizeof reason, "%s: %s%s%s", routine, what, name ? " " : "", name ? name : "");
  }
}

}  // namespace surfkit
