// The speaker queue. The PC timer counted tones down 32 times per clock tick; here each tone gets
// absolute start and end times on the monotonic clock instead, and the back end sounds it between
// them. A tone that follows one still sounding starts exactly when that one ends, not when this
// thread happens to wake up, so a run of tones has no gaps and its timing does not drift.
#include "console/sound.h"

#include <cmath>

#include "console/error.h"

namespace felt {

namespace {

constexpr int kLowestFrequency = 37;
constexpr int kHighestFrequency = 32767;
constexpr int kLongestToneTicks = 65535;
constexpr Single kTicksRefused = 65536;  // clock ticks
// The PC timer's input clock: the speaker's square wave is this divided by an integer.
constexpr long kTimerHertz = 1193180;
// One tone tick is 1/32 of a clock tick, a clock tick 65536 timer periods: 1716.4 us.
constexpr double kToneTickNanoseconds = 65536.0 * 1e9 / kTimerHertz / 32;

std::chrono::nanoseconds tone_length(int tone_ticks) {
  return std::chrono::nanoseconds(std::llround(tone_ticks * kToneTickNanoseconds));
}

}  // namespace

int Sound::tone_ticks(Single clock_ticks) {
  // In double precision both the scaling and the added half are exact, so halves go up and
  // nothing just below a half is rounded up by the addition itself.
  const double t = std::floor(static_cast<double>(clock_ticks) * 32 + 0.5);
  if (t >= kLongestToneTicks) return kLongestToneTicks;
  return t <= 0 ? 0 : static_cast<int>(t);
}

void Sound::play_tone(int frequency, Single clock_ticks) {
  // Negative durations are refused too: the games never pass one, and there is no sound to make.
  if (frequency < kLowestFrequency || frequency > kHighestFrequency ||
      !(clock_ticks >= 0 && clock_ticks < kTicksRefused)) {
    raise_error(kIllegalFunctionCall);
  }
  const int ticks = tone_ticks(clock_ticks);
  if (ticks == 0) {
    stop();
    return;
  }
  const double hertz =
      static_cast<double>(kTimerHertz) / static_cast<double>(kTimerHertz / frequency);
  const std::chrono::nanoseconds length = pacing_.scale(tone_length(ticks));
  if (length == std::chrono::nanoseconds::zero() && last_was_silent_) {
    // Without a pace (FELT_PACE=0) every tone has no length: nothing sounds or can be waited
    // for, so the clock is not read again (a scripted run plays thousands of tones a second).
    backend_.play_tone(hertz, sounding_until_, sounding_until_);
    return;
  }
  TimePoint start = backend_.now();
  if (start < sounding_until_) {
    // Wait for the tone now sounding; the new one takes over at its scheduled end.
    backend_.sleep_until(sounding_until_);
    start = sounding_until_;
  }
  const TimePoint end = start + length;
  backend_.play_tone(hertz, start, end);
  sounding_until_ = end;
  last_was_silent_ = length == std::chrono::nanoseconds::zero();
}

void Sound::stop() {
  backend_.stop_tone();
  sounding_until_ = TimePoint{};
  last_was_silent_ = false;
}

}  // namespace felt
