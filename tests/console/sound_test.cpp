// The speaker queue on the fake clock of the headless back end: when a call returns, and the
// start, end and pitch of every tone it hands on.
#include "console/sound.h"

#include <gtest/gtest.h>

#include <cmath>

#include "testing/error_number.h"
#include "testing/headless_backend.h"

namespace felt {
namespace {

using std::chrono::nanoseconds;

// t tone ticks at pace 1: a tone tick is 1/32 of 65536/1193180 s.
nanoseconds ticks(int t) {
  return nanoseconds(std::llround(t * 65536.0 * 1e9 / 1193180.0 / 32.0));
}

class SoundTest : public ::testing::Test {
 protected:
  TimePoint now() { return backend.now(); }
  HeadlessBackend backend;
  Pacing pacing;
  Sound sound{backend, pacing};
};

TEST(ToneTicks, RoundsClockTicksTimes32HalvesUpAndCaps) {
  struct Case {
    Single clock_ticks;
    int tone_ticks;
  };
  const Case kCases[] = {
      {0.5f, 16}, {1, 32}, {4, 128}, {10, 320}, {40, 1280},
      {0.01f, 0},                                  // below 1/64: stop
      {0.015f, 0}, {0.015625f, 1},                 // 0.48 down; exactly a half goes up
      {0.046875f, 2},                              // 1.5 up
      {std::nextafter(0.015625f, 0.0f), 0},         // just below a half stays down
      {2047.99f, 65535},                           // rounds to 65536: capped
      {2048, 65535}, {65535.99f, 65535},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Sound::tone_ticks(c.clock_ticks), c.tone_ticks) << c.clock_ticks;
  }
}

TEST_F(SoundTest, RefusesOutOfRangeArguments) {
  struct Case {
    int frequency;
    Single clock_ticks;
    int error;
  };
  const Case kCases[] = {
      {36, 1, kIllegalFunctionCall},   {37, 1, 0},
      {0, 1, kIllegalFunctionCall},    {-440, 1, kIllegalFunctionCall},
      {32767, 1, 0},
      {440, 65536, kIllegalFunctionCall}, {440, 65535.99f, 0},
      {440, -1, kIllegalFunctionCall},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.frequency << " Hz, " << c.clock_ticks << " ticks");
    const std::size_t before = backend.tones().size();
    EXPECT_EQ(test::error_number([&] { sound.play_tone(c.frequency, c.clock_ticks); }), c.error);
    EXPECT_EQ(backend.tones().size(), before + (c.error == 0 ? 1 : 0));
    sound.stop();
  }
}

TEST_F(SoundTest, FirstToneReturnsAtOnceSecondWaitsAndFollowsWithoutGap) {
  const TimePoint t0 = now();
  sound.play_tone(110, 10);
  EXPECT_EQ(now(), t0);  // the first tone never delays the program
  sound.play_tone(110, 10);
  ASSERT_EQ(backend.tones().size(), 2u);
  const RecordedTone& first = backend.tones()[0];
  const RecordedTone& second = backend.tones()[1];
  EXPECT_EQ(first.start, t0);
  EXPECT_EQ(first.end - first.start, ticks(320));
  EXPECT_EQ(now(), first.end);        // the second call returned when the first tone ran out
  EXPECT_EQ(second.start, first.end);  // and took over without a gap
  EXPECT_EQ(second.end - second.start, ticks(320));
}

TEST_F(SoundTest, ProgramBusyPastTheEndStartsTheNextToneAtOnce) {
  sound.play_tone(220, 0.5f);
  const TimePoint later = backend.tones()[0].end + std::chrono::milliseconds(100);
  backend.sleep_until(later);
  sound.play_tone(440, 0.5f);
  EXPECT_EQ(now(), later);
  EXPECT_EQ(backend.tones()[1].start, later);
}

// A run of short tones (the dice animation) keeps to the schedule: the n-th tone ends exactly
// n tone lengths after the first began, however the waits fall.
TEST_F(SoundTest, ARunOfTonesDoesNotDrift) {
  const TimePoint t0 = now();
  for (int i = 0; i < 50; ++i) {
    sound.play_tone(60, 0.5f);
    backend.sleep_until(now() + std::chrono::milliseconds(5));
  }
  EXPECT_EQ(backend.tones().back().end, t0 + 50 * ticks(16));
}

TEST_F(SoundTest, HalfATickIsSixteenToneTicks) {
  sound.play_tone(220, 0.5f);
  const RecordedTone& tone = backend.tones()[0];
  EXPECT_EQ(tone.end - tone.start, ticks(16));
}

TEST_F(SoundTest, ZeroToneTicksStopsAllSoundAndReturns) {
  sound.play_tone(440, 10);
  const TimePoint t0 = now();
  sound.play_tone(440, 0.01f);
  EXPECT_EQ(backend.stops(), 1);
  EXPECT_EQ(backend.tones().size(), 1u);
  EXPECT_EQ(now(), t0);
  // Nothing sounds any more, so the next tone does not wait for the one cut off.
  sound.play_tone(440, 10);
  EXPECT_EQ(now(), t0);
  EXPECT_EQ(backend.tones()[1].start, t0);
}

TEST_F(SoundTest, PitchIsTheTimerDividedByAnIntegerDivisor) {
  struct Case {
    int frequency;
    double hertz;
  };
  const Case kCases[] = {
      {440, 1193180.0 / 2711},    // 440.125...
      {37, 1193180.0 / 32248},
      {800, 1193180.0 / 1491},
      {32767, 1193180.0 / 36},
  };
  for (const Case& c : kCases) {
    sound.play_tone(c.frequency, 0.5f);
    EXPECT_DOUBLE_EQ(backend.tones().back().hertz, c.hertz) << c.frequency;
  }
}

TEST_F(SoundTest, BeepIs800HertzForFourTicks) {
  sound.beep();
  const RecordedTone& tone = backend.tones()[0];
  EXPECT_DOUBLE_EQ(tone.hertz, 1193180.0 / 1491);
  EXPECT_EQ(tone.end - tone.start, ticks(128));
}

TEST(SoundPace, ScalesToneLengthsAndZeroRemovesEveryWait) {
  HeadlessBackend backend;
  Pacing slow{2.0};
  Sound sound(backend, slow);
  sound.play_tone(440, 10);
  EXPECT_EQ(backend.tones()[0].end - backend.tones()[0].start, 2 * ticks(320));

  HeadlessBackend instant_backend;
  Pacing instant{0.0};
  Sound instant_sound(instant_backend, instant);
  const TimePoint t0 = instant_backend.now();
  instant_sound.play_tone(440, 10);
  instant_sound.play_tone(440, 10);
  EXPECT_EQ(instant_backend.now(), t0);
  EXPECT_EQ(instant_backend.tones().size(), 2u);
}

}  // namespace
}  // namespace felt
