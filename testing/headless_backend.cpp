// The test back end: scripted keys reach only keyboard waits, typed-ahead keys reach any poll,
// tones and presents are counted, and the clock moves only when the program sleeps, so a test of
// a whole game runs instantly and the same way every time.
#include "testing/headless_backend.h"

#include <algorithm>
#include <cctype>

namespace felt {

void HeadlessBackend::script_text(std::string_view text) {
  for (char c : text) script(KeyEvent{static_cast<std::uint8_t>(c), 0});
}

std::optional<KeyEvent> HeadlessBackend::poll_key(bool at_wait, std::chrono::milliseconds) {
  if (!type_ahead_.empty()) {
    const KeyEvent k = type_ahead_.front();
    type_ahead_.pop_front();
    return k;
  }
  if (!at_wait) return std::nullopt;
  // A wait with no script left would wait for ever: end the run as if switched off.
  if (script_.empty()) throw ScriptEnded{};
  const KeyEvent k = script_.front();
  script_.pop_front();
  return k;
}

void HeadlessBackend::present(const Screen&) { ++presents_; }

void HeadlessBackend::play_tone(double hertz, TimePoint start, TimePoint end) {
  tones_.push_back(RecordedTone{hertz, start, end});
}

void HeadlessBackend::stop_tone() { ++stops_; }

void HeadlessBackend::sleep_until(TimePoint t) { now_ = std::max(now_, t); }

std::optional<std::filesystem::path> HeadlessBackend::find_program(const std::string& name) {
  const auto same = [&](const std::string& other) {
    return std::equal(name.begin(), name.end(), other.begin(), other.end(), [](char a, char b) {
      return std::tolower(static_cast<unsigned char>(a)) ==
             std::tolower(static_cast<unsigned char>(b));
    });
  };
  if (std::any_of(missing_.begin(), missing_.end(), same)) return std::nullopt;
  return std::filesystem::path("/headless") / name;
}

}  // namespace felt
