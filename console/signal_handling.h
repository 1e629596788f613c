// The signals a running program answers: SIGINT (the break request), SIGTERM and SIGHUP (restore
// the terminal and end), SIGWINCH (redraw). Handlers only set flags; the back ends read them.
// While installed the signals stay blocked except inside wait_for_input, which unblocks them
// atomically (ppoll), so a signal can never slip in between checking the flags and blocking.
#pragma once

#include <signal.h>

#include <array>
#include <chrono>

namespace felt {

class SignalHandling {
 public:
  // Installs the handlers and blocks the signals. Construct before any thread is started, so
  // that every thread inherits the mask and the main thread's waits are the ones interrupted.
  SignalHandling();
  ~SignalHandling() { uninstall(); }
  SignalHandling(const SignalHandling&) = delete;
  SignalHandling& operator=(const SignalHandling&) = delete;

  // Puts back the handlers and mask found at construction (needed before exec too: the mask
  // survives execv). Safe to call twice.
  void uninstall();

  // Blocks until `fd` (none when -1) is readable, a signal arrives, or `timeout` passes.
  // Returns true when the fd is readable (or at its end).
  bool wait_for_input(int fd, std::chrono::nanoseconds timeout) const;

  // Lets any signal that arrived while blocked run its handler now (a zero-length wait), so a
  // program busy outside keyboard waits still sees a break or a termination.
  void deliver_pending() const;

  // Each returns true once per signal received.
  static bool take_interrupt();
  static bool take_resize();
  // The number of SIGTERM or SIGHUP once received, else 0.
  static int termination();

 private:
  bool installed_ = false;
  mutable std::chrono::steady_clock::time_point last_pending_check_{};
  sigset_t old_mask_{};
  std::array<struct sigaction, 4> old_actions_{};
};

}  // namespace felt
