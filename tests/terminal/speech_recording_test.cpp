// Narration spoken by espeak-ng into a WAV recording, read back with sox: speech sounds where it
// was said, a queued line after the one before it, an interrupting line cuts that one off, and
// seats' standing lines stay unspoken unless asked for. The clock is the test's own, so the
// times in the file are exact whatever the machine's load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/audio.h"
#include "terminal/speech_output.h"
#include "testing/needed_tool.h"
#include "testing/process.h"

namespace felt {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;
using test::quoted;
using test::run_shell;

struct Span {
  double from, to;  // seconds from the file's start
};

// The stretches of `wav` that are not silent, as sox reads its samples: a gap shorter than
// `bridge` seconds (between words, between sentences) joins its two sides.
std::vector<Span> sounding_spans(const fs::path& wav, double bridge) {
  const test::ShellRun dat = run_shell("sox " + quoted(wav.string()) + " -t dat -");
  EXPECT_EQ(dat.status, 0) << "sox could not read " << wav;
  std::istringstream in(dat.out);
  std::vector<Span> spans;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;  // sox's header lines
    std::istringstream fields(line);
    double t = 0, v = 0;
    fields >> t >> v;
    if (v > -0.01 && v < 0.01) continue;  // below -40 dB: silence
    if (!spans.empty() && t - spans.back().to <= bridge) {
      spans.back().to = t;
    } else {
      spans.push_back({t, t});
    }
  }
  return spans;
}

// How long espeak-ng's own program takes to say `text`, its trailing silence included.
double spoken_length(const std::string& text) {
  const test::ShellRun run = run_shell("espeak-ng -v en --stdout " + quoted(text) +
                                       " | sox -t wav - -n stat 2>&1 | sed -n 's/^Length (seconds): *//p'");
  EXPECT_EQ(run.status, 0);
  return std::atof(run.out.c_str());
}

NarrationLine line(std::string text, NarrationLine::Urgency urgency, bool standing = false) {
  NarrationLine l;
  l.text = std::move(text);
  l.urgency = urgency;
  l.standing = standing;
  return l;
}

class SpeechRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    FELT_NEEDS_TOOL(run_shell("command -v sox >/dev/null").status == 0, "sound", "sox");
    FELT_NEEDS_TOOL(run_shell("command -v espeak-ng >/dev/null").status == 0, "sound",
                    "espeak-ng");
    dir = fs::temp_directory_path() / ("felt-speech-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    file = dir / "narrated.wav";
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir, file;
  TimePoint t0 = TimePoint{} + std::chrono::hours(5);
  TimePoint now = t0;
};

TEST_F(SpeechRecording, SpeechSoundsWhereTheNarrationSpokeIt) {
  const std::string roll = "Roll twelve: four and three, seven. Seven out.";
  const std::string loss = "Alice loses 10 on the pass line.";
  const std::string prompt = "Player A, amount?";
  {
    std::unique_ptr<AudioOutput> sound = make_wav_output(file, [this] { return now; });
    SpeechOutput speech({.sound = sound.get(), .speech_service = false,
                         .now = [this] { return now; }});
    const auto at = [&](int ms, const NarrationLine& l) {
      now = t0 + milliseconds(ms);
      speech.say(l);
      // Each line handed over before the clock moves on, as the game's own waits would let it.
      ASSERT_TRUE(speech.settle(std::chrono::seconds(30)));
    };
    sound->play_tone(440, t0, t0 + milliseconds(200));  // the file's time zero
    using enum NarrationLine::Urgency;
    at(1000, line(roll, queue));
    at(1100, line(loss, queue));  // waits for the roll to be said
    at(9000, line(roll, queue));
    at(9500, line(prompt, interrupt));  // cuts the roll off
    at(15000, line(prompt, interrupt));
    at(19000, line("Alice has 90.", queue, /*standing=*/true));  // not asked for: unspoken
    EXPECT_EQ(speech.voice(), "espeak-ng");
  }
  const double roll_s = spoken_length(roll), loss_s = spoken_length(loss),
               prompt_s = spoken_length(prompt);
  ASSERT_GT(roll_s, 0.5 + prompt_s) << "the roll must still be speaking when the prompt comes";

  const std::vector<Span> spans = sounding_spans(file, 0.6);
  ASSERT_EQ(spans.size(), 4u) << "the tone and three stretches of speech";
  constexpr double kLead = 0.08;  // espeak-ng's silence before the first sound, and rounding
  EXPECT_NEAR(spans[0].from, 0.0, 0.001);
  EXPECT_NEAR(spans[0].to, 0.2, 0.001);
  // Queued: the loss follows the roll, the two said one after the other without overlapping.
  EXPECT_GE(spans[1].from, 1.0);
  EXPECT_LE(spans[1].from, 1.0 + kLead);
  EXPECT_GE(spans[1].to, 1.0 + roll_s);
  EXPECT_LE(spans[1].to, 1.0 + roll_s + loss_s);
  // Interrupted: the roll stops at the prompt, which is said at once.
  EXPECT_GE(spans[2].from, 9.0);
  EXPECT_LE(spans[2].from, 9.0 + kLead);
  EXPECT_GE(spans[2].to, 9.5 + prompt_s * 0.5);
  EXPECT_LE(spans[2].to, 9.5 + prompt_s);
  EXPECT_GE(spans[3].from, 15.0);
  EXPECT_LE(spans[3].from, 15.0 + kLead);
  EXPECT_LE(spans[3].to, 15.0 + prompt_s);
}

TEST_F(SpeechRecording, StandingLinesAreSpokenWhenAskedFor) {
  {
    std::unique_ptr<AudioOutput> sound = make_wav_output(file, [this] { return now; });
    SpeechOutput speech({.sound = sound.get(), .standing = true, .speech_service = false,
                         .now = [this] { return now; }});
    sound->play_tone(440, t0, t0 + milliseconds(200));
    now = t0 + milliseconds(2000);
    speech.say(line("Alice has 90.", NarrationLine::Urgency::queue, /*standing=*/true));
    ASSERT_TRUE(speech.settle(std::chrono::seconds(30)));
  }
  const std::vector<Span> spans = sounding_spans(file, 0.6);
  ASSERT_EQ(spans.size(), 2u);
  EXPECT_NEAR(spans[1].from, 2.0, 0.08);
}

// No voice at all (no sound to speak on, the service not tried): the table plays on, and the
// reason is told once however many lines come.
TEST(SpeechWithoutAVoice, SaysOnceWhyItIsOff) {
  std::vector<std::string> told;
  {
    SpeechOutput speech({.sound = nullptr, .speech_service = false,
                         .off = [&](const std::string& why) { told.push_back(why); }});
    for (int i = 0; i < 3; ++i) speech.say(line("Roll seven.", NarrationLine::Urgency::queue));
    ASSERT_TRUE(speech.settle(std::chrono::seconds(30)));
    EXPECT_EQ(speech.voice(), "");
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("espeak-ng"), std::string::npos) << told[0];
}

}  // namespace
}  // namespace felt
