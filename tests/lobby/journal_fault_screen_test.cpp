// A journal fault met while a table's screen is up, in a real pseudo-terminal read back through
// a terminal emulator (testing/pty_screen.h): the table's screen must stay the table's, and the
// report must come once the terminal is given back, where the shell's screen keeps it.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "../journal/journal_builder.h"
#include "testing/files.h"
#include "testing/needed_tool.h"
#include "testing/process.h"
#include "testing/pty_screen.h"

namespace felt::test {
namespace {

TEST(JournalFaultScreen, TheReportWaitsUntilTheTerminalIsRestored) {
  FELT_NEEDS_TOOL(!pyte_python().empty(), "terminal", "python3-pyte");
  ScratchDirectory dir("pty-journal");
  write_file(dir.path() / "CRAPS.DAT", " 0  0  0  0 ");
  // Another process holds the journal's write lock for the whole run: the table opens it (a
  // reader never waits in WAL mode) and meets the fault at its first write, once its busy wait
  // is over. At pace 1 the screen has been presented by then.
  journal::test::JournalBuilder holder(dir.path() / "felt.db");
  holder.db().exec("PRAGMA journal_mode = WAL");
  holder.db().exec("BEGIN IMMEDIATE");
  const std::string report = "craps: journal off: felt.db: database is locked";
  {
    PtyScreen terminal(dir.path());
    ASSERT_TRUE(terminal.start("env FELT_PACE=1 FELT_SOUND=off FELT_JOURNAL=felt.db " +
                               quoted((fs::path(FELT_BIN_DIR) / "craps").string())));
    ASSERT_TRUE(terminal.wait_for_text("Place ALL bets now")) << terminal.screen();
    EXPECT_EQ(terminal.screen().find("journal"), std::string::npos)
        << "the table's screen:\n" << terminal.screen();
    ASSERT_TRUE(terminal.signal(SIGTERM));
    ASSERT_TRUE(terminal.wait_for([&] { return terminal.dead(); })) << terminal.screen();
    EXPECT_EQ(terminal.exit_status(), 128 + SIGTERM);
    EXPECT_TRUE(terminal.wait_for_history(report)) << terminal.history();
    // After the terminal is back (the cursor shown again).
    const std::string raw = terminal.raw();
    const std::size_t written = raw.rfind(report);
    ASSERT_NE(written, std::string::npos) << raw;
    const std::size_t cursor_shown = raw.rfind("\x1b[?25h");
    ASSERT_NE(cursor_shown, std::string::npos);
    EXPECT_LT(cursor_shown, written);
  }
  holder.db().exec("ROLLBACK");
}

}  // namespace
}  // namespace felt::test
