// The console facade on the headless back end: what spans services (beeps written as code 7,
// number items under the fit rule, Ctrl+Break against tones, waits against type-ahead, pauses on
// the fake clock, starting a program) and the end-of-run report.
#include "console/console.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "testing/error_number.h"
#include "testing/headless_backend.h"

namespace felt {
namespace {

using test::error_number;

// Every row r of rows 1..25 gets the letter 'A' + r - 1 in column 1, so a scroll shows.
void mark_rows(Console& c) {
  // Writing through the console moves the cursor too, so a caller that cares where it stands must
  // place it afterwards. The letters run from 'A' on row 1 to 'Y' on row 25.
  for (int r = 1; r <= kRows; ++r) {
    c.move_cursor(r, 1);
    c.write_char(static_cast<std::uint8_t>('A' + r - 1));
  }
}

class ConsoleTest : public ::testing::Test {
 protected:
  // The end of a run as the program's one catch does it.
  void report_of(void (*raise)(Console&)) {
    // FAIL() returns from this function, so nothing is reported when `raise` comes back normally.
    // The report is made inside the handler, while the exception that `e` refers to is still
    // alive. `raise` is a plain function pointer, so the lambdas passed here cannot capture
    // anything.
    try {
      raise(console);
      FAIL() << "nothing raised";
    } catch (const RunTimeError& e) {
      console.report_error(&e);
    }
  }

