// The real terminal: TerminalBackend draws the cell model on the terminal through ncursesw and
// reads raw key bytes itself (decode_key), so every common key sequence works whatever TERM says.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <termios.h>

#include "console/screen.h"
#include "console/settings.h"
#include "terminal/machine_backend.h"

struct screen;  // ncurses' SCREEN

namespace felt {

class TerminalBackend : public MachineBackend {
 public:
  // Takes over the terminal on standard input and output. Throws std::runtime_error when the
  // terminal cannot be set up (unknown TERM, for instance). The tones go where `sound` says.
  explicit TerminalBackend(const SoundSetting& sound);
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
  // The curses attributes and colour pair that show a PC attribute byte.
  void style_of(std::uint8_t attr, unsigned& attrs, short& pair) const;
  // In a window larger than 80 x 25 the screen is centred; false when the place or the colour of
  // the cells around it changed, which takes a full redraw.
  bool place_screen();
  void draw_margins();

  ::screen* term_ = nullptr;
  termios modes_found_{};  // the terminal's settings before ncurses changed them
  bool active_ = false;
  bool utf8_ = true;
  Palette palette_ = Palette::mono;
  short grey_pair_ = 0;  // the pair drawing grey on black (0: the terminal's own colours)
  std::array<Cell, kRows * kColumns> wanted_{};  // the last frame the console presented
  std::array<Cell, kRows * kColumns> shown_{};   // what the terminal shows
  bool shown_valid_ = false;
  bool too_small_ = false;
  int top_ = 0;                  // the screen's offset in a larger window
  int left_ = 0;
  int margin_background_ = -1;   // the PC background around it, -1 while there is none
  std::string input_;        // bytes read but not yet decoded
  TimePoint input_settled_;  // a partial sequence still unfinished by then is complete
};

}  // namespace felt
