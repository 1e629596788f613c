// Scripted mode: key bytes from a non-terminal standard input, decoded as a terminal's would be.
// Waits block in ppoll with the handled signals let through, as the terminal's do.
#include "terminal/scripted_backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/key_decoder.h"

namespace felt {

ScriptedBackend::ScriptedBackend(int fd) : fd_(fd) {
  struct stat st {};
  from_file_ = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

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
    if (from_file_) {
      // A file is always ready and can be read ahead: restore() gives back what is left unused.
      char chunk[4096];
      const ssize_t n = read(fd_, chunk, sizeof chunk);
      if (n > 0) {
        input_.append(chunk, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ended_ = true;
      }
      continue;
    }
    // From a pipe one byte at a time: bytes taken from a pipe cannot be put back, and whatever
    // this program does not use stays for the next one.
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
  // The file offset is shared with the program started next (and with whoever started this
  // one): it goes back to the first byte this program has not used.
  if (from_file_ && !input_.empty()) {
    lseek(fd_, -static_cast<off_t>(input_.size()), SEEK_CUR);
    input_.clear();
  }
  signals_.uninstall();
}

}  // namespace felt
