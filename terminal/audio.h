// Where the speaker's tones go on a real machine: ALSA, a WAV file (FELT_SOUND=wav:FILE), or
// nowhere (FELT_SOUND=off, or no sound device). Every path takes the same schedule of tones
// (start and end times from the console's sound queue), so timing never depends on the device.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/backend.h"
#include "console/settings.h"

namespace felt {

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // A square wave of `hertz` from `start` to `end`; tones arrive in order and do not overlap.
  virtual void play_tone(double hertz, TimePoint start, TimePoint end) = 0;
  // Cut off whatever sounds or is scheduled.
  virtual void stop() = 0;
  // A recording the next program goes on with (HandOver::sound_recording), or none.
  virtual std::optional<std::string> recording_hand_over() const { return std::nullopt; }

  // Speech synthesised to samples (kSoundSampleRate, mono), sounding from `start` with the
  // tones. Called from the speech thread, never the game's. An output that cannot sound (off, no
  // device) says so with can_speak, and speech then looks elsewhere or is off.
  virtual bool can_speak() const { return false; }
  // Whether it is a recording: speech must then be synthesised into it, not played elsewhere.
  virtual bool records() const { return false; }
  virtual void play_speech(TimePoint /*start*/, std::vector<std::int16_t> /*samples*/) {}
  // Speech that has not sounded by `at` never sounds (a prompt cuts off the sentence before it).
  virtual void cut_speech(TimePoint /*at*/) {}
};

// The rate of every sample the outputs make and take: tones and speech alike.
inline constexpr int kSoundSampleRate = 48000;

// As FELT_SOUND says: off, a WAV file, an ALSA device, or the default sound
// device (silent when none can be opened; nothing the sound layer says ever reaches the terminal).
// A WAV recording runs across the programs it starts: each appends to the file the program before
// it recorded, and corrects the header's sizes whenever it closes or stops the sound. A WAV file
// that cannot be opened throws std::runtime_error: a recording asked for is never silently lost.
std::unique_ptr<AudioOutput> make_audio_output(const SoundSetting& setting);

// A recording that goes on in the file: its time zero, once its first tone was recorded.
struct WavContinuation {
  std::optional<TimePoint> origin;
};

// Everything that would sound, written to `file` as a mono 16-bit PCM WAV instead: square waves
// between each tone's start and end, silence between tones, the file starting with the first
// tone. `now` is the clock stop() cuts the sounding tone at (the schedule's clock). The file is
// complete after every stop() and on destruction. With `continues`, the samples already in the
// file stay and the new ones follow on the same time line (a file that is no such recording is
// begun afresh). A file that cannot be opened for writing throws std::runtime_error naming it.
std::unique_ptr<AudioOutput> make_wav_output(const std::filesystem::path& file,
                                             std::function<TimePoint()> now = Clock::now,
                                             std::optional<WavContinuation> continues = {});

}  // namespace felt
