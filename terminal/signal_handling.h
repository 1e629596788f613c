// The signals a running program answers: SIGINT (the break request), SIGTERM and SIGHUP (restore
// the terminal and end with 128 + the signal), SIGWINCH (redraw).
//
// SIGINT and SIGWINCH only set flags, and stay blocked except inside wait_for_input, which
// unblocks them atomically (ppoll), so they can never slip in between checking the flags and
// blocking. SIGTERM and SIGHUP must end the program from any system call that may block for ever
// (a FIFO's open, a stalled terminal or mount), so they are never blocked outside the wait:
// arriving there, the handler puts the terminal back itself with async-signal-safe calls (the
// saved terminal modes, a prepared byte string) and ends the process. Inside the wait they take
// the orderly way: a flag the back end answers by restoring the terminal and unwinding to main
// (ProgramEnd), so that destructors run.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <termios.h>

#include <array>
#include <chrono>
#include <string_view>

namespace felt {

class SignalHandling {
 public:
  // Installs the handlers and blocks SIGINT and SIGWINCH. Construct before any thread is
  // started, so that every thread inherits the mask and the main thread's waits are the ones
  // interrupted.
  SignalHandling();
  ~SignalHandling() { uninstall(); }
  SignalHandling(const SignalHandling&) = delete;
  SignalHandling& operator=(const SignalHandling&) = delete;

  // Puts back the handlers and mask found at construction (needed before exec too: the mask
  // survives execv). Safe to call twice.
  void uninstall();

  // Blocks until `fd` (none when -1) is readable, at its end, no longer usable (closed, failed),
  // a signal arrives, or `timeout` passes. Returns true in the fd's cases: a read then tells.
  bool wait_for_input(int fd, std::chrono::nanoseconds timeout) const;

  // Lets any signal that arrived while blocked run its handler now (a zero-length wait), so a
  // program busy outside keyboard waits still sees a break or a termination.
  void deliver_pending() const;

  // What a termination outside the wait does before ending the process: set `modes` on
  // `terminal_fd` and write `bytes` to `output_fd` (leave the alternate screen, show the cursor,
  // reset the colours). Until disarmed; arming again replaces the record.
  static void arm_terminal_restore(int terminal_fd, const termios& modes, int output_fd,
                                   std::string_view bytes);
  static void disarm_terminal_restore();

  // Each returns true once per signal received.
  static bool take_interrupt();
  static bool take_resize();
  // The number of SIGTERM or SIGHUP once received, else 0.
  static int termination();

 private:
  bool installed_ = false;
  pid_t owner_ = 0;  // the thread that waits: only there does a termination take the orderly way
  mutable std::chrono::steady_clock::time_point last_pending_check_{};
  sigset_t old_mask_{};
  std::array<struct sigaction, 4> old_actions_{};
};

}  // namespace felt
