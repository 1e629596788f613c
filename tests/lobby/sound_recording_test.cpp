// A WAV recording (FELT_SOUND=wav:FILE) across the real programs: the lobby starts a table, the
// table starts the lobby again, and so on, each in the place of the one before; the file ends up
// holding all of their tones in order, with a header that counts every sample. A WAV file that
// cannot be written stops the program at once with a message, instead of a silent non-recording.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/needed_tool.h"
#include "testing/process.h"

namespace felt::test {
namespace {

const fs::path kBin = FELT_BIN_DIR;
constexpr double kPace = 0.2;
constexpr int kRate = 48000;

std::uint32_t le(const std::string& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

// A stretch of sound between two silences: where it starts, how long, and its pitch.
struct Sounding {
  std::size_t start, length;
  double hertz;
};

std::vector<Sounding> soundings(const std::vector<std::int16_t>& s) {
  std::vector<Sounding> out;
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == 0) {
      ++i;
      continue;
    }
    std::size_t end = i + 1, changes = 0;
    for (; end < s.size() && s[end] != 0; ++end) changes += (s[end] > 0) != (s[end - 1] > 0);
    out.push_back({i, end - i, changes / 2.0 / ((end - i) / double(kRate))});
    i = end;
  }
  return out;
}

class SoundRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_temp_dir();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override { fs::remove_all(dir); }

  ShellRun run(const std::string& program, const std::string& keys, const fs::path& wav) {
    std::ofstream(dir / "keys", std::ios::binary) << keys;
    return run_shell("cd " + quoted(dir.string()) + " && FELT_PACE=" + std::to_string(kPace) +
                     " FELT_SOUND=wav:" + quoted(wav.string()) + " " +
                     quoted((kBin / program).string()) + " < keys 2> errors");
  }

  fs::path dir;
};

// The fault: each program made the file afresh, so only the last one's tones were left. The
// lobby beeps at an unknown key (x) and pauses while it shows a fresh statistics file, so its
// beep sounds whole before the next program takes over.
TEST_F(SoundRecording, RunsAcrossTheProgramsItStarts) {
  FELT_NEEDS_TOOL(run_shell("command -v soxi >/dev/null").status == 0, "sound", "sox");
  const fs::path wav = dir / "round.wav";
  // Lobby: beep, craps; craps: a roll, the end question answered N; lobby: beep, keno; keno's
  // start-up, then the keys run out.
  const ShellRun r = run("lobby", "xc \x1b[21~nxk", wav);
  ASSERT_EQ(r.status, 0) << read_file(dir / "errors");
  ASSERT_NE(r.out.find("YOU MAY NOW PLACE BETS"), std::string::npos) << "keno came last\n" << r.out;

  const std::string b = read_file(wav);
  ASSERT_GE(b.size(), 44u);
  ASSERT_EQ(b.substr(0, 4), "RIFF");
  ASSERT_EQ(b.substr(8, 8), "WAVEfmt ");
  ASSERT_EQ(b.substr(36, 4), "data");
  EXPECT_EQ(le(b, 20, 2), 1u);  // PCM
  EXPECT_EQ(le(b, 22, 2), 1u);  // mono
  EXPECT_EQ(le(b, 24, 4), static_cast<std::uint32_t>(kRate));
  EXPECT_EQ(le(b, 34, 2), 16u);
  EXPECT_EQ(le(b, 4, 4), b.size() - 8) << "RIFF size";
  EXPECT_EQ(le(b, 40, 4), b.size() - 44) << "data size";
  std::vector<std::int16_t> samples;
  for (std::size_t i = 44; i + 1 < b.size(); i += 2) {
    samples.push_back(static_cast<std::int16_t>(le(b, i, 2)));
  }
  const ShellRun soxi = run_shell("soxi -s " + quoted(wav.string()) + " 2>/dev/null");
  ASSERT_EQ(soxi.status, 0) << "soxi (of sox) reads the file";
  EXPECT_EQ(std::stoul(soxi.out), samples.size()) << "the samples as sox counts them";

  // A beep: 800 Hz for four clock ticks (65536 / 1193180 s each), at the pace.
  const double beep_samples = kPace * 4 * 65536 / 1193180.0 * kRate;
  std::vector<Sounding> beeps;
  const std::vector<Sounding> all = soundings(samples);
  for (const Sounding& s : all) {
    if (std::abs(s.hertz - 800) < 20 && std::abs(double(s.length) - beep_samples) < 3) {
      beeps.push_back(s);
    }
  }
  ASSERT_EQ(beeps.size(), 2u) << "the two lobbies' beeps";
  EXPECT_EQ(beeps[0].start, 0u) << "the recording starts with the first lobby's beep";
  bool craps_between = false, keno_after = false;
  for (const Sounding& s : all) {
    craps_between |= s.start > beeps[0].start && s.start < beeps[1].start && s.hertz < 500;
    keno_after |= s.start > beeps[1].start;
  }
  EXPECT_TRUE(craps_between) << "the table's dice between the two lobbies";
  EXPECT_TRUE(keno_after) << "keno's start-up after the second lobby";
}

TEST_F(SoundRecording, AFileThatCannotBeWrittenStopsTheProgramAtOnce) {
  for (const char* program : {"lobby", "craps"}) {
    SCOPED_TRACE(program);
    std::ofstream(dir / "CRAPS.DAT", std::ios::binary) << " 0  0  0  0 ";
    const fs::path nowhere = dir / "no-such-directory" / "round.wav";
    const ShellRun r = run(program, " ", nowhere);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "") << "nothing drawn, nothing dumped";
    const std::string errors = read_file(dir / "errors");
    EXPECT_EQ(errors.rfind(std::string(program) + ": cannot record the sound in " +
                               nowhere.string() + ": No such file or directory\n",
                           0),
              0u)
        << errors;
    EXPECT_EQ(read_file(dir / "CRAPS.DAT"), " 0  0  0  0 ");
  }
}

}  // namespace
}  // namespace felt::test
