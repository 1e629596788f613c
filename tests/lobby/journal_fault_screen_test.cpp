// A journal fault met while a table's screen is up, in a real pseudo-terminal read back through
// a terminal emulator (pty_screen.py, on pyte): the table's screen must stay the table's, and the
// report must come once the terminal is given back, where the shell's screen keeps it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../journal/journal_builder.h"
#include "testing/files.h"
#include "testing/process.h"

namespace felt::test {
namespace {

namespace fs = std::filesystem;

const fs::path kBin = FELT_BIN_DIR;
const fs::path kHelper = fs::path(FELT_TEST_DATA).parent_path() / "lobby" / "pty_screen.py";

TEST(JournalFaultScreen, TheReportWaitsUntilTheTerminalIsRestored) {
  if (run_shell("/usr/bin/python3 -c 'import pyte' 2>/dev/null").status != 0)
    GTEST_SKIP() << "python3-pyte is not installed";
  const fs::path dir = make_temp_dir("pty-journal");
  ASSERT_FALSE(dir.empty());
  write_file(dir / "CRAPS.DAT", " 0  0  0  0 ");
  // Another process holds the journal's write lock for the whole run: the table opens it (a
  // reader never waits in WAL mode) and meets the fault at its first write, once its busy wait
  // is over. At pace 1 the screen has been presented by then.
  journal::test::JournalBuilder holder(dir / "felt.db");
  holder.db().exec("PRAGMA journal_mode = WAL");
  holder.db().exec("BEGIN IMMEDIATE");

  std::ofstream(dir / "steps") << "wait Place ALL bets now\nscreen seen\nsignal TERM\nexit\n";
  const ShellRun r = run_shell("cd " + quoted(dir.string()) +
                               " && TERM=xterm-256color LC_ALL=C.UTF-8 FELT_PACE=1 "
                               "FELT_SOUND=off FELT_JOURNAL=felt.db timeout -s KILL 240 "
                               "/usr/bin/python3 " + quoted(kHelper.string()) + " " +
                               quoted(dir.string()) + " steps " +
                               quoted((kBin / "craps").string()) + " 2>&1");
  holder.db().exec("ROLLBACK");
  ASSERT_EQ(r.status, 0) << r.out;

  const std::string seen = read_file(dir / "seen");
  ASSERT_NE(seen.find("Place ALL bets now"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("journal"), std::string::npos) << "the table's screen:\n" << seen;
  // After the terminal is back (the cursor shown again), on the shell's screen.
  const std::string raw = read_file(dir / "output.raw");
  const std::size_t report = raw.rfind("craps: journal off: felt.db: database is locked");
  ASSERT_NE(report, std::string::npos) << raw;
  const std::size_t cursor_shown = raw.rfind("\x1b[?25h");
  ASSERT_NE(cursor_shown, std::string::npos);
  EXPECT_LT(cursor_shown, report);
  EXPECT_NE(read_file(dir / "end.txt").find("craps: journal off:"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace felt::test
