// The three programs' command lines: --help tells a newcomer the keys, the files and the FELT_
// variables without touching the terminal; anything else is refused in one line with status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace felt {
namespace {

struct Output {
  int status = -1;
  std::string text;
};

Output run(const std::string& command) {
  Output out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.text.append(buffer, n);
  const int raw = pclose(pipe);
  out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

std::string program(const char* name) { return std::string("'" FELT_BIN_DIR "/") + name + "'"; }

TEST(CommandLine, HelpNamesKeysFilesAndVariables) {
  struct Case {
    const char* name;
    std::vector<std::string> mentions;  // beyond what every program's help says
  };
  const Case kCases[] = {
      {"craps", {"CRAPS.DAT", "A-H", "Ctrl+A-H", "Space", "F1", "F9", "F10", "Shift+Tab", "Esc"}},
      {"keno", {"KENO.DAT", "A-O", "Ctrl+A-O", "Space", "F1", "F9", "F10", "Shift+Tab", "Esc"}},
      {"lobby", {"CRAPS.DAT", "KENO.DAT", "C ", "K ", "R ", "Q, Esc", "Return"}},
  };
  const std::vector<std::string> kEveryone = {"FELT_PACE", "FELT_SOUND=off", "wav:FILE",
                                              "alsa:DEVICE", "FELT_DUMP=cells", "--version"};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // No terminal, and TERM unset: help must not need one.
    const Output help = run("env -u TERM " + program(c.name) + " --help </dev/null 2>&1");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.text.rfind(std::string("Usage: ") + c.name, 0), 0u) << help.text;
    EXPECT_EQ(help.text.find('\x1b'), std::string::npos) << "escape sequences in the help";
    std::vector<std::string> mentions = c.mentions;
    mentions.insert(mentions.end(), kEveryone.begin(), kEveryone.end());
    for (const std::string& m : mentions) {
      EXPECT_NE(help.text.find(m), std::string::npos) << "no " << m << " in:\n" << help.text;
    }
  }
}

TEST(CommandLine, VersionAndStrayArguments) {
  for (const char* name : {"craps", "keno", "lobby"}) {
    SCOPED_TRACE(name);
    const Output version = run(program(name) + " --version </dev/null");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.text.rfind(std::string(name) + " (felt) ", 0), 0u) << version.text;
    for (const char* args : {"--bogus", "--help extra", "CRAPS.DAT"}) {
      const Output stray = run(program(name) + " " + args + " </dev/null 2>&1");
      EXPECT_EQ(stray.status, 2) << args;
      EXPECT_EQ(stray.text.find('\n'), stray.text.size() - 1) << "one line: " << stray.text;
    }
  }
}

}  // namespace
}  // namespace felt
