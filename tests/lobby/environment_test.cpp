// The FELT_ variables as a person mistypes them: each real program says on standard error which
// value it did not understand and what it does instead, once for the whole chain of programs,
// and then runs exactly as with the variable unset.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/settings.h"

namespace felt {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;
  std::string screen;  // standard output: the scripted run's last screen
  std::string errors;  // standard error
};

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class EnvironmentValues : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "felt-env-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The lobby in a fresh directory with `keys` piped in; `setting` (NAME=VALUE) is put after the
  // quiet defaults, so it overrides them.
  ProgramRun run(const std::string& setting, const std::string& keys) {
    const fs::path work = dir_ / std::to_string(runs_++);
    fs::create_directory(work);
    std::ofstream(work / "keys", std::ios::binary) << keys;
    std::ofstream(work / "setting", std::ios::binary) << setting;
    const std::string command = "cd '" + work.string() +
                                "' && env FELT_PACE=0 FELT_SOUND=off \"$(cat setting)\" '" +
                                FELT_BIN_DIR "/lobby' < keys 2>errors";
    ProgramRun result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
      result.screen.append(buffer, n);
    }
    const int raw = pclose(pipe);
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.errors = read_bytes(work / "errors");
    return result;
  }

  fs::path dir_;
  int runs_ = 0;
};

TEST_F(EnvironmentValues, NotUnderstoodIsSaidOnceAndTheDefaultKept) {
  const std::string pace = ": the normal pace (1) is kept\n";
  const std::string sound = ": the default sound device is used\n";
  struct Case {
    std::string setting;
    std::string keys;     // "q" quits at once; "c" starts craps, which starts with the lobby's
                          // environment
    std::string warning;  // all of standard error; empty for a value understood
  };
  const Case cases[] = {
      // Not understood.
      {"FELT_PACE=abc", "q", "lobby: FELT_PACE=abc is not a number of 0 or more" + pace},
      {"FELT_PACE=-1", "q", "lobby: FELT_PACE=-1 is not a number of 0 or more" + pace},
      {"FELT_PACE=inf", "q", "lobby: FELT_PACE=inf is not a number of 0 or more" + pace},
      {"FELT_PACE=2x", "q", "lobby: FELT_PACE=2x is not a number of 0 or more" + pace},
      {"FELT_SOUND=bogus", "c",
       "lobby: FELT_SOUND=bogus is not off, wav:FILE or alsa:DEVICE" + sound},
      {"FELT_SOUND=wav:", "c",
       "lobby: FELT_SOUND=wav: is not off, wav:FILE or alsa:DEVICE" + sound},
      {"FELT_SOUND=alsa", "q",
       "lobby: FELT_SOUND=alsa is not off, wav:FILE or alsa:DEVICE" + sound},
      {"FELT_DUMP=glyph", "c",
       "lobby: FELT_DUMP=glyph is not cells: a scripted run's screen is dumped as glyphs\n"},
      // Control bytes of a value are not passed on to the terminal.
      {"FELT_SOUND=\x1b[2J", "q", "lobby: FELT_SOUND=?[2J is not off, wav:FILE or alsa:DEVICE" +
                                      sound},
      // Understood: nothing is said.
      {"FELT_PACE=", "q", ""},
      {"FELT_PACE=0.5", "q", ""},
      {"FELT_SOUND=", "q", ""},
      {"FELT_SOUND=wav:tones.wav", "c", ""},
      {"FELT_DUMP=", "c", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting + ", keys " + c.keys);
    const ProgramRun run = this->run(c.setting, c.keys);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, c.warning);
    // The same run as with the variable unset: the default's screen.
    EXPECT_EQ(run.screen, this->run("FELT_UNSET_HERE=1", c.keys).screen);
  }
}

TEST(SoundSetting, NamesWhereTheTonesGo) {
  using Kind = SoundSetting::Kind;
  struct Case {
    const char* text;
    bool understood;
    Kind kind;
    const char* target;
  };
  const Case cases[] = {
      {"", true, Kind::device, ""},
      {"off", true, Kind::off, ""},
      {"wav:out.wav", true, Kind::wav, "out.wav"},
      {"wav:/tmp/a:b.wav", true, Kind::wav, "/tmp/a:b.wav"},
      {"alsa:null", true, Kind::alsa, "null"},
      {"alsa:hw:1,0", true, Kind::alsa, "hw:1,0"},
      {"wav:", false, Kind::device, ""},   // no file named
      {"alsa:", false, Kind::device, ""},  // no device named
      {"OFF", false, Kind::device, ""},
      {"on", false, Kind::device, ""},
      {" off", false, Kind::device, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<SoundSetting> setting = sound_setting(c.text);
    ASSERT_EQ(setting.has_value(), c.understood);
    if (!setting) continue;
    EXPECT_EQ(setting->kind, c.kind);
    EXPECT_EQ(setting->target, c.target);
  }
}

}  // namespace
}  // namespace felt
