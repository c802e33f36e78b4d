// frame_gate.cpp: the bounded, superseding queue of frames.
#include <surfkit/web/frame_gate.h>

namespace surfkit {

namespace {

// Pages remembered for superseding; past this the memory starts afresh (an
// old page then merely has its next waiting view drawn).
constexpr std::size_t remembered_pages = 256;

}  // namespace

FrameGate::FrameGate(int running_limit, int waiting_limit)
    : running_limit_(running_limit < 1 ? 1 : running_limit), waiting_limit_(waiting_limit < 0 ? 0 : waiting_limit) {}

void FrameGate::close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
}

int FrameGate::waiting() {
  std::lock_guard<std::mutex> lock(mutex_);
  return waiting_;
}

FrameTicket::FrameTicket(FrameGate& gate, const std::string& client, long long seq) : gate_(gate) {
  std::unique_lock<std::mutex> lock(gate.mutex_);
  const auto later_view = [&] {
    if (client.empty()) return false;
    const auto it = gate.latest_.find(client);
    return it != gate.latest_.end() && it->second > seq;
  };
  if (!client.empty()) {
    if (gate.latest_.size() >= remembered_pages && gate.latest_.count(client) == 0) gate.latest_.clear();
    long long& latest = gate.latest_[client];
    if (seq > latest) {
      latest = seq;
      gate.changed_.notify_all();  // earlier views of this page that wait are now dropped
    }
  }
  if (gate.closing_) {
    result_ = GateResult::closing;
  } else if (later_view()) {
    result_ = GateResult::superseded;
  } else if (gate.running_ < gate.running_limit_) {
    result_ = GateResult::enter;
  } else if (gate.waiting_ >= gate.waiting_limit_) {
    result_ = GateResult::busy;
  } else {
    ++gate.waiting_;
    gate.changed_.wait(lock, [&] { return gate.closing_ || later_view() || gate.running_ < gate.running_limit_; });
    --gate.waiting_;
    result_ = gate.closing_ ? GateResult::closing : later_view() ? GateResult::superseded : GateResult::enter;
  }
  if (result_ == GateResult::enter) ++gate.running_;
}

FrameTicket::~FrameTicket() {
  if (result_ != GateResult::enter) return;
  {
    std::lock_guard<std::mutex> lock(gate_.mutex_);
    --gate_.running_;
  }
  gate_.changed_.notify_all();
}

}  // namespace surfkit
