// The real craps program in scripted mode (keys on standard input, FELT_PACE=0) in a scratch
// directory: players name themselves and bet by keys on several kinds of spot, the dice roll, F10
// and Y save. The dice come from the clock's seed, so the expected state is worked out from the
// dice the file records; then a restart must show the same game, and save it unchanged.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/process.h"
#include "tests/craps/craps_fixture.h"

namespace felt::craps::test {
namespace {

// Terminal sequences the scripted back end decodes.
const std::string kF3 = "\x1bOR", kF5 = "\x1b[15~", kF6 = "\x1b[17~", kF10 = "\x1b[21~";
const std::string kHome = "\x1b[H", kEnd = "\x1b[F", kLeft = "\x1b[D", kRight = "\x1b[C";

struct DatFile {
  std::vector<double> numbers;  // fields 1..172
  std::vector<std::string> names;
  double field(int n) const { return numbers.at(static_cast<std::size_t>(n - 1)); }
  // Player p's k-th field (0 bank ... 6 hardway_flag).
  double player(int p, int k) const { return field(17 + 7 * (p - 1) + k); }
};

DatFile parse(const std::string& bytes) {
  DatFile dat;
  const std::size_t quote = bytes.find('"');
  std::istringstream in(bytes.substr(0, quote));
  for (std::string token; in >> token;) dat.numbers.push_back(std::stod(token));
  for (std::size_t at = quote; at != std::string::npos && at < bytes.size();) {
    const std::size_t close = bytes.find('"', at + 1);
    if (close == std::string::npos) break;
    dat.names.push_back(bytes.substr(at + 1, close - at - 1));
    at = bytes.find('"', close + 1);
  }
  return dat;
}

const std::filesystem::path kCraps = std::filesystem::path(FELT_BIN_DIR) / "craps";

class CrapsProgram : public ::testing::Test {
 protected:
  // Runs craps with `keys` on standard input; returns the screen dump it prints.
  std::string run(const std::string& keys) {
    return felt::test::run_child(felt::test::launch(kCraps, dir.path(), keys)).screen;
  }
  std::string dat() { return read_file(dir.path() / "CRAPS.DAT"); }
  static std::string row(const std::string& dump, int r) {
    std::istringstream in(dump);
    std::string line;
    for (int k = 1; k <= r; ++k) std::getline(in, line);
    return line;
  }

