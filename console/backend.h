// The one small interface between the console and what stands in for the PC: a terminal
// (TerminalBackend), a byte script on standard input (ScriptedBackend), or nothing at all
// (HeadlessBackend, in the tests' own library); make_backend picks a real run's by name. The
// console decides everything that the games can observe; a back end only moves keys in, cells and
// tones out, and tells the time.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "console/key_codes.h"
#include "console/narration.h"

namespace felt {

class Screen;

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

struct LocalTime {
  int hours = 0, minutes = 0, seconds = 0, hundredths = 0;
};

// Thrown by a back end whose key script has run out at a keyboard wait: the run ends there as if
// the machine were switched off (nothing is saved).
struct ScriptEnded {};

// Thrown by a back end when the run must end at once with `status`: a termination signal at a
// wait, the terminal gone. run_program catches it in main's
// frame, so every destructor on the way runs (an unfinished data file's temporary file is
// removed) before the process ends. Not a std::exception: nothing on the way may take it for a
// fault and carry on.
struct ProgramEnd {
  int status = 0;
};

// The next program: thrown by Console::start_program, whatever the back end. run_program catches
// it in main's frame, lets every destructor on the way run (the journal closed, the sound device
// let go, the terminal put back), then starts `program` in this process's place.
struct ProgramStarted {
  std::filesystem::path program;
};

struct HandOver;

class Backend {
 public:
  virtual ~Backend() = default;

  // The next key, if one is available. `at_wait` is true when the caller is a keyboard wait (not
  // flush_keyboard): scripted input is only typed at waits. When nothing is available the back end
  // may block for up to `timeout` so that waits do not spin.
  virtual std::optional<KeyEvent> poll_key(bool at_wait, std::chrono::milliseconds timeout) = 0;

  // True once after a Ctrl+Break that arrived outside the key stream (SIGINT from outside): the
  // console then makes it the break request. Safe to poll often.
  virtual bool take_break() { return false; }

  // Show the cells. Called before anything that makes the person wait.
  virtual void present(const Screen& screen) = 0;

  // Speaker: a square wave of `hertz` from `start` to `end` (times from now()). Tones arrive in
  // order and never overlap; stop_tone cuts off whatever sounds or is scheduled.
  virtual void play_tone(double hertz, TimePoint start, TimePoint end) = 0;
  virtual void stop_tone() = 0;

  virtual TimePoint now() = 0;
  virtual void sleep_until(TimePoint t) = 0;
  virtual LocalTime local_time() = 0;

  // Where a program of this name lives, or nothing when there is none.
  virtual std::optional<std::filesystem::path> find_program(const std::string& name) = 0;
  // Adds what the back end hands to the next program (a sound recording that goes on). Asked
  // before the back end is destroyed.
  virtual void hand_over(HandOver&) const {}

  // Tell the player by ear: speak it, write it as a line, or send it to the pages. Back ends
  // that do none of these let it go.
  virtual void narrate(const NarrationLine&) {}

  // Put the terminal back (echo, canonical mode, cursor, colours). Safe to call twice.
  virtual void restore() = 0;

  // Whether the person plays in a web browser (the lobby's messages then speak of windows).
  virtual bool in_browser() const { return false; }
};

}  // namespace felt
