// Scripted mode, used when standard input is not a terminal: its bytes are the keys, typed only
// at keyboard waits, and nothing is drawn (program_main dumps the screen at the end).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "terminal/machine_backend.h"

namespace felt {

class ScriptedBackend : public MachineBackend {
 public:
  // Keys are read from `fd` one byte at a time, so that nothing meant for a program started
  // later is consumed here; from a regular file in chunks, and restore() moves the file offset
  // back to the first byte not used.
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
  bool from_file_ = false;
};

}  // namespace felt
