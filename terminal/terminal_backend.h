// The two back ends of a real run. TerminalBackend draws the cell model on the terminal through
// ncursesw and reads raw key bytes itself (decode_key), so every common key sequence works
// whatever TERM says. ScriptedBackend is used when standard input is not a terminal: its bytes are
// the keys, typed only at keyboard waits, and nothing is drawn (program_main dumps the screen).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include <termios.h>

#include "terminal/audio.h"
#include "console/backend.h"
#include "console/screen.h"
#include "terminal/signal_handling.h"

struct screen;  // ncurses' SCREEN

namespace felt {

// What both back ends of a real run share: the signals, the sound output, the real clock, the
// program search and exec. Each back end adds how keys arrive and what is drawn.
class MachineBackend : public Backend {
 public:
  bool take_break() override;
  void play_tone(double hertz, TimePoint start, TimePoint end) override;
  void stop_tone() override;
  TimePoint now() override { return Clock::now(); }
  void sleep_until(TimePoint t) override;
  LocalTime local_time() override;
  std::optional<std::filesystem::path> find_program(const std::string& name) override;
  [[noreturn]] void exec_program(const std::filesystem::path& program) override;

 protected:
  // SIGTERM/SIGHUP end the run here (terminal restored, status 128 + the signal).
  virtual void handle_signals();

  SignalHandling signals_;  // first: installed before ncurses and before any audio thread
  std::unique_ptr<AudioOutput> audio_;
};

class TerminalBackend : public MachineBackend {
 public:
  // Takes over the terminal on standard input and output. Throws std::runtime_error when the
  // terminal cannot be set up (unknown TERM, for instance).
  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  std::optional<KeyEvent> poll_key(bool at_wait, std::chrono::milliseconds timeout) override;
  void present(const Screen& screen) override;
  void restore() override;

 private:
  enum class Palette { mono, eight_bold, sixteen };

  // As the base, and SIGWINCH redraws.
  void handle_signals() override;
  // What a termination signal outside the waits restores: the modes found, the screen as endwin
  // leaves it.
  void arm_emergency_restore();
  void read_available();
  std::optional<KeyEvent> next_key();
  void draw();
  void draw_cell(int row, int column, Cell cell);
  void draw_notice();

  ::screen* term_ = nullptr;
  termios modes_found_{};  // the terminal's settings before ncurses changed them
  bool active_ = false;
  bool utf8_ = true;
  Palette palette_ = Palette::mono;
  std::array<Cell, kRows * kColumns> wanted_{};  // the last frame the console presented
  std::array<Cell, kRows * kColumns> shown_{};   // what the terminal shows
  bool shown_valid_ = false;
  bool too_small_ = false;
  std::string input_;        // bytes read but not yet decoded
  TimePoint input_settled_;  // a partial sequence still unfinished by then is complete
};

class ScriptedBackend : public MachineBackend {
 public:
  // Keys are read from `fd` one byte at a time, so that nothing meant for a program started
  // later is consumed here.
  explicit ScriptedBackend(int fd);
  // Where tones go (none by default). Set after construction, so that a sound thread inherits
  // the signal mask the constructor sets.
  void set_audio(std::unique_ptr<AudioOutput> audio) { audio_ = std::move(audio); }

  // Delivers a key only at a keyboard wait; throws ScriptEnded when the input has run out there.
  std::optional<KeyEvent> poll_key(bool at_wait, std::chrono::milliseconds timeout) override;
  void present(const Screen&) override {}
  void restore() override;

 private:
  int fd_;
  std::string input_;
  bool ended_ = false;
};

// The terminal when standard input is one, scripted mode otherwise.
std::unique_ptr<Backend> make_backend_for_stdin();
bool stdin_is_terminal();

}  // namespace felt
