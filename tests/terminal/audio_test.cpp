// What the audio outputs make of a schedule of tones: the WAV writer's samples measured for pitch
// and length, and the sound device path staying silent on the terminal.
#include "terminal/audio.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace felt {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

struct Wav {
  std::uint16_t format = 0, channels = 0, bits = 0;
  std::uint32_t rate = 0, riff_size = 0, data_size = 0;
  std::vector<std::int16_t> samples;
};

std::uint32_t le(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

Wav read_wav(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
  Wav wav;
  if (b.size() < 44 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 16) != "WAVEfmt " ||
      std::string(b.begin() + 36, b.begin() + 40) != "data") {
    ADD_FAILURE() << "not a WAV file: " << file;
    return wav;
  }
  wav.riff_size = le(b, 4, 4);
  wav.format = static_cast<std::uint16_t>(le(b, 20, 2));
  wav.channels = static_cast<std::uint16_t>(le(b, 22, 2));
  wav.rate = le(b, 24, 4);
  wav.bits = static_cast<std::uint16_t>(le(b, 34, 2));
  wav.data_size = le(b, 40, 4);
  for (std::size_t i = 44; i + 1 < b.size(); i += 2) {
    wav.samples.push_back(static_cast<std::int16_t>(le(b, i, 2)));
  }
  return wav;
}

// Sign changes in [from, to): twice the frequency per second of a square wave.
int sign_changes(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  int changes = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    if ((s[i] > 0 && s[i - 1] < 0) || (s[i] < 0 && s[i - 1] > 0)) ++changes;
  }
  return changes;
}

bool all_silent(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (s[i] != 0) return false;
  }
  return true;
}

bool none_silent(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i) {
    if (s[i] == 0) return false;
  }
  return true;
}

class WavCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("felt-wav-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    file = dir / "tones.wav";
  }
  void TearDown() override { fs::remove_all(dir); }

  // The schedule's clock, for stop(): the tests move it by hand.
  std::unique_ptr<AudioOutput> open() { return make_wav_output(file, [this] { return now; }); }

  fs::path dir, file;
  TimePoint t0 = TimePoint{} + std::chrono::hours(5);
  TimePoint now = t0;
};

TEST_F(WavCapture, TonesHaveTheirPitchLengthAndGaps) {
  const double a = 1193180.0 / 2711, e = 1193180.0 / 1807, low = 1193180.0 / 5423;
  {
    auto out = open();
    out->play_tone(a, t0, t0 + milliseconds(500));
    out->play_tone(e, t0 + milliseconds(500), t0 + milliseconds(750));  // no gap
    out->play_tone(low, t0 + milliseconds(1000), t0 + milliseconds(1200));  // after silence
  }
  const Wav wav = read_wav(file);
  EXPECT_EQ(wav.format, 1);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_EQ(wav.data_size, wav.samples.size() * 2);
  EXPECT_EQ(wav.riff_size, 36 + wav.data_size);
  ASSERT_GT(wav.rate, 8000u);

  const std::size_t ms = wav.rate / 1000;
  ASSERT_EQ(wav.samples.size(), 1200 * ms);  // the file starts with the first tone
  const auto& s = wav.samples;
  struct Segment {
    std::size_t from_ms, to_ms;
    double hertz;
  };
  for (const Segment& seg : {Segment{0, 500, a}, Segment{500, 750, e}, Segment{1000, 1200, low}}) {
    SCOPED_TRACE(seg.hertz);
    const double seconds = (seg.to_ms - seg.from_ms) / 1000.0;
    EXPECT_TRUE(none_silent(s, seg.from_ms * ms, seg.to_ms * ms));
    EXPECT_NEAR(sign_changes(s, seg.from_ms * ms, seg.to_ms * ms) / 2.0 / seconds, seg.hertz,
                2 / seconds);
  }
  EXPECT_TRUE(all_silent(s, 750 * ms, 1000 * ms));
}

TEST_F(WavCapture, StopCutsTheSoundingToneAndLeavesACompleteFile) {
  auto out = open();
  out->play_tone(440, t0, t0 + milliseconds(1000));
  now = t0 + milliseconds(250);
  out->stop();
  // Complete while the output is still open: the program may be replaced right after a stop.
  Wav wav = read_wav(file);
  const std::size_t ms = wav.rate / 1000;
  EXPECT_EQ(wav.samples.size(), 250 * ms);
  EXPECT_EQ(wav.data_size, wav.samples.size() * 2);

  // A tone scheduled but not yet begun when the sound stops never sounds.
  out->play_tone(440, t0 + milliseconds(2000), t0 + milliseconds(3000));
  now = t0 + milliseconds(1500);
  out->stop();
  // After a stop, tones go on being recorded at their own times.
  out->play_tone(880, t0 + milliseconds(4000), t0 + milliseconds(4100));
  out.reset();
  wav = read_wav(file);
  ASSERT_EQ(wav.samples.size(), 4100 * ms);
  EXPECT_TRUE(all_silent(wav.samples, 250 * ms, 4000 * ms));
  EXPECT_TRUE(none_silent(wav.samples, 4000 * ms, 4100 * ms));
}

