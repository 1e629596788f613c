// What both back ends of a real run share: the signals, the sound output, the real clock, the
// program search. Each back end adds how keys arrive and what is drawn.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "console/backend.h"
#include "terminal/audio.h"
#include "terminal/narration_output.h"
#include "terminal/signal_handling.h"

namespace felt {

class MachineBackend : public Backend {
 public:
  bool take_break() override;
  void play_tone(double hertz, TimePoint start, TimePoint end) override;
  void stop_tone() override;
  TimePoint now() override { return Clock::now(); }
  void sleep_until(TimePoint t) override;
  LocalTime local_time() override;
  std::optional<std::filesystem::path> find_program(const std::string& name) override;
  void hand_over(HandOver& next) const override;
  void narrate(const NarrationLine& line) override;

  // Where narration goes (nowhere by default); set, like the sound, once the signals are in place.
  void set_narration(std::unique_ptr<NarrationOutput> narration) {
    narration_ = std::move(narration);
  }
  // The sound output, for a narration output that records speech with the tones.
  AudioOutput* audio() const { return audio_.get(); }

 protected:
  // SIGTERM/SIGHUP received in a wait end the run here: the terminal restored, ProgramEnd with
  // status 128 + the signal.
  virtual void handle_signals();

  SignalHandling signals_;  // first: installed before ncurses and before any audio thread
  std::unique_ptr<AudioOutput> audio_;
  std::unique_ptr<NarrationOutput> narration_;
};

}  // namespace felt
