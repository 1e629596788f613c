// read_key's rules over the back end's key events: the break request comes first, then the rest
// of a key text being delivered, then one waiting key. The key texts themselves live in the
// Screen, because setting one redraws the key line.
#include "console/keys.h"

#include "console/screen.h"

namespace felt {

namespace {

constexpr std::uint8_t kBreakCode = 3;
constexpr std::uint8_t kScanF1 = 59;
constexpr std::uint8_t kScanF10 = 68;

std::string one_char(std::uint8_t code) { return std::string(1, static_cast<char>(code)); }

}  // namespace

std::string Keyboard::read_key(Backend& backend, const Screen& screen, bool at_wait,
                               std::chrono::milliseconds timeout) {
  if (backend.take_break()) {
    request_break();
    drop_pending();
  }
  if (break_requested_.exchange(false)) {
    pending_.clear();
    return one_char(kBreakCode);
  }
  if (!pending_.empty()) {
    const char next = pending_.front();
    pending_.erase(pending_.begin());
    return std::string(1, next);
  }
  const std::optional<KeyEvent> key = backend.poll_key(at_wait, timeout);
  if (!key) return {};
  if (key->code != 0) return one_char(key->code);
  if (key->scan >= kScanF1 && key->scan <= kScanF10) {
    const std::string& text = screen.key_text(key->scan - kScanF1 + 1);
    if (!text.empty()) {
      pending_ = text.substr(1);
      return text.substr(0, 1);
    }
  }
  return std::string{'\0', static_cast<char>(key->scan)};
}

}  // namespace felt
