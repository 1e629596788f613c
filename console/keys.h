// The keyboard side of the console: key texts for F1..F10, the rest of a key text being
// delivered, the break request, and read_key's rules over the back end's key events.
#pragma once

#include <atomic>
#include <string>

#include "console/backend.h"

namespace felt {

class Screen;

class Keyboard {
 public:
  // Returns at once: "", one character, or code 0 and a scan code. `at_wait` tells the back end
  // that a keyboard wait is asking (see Backend::poll_key).
  std::string read_key(Backend& backend, const Screen& screen, bool at_wait,
                       std::chrono::milliseconds timeout);

  // Ctrl+Break (SIGINT): safe to call from a signal handler.
  void request_break() { break_requested_.store(true); }
  bool break_pending() const { return break_requested_.load(); }
  // Ctrl+Break also drops the rest of a pending key text.
  void drop_pending() { pending_.clear(); }

 private:
  std::atomic<bool> break_requested_{false};
  std::string pending_;
};

}  // namespace felt
