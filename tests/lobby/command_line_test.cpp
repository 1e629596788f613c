// The three programs' command lines: --help tells a newcomer the keys, the files and the FELT_
// variables without touching the terminal; anything else is refused in one line with status 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/process.h"

namespace felt::test {
namespace {

std::string program(const char* name) { return std::string("'" FELT_BIN_DIR "/") + name + "'"; }

TEST(CommandLine, HelpNamesKeysFilesAndVariables) {
  struct Case {
    const char* name;
    std::vector<std::string> mentions;  // beyond what every program's help says
  };
  const Case kCases[] = {
      {"craps", {"CRAPS.DAT", "A-H", "Ctrl+A-H", "Space", "F1", "F9", "F10", "Shift+Tab", "Esc"}},
      {"keno", {"KENO.DAT", "A-O", "Ctrl+A-O", "Space", "F1", "F9", "F10", "Shift+Tab", "Esc"}},
      {"lobby", {"CRAPS.DAT", "KENO.DAT", "C ", "K ", "R ", "S ", "Q, Esc", "Return", "--report"}},
  };
  const std::vector<std::string> kEveryone = {"FELT_PACE", "FELT_SOUND=off", "wav:FILE",
                                              "alsa:DEVICE", "FELT_DUMP=cells", "--version"};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // No terminal, and TERM unset: help must not need one.
    const ShellRun help = run_shell("env -u TERM " + program(c.name) + " --help </dev/null 2>&1");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + c.name, 0), 0u) << help.out;
    EXPECT_EQ(help.out.find('\x1b'), std::string::npos) << "escape sequences in the help";
    std::vector<std::string> mentions = c.mentions;
    mentions.insert(mentions.end(), kEveryone.begin(), kEveryone.end());
    for (const std::string& m : mentions) {
      EXPECT_NE(help.out.find(m), std::string::npos) << "no " << m << " in:\n" << help.out;
    }
  }
}

// Every program the installation puts in bin/, the felt command included: both options, and a
// stray argument refused in one line on standard error under the program's own name (felt
// passes most of its work to the lobby, whose name must not show through).
TEST(CommandLine, EveryProgramAnswersHelpAndVersionUnderItsOwnName) {
  for (const std::string name : {"felt", "lobby", "craps", "keno", "felt-web"}) {
    SCOPED_TRACE(name);
    const ShellRun help = run_shell(program(name.c_str()) + " --help </dev/null 2>&1");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: " + name + " ", 0), 0u) << help.out;
    const ShellRun version = run_shell(program(name.c_str()) + " --version </dev/null 2>&1");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind(name + " (felt) ", 0), 0u) << version.out;
    EXPECT_EQ(version.out.find('\n'), version.out.size() - 1) << "one line: " << version.out;
    for (const char* args : {"--bogus", "--help extra", "CRAPS.DAT"}) {
      SCOPED_TRACE(args);
      const ShellRun stray =
          run_shell(program(name.c_str()) + " " + args + " </dev/null 2>&1 >/dev/null");
      EXPECT_EQ(stray.status, 2);
      EXPECT_EQ(stray.out.rfind(name + ": ", 0), 0u) << stray.out;
      EXPECT_EQ(stray.out.find('\n'), stray.out.size() - 1) << "one line: " << stray.out;
    }
  }
}

}  // namespace
}  // namespace felt::test