  // Must stay declared before `console`, which is built on it: members are initialised in this
  // order and destroyed in reverse.
  HeadlessBackend backend;
  Console console{backend, Pacing{1.0}};
};

TEST_F(ConsoleTest, WrittenBellSoundsTheBeep) {
  console.write_text("a\ab");
  // An ASSERT, because indexing an empty list on the next line would be undefined.
  ASSERT_EQ(backend.tones().size(), 1u);
  EXPECT_NEAR(backend.tones()[0].hertz, 800, 1);
  EXPECT_EQ(console.screen().row_text(1).substr(0, 3), "ab ");
}

TEST_F(ConsoleTest, WriteNumberIsOneItemUnderTheFitRule) {
  struct Case {
    const char* what;
    int column;
    Int16 value;
    std::string row3_tail;  // row 3 from `column` on
    int end_row, end_column;
  };
  // A number that does not fit in the rest of its row moves whole to the next. At 78, " 5 " fills
  // columns 78 to 80 and the cursor wraps to row 4, column 1. At 79 only two columns are left, so
  // they stay blank and the three characters go to row 4, leaving the cursor in column 4.
  const Case cases[] = {
      {"' 5 ' has exactly 3 columns at 78", 78, 5, " 5 ", 4, 1},
      {"' 5 ' does not fit at 79", 79, 5, "  ", 4, 4},
      {"negative: '-12 '", 77, -12, "-12 ", 4, 1},
      {"mid-row", 10, 300, " 300 ", 3, 15},
  };
  for (const Case& c : cases) {
    console.clear_screen();
    console.move_cursor(3, c.column);
    console.write_number(c.value);
    EXPECT_EQ(console.screen().row_text(3).substr(c.column - 1, c.row3_tail.size()), c.row3_tail)
        << c.what;
    EXPECT_EQ(console.screen().cursor_row(), c.end_row) << c.what;
    EXPECT_EQ(console.screen().cursor_column(), c.end_column) << c.what;
  }
}

TEST_F(ConsoleTest, WriteNumberOfRealsAddsOneBlank) {
  console.write_number(Single{1.5f});
  console.write_number(Double{-2});
  // " 1.5 " takes five columns and "-2 " three; the last two blanks compared are untouched screen.
  EXPECT_EQ(console.screen().row_text(1).substr(0, 10), " 1.5 -2   ");
}

TEST_F(ConsoleTest, WriteFormattedHasNoFitRule) {
  console.move_cursor(3, 79);
  console.write_formatted("###", Int16{5});
  // The pattern gives "  5", which is split at the edge: two blanks in columns 79 and 80, then the
  // digit on row 4. A pattern with no number field is an error.
  EXPECT_EQ(console.screen().row_text(3).substr(78), "  ");
  EXPECT_EQ(console.screen().cell(4, 1).code, '5');
  EXPECT_EQ(error_number([&] { console.write_formatted("abc", Int16{5}); }), kIllegalFunctionCall);
}

TEST_F(ConsoleTest, PendingBreakTurnsTheNextToneIntoTheBreakStop) {
  console.request_break();
  // Throwing does not use up the request: all three calls stop, and it stays pending until
  // read_key hands it over as code 3.
  EXPECT_THROW(console.beep(), BreakStop);
  EXPECT_THROW(console.play_tone(440, 1), BreakStop);
  EXPECT_THROW(console.write_text("a\ab"), BreakStop);
  EXPECT_EQ(console.screen().row_text(1).substr(0, 2), "a ") << "the run stops at the bell";
  EXPECT_TRUE(backend.tones().empty());
  EXPECT_EQ(console.read_key(), "\x03");
  console.beep();  // answered: sound works again
  EXPECT_EQ(backend.tones().size(), 1u);
}

TEST_F(ConsoleTest, BreakFromOutsideStopsSoundAndDropsKeyText) {
  console.set_key_text(1, "XYZ");
  backend.type_ahead(key::f(1));
  // Takes only the first character, so "YZ" is still waiting when the break arrives.
  EXPECT_EQ(console.read_key(), "X");
  console.play_tone(440, 10);
  const int stops_before = backend.stops();
  backend.press_break();
  EXPECT_EQ(console.read_key(), "\x03");
  EXPECT_GT(backend.stops(), stops_before);
  EXPECT_EQ(console.read_key(), "") << "the rest of the key text is gone";
}

TEST_F(ConsoleTest, BreakFromOutsideBeforeAToneEndsTheRun) {
  backend.press_break();
  EXPECT_THROW(console.play_tone(440, 1), BreakStop);
  EXPECT_GE(backend.stops(), 1);
}

TEST_F(ConsoleTest, BreakFromOutsideDuringAPauseSilencesTheSpeaker) {
  console.play_tone(440, 40);
  backend.press_break();
  // Counted after press_break, so only a stop made during the pause can satisfy the check below.
  const int stops_before = backend.stops();
  console.busy_pause(10, CounterKind::integer);
  EXPECT_GT(backend.stops(), stops_before);
  EXPECT_EQ(console.read_key(), "\x03");
}

TEST_F(ConsoleTest, FlushEatsTypeAheadButNeverScriptedKeys) {
  backend.type_ahead(key::ch('a'));
  backend.type_ahead(key::ch('b'));
  backend.script({key::ch('c'), key::kReturn});
  console.flush_keyboard(30);
  // Both scripted keys survive the flush. Once they are used up, wait_key throws ScriptEnded
  // instead of waiting for ever.
  EXPECT_EQ(backend.keys_left(), 2u);
  EXPECT_EQ(console.wait_key(), "c");
  EXPECT_EQ(console.wait_key(), "\r");
  EXPECT_THROW(console.wait_key(), ScriptEnded);
}

TEST_F(ConsoleTest, WaitKeyPresentsFirstAndTakesTypeAheadBeforeScript) {
  backend.script(key::ch('s'));
  backend.type_ahead(key::ch('t'));
  // The scripted key is queued first and still comes second, so the order depends on the source
  // and not on arrival.
  const int presents = backend.presents();
  EXPECT_EQ(console.wait_key(), "t");
  EXPECT_EQ(backend.presents(), presents + 1);
  EXPECT_EQ(console.wait_key(), "s");
}

TEST_F(ConsoleTest, WaitKeyDeliversKeyTexts) {
  console.set_key_text(2, "GO\r");
  backend.script(key::f(2));
  EXPECT_EQ(console.wait_key(), "G");
  EXPECT_EQ(console.wait_key(), "O");
  EXPECT_EQ(console.wait_key(), "\r");
}

TEST_F(ConsoleTest, BusyPauseSleepsOnTheClockByPace) {
  const TimePoint t0 = backend.now();
  console.busy_pause(100, CounterKind::single);
  // The clock is fake, so the elapsed time can be compared exactly, with no tolerance.
  EXPECT_EQ(backend.now() - t0, 100 * count_duration(CounterKind::single));
  EXPECT_GE(backend.presents(), 1) << "the frame is shown before the pause";

  HeadlessBackend fast;
  // A second console is needed because the pace is given at construction. Pace 0 makes even a long
  // pause take no time at all.
  Console instant(fast, Pacing{0.0});
  instant.busy_pause(1000, CounterKind::integer);
  EXPECT_EQ(fast.now(), fast.start_time());
}

TEST_F(ConsoleTest, TimeOfDayFromTheBackEndClock) {
  backend.set_local_time({9, 5, 3, 50});
  // The seconds read 04 although the third field is 3: the fourth field counts towards them.
  EXPECT_EQ(console.time_of_day(), "09:05:04");
}

TEST_F(ConsoleTest, StartProgramMissingIsFileNotFoundAndChangesNothing) {
  // Registered in lower case and started in upper case, so the match must ignore case. The unmoved
  // cursor shows that the failure comes before the new line a successful start makes.
  backend.missing_program("lobby");
  console.move_cursor(5, 7);
  EXPECT_EQ(error_number([&] { console.start_program("LOBBY"); }), kFileNotFound);
  EXPECT_EQ(console.screen().cursor_row(), 5);
  EXPECT_EQ(console.screen().cursor_column(), 7);
}

TEST_F(ConsoleTest, StartProgramMakesOneNewLineStopsSoundAndPresents) {
  console.move_cursor(5, 7);
  console.play_tone(440, 10);
  // The headless back end signals a successful start by throwing ProgramStarted, which carries the
  // resolved path, so a normal return is a failure.
  try {
    console.start_program("LOBBY");
    FAIL() << "start_program returned";
  } catch (const ProgramStarted& started) {
    EXPECT_EQ(started.program, "/headless/LOBBY");
  }
  EXPECT_EQ(console.screen().cursor_row(), 6);
  EXPECT_EQ(console.screen().cursor_column(), 1);
  EXPECT_GE(backend.stops(), 1);
  EXPECT_GE(backend.presents(), 1);
}

TEST_F(ConsoleTest, FileNotFoundReportLandsOnRow2) {
  backend.missing_program("CRAPS");
  report_of([](Console& c) { c.start_program("CRAPS"); });
  const std::string row2 = console.screen().row_text(2);
  EXPECT_EQ(row2.substr(0, 26), "File not found at address ");
  EXPECT_EQ(row2[30], ':');
  EXPECT_EQ(row2.substr(35), std::string(45, ' '));
  // Only the shape of the address is checked: four hexadecimal digits, the colon at index 30, four
  // more digits, then 45 blanks to fill the 80 columns.
  for (int i : {26, 27, 28, 29, 31, 32, 33, 34}) {
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(row2[i])) || (row2[i] >= 'A' && row2[i] <= 'F'))
        << row2;
  }
  EXPECT_EQ(console.screen().row_text(1), std::string(80, ' '));
  EXPECT_EQ(console.screen().cursor_row(), 3);
  EXPECT_EQ(console.screen().cursor_column(), 1);
}

