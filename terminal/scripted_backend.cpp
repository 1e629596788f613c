// Scripted mode: key bytes from a non-terminal standard input, decoded as a terminal's would be.
// Waits block in ppoll with the handled signals let through, as the terminal's do.
#include "terminal/scripted_backend.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/key_decoder.h"

namespace felt {

ScriptedBackend::ScriptedBackend(int fd) : fd_(fd) {}

std::optional<KeyEvent> ScriptedBackend::poll_key(bool at_wait, std::chrono::milliseconds timeout) {
  if (!at_wait) return std::nullopt;  // nothing is ever typed ahead
  const TimePoint give_up = Clock::now() + timeout;
  for (;;) {
    handle_signals();
    if (ended_ && input_.empty()) throw ScriptEnded{};
    if (!input_.empty()) {
      const DecodeResult r = decode_key(input_, ended_);
      if (r.status != DecodeStatus::need_more) {
        input_.erase(0, std::max<std::size_t>(r.length, 1));
        if (r.status == DecodeStatus::complete) return r.key;
        continue;
      }
    }
    // One byte at a time: whatever this program does not use stays for the next one.
    // A timeout or a signal: the console looks at the break request and asks again.
    if (!signals_.wait_for_input(fd_, give_up - Clock::now())) {
      handle_signals();
      return std::nullopt;
    }
    char byte;
    const ssize_t n = read(fd_, &byte, 1);
    if (n == 1) {
      input_ += byte;
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      ended_ = true;
    }
  }
}

void ScriptedBackend::restore() {
  if (audio_) audio_->stop();
  signals_.uninstall();
}

}  // namespace felt
