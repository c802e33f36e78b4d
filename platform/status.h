// status.h: how new code says whether a call worked: a Status that is either
// success or a failure with its one-line reason.
//
//   Status s = render_figure(...);
//   if (!s) std::fprintf(stderr, "surfkit: %s\n", s.message().c_str());
#ifndef SURFKIT_PLATFORM_STATUS_H
#define SURFKIT_PLATFORM_STATUS_H

#include <string>
#include <utility>

namespace surfkit {

class [[nodiscard]] Status {
 public:
  Status() = default;  // success
  static Status failure(std::string reason) {
    Status s;
    s.failed_ = true;
    s.message_ = reason.empty() ? std::string("failed") : std::move(reason);
    return s;
  }
  // The failure of a drawing that was asked to stop (platform/interrupt.h)
  // rather than one that went wrong: its message is "interrupted".
  static Status interruption() {
    Status s = failure("interrupted");
    s.interrupted_ = true;
    return s;
  }
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  bool interrupted() const { return interrupted_; }
  // The reason of a failure, one line; "" for success.
  const std::string& message() const { return message_; }

 private:
  bool failed_ = false;
  bool interrupted_ = false;
  std::string message_;
};

}  // namespace surfkit

#endif
