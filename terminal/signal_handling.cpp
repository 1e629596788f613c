#include "terminal/signal_handling.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace felt {
namespace {

// The flags the handlers set and what they need to restore a terminal: the one kind of global
// mutable state a signal handler needs.
volatile sig_atomic_t g_interrupt = 0;
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_termination = 0;
// The thread inside wait_for_input, else 0: a termination arriving there takes the orderly way.
volatile sig_atomic_t g_waiting_thread = 0;

struct TerminalRestore {
  volatile sig_atomic_t armed = 0;
  int terminal_fd = -1;
  termios modes{};
  int output_fd = -1;
  char bytes[256] = {};
  std::size_t length = 0;
};
TerminalRestore g_restore;

constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};

sigset_t set_of(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : signals) sigaddset(&set, sig);
  return set;
}

// Only async-signal-safe calls from here on.
[[noreturn]] void end_now(int sig) {
  if (g_restore.armed) {
    tcsetattr(g_restore.terminal_fd, TCSANOW, &g_restore.modes);
    // A terminal that no longer reads must not hold the process here: what cannot be written at
    // once is lost. The flag is put back, since the shell shares the open file.
    const int fd = g_restore.output_fd;
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    std::size_t done = 0;
    while (done < g_restore.length) {
      const ssize_t n = write(fd, g_restore.bytes + done, g_restore.length - done);
      if (n > 0) done += static_cast<std::size_t>(n);
      else if (n < 0 && errno == EINTR) continue;
      else break;
    }
    if (flags != -1) fcntl(fd, F_SETFL, flags);
  }
  _exit(128 + sig);
}

void on_signal(int sig) {
  switch (sig) {
    case SIGINT: g_interrupt = 1; break;
    case SIGWINCH: g_resize = 1; break;
    default:
      if (g_waiting_thread != 0 && g_waiting_thread == gettid()) {
        g_termination = sig;
        break;
      }
      end_now(sig);
  }
}

}  // namespace

SignalHandling::SignalHandling() : owner_(gettid()) {
  struct sigaction action {};
  action.sa_handler = on_signal;
  // One termination at a time: a second one must not interrupt the first one's restoring.
  action.sa_mask = set_of({SIGTERM, SIGHUP});
  action.sa_flags = 0;  // no SA_RESTART: a signal must end the wait it interrupts
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], &action, &old_actions_[i]);
  }
  const sigset_t flags_only = set_of({SIGINT, SIGWINCH});
  const sigset_t terminations = set_of({SIGTERM, SIGHUP});
  sigprocmask(SIG_BLOCK, &flags_only, &old_mask_);
  sigprocmask(SIG_UNBLOCK, &terminations, nullptr);
  installed_ = true;
}

void SignalHandling::uninstall() {
  if (!installed_) return;
  installed_ = false;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &old_actions_[i], nullptr);
  sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
}

void SignalHandling::arm_terminal_restore(int terminal_fd, const termios& modes, int output_fd,
                                          std::string_view bytes) {
  disarm_terminal_restore();
  g_restore.terminal_fd = terminal_fd;
  g_restore.modes = modes;
  g_restore.output_fd = output_fd;
  // Longer than any terminal's few reset sequences; were it not, better none than half of one.
  g_restore.length = bytes.size() <= sizeof g_restore.bytes ? bytes.size() : 0;
  std::memcpy(g_restore.bytes, bytes.data(), g_restore.length);
  std::atomic_signal_fence(std::memory_order_seq_cst);  // the record is whole before it counts
  g_restore.armed = 1;
}

void SignalHandling::disarm_terminal_restore() {
  g_restore.armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

bool SignalHandling::take_interrupt() {
  if (!g_interrupt) return false;
  g_interrupt = 0;
  return true;
}

bool SignalHandling::take_resize() {
  if (!g_resize) return false;
  g_resize = 0;
  return true;
}

int SignalHandling::termination() { return g_termination; }

void SignalHandling::deliver_pending() const {
  // Asked before every pause, tone and key poll, a hundred times a roll: looking at the pending
  // set at most once a millisecond (the clock read costs no system call) keeps a busy scripted
  // run from spending its time in the kernel, and a break is still seen within a millisecond.
  const auto now = std::chrono::steady_clock::now();
  if (now - last_pending_check_ < std::chrono::milliseconds(1)) return;
  last_pending_check_ = now;
  // Looking at the pending set first spares the far dearer ppoll when, as nearly always,
  // nothing has arrived.
  sigset_t pending;
  if (sigpending(&pending) == 0) {
    bool any = false;
    for (int sig : kSignals) any = any || sigismember(&pending, sig) == 1;
    if (!any) return;
  }
  wait_for_input(-1, std::chrono::nanoseconds::zero());
}

bool SignalHandling::wait_for_input(int fd, std::chrono::nanoseconds timeout) const {
  if (timeout < std::chrono::nanoseconds::zero()) timeout = std::chrono::nanoseconds::zero();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(timeout);
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(secs.count());
  ts.tv_nsec = static_cast<long>((timeout - secs).count());

  // Inside the wait every signal we handle is let through; outside it SIGINT and SIGWINCH wait
  // their turn. Terminations are held back for the few steps into the wait, so that one arriving
  // there ends the wait instead of being taken for the orderly way too late.
  sigset_t during;
  sigset_t outside;
  if (installed_) {
    during = old_mask_;
    for (int sig : kSignals) sigdelset(&during, sig);
    const sigset_t terminations = set_of({SIGTERM, SIGHUP});
    sigprocmask(SIG_BLOCK, &terminations, &outside);
    g_waiting_thread = owner_;
  } else {
    sigprocmask(SIG_SETMASK, nullptr, &during);
  }

  pollfd pfd{fd, POLLIN, 0};
  int n = 0;
  if (g_termination == 0) n = ppoll(fd >= 0 ? &pfd : nullptr, fd >= 0 ? 1 : 0, &ts, &during);
  if (installed_) {
    // A termination held back meanwhile arrives here, still the orderly way.
    sigprocmask(SIG_SETMASK, &outside, nullptr);
    g_waiting_thread = 0;
  }
  if (n <= 0) return false;  // timeout, or EINTR from a signal: the caller reads the flags
  // A closed or failed descriptor is no reason to wait again: the read that follows ends it.
  return (pfd.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace felt
