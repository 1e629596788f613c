// The chain of programs as real processes: a table that hands over to the lobby has unwound
// before the lobby starts (its journal closed, its lock let go, the terminal put back), and only
// what it hands over crosses; and the felt command's question after an end, answered by the
// lobby with the policy felt-web follows too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/files.h"
#include "testing/needed_tool.h"
#include "testing/process.h"
#include "testing/pty_screen.h"

namespace felt::test {
namespace {

const fs::path kBin = FELT_BIN_DIR;
const std::string kF10 = "\x1b[21~";

// Stands in for the lobby beside a copy of craps: notes what the table left when it handed over.
constexpr const char* kProbe =
    "#!/bin/sh\n"
    "{\n"
    "  for f in felt.db-wal felt.db-shm; do [ ! -e \"$f\" ] || echo \"$f left\"; done\n"
    "  flock -n .CRAPS.DAT.lock true || echo 'table lock held'\n"
    "  echo \"report=${FELT_JOURNAL_REPORT-none}\"\n"
    "  echo \"sound=${FELT_SOUND_RECORDING-none}\"\n"
    "  if [ -t 0 ]; then stty -g > stty.handed; fi\n"
    "} > handed.tmp\n"
    "mv handed.tmp handed-over\n";

class ProgramChain : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = make_temp_dir("program-chain");
    ASSERT_FALSE(dir_.empty());
    fs::create_directory(dir_ / "bin");
    fs::copy_file(kBin / "craps", dir_ / "bin/craps");
    std::ofstream(dir_ / "bin/lobby") << kProbe;
    fs::permissions(dir_ / "bin/lobby", fs::perms::owner_all);
    fs::copy_file(fs::path(FELT_TEST_DATA) / "craps_saved_game.dat", dir_ / "CRAPS.DAT");
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  fs::path dir_;
};

// A roll, then F10 Y: the table keeps the day and starts the lobby.
TEST_F(ProgramChain, ATableHandsOverOnlyOnceItHasUnwound) {
  struct Case {
    const char* name;
    std::string journal;         // FELT_JOURNAL
    std::string handed_report;   // the report the lobby is handed, or the start of it
  };
  const Case cases[] = {
      {"a journal written", "felt.db", "report=none"},
      // A journal that cannot be opened: the table's report goes on to the lobby.
      {"a journal off", "adirectory", "report=craps: journal off: adirectory"},
  };
  for (const Case& c : cases) {
    fs::remove_all(dir_ / "adirectory");
    fs::create_directory(dir_ / "adirectory");
    fs::remove(dir_ / "handed-over");
    const ShellRun r = run_shell("cd " + quoted(dir_.string()) + " && printf ' %sY' '" + kF10 +
                                 "' | env FELT_PACE=0 FELT_SOUND=wav:sound.wav FELT_JOURNAL=" +
                                 c.journal + " bin/craps >/dev/null 2>err; echo $?");
    EXPECT_EQ(r.out, "0\n") << c.name << ": " << read_file(dir_ / "err");
    const std::string handed = read_file(dir_ / "handed-over");
    EXPECT_EQ(handed.find("left"), std::string::npos) << c.name << ": journal not closed\n"
                                                      << handed;
    EXPECT_EQ(handed.find("table lock held"), std::string::npos) << c.name << "\n" << handed;
    EXPECT_NE(handed.find(c.handed_report), std::string::npos) << c.name << "\n" << handed;
    // The recording goes on in the lobby, on the same time line.
    EXPECT_NE(handed.find(":sound.wav\n"), std::string::npos) << c.name << "\n" << handed;
  }
  EXPECT_TRUE(fs::exists(dir_ / "felt.db"));
}

TEST_F(ProgramChain, TheLobbyStartsOnTheTerminalAsTheUserHadIt) {
  FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
  PtyScreen t(dir_);
  ASSERT_TRUE(t.start("sh -c " + quoted("stty -g > stty.before; FELT_PACE=0 FELT_SOUND=off "
                                        "exec bin/craps")));
  ASSERT_TRUE(t.wait_for_text("Place ALL bets now")) << t.screen();
  ASSERT_TRUE(t.press("F10"));
  ASSERT_TRUE(t.wait_for_text("Do you want to save scores")) << t.screen();
  ASSERT_TRUE(t.type("Y"));
  ASSERT_TRUE(t.wait_for([&] { return t.dead(); })) << t.screen();
  const std::string handed = read_file(dir_ / "handed-over");
  EXPECT_EQ(handed.find("left"), std::string::npos) << handed;
  const std::string before = read_file(dir_ / "stty.before");
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(read_file(dir_ / "stty.handed"), before);
  const TerminalState after = t.state();
  EXPECT_FALSE(after.alternate);
  EXPECT_TRUE(after.cursor_visible);
  EXPECT_TRUE(after.colours_default);
}

// The felt command asks the lobby what comes after each end; a table's report is handed on as
// felt-web hands it on.
TEST_F(ProgramChain, TheLobbyAnswersTheFeltCommandAfterAnEnd) {
  std::ofstream(dir_ / "errors") << "craps: starting\nInput past end at address 1A2B:0040\n"
                                    "craps: CRAPS.DAT, field 3: the file ends before this field\n";
  struct Case {
    const char* status;
    std::string out;
    int answer;
  };
  const Case cases[] = {
      {"62",
       "Input past end at address 1A2B:0040\n"
       "craps: CRAPS.DAT, field 3: the file ends before this field\n",
       0},
      {"137", "felt: the program was stopped by signal 9 (SIGKILL); the terminal was put back\n",
       4},
      {"0", "", 1},
      {"129", "", 1},
      {"sixty", "", 2},
  };
  for (const Case& c : cases) {
    const ShellRun r = run_shell(quoted((kBin / "lobby").string()) + " --after-end " + c.status +
                                 " " + quoted((dir_ / "errors").string()) + " 2>/dev/null");
    EXPECT_EQ(r.out, c.out) << c.status;
    EXPECT_EQ(r.status, c.answer) << c.status;
  }
}

}  // namespace
}  // namespace felt::test
