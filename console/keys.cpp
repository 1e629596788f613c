// read_key's rules over the back end's key events: the break request comes first, then the rest
// of a key text being delivered, then one waiting key. The key texts themselves live in the
// Screen, because setting one redraws the key line.
#include "console/keys.h"

#include "console/screen.h"

namespace felt {

std::string Keyboard::read_key(Backend& backend, const Screen& screen, bool at_wait,
                               std::chrono::milliseconds timeout) {
  if (backend.take_break()) {
    request_break();
    drop_pending();
  }
  if (break_requested_.exchange(false)) {
    pending_.clear();
    return std::string(key::text(key::kBreak));
  }
  if (!pending_.empty()) {
    const char next = pending_.front();
    pending_.erase(pending_.begin());
    return std::string(1, next);
  }
  const std::optional<KeyEvent> event = backend.poll_key(at_wait, timeout);
  if (!event) return {};
  if (const int n = key::function_key_number(*event); n != 0) {
    const std::string& text = screen.key_text(n);
    if (!text.empty()) {
      pending_ = text.substr(1);
      return text.substr(0, 1);
    }
  }
  return std::string(key::text(*event));
}

}  // namespace felt