// A program that starts another hands its recording over: the next one appends on the same time
// line, so the silence between the two is kept and the header counts every sample.
TEST_F(WavCapture, AContinuedRecordingFollowsOnItsTimeLine) {
  {
    auto out = open();
    out->play_tone(440, t0, t0 + milliseconds(100));
  }
  std::ifstream in(file, std::ios::binary);
  const std::string recorded{std::istreambuf_iterator<char>(in), {}};
  in.close();
  struct Case {
    const char* what;
    std::optional<std::string> before;  // the file's bytes; none: no file
    std::size_t ms;                     // the length afterwards
  };
  const Case cases[] = {
      {"a recording goes on", recorded, 400},
      {"a half sample left by a killed program goes", recorded + '\x7f', 400},
      {"a file that is no recording is begun afresh", std::string(100, 'x'), 100},
      {"no file yet", std::nullopt, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(file);
    if (c.before) std::ofstream(file, std::ios::binary) << *c.before;
    {
      auto out = make_wav_output(file, [this] { return now; }, WavContinuation{t0});
      out->play_tone(880, t0 + milliseconds(300), t0 + milliseconds(400));
    }
    const Wav wav = read_wav(file);
    const std::size_t ms = wav.rate / 1000;
    ASSERT_EQ(wav.samples.size(), c.ms * ms);
    EXPECT_EQ(wav.data_size, wav.samples.size() * 2);
    EXPECT_EQ(wav.riff_size, 36 + wav.data_size);
    EXPECT_EQ(fs::file_size(file), 44 + wav.data_size);
    if (c.ms == 400) {
      EXPECT_TRUE(none_silent(wav.samples, 0, 100 * ms));
      EXPECT_TRUE(all_silent(wav.samples, 100 * ms, 300 * ms));
      EXPECT_TRUE(none_silent(wav.samples, 300 * ms, 400 * ms));
    }
  }
}

TEST_F(WavCapture, AFileThatCannotBeWrittenIsAnError) {
  const fs::path nowhere = dir / "no-such-directory" / "tones.wav";
  try {
    make_wav_output(nowhere);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(nowhere.string()), std::string::npos) << e.what();
  }
}

TEST_F(WavCapture, ChosenBySoundVariable) {
  {
    auto out = make_audio_output(*sound_setting("wav:" + file.string()));
    out->play_tone(440, t0, t0 + milliseconds(100));
  }
  unsetenv("FELT_SOUND_RECORDING");  // what this process would hand to a program it started
  const Wav wav = read_wav(file);
  EXPECT_EQ(wav.samples.size(), 100 * (wav.rate / 1000));
}

// Opening the sound device where there is none makes alsa-lib complain on standard error, which
// is the game's screen: nothing may come out there, whichever device is asked for. The null
// device opens and swallows samples at once; the player must keep to the schedule and shut down.
TEST(SoundDevice, SaysNothingOnStandardError) {
  for (const char* setting : {"", "alsa:null", "alsa:no-such-device"}) {
    SCOPED_TRACE(setting);
    const fs::path capture =
        fs::temp_directory_path() / ("felt-stderr-" + std::to_string(::getpid()));
    fflush(stderr);
    const int saved_fd = dup(2);
    {
      std::FILE* f = std::fopen(capture.c_str(), "w");
      ASSERT_NE(f, nullptr);
      dup2(fileno(f), 2);
      std::fclose(f);
    }
    {
      auto out = make_audio_output(*sound_setting(setting));
      TimePoint t = Clock::now();
      for (int i = 0; i < 3; ++i, t += milliseconds(20)) out->play_tone(440, t, t + milliseconds(20));
      std::this_thread::sleep_until(t);
      out->play_tone(660, t, t + milliseconds(500));
      out->stop();
    }
    fflush(stderr);
    dup2(saved_fd, 2);
    close(saved_fd);
    EXPECT_EQ(fs::file_size(capture), 0u);
    fs::remove(capture);
  }
}

// The sound device path, heard through ALSA's file plugin: the player lays the samples out by the
// schedule, so each tone has its pitch and no more than its length, and one follows another
// without a gap.
TEST(SoundDevice, PlaysTheScheduleThroughAlsa) {
  const fs::path raw = fs::temp_directory_path() / ("felt-alsa-" + std::to_string(::getpid()));
  const double a = 1193180.0 / 2711, high = 1193180.0 / 1355;
  {
    auto out = make_audio_output(*sound_setting("alsa:file:'" + raw.string() + "',raw"));
    const TimePoint t = Clock::now() + milliseconds(50);
    out->play_tone(a, t, t + milliseconds(300));
    out->play_tone(high, t + milliseconds(300), t + milliseconds(400));
    std::this_thread::sleep_until(t + milliseconds(500));
  }
  if (!fs::exists(raw)) GTEST_SKIP() << "built without ALSA";

  std::ifstream in(raw, std::ios::binary);
  const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
  fs::remove(raw);
  std::vector<std::int16_t> s;
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
    s.push_back(static_cast<std::int16_t>(le(b, i, 2)));
  }
  std::size_t first = 0, last = s.size();
  while (first < s.size() && s[first] == 0) ++first;
  while (last > first && s[last - 1] == 0) --last;
  ASSERT_LT(first, last) << "nothing sounded";
  constexpr std::size_t kMs = 48;  // samples per millisecond at the player's rate
  EXPECT_LE(last - first, 400 * kMs + 1);
  EXPECT_TRUE(none_silent(s, first, last));
  // Pitch near either end: the low tone's first 100 ms, the high tone's last 50 ms.
  EXPECT_NEAR(sign_changes(s, first, first + 100 * kMs) / 2.0 / 0.1, a, 20);
  EXPECT_NEAR(sign_changes(s, last - 50 * kMs, last) / 2.0 / 0.05, high, 40);
}

}  // namespace
}  // namespace felt
