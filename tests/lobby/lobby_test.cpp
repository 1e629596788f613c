// The lobby on the headless back end, in a temporary current directory: which table each key
// sequence starts, the statistics files it creates for a new table (byte for byte), and quitting.
#include "lobby/menu.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "testing/files.h"
#include "testing/headless_backend.h"

namespace felt {
namespace {

namespace fs = std::filesystem;

// A fresh statistics file: the fields in free form, the end-of-file mark, zeros to fill the record.
std::string fresh_file(const std::string& fields) {
  std::string bytes = fields + '\x1A';
  bytes.resize(128, '\0');
  return bytes;
}

// Blanks and code 0 (the empty key line) both show as nothing.
std::string trimmed(std::string text) {
  const std::string_view blank(" \0", 2);
  text.erase(text.find_last_not_of(blank) + 1);
  text.erase(0, text.find_first_not_of(blank));
  return text;
}

class LobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("felt-lobby-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    old_cwd = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(old_cwd);
    fs::remove_all(dir);
  }

  // The program the lobby started, or nothing when it returned (quit).
  std::optional<std::string> run() {
    try {
      run_lobby(con);
    } catch (const ProgramStarted& started) {
      return started.program.filename().string();
    }
    return std::nullopt;
  }
  std::string row(int r) const { return con.screen().row_text(r); }

