// The real terminal: TerminalBackend draws the cell model through its own renderer over the
// terminal's terminfo description, one write per frame, each frame inside a synchronized update
// where the terminal has them, and reads raw key bytes itself (decode_key), so every common key
// sequence works whatever TERM says.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <termios.h>

#include "console/screen.h"
#include "console/settings.h"
#include "terminal/machine_backend.h"
#include "terminal/renderer.h"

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
  // Whether frames go inside synchronized updates: asked at start, then known from the answers.
  enum class Sync { asked, on, off };

  // As the base, and SIGWINCH redraws.
  void handle_signals() override;
  // What a termination signal outside the waits restores: the modes found, the screen as the
  // renderer's end sequence leaves it.
  void arm_emergency_restore();
  // Reads the bytes waiting; `may_end`: a terminal gone away ends the program, as a hang-up.
  void read_available(bool may_end = true);
  // Takes the terminal's answers out of the bytes read, wherever they are.
  void take_replies();
  std::optional<KeyEvent> next_key();
  void draw();
  // One frame's bytes in one write (all of it, across interruptions).
  void send(std::string_view bytes);
  void read_window_size();

  std::optional<Renderer> renderer_;
  termios modes_found_{};  // the terminal's settings before they were changed
  bool active_ = false;
  Sync sync_ = Sync::off;
  TimePoint sync_asked_;
  Frame wanted_{};  // the last frame the console presented
  int park_row_ = 0;
  int park_column_ = 0;
  bool too_small_ = false;
  bool notice_stale_ = false;  // the window's size changed since the small-window notice
  std::string input_;        // bytes read but not yet decoded
  TimePoint input_settled_;  // a partial sequence still unfinished by then is complete
};

}  // namespace felt