  ScratchDirectory dir;
};

TEST_F(CrapsProgram, BetsRollSaveAndRestart) {
  write_file(dir.path() / "CRAPS.DAT", " 0  0  0  0 \x1a");
  std::string keys;
  keys += "\x01" "Ann\r";                                     // Ctrl+A names player A
  keys += "a10\r" + kF5 + "\r";                               // A: pass line 10
  keys += "b25\r\r";                                          // B: field 25
  keys += "c5\r" + kHome + kRight + kRight + kRight + "\r";   // C: place 6, 5
  keys += "d10\r" + kEnd + kLeft + kLeft + kLeft + "\r";      // D: hard six 10
  keys += "e10\r" + kRight + kRight + kRight + "\r";          // E: any seven 10
  keys += "f80\r" + kF6 + "\r";                               // F: don't pass, cut to 50
  keys += "g10\r" + kF3 + "\r" + kRight + "\r";               // G: come is illegal; place 4
  keys += " ";                                                // the roll
  keys += kF10 + "y";
  run(keys);

  const DatFile file = parse(dat());
  ASSERT_EQ(file.numbers.size(), 172u) << dat();
  ASSERT_EQ(file.names.size(), 8u);
  const int d1 = static_cast<int>(file.field(14)), d2 = static_cast<int>(file.field(15));
  const int t = d1 + d2;
  ASSERT_GE(d1, 1);
  ASSERT_LE(d1, 6);
  ASSERT_GE(d2, 1);
  ASSERT_LE(d2, 6);
  const bool natural = t == 7 || t == 11;
  const bool craps = t == 2 || t == 3 || t == 12;
  SCOPED_TRACE("dice " + std::to_string(d1) + " " + std::to_string(d2));

  // Each player's expected record after a come-out roll of (d1, d2).
  struct Expect {
    double bank, amount, code, box, hardway;
    double counted;
  };
  const Expect pass = {natural ? 10.0 : craps ? -10.0 : 0.0, 10, 20, 0, 0,
                       natural || craps ? 10.0 : 0.0};
  const Expect field = {t == 2 ? 50.0 : t == 12 ? 75.0 : (t >= 5 && t <= 8) ? -25.0 : 25.0,
                        25, 15, 0, 0, 25};
  const Expect place6 = t == 7   ? Expect{-5, 0, 96, 0, 0, 5}
                        : t == 6 ? Expect{5.75, 5, 4, 6, 0, 5}
                                 : Expect{0, 5, 4, 6, 0, 0};
  const Expect hard6 = (t == 6 && d1 == d2) ? Expect{100, 0, 96, 0, 0, 10}
                       : (t == 6 || t == 7) ? Expect{-10, 0, 96, 0, 0, 10}
                                            : Expect{0, 10, 26, 0, -1, 0};
  const Expect seven = {t == 7 ? 50.0 : -10.0, 10, 18, 0, 0, 10};
  const Expect dont = {natural ? -50.0 : (t == 2 || t == 3) ? 50.0 : 0.0, 50, 17, 0, 0,
                       (natural || t == 2 || t == 3) ? 50.0 : 0.0};
  const Expect place4 = t == 7   ? Expect{-10, 0, 96, 0, 0, 10}
                        : t == 4 ? Expect{19.5, 10, 2, 4, 0, 10}
                                 : Expect{0, 10, 2, 4, 0, 0};
  const Expect none = {0, 0, 0, 0, 0, 0};
  const Expect players[] = {pass, field, place6, hard6, seven, dont, place4, none};

  double banks = 0, counted = 0;
  for (int p = 1; p <= 8; ++p) {
    const Expect& e = players[p - 1];
    SCOPED_TRACE("player " + std::to_string(p));
    EXPECT_EQ(file.player(p, 0), e.bank);
    EXPECT_EQ(file.player(p, 1), e.amount);
    EXPECT_EQ(file.player(p, 2), e.code);
    EXPECT_EQ(file.player(p, 3), 0) << "placed_since_roll after the roll";
    EXPECT_EQ(file.player(p, 4), e.box);
    EXPECT_EQ(file.player(p, 5), 0) << "come_roll";
    EXPECT_EQ(file.player(p, 6), e.hardway);
    banks += e.bank;
    counted += e.counted;
  }
  EXPECT_EQ(file.field(1), -1) << "scores_saved";
  EXPECT_EQ(file.field(2), counted) << "total_bet_to_date";
  EXPECT_EQ(file.field(3), -banks) << "house_profit_to_date";
  EXPECT_EQ(file.field(4), 1) << "rolls_to_date";
  EXPECT_EQ(file.field(5), -banks) << "house_pl_today";
  EXPECT_EQ(file.field(6), 1) << "rolls_today";
  EXPECT_EQ(file.field(7), craps ? -1 : 0) << "line_lost";
  EXPECT_EQ(file.field(8), natural ? -1 : 0) << "line_won";
  EXPECT_EQ(file.field(9), natural ? 1 : 0) << "shooter_passes";
  EXPECT_EQ(file.field(10), craps ? 0 : 1) << "shooter_rolls";
  EXPECT_EQ(file.field(11), craps ? 1 : 0) << "new_shooter_due";
  EXPECT_EQ(file.field(12), (natural || craps) ? 0 : t) << "point";
  EXPECT_EQ(file.field(13), 1) << "roll_tally";
  EXPECT_EQ(file.field(16), t) << "dice_total";
  EXPECT_EQ(file.field(73), t) << "roll_history(1)";
  EXPECT_EQ(file.names[0], "Ann   ");
  for (int p = 2; p <= 8; ++p) EXPECT_EQ(file.names[static_cast<std::size_t>(p - 1)], "Player");

  // A restart continues the game: the next game number, the names, bets and banks, the point.
  const std::string saved = dat();
  const std::string screen = run("");
  EXPECT_NE(row(screen, 25).find("GAME # 2 Next"), std::string::npos) << row(screen, 25);
  EXPECT_EQ(row(screen, 17).substr(0, 8), "Ann    A");
  EXPECT_NE(row(screen, 18).find("Bet on the Field"), std::string::npos) << row(screen, 18);
  EXPECT_NE(row(screen, 22).find("Don't Pass Bar"), std::string::npos) << row(screen, 22);
  EXPECT_NE(row(screen, 22).find("Bet $ 50"), std::string::npos) << row(screen, 22);
  if (!natural && !craps) {
    EXPECT_NE(row(screen, 1).find("YOUR POINT IS"), std::string::npos) << row(screen, 1);
  }

  // Saying N after the restart writes the same state, with only the first field changed.
  run(kF10 + "n");
  const std::string again = dat();
  EXPECT_EQ(again.substr(0, 3), " 0 ");
  EXPECT_EQ(again.substr(3), saved.substr(3));
}

TEST_F(CrapsProgram, ShiftTabWipesTheHouseTotals) {
  write_file(dir.path() / "CRAPS.DAT", " 0  125  -30.5  9 \x1a");
  run("\x1b[Z");
  const DatFile file = parse(dat());
  ASSERT_EQ(file.numbers.size(), 172u) << dat();
  for (int n = 1; n <= 4; ++n) EXPECT_EQ(file.field(n), 0) << "field " << n;
}

}  // namespace
}  // namespace felt::craps::test
