#include "console/signal_handling.h"

#include <poll.h>

#include <ctime>

namespace felt {
namespace {

// The flags the handlers set: the one kind of global mutable state a signal handler needs.
volatile sig_atomic_t g_interrupt = 0;
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_termination = 0;

constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};

void on_signal(int sig) {
  switch (sig) {
    case SIGINT: g_interrupt = 1; break;
    case SIGWINCH: g_resize = 1; break;
    default: g_termination = sig; break;
  }
}

}  // namespace

SignalHandling::SignalHandling() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a signal must end the wait it interrupts
  sigset_t set;
  sigemptyset(&set);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    sigaction(kSignals[i], &action, &old_actions_[i]);
    sigaddset(&set, kSignals[i]);
  }
  sigprocmask(SIG_BLOCK, &set, &old_mask_);
  installed_ = true;
}

void SignalHandling::uninstall() {
  if (!installed_) return;
  installed_ = false;
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &old_actions_[i], nullptr);
  sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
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

  // Inside the wait every signal we handle is let through; outside it they wait their turn.
  sigset_t during;
  if (installed_) {
    during = old_mask_;
    for (int sig : kSignals) sigdelset(&during, sig);
  } else {
    sigprocmask(SIG_SETMASK, nullptr, &during);
  }

  pollfd pfd{fd, POLLIN, 0};
  const int n = ppoll(fd >= 0 ? &pfd : nullptr, fd >= 0 ? 1 : 0, &ts, &during);
  if (n <= 0) return false;  // timeout, or EINTR from a signal: the caller reads the flags
  return (pfd.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

}  // namespace felt