TEST_F(ConsoleTest, ReportFromRow25ScrollsOncePerNewLine) {
  mark_rows(console);
  console.set_colors(14, 1);
  console.move_cursor(25, 10);
  report_of([](Console& c) { c.set_colors(99, 0); });
  const Screen& s = console.screen();
  // Two scrolls, one for the new line before the report and one for the new line after it, so row
  // r now shows the letter of row r + 2: row 1 has 'C'. The message was written on row 24 and the
  // second scroll lifted it to row 23. Row 25 takes no part.
  for (int r = 1; r <= 21; ++r) EXPECT_EQ(s.cell(r, 1).code, 'A' + r + 1) << "row " << r;
  EXPECT_EQ(s.row_text(23).substr(0, 33), "Illegal function call at address ");
  // Background 1 times 16 plus foreground 14; the rejected set_colors(99, 0) changed neither.
  EXPECT_EQ(s.cell(23, 1).attr, 0x1E) << "written in the current colours";
  EXPECT_EQ(s.row_text(24), std::string(80, ' '));
  EXPECT_EQ(s.cell(25, 1).code, 'Y') << "row 25 as it was";
  EXPECT_EQ(s.cursor_row(), 24);
  EXPECT_EQ(s.cursor_column(), 1);
}

TEST_F(ConsoleTest, BreakStopReport) {
  console.move_cursor(4, 12);
  console.request_break();
  try {
    console.beep();
    FAIL() << "no break stop";
  } catch (const BreakStop&) {
    // A break stop is not caught as a RunTimeError, so report_of cannot be used here. A null error
    // selects the "*Break*" text, which has no address.
    console.report_error(nullptr);
  }
  EXPECT_EQ(console.screen().row_text(5), "*Break*" + std::string(73, ' '));
  EXPECT_EQ(console.screen().cursor_row(), 6);
}

