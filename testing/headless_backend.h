// A back end with no terminal, for tests: keys come from a script, tones and started programs are
// recorded, and the clock is fake (sleeping advances it at once), so timing is exact and instant.
#pragma once

#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/backend.h"

namespace felt {

struct RecordedTone {
  double hertz;
  TimePoint start;
  TimePoint end;
};

// A narration line, with when it came: the fake clock and how many tones had been played.
struct RecordedNarration {
  NarrationLine line;
  TimePoint at;
  std::size_t tones_before;
};

class HeadlessBackend : public Backend {
 public:
  // Keys typed only when the program waits for a key (never eaten by flush_keyboard).
  void script(KeyEvent k) { script_.push_back(k); }
  void script(std::initializer_list<KeyEvent> ks) { script_.insert(script_.end(), ks); }
  // Each character as a key of that code ("a1\r" is a, 1, Return).
  void script_text(std::string_view text);
  // Keys waiting before the program asks: flush_keyboard may throw them away.
  void type_ahead(KeyEvent k) { type_ahead_.push_back(k); }
  std::size_t keys_left() const { return script_.size() + type_ahead_.size(); }

  // Make find_program fail for these names (case-insensitive).
  void missing_program(std::string name) { missing_.push_back(std::move(name)); }
  void set_local_time(LocalTime t) { local_time_ = t; }
  // A Ctrl+Break from outside the key stream, as SIGINT delivers it to a terminal back end.
  void press_break() { outside_break_ = true; }

  const std::vector<RecordedTone>& tones() const { return tones_; }
  const std::vector<RecordedNarration>& narrated() const { return narrated_; }
  int stops() const { return stops_; }
  int presents() const { return presents_; }
  TimePoint start_time() const { return start_; }

  // Backend
  std::optional<KeyEvent> poll_key(bool at_wait, std::chrono::milliseconds timeout) override;
  bool take_break() override { return std::exchange(outside_break_, false); }
  void present(const Screen& screen) override;
  void play_tone(double hertz, TimePoint start, TimePoint end) override;
  void stop_tone() override;
  TimePoint now() override { return now_; }
  void sleep_until(TimePoint t) override;
  LocalTime local_time() override { return local_time_; }
  std::optional<std::filesystem::path> find_program(const std::string& name) override;
  void restore() override {}
  void narrate(const NarrationLine& line) override {
    narrated_.push_back({line, now_, tones_.size()});
  }

 private:
  std::deque<KeyEvent> script_;
  std::deque<KeyEvent> type_ahead_;
  std::vector<std::string> missing_;
  std::vector<RecordedTone> tones_;
  std::vector<RecordedNarration> narrated_;
  int stops_ = 0;
  int presents_ = 0;
  TimePoint start_ = TimePoint{} + std::chrono::hours(1);
  TimePoint now_ = start_;
  LocalTime local_time_{12, 34, 56, 0};
  bool outside_break_ = false;
};

// A headless back end that drops the tones: a soak of a million rolls would otherwise record
// tens of millions of them.
class QuietBackend : public HeadlessBackend {
 public:
  void play_tone(double, TimePoint, TimePoint) override {}
};

}  // namespace felt