  fs::path dir, old_cwd;
  HeadlessBackend backend;
  Console con{backend, Pacing{0.0}};
};

TEST_F(LobbyTest, ShowsTheTablesAndQuit) {
  draw_lobby(con, 0);
  EXPECT_EQ(row(5).substr(38, 4), "felt");  // centred in the frame
  // Seven entries one under the other, centred between the dividers on rows 8 and 18.
  EXPECT_NE(row(10).find("C   Craps"), std::string::npos);
  EXPECT_NE(row(11).find("K   Keno"), std::string::npos);
  EXPECT_NE(row(12).find("R   Rules and odds"), std::string::npos);
  EXPECT_NE(row(13).find("S   Statistics"), std::string::npos);
  EXPECT_NE(row(14).find("O   Cash-out"), std::string::npos);
  EXPECT_NE(row(15).find("H   History of a seat"), std::string::npos);
  EXPECT_NE(row(16).find("Q   Quit"), std::string::npos);
  EXPECT_EQ(static_cast<std::uint8_t>(row(8)[15]), 0xC7);
  EXPECT_EQ(static_cast<std::uint8_t>(row(18)[15]), 0xC7);
  // The chosen entry stands out in black on white; the others do not.
  const std::string craps = con.screen().row_attrs(10), keno = con.screen().row_attrs(11);
  EXPECT_EQ(static_cast<std::uint8_t>(craps[row(10).find("Craps")]), 0x70);
  EXPECT_EQ(static_cast<std::uint8_t>(keno[row(11).find("Keno")]), 0x07);
  // A double-line frame.
  EXPECT_EQ(static_cast<std::uint8_t>(row(3)[15]), 0xC9);
  EXPECT_EQ(static_cast<std::uint8_t>(row(21)[64]), 0xBC);
}

TEST_F(LobbyTest, CreatesAMissingStatisticsFileThenStartsTheTable) {
  struct Case {
    char key;
    const char* program;
    const char* file;
    const char* other;
    std::string bytes;
  };
  const Case kCases[] = {
      {'c', "CRAPS", "CRAPS.DAT", "KENO.DAT", fresh_file(" 0  0  0  0 ")},
      {'K', "KENO", "KENO.DAT", "CRAPS.DAT", fresh_file(" 0  0  0  0  0  0 ")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.program);
    HeadlessBackend fresh_backend;
    Console fresh{fresh_backend, Pacing{0.0}};
    fresh_backend.script(key::ch(c.key));
    std::optional<std::string> started;
    try {
      run_lobby(fresh);
    } catch (const ProgramStarted& s) {
      started = s.program.filename().string();
    }
    EXPECT_EQ(started, c.program);
    EXPECT_EQ(test::read_file(c.file), c.bytes);
    EXPECT_FALSE(fs::exists(c.other));
    EXPECT_EQ(trimmed(fresh.screen().row_text(23)),
              std::string("Created ") + c.file + " for a new table");
    fs::remove(c.file);
  }
}

TEST_F(LobbyTest, AnExistingStatisticsFileIsLeftAlone) {
  const std::string saved = fresh_file("-1  1234.5  -20  17 ");
  std::ofstream("CRAPS.DAT", std::ios::binary) << saved;
  backend.script(key::ch('C'));
  EXPECT_EQ(run(), "CRAPS");
  EXPECT_EQ(test::read_file("CRAPS.DAT"), saved);
  EXPECT_EQ(trimmed(row(23)), "");
}

// A name that is there but not a file the table can read: the lobby says why and stays, and
// puts nothing in its place (the unreadable file and the FIFO are run as real programs in the
// fault tests).
TEST_F(LobbyTest, AStatisticsFileThatIsThereButUnusableIsLeftAsItIs) {
  struct Case {
    const char* what;
    void (*make)();
    const char* message;
  };
  const Case kCases[] = {
      {"a link to a missing file", [] { fs::create_symlink("GONE.DAT", "CRAPS.DAT"); },
       "CRAPS not started: CRAPS.DAT: a symbolic link to a missing file"},
      {"a link loop",
       [] {
         fs::create_symlink("LOOP.DAT", "CRAPS.DAT");
         fs::create_symlink("CRAPS.DAT", "LOOP.DAT");
       },
       "CRAPS not started: CRAPS.DAT: Too many levels of symbolic links"},
      {"a directory", [] { fs::create_directory("CRAPS.DAT"); },
       "CRAPS not started: CRAPS.DAT: not a regular file"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    c.make();
    const fs::file_status before = fs::symlink_status("CRAPS.DAT");
    HeadlessBackend case_backend;
    Console case_con{case_backend, Pacing{0.0}};
    case_backend.script(key::ch('c'));
    EXPECT_THROW(run_lobby(case_con), ScriptEnded);  // back at the menu, waiting for a key
    EXPECT_EQ(trimmed(case_con.screen().row_text(23)), c.message);
    EXPECT_EQ(fs::symlink_status("CRAPS.DAT").type(), before.type());
    EXPECT_FALSE(fs::exists(fs::symlink_status("GONE.DAT"))) << "nothing made behind a link";
  }
}

TEST_F(LobbyTest, CursorKeysMoveTheChoiceAndReturnTakesIt) {
  struct Case {
    const char* name;
    std::vector<KeyEvent> keys;
    std::optional<std::string> started;
  };
  const Case kCases[] = {
      {"Return alone", {key::kReturn}, "CRAPS"},
      {"Down", {key::kDown, key::kReturn}, "KENO"},
      {"Down twice opens the rules, Esc twice leaves",
       {key::kDown, key::kDown, key::kReturn, key::kEsc, key::kEsc}, std::nullopt},
      {"Down three times opens the statistics, Esc twice leaves",
       {key::kDown, key::kDown, key::kDown, key::kReturn, key::kEsc, key::kEsc}, std::nullopt},
      {"Down six times is Quit",
       {key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kReturn},
       std::nullopt},
      {"Up wraps to Quit", {key::kUp, key::kReturn}, std::nullopt},
      {"Down wraps to the top",
       {key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kDown,
        key::kReturn},
       "CRAPS"},
      {"End then Up five times",
       {key::kEnd, key::kUp, key::kUp, key::kUp, key::kUp, key::kUp, key::kReturn}, "KENO"},
      {"Home", {key::kDown, key::kHome, key::kReturn}, "CRAPS"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    HeadlessBackend keys_backend;
    Console keys_con{keys_backend, Pacing{0.0}};
    for (KeyEvent k : c.keys) keys_backend.script(k);
    std::optional<std::string> started;
    try {
      run_lobby(keys_con);
    } catch (const ProgramStarted& s) {
      started = s.program.filename().string();
    }
    EXPECT_EQ(started, c.started);
    EXPECT_EQ(keys_backend.keys_left(), 0u);
  }
}

TEST_F(LobbyTest, QuitLeavesACleanScreenAndNoFiles) {
  for (KeyEvent k : {key::ch('q'), key::ch('Q'), key::kEsc, key::ctrl('c')}) {
    SCOPED_TRACE(static_cast<int>(k.code));
    HeadlessBackend quit_backend;
    Console quit_con{quit_backend, Pacing{0.0}};
    quit_backend.script(k);
    try {
      run_lobby(quit_con);
    } catch (...) {
      ADD_FAILURE() << "the lobby did not return";
    }
    for (int r = 1; r <= 25; ++r) EXPECT_EQ(trimmed(quit_con.screen().row_text(r)), "") << r;
    EXPECT_EQ(quit_con.screen().cursor_row(), 1);
    EXPECT_EQ(quit_con.screen().cursor_column(), 1);
    EXPECT_EQ(quit_con.screen().attribute(), 0x07);
  }
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(LobbyTest, OtherKeysBeepAndTheMenuStays) {
  backend.script({key::ch('x'), key::f(1), key::ch('5'), key::ch('q')});
  EXPECT_EQ(run(), std::nullopt);
  ASSERT_EQ(backend.tones().size(), 3u);
  for (const RecordedTone& tone : backend.tones()) EXPECT_NEAR(tone.hertz, 800, 1);
}

TEST_F(LobbyTest, AMissingTableProgramIsReportedAndTheLobbyStays) {
  backend.missing_program("KENO");
  backend.script(key::ch('k'));
  EXPECT_THROW(run(), ScriptEnded);  // the lobby went back to waiting for a key
  EXPECT_EQ(trimmed(row(23)), "The KENO program is not installed");
  EXPECT_TRUE(fs::exists("KENO.DAT"));
}

// What felt passes on from a table that stopped: shown as plain text, never interpreted.
TEST(ErrorReportLines, KeepsTheLastTwoLinesAsPlainText) {
  struct Case {
    const char* what;
    std::string report;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"nothing", "", {}},
      {"only blanks and line ends", " \n\n  \n", {}},
      {"a report and its detail",
       "Input past end at address 0F66:01EE\ncraps: CRAPS.DAT, field 3: the file ends\n",
       {"Input past end at address 0F66:01EE", "craps: CRAPS.DAT, field 3: the file ends"}},
      {"earlier lines and empty ones go", "one\ntwo\n\nthree\n\n", {"two", "three"}},
      {"blanks around a line go, a tab is a blank", "  \tDisk full at address 1:2 \r",
       {"Disk full at address 1:2 ?"}},
      {"escape sequences and other bytes show as '?'", "a\x1b[31mb\x07" "c\xC3\xA9",
       {"a?[31mb?c??"}},
      {"a long line is cut to the row", std::string(100, 'x'), {std::string(79, 'x')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_report_lines(c.report), c.expected);
  }
}

TEST_F(LobbyTest, AReportPassedOnIsShownUntilAnotherMessage) {
  backend.script(key::ch('x'));
  EXPECT_THROW(run_lobby(con, "Input past end at address 0F66:01EE\ncraps: CRAPS.DAT, field 3"),
               ScriptEnded);
  EXPECT_EQ(trimmed(row(23)), "Input past end at address 0F66:01EE");
  EXPECT_EQ(trimmed(row(24)), "craps: CRAPS.DAT, field 3");
  EXPECT_EQ(static_cast<int>(con.screen().cell(23, 23).attr), 0x0C);  // light red on black
  EXPECT_EQ(trimmed(row(25)), "");

  // A message of the lobby's own replaces both lines.
  backend.missing_program("KENO");
  backend.script(key::ch('k'));
  EXPECT_THROW(run_lobby(con, "first\nsecond"), ScriptEnded);
  EXPECT_EQ(trimmed(row(23)), "The KENO program is not installed");
  EXPECT_EQ(trimmed(row(24)), "");
}

}  // namespace
}  // namespace felt