TEST_F(ConsoleTest, ReportSwitchesKeyLineOffStopsSoundAndPresents) {
  console.show_key_line(true);
  console.play_tone(440, 10);
  const int presents = backend.presents();
  // Raises because the key line is on; without it, row 25 is a valid position, as mark_rows shows.
  report_of([](Console& c) { c.move_cursor(25, 1); });
  EXPECT_FALSE(console.screen().key_line_shown());
  // Switching the key line off leaves code 0 in row 25, not the code 32 blanks that other empty
  // rows hold.
  EXPECT_EQ(console.screen().row_text(25), std::string(80, '\0'));
  EXPECT_GE(backend.stops(), 1);
  EXPECT_EQ(backend.presents(), presents + 1);
}

class ConsoleFiles : public ConsoleTest {
 protected:
  void SetUp() override {
    // Named after the running test, so tests running side by side do not share a directory.
    // Clearing it first removes what an interrupted run left behind.
    dir = std::filesystem::path(::testing::TempDir()) /
          ("console_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  static std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path dir;
};

TEST_F(ConsoleFiles, MissingDataFileReportLandsOnRow2) {
  // Static so that the captureless lambda can reach it, and assigned separately so that a repeated
  // run in the same process picks up the current path.
  static std::string missing;
  missing = (dir / "CRAPS.DAT").string();
  report_of([](Console& c) { c.open_data_file("I", 1, missing); });
  EXPECT_EQ(console.screen().row_text(2).substr(0, 26), "File not found at address ");
  EXPECT_EQ(console.screen().cursor_row(), 3);
}

TEST_F(ConsoleFiles, ReportLeavesThePreviousFileWhenASaveIsCutShort) {
  const std::filesystem::path target = dir / "STATS.DAT";
  { std::ofstream(target, std::ios::binary) << "OLD"; }
  // Left open on purpose: output replaces the target only when the file is closed, and the error
  // strikes before that. The report must then drop the unfinished output, leaving "OLD" in place
  // and one entry in the directory.
  console.open_data_file("O", 1, target.string());
  console.write_fields(1, true, Int16{5}, std::string_view("NAME"));
  report_of([](Console& c) { c.move_cursor(0, 1); });
  EXPECT_EQ(contents(target), "OLD");
  int entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 1) << "no half-written file left beside it";
}

}  // namespace
}  // namespace felt
