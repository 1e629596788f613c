// The web back end. Writes block (the server reads promptly and the socket holds several
// screens); a write to a closed socket fails with EPIPE instead of raising SIGPIPE.
#include "terminal/web_backend.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "console/screen.h"

namespace felt {
namespace {

std::uint32_t whole_milliseconds(Clock::duration d) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  return static_cast<std::uint32_t>(std::clamp<long long>(ms, 0, UINT32_MAX));
}

}  // namespace

int web_socket(std::string_view text) {
  if (text.empty()) throw std::runtime_error("FELT_WEB_FD is not set");
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const long fd = std::strtol(copy.c_str(), &end, 10);
  if (*end != '\0' || errno != 0 || fd < 0 || fd > INT_MAX) {
    throw std::runtime_error("FELT_WEB_FD is not a descriptor number: " + std::string(text));
  }
  return static_cast<int>(fd);
}

WebBackend::WebBackend(int fd) : fd_(fd) {
  struct stat st {};
  int type = 0;
  socklen_t length = sizeof type;
  if (fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode) ||
      getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_SEQPACKET) {
    throw std::runtime_error("FELT_WEB_FD=" + std::to_string(fd) +
                             " is not a SOCK_SEQPACKET socket");
  }
  // Kept across exec: the next program of the session speaks on the same connection.
  const int flags = fcntl(fd, F_GETFD);
  if (flags >= 0) fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
}

void WebBackend::hang_up() {
  gone_ = true;
  restore();
  throw ProgramEnd{128 + SIGHUP};
}

void WebBackend::send(const std::string& message) {
  if (gone_) return;
  for (;;) {
    if (::send(fd_, message.data(), message.size(), MSG_NOSIGNAL) >= 0) return;
    if (errno != EINTR) hang_up();
  }
}

bool WebBackend::read_available() {
  bool any = false;
  for (;;) {
    char buffer[256];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC);
    if (n == 0) hang_up();
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return any;
      hang_up();
    }
    any = true;
    // The server checks what browsers send; anything else here is dropped all the same.
    if (static_cast<std::size_t>(n) > sizeof buffer) continue;
    if (auto keys = wire::decode_keys({buffer, static_cast<std::size_t>(n)})) {
      keys_.insert(keys_.end(), keys->begin(), keys->end());
    }
  }
}

std::optional<KeyEvent> WebBackend::poll_key(bool, std::chrono::milliseconds timeout) {
  const TimePoint give_up = Clock::now() + timeout;
  for (;;) {
    handle_signals();
    if (!keys_.empty()) {
      const KeyEvent k = keys_.front();
      keys_.pop_front();
      return k;
    }
    if (gone_) return std::nullopt;
    if (read_available()) continue;
    // A timeout or a signal: the console looks at the break request and asks again.
    if (!signals_.wait_for_input(fd_, give_up - Clock::now())) {
      handle_signals();
      return std::nullopt;
    }
    if (!read_available()) {
      // Readable but nothing to read once more: only a timeout ends the wait.
      if (Clock::now() >= give_up) return std::nullopt;
    }
  }
}

void WebBackend::present(const Screen& screen) {
  Frame wanted;
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) wanted[r * kColumns + c] = screen.cell(r + 1, c + 1);
  }
  // The terminal keeps its cursor hidden; the page does the same, but knows where it is.
  const wire::Cursor cursor{static_cast<std::uint8_t>(screen.cursor_row() - 1),
                            static_cast<std::uint8_t>(screen.cursor_column() - 1), false};
  if (!shown_valid_) {
    send(wire::encode_screen(wanted, cursor));
  } else {
    const std::optional<std::string> changes =
        wire::encode_changes(shown_, wanted, shown_cursor_, cursor);
    if (!changes) return;
    // A change of most of the screen costs less as the whole screen.
    send(changes->size() < wire::kScreenSize ? *changes : wire::encode_screen(wanted, cursor));
  }
  shown_ = wanted;
  shown_cursor_ = cursor;
  shown_valid_ = true;
}

void WebBackend::play_tone(double hertz, TimePoint start, TimePoint end) {
  // A tone of no length (no pacing) has nothing to play.
  if (end <= start) return;
  const TimePoint now = Clock::now();
  const auto rounded = static_cast<long>(std::lround(hertz));
  send(wire::encode_tone(static_cast<std::uint16_t>(std::clamp<long>(rounded, 1, 65535)),
                         whole_milliseconds(start - now), whole_milliseconds(end - start)));
  sounding_until_ = std::max(sounding_until_, end);
}

void WebBackend::stop_tone() {
  // Only a tone still sounding or still to come needs stopping.
  if (sounding_until_ == TimePoint{} || Clock::now() >= sounding_until_) return;
  sounding_until_ = TimePoint{};
  send("Q");
}

void WebBackend::narrate(const NarrationLine& line) { send(wire::encode_narration(line)); }

void WebBackend::restore() { signals_.uninstall(); }

}  // namespace felt
