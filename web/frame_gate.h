// frame_gate.h: how many frames a server draws at once, how many may wait, and
// which waiting ones are no longer wanted. A page numbers the views it asks
// for; once a later view of the same page has arrived, an earlier one still
// waiting for its turn is dropped, so the picture follows the mouse rather
// than a queue of old views.
//
//   FrameGate gate(2, 16);
//   FrameTicket ticket(gate, "page-id", 7);
//   if (ticket.result() == GateResult::enter) ...draw...;   // the slot is freed with ticket
#ifndef SURFKIT_WEB_FRAME_GATE_H
#define SURFKIT_WEB_FRAME_GATE_H

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

namespace surfkit {

enum class GateResult {
  enter,       // draw now: a slot is held until the ticket ends
  superseded,  // a later view of the same page arrived while this one waited
  busy,        // too many already wait
  closing,     // the server is stopping
};

class FrameGate {
 public:
  FrameGate(int running_limit, int waiting_limit);
  // Wakes every waiter with closing; later tickets get closing at once.
  void close();
  // How many tickets wait for a slot now.
  int waiting();

 private:
  friend class FrameTicket;
  std::mutex mutex_;
  std::condition_variable changed_;
  int running_limit_, waiting_limit_;
  int running_ = 0, waiting_ = 0;
  bool closing_ = false;
  std::map<std::string, long long> latest_;  // each page's latest view number
};

class FrameTicket {
 public:
  // Waits for a slot unless the result is known sooner. client "" takes part
  // in no superseding.
  FrameTicket(FrameGate& gate, const std::string& client, long long seq);
  ~FrameTicket();
  FrameTicket(const FrameTicket&) = delete;
  FrameTicket& operator=(const FrameTicket&) = delete;
  GateResult result() const { return result_; }

 private:
  FrameGate& gate_;
  GateResult result_;
};

}  // namespace surfkit

#endif
