// The built craps program in scripted mode on a fresh CRAPS.DAT: spaces on standard input roll
// the dice, and the screen it dumps at the end of the input must show dice, total, notices and
// counters that agree with one another. The dice depend on the clock's seed, so the expectations
// are worked out from the faces on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "testing/process.h"
#include "tests/craps/craps_fixture.h"

namespace felt::craps::test {
namespace {

struct DumpedCell {
  int code;
  int attr;
};
using Dump = std::vector<std::vector<DumpedCell>>;  // [row 1..25][column 1..80], 0 unused

// FELT_DUMP=cells: per line 80 fields of four hex digits, code then attribute.
Dump parse_cells(const std::string& text) {
  Dump dump(26, std::vector<DumpedCell>(81));
  std::istringstream in(text);
  std::string line;
  for (int r = 1; r <= 25 && std::getline(in, line); ++r) {
    std::istringstream fields(line);
    std::string f;
    for (int c = 1; c <= 80 && fields >> f; ++c)
      dump[r][c] = {std::stoi(f.substr(0, 2), nullptr, 16), std::stoi(f.substr(2, 2), nullptr, 16)};
  }
  return dump;
}

std::string text_at(const Dump& d, int row, int first, int last) {
  std::string s;
  for (int c = first; c <= last; ++c) s += static_cast<char>(d[row][c].code);
  return s;
}

int pips(const Dump& d, int left) {
  int n = 0;
  for (int r = 2; r <= 4; ++r)
    for (int c = left; c < left + 7; ++c) n += d[r][c].code == 2;
  return n;
}

std::string two_digits(int n) { return (n < 10 ? " " : "") + std::to_string(n); }

class ScriptedRoll : public ::testing::Test {
 protected:
  // Runs craps on `keys`; returns the exit status, leaves the dump in `dump`.
  int run(const std::string& keys) {
    felt::test::Launch l =
        felt::test::launch(std::filesystem::path(FELT_BIN_DIR) / "craps", dir.path(), keys);
    l.env.push_back("FELT_DUMP=cells");
    last = felt::test::run_child(l);
    dump = parse_cells(last.screen);
    return last.status;
  }

  ScratchDirectory dir;
  felt::test::Outcome last;
  Dump dump;
};

TEST_F(ScriptedRoll, OneRollFromAFreshFile) {
  write_file(dir.path() / "CRAPS.DAT", " 0  0  0  0 ");
  ASSERT_EQ(run(" "), 0) << last.errors;

  const int d1 = pips(dump, 62), d2 = pips(dump, 72);
  ASSERT_GE(d1, 1);
  ASSERT_LE(d1, 6);
  ASSERT_GE(d2, 1);
  ASSERT_LE(d2, 6);
  const int total = d1 + d2;
  EXPECT_EQ(text_at(dump, 3, 69, 70), two_digits(total));
  EXPECT_EQ(dump[3][71].code, total > 9 ? 4 : ' ');
  EXPECT_EQ(text_at(dump, 25, 62, 74), "GAME # 2 Next");

  const bool natural = total == 7 || total == 11;
  const bool craps = total == 2 || total == 3 || total == 12;
  const std::string notice = text_at(dump, 5, 62, 78);
  if (natural) {
    EXPECT_EQ(notice, "  SHOOTER  WINS  ");
  } else if (craps) {
    EXPECT_EQ(notice, "    C R A P S    ");
  } else {
    EXPECT_EQ(notice, "   COMING  OUT   ");
    EXPECT_EQ(dump[5][62].attr, 0xA0) << "blinking black on green";
    EXPECT_EQ(text_at(dump, 1, 62, 78), "YOUR POINT IS  " + two_digits(total));
  }
  // The betting wait shows the counters after the decision: a craps passes the dice.
  EXPECT_EQ(text_at(dump, 15, 66, 67), craps ? " 0" : " 1");
  EXPECT_EQ(text_at(dump, 15, 72, 73), natural ? " 1" : " 0");
  EXPECT_EQ(read_file(dir.path() / "CRAPS.DAT"), " 0  0  0  0 ") << "nothing saved";
}

TEST_F(ScriptedRoll, SeveralRollsAdvanceTheGameNumber) {
  write_file(dir.path() / "CRAPS.DAT", " 0  0  0  0 ");
  ASSERT_EQ(run("    "), 0) << last.errors;
  EXPECT_EQ(text_at(dump, 25, 62, 74), "GAME # 5 Next");
  const int total = pips(dump, 62) + pips(dump, 72);
  EXPECT_EQ(text_at(dump, 3, 69, 70), two_digits(total));
  const std::string notice = text_at(dump, 5, 62, 78);
  const char* known[] = {"  SHOOTER  WINS  ", "    C R A P S    ", "   COMING  OUT   ",
                         "   NEW SHOOTER   ", "   ROLL  AGAIN   ", " MADE YOUR POINT "};
  EXPECT_NE(std::find(std::begin(known), std::end(known), notice), std::end(known)) << notice;
  EXPECT_EQ(text_at(dump, 16, 8, 51), "Press players <Letter> and enter dollars bet");
}

TEST_F(ScriptedRoll, MissingFileEndsWithFileNotFound) {
  EXPECT_EQ(run(" "), 53);
  EXPECT_NE(last.errors.find("File not found"), std::string::npos);
}

}  // namespace
}  // namespace felt::craps::test
