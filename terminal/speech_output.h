// Narration spoken aloud: through speech-dispatcher, the desktop's speech service (so the user's
// own voice, rate and language apply), or, when no service answers, through espeak-ng synthesising
// into the run's own sound output. With FELT_SOUND=wav:FILE the speech is always espeak-ng's,
// recorded with the tones at the time it was said: speech-dispatcher plays on its own device, out
// of the file's reach. What is said and when is the narrators' business; this only voices it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "console/backend.h"
#include "console/narration.h"
#include "terminal/narration_output.h"

namespace felt {

struct SpeechOptions {
  // The run's sound: where espeak-ng's samples sound, or are recorded. None: speech-dispatcher
  // or nothing.
  AudioOutput* sound = nullptr;
  // Seats' standing lines are spoken too (full narration); otherwise only what happens is.
  bool standing = false;
  // Try speech-dispatcher first (a recording never does).
  bool speech_service = true;
  // The clock a line's time is read on: the sound schedule's.
  std::function<TimePoint()> now = Clock::now;
  // Told once, on the speech thread, why nothing can be spoken. None: written on standard error
  // when the output is closed, after the terminal is back.
  std::function<void(const std::string&)> off = {};
};

// A NarrationOutput that speaks. say() only hands the line to the speech thread and returns:
// connecting to the service, synthesising and waiting for the device all happen there, so
// speaking never holds up a roll. An interrupting line drops what still waits and cuts off what
// is being said; a queued one waits its turn.
class SpeechOutput final : public NarrationOutput {
 public:
  explicit SpeechOutput(SpeechOptions options);
  ~SpeechOutput() override;
  SpeechOutput(const SpeechOutput&) = delete;
  SpeechOutput& operator=(const SpeechOutput&) = delete;

  void say(const NarrationLine& line) override;

  // Waits up to `deadline` until every line said so far has been handed to a voice (or dropped);
  // false when the time ran out. For tests and for the end of a recording.
  bool settle(std::chrono::milliseconds deadline);
  // "speech-dispatcher", "espeak-ng", or empty while none was needed yet or none answers.
  std::string voice() const;
  // Why nothing is spoken, once that is known.
  std::string why_off() const;

  struct Inside;

 private:
  std::unique_ptr<Inside> inside_;
};

}  // namespace felt
