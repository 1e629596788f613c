// lobby --cashout as a person uses it: a craps session played through real keys with the journal
// on, then the lobby run as its own process. The banks it prints must be the banks the statistics
// file held before the session and the ones F10 Y saved.
#include <cstdio>
#include <map>
#include <sstream>

#include "console/console.h"
#include "craps/craps.h"
#include "../journal/journal_fixture.h"
#include "testing/headless_backend.h"

namespace felt::journal::test {
namespace {

using Output = felt::test::ShellRun;

Output run_cashout(const std::string& journal_setting) {
  return felt::test::run_shell(journal_setting + " " + FELT_BIN_DIR + "/lobby --cashout 2>&1");
}

// The banks CRAPS.DAT in the current directory holds, as the report prints them.
std::map<char, std::string> saved_banks() {
  HeadlessBackend backend;
  Console con{backend, Pacing{0}};
  craps::CrapsGame game;
  craps::load_state(game, con);
  std::map<char, std::string> banks;
  for (int p = 1; p <= craps::kPlayers; ++p) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", double(game.players[p].bank));
    banks[static_cast<char>('A' + p - 1)] = text;
  }
  return banks;
}

struct SeatLine {
  std::string start, now;
  bool left = false;
};

std::map<char, SeatLine> craps_seats(const std::string& report) {
  std::map<char, SeatLine> seats;
  std::istringstream in(report);
  std::string line;
  bool in_craps = false;
  while (std::getline(in, line)) {
    if (line.rfind("craps,", 0) == 0) in_craps = true;
    if (line.rfind("keno,", 0) == 0) in_craps = false;
    if (!in_craps || line.size() < 3 || line[2] < 'A' || line[2] > 'H' || line[3] != ' ') continue;
    std::istringstream fields(line.substr(3));
    std::string name;
    SeatLine s;
    fields >> name >> s.start >> s.now;
    s.left = line.find("(left with") != std::string::npos;
    seats[line[2]] = s;
  }
  return seats;
}

TEST(LobbyCashout, PrintsTheBanksOfTheLastCrapsSessionAsItsStatisticsFilesHoldThem) {
  ScratchDirectory dir;
  const fs::path journal = dir.path() / "felt.db";
  fs::copy_file(fs::path(FELT_TEST_DATA) / "craps_saved_game.dat", "CRAPS.DAT");
  const auto before = saved_banks();
  // Bets from two seats, a new name, a player who leaves, rolls, and the evening kept (F10 Y).
  const std::string keys = std::string("a10\r\rb25\r\r\x04") + "Bea\re\033[20~" +
                           std::string(12, ' ') + "\033[21~Y";
  ASSERT_EQ(run_table(table_launch("craps", dir.path(), journal, keys)).status, 0);
  const auto after = saved_banks();
  ASSERT_NE(before, after) << "the session moved no money";

  const Output report = run_cashout("FELT_JOURNAL=" + journal.string());
  ASSERT_EQ(report.status, 0) << report.out;
  const auto seats = craps_seats(report.out);
  ASSERT_FALSE(seats.empty()) << report.out;
  for (const auto& [seat, line] : seats) {
    SCOPED_TRACE(std::string("seat ") + seat + "\n" + report.out);
    EXPECT_EQ(line.start, before.at(seat));
    EXPECT_EQ(line.now, after.at(seat));
  }
  // A seat left out is one nobody took: no money before or after.
  for (char seat = 'A'; seat <= 'H'; ++seat) {
    if (seats.count(seat)) continue;
    EXPECT_EQ(before.at(seat), "0.00") << seat;
    EXPECT_EQ(after.at(seat), "0.00") << seat;
  }
  EXPECT_TRUE(seats.at('E').left);
  EXPECT_NE(report.out.find("Bea"), std::string::npos);
  EXPECT_NE(report.out.find("saved and ended (F10 Y)"), std::string::npos);
}

TEST(LobbyCashout, SaysSoAndFailsWithoutAJournalOrASession) {
  ScratchDirectory dir;
  const struct {
    const char* what;
    std::string setting;
    std::string message;
  } cases[] = {
      {"default file missing", "cd " + dir.path().string() + " && unset FELT_JOURNAL &&",
       "lobby: the journal of play ./felt.db (the current directory)\n"
       "lobby: no journal of play in ./felt.db yet\n"},
      {"named file missing", "FELT_JOURNAL=" + (dir.path() / "none.db").string(),
       "lobby: the journal of play " + (dir.path() / "none.db").string() + " (FELT_JOURNAL)\n"
       "lobby: no journal of play in " + (dir.path() / "none.db").string() + " yet\n"},
      {"journal off", "FELT_JOURNAL=off", "lobby: the journal of play is off (FELT_JOURNAL=off)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Output report = run_cashout(c.setting);
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.out, c.message);
  }
  // Asking never creates a journal.
  EXPECT_FALSE(fs::exists(dir.path() / "felt.db"));
  EXPECT_FALSE(fs::exists(dir.path() / "none.db"));

  // A journal with its tables but no session yet: a table whose first open found it locked.
  {
    Database db(dir.path() / "empty.db");
    db.exec("CREATE TABLE session (id INTEGER PRIMARY KEY, table_name TEXT, started_at TEXT,"
            " ended_how TEXT); PRAGMA user_version = 1");
  }
  const Output report = run_cashout("FELT_JOURNAL=" + (dir.path() / "empty.db").string());
  EXPECT_EQ(report.status, 1);
  EXPECT_NE(report.out.find("no journal of play in"), std::string::npos) << report.out;
}

}  // namespace
}  // namespace felt::journal::test
