// Where the speaker's tones go on a real machine: ALSA, a WAV file (FELT_SOUND=wav:FILE), or
// nowhere (FELT_SOUND=off, or no sound device). Every path takes the same schedule of tones
// (start and end times from the console's sound queue), so timing never depends on the device.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>

#include "console/backend.h"

namespace felt {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // A square wave of `hertz` from `start` to `end`; tones arrive in order and do not overlap.
  virtual void play_tone(double hertz, TimePoint start, TimePoint end) = 0;
  // Cut off whatever sounds or is scheduled.
  virtual void stop() = 0;
};

// From FELT_SOUND: "off", "wav:FILE", "alsa:DEVICE", or unset/anything else for the default sound
// device (silent when none can be opened; nothing the sound layer says ever reaches the terminal).
std::unique_ptr<AudioOutput> make_audio_output();

// Everything that would sound, written to `file` as a mono 16-bit PCM WAV instead: square waves
// between each tone's start and end, silence between tones, the file starting with the first
// tone. `now` is the clock stop() cuts the sounding tone at (the schedule's clock). The file is
// complete after every stop() and on destruction; an unwritable file is silence.
std::unique_ptr<AudioOutput> make_wav_output(const std::filesystem::path& file,
                                             std::function<TimePoint()> now = Clock::now);

}  // namespace felt
