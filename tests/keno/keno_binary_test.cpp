// The real `keno` program in scripted mode (keys as bytes on standard input, no pauses), in a
// temporary directory with its own KENO.DAT: cards bet and spotted by keys, games played, the end
// question answered; then the KENO.DAT it wrote is read back field by field and the money checked.
// The draw depends on the clock, so the checks are the ones every draw must satisfy.
#include <numeric>
#include <regex>
#include <set>

#include "testing/process.h"
#include "tests/keno/keno_fixture.h"

namespace felt::keno::test {
namespace {

// Key bytes as a terminal sends them.
const std::string kF10 = "\x1b[21~";
const std::string kShiftTab = "\x1b[Z";

// KENO.DAT as read by this test on its own: the numbers up to the names, then the quoted names.
struct DatFile {
  std::vector<long long> numbers;  // 326 of them
  std::vector<std::string> names;  // 15
  std::vector<std::string> lines;  // split at CR LF, the last one without

  long long header(int i) const { return numbers[i - 1]; }  // fields 1..6
  long long card_field(int c, int f) const { return numbers[6 + (c - 1) * 5 + f]; }  // f 0..4
  long long bet(int c) const { return card_field(c, 0); }
  long long last_win(int c) const { return card_field(c, 1); }
  long long bank(int c) const { return card_field(c, 2); }
  long long spot_count(int c) const { return card_field(c, 3); }
  long long hits(int c) const { return card_field(c, 4); }
  std::vector<int> spots(int c) const {
    std::vector<int> out;
    for (int s = 0; s < 15; ++s) {
      const long long v = numbers[81 + (c - 1) * 15 + s];
      if (v != 0) out.push_back(static_cast<int>(v));
    }
    return out;
  }
  std::vector<int> last_draw() const {
    return std::vector<int>(numbers.begin() + 306, numbers.begin() + 326);
  }
};

DatFile parse_dat(const std::string& bytes) {
  DatFile d;
  const std::string text = up_to_eof_mark(bytes).substr(0, up_to_eof_mark(bytes).size() - 1);
  for (std::size_t from = 0;;) {
    const std::size_t end = text.find("\r\n", from);
    d.lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
    if (end == std::string::npos) break;
    from = end + 2;
  }
  const std::size_t quote = text.find('"');
  std::istringstream numbers(text.substr(0, quote));
  for (long long v; numbers >> v;) d.numbers.push_back(v);
  const std::string names = quote == std::string::npos ? "" : text.substr(quote);
  const std::regex quoted("\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(names.begin(), names.end(), quoted);
       it != std::sregex_iterator(); ++it) {
    d.names.push_back((*it)[1]);
  }
  return d;
}

class KenoProgram : public KenoTest {
 protected:
  // Runs keno on these key bytes; returns its exit status.
  int run_keno(const std::string& keys) {
    last = felt::test::run_child(felt::test::launch(fs::path(FELT_BIN_DIR) / "keno", dir, keys));
    return last.status;
  }
  // Leaving starts LOBBY; where no lobby is built the run stops there with "File not found",
  // after the file was written.
  void expect_left_for_lobby(int status) {
    EXPECT_TRUE(status == 0 || status == kFileNotFound)
        << felt::test::describe(last);
  }

  felt::test::Outcome last;  // of the latest run

  // Checks every draw must pass, and the last game's hits and wins against the spots.
  void expect_consistent(const DatFile& d) {
    ASSERT_EQ(d.numbers.size(), 326u);
    ASSERT_EQ(d.names.size(), 15u);
    // Line ends after fields 1 to 11 and after each later card; the long last line has none.
    ASSERT_EQ(d.lines.size(), 16u);
    for (std::size_t i = 1; i < 15; ++i) {
      std::istringstream line(d.lines[i]);
      EXPECT_EQ(std::distance(std::istream_iterator<long long>(line),
                              std::istream_iterator<long long>()), 5)
          << "line " << i + 1;
    }
    const std::vector<int> draw = d.last_draw();
    const std::set<int> drawn(draw.begin(), draw.end());
    EXPECT_EQ(drawn.size(), 20u) << "twenty different numbers";
    EXPECT_GE(*drawn.begin(), 1);
    EXPECT_LE(*drawn.rbegin(), 80);
    for (int c = 1; c <= 15; ++c) {
      SCOPED_TRACE("card " + std::to_string(c));
      const std::vector<int> spots = d.spots(c);
      EXPECT_EQ(d.spot_count(c), static_cast<long long>(spots.size()));
      long long hits = 0;
      for (int s : spots) hits += drawn.count(s);
      EXPECT_EQ(d.hits(c), hits);
      EXPECT_EQ(d.last_win(c), card_payout(static_cast<int>(spots.size()), static_cast<int>(hits),
                                           static_cast<int>(d.bet(c))));
    }
  }
};

// Card bets and spots typed at the keyboard.
const std::string kCardKeys =
    "a5\r" "7\r" "12\r" "33\r" "\x1b"        // A: 5 dollars on 7, 12 and 33
    "c20\r" "1\r2\r3\r4\r5\r6\r7\r8\r9\r10\r" "\x1b"  // C: 20 on ten spots
    "\x02" "Al\r"                             // Ctrl+B: B's player is Al
    "e7\r" "\x1b"                             // E: a bet, then no spots: no bet stands
    "m1\r";                                   // M: fifteen spots, the last ends the entry

std::string fifteen_spots() {
  std::string keys;
  for (int n = 80; n > 65; --n) keys += std::to_string(n) + "\r";
  return keys;
}

TEST_F(KenoProgram, GamesPlayedThenSavedWithY) {
  write_dat(header_file(0, 0, 0, 0, 0, 0));
  const int games = 6;
  const int status = run_keno(kCardKeys + fifteen_spots() + std::string(games, ' ') + kF10 + "y");
  expect_left_for_lobby(status);
  const DatFile d = parse_dat(dat());
  ASSERT_NO_FATAL_FAILURE(expect_consistent(d));

  EXPECT_EQ(d.header(1), 13);
  EXPECT_EQ(d.header(4), games);  // games today
  EXPECT_EQ(d.header(5), games);  // games to date
  const long long bets_per_game = 5 + 20 + 1;
  EXPECT_EQ(d.header(6), bets_per_game * games);

  const struct {
    int card;
    int bet;
    std::vector<int> spots;
  } cards[] = {
      {1, 5, {7, 12, 33}},
      {3, 20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {5, 0, {}},
      {13, 1, {80, 79, 78, 77, 76, 75, 74, 73, 72, 71, 70, 69, 68, 67, 66}},
      {2, 0, {}},
  };
  for (const auto& c : cards) {
    SCOPED_TRACE("card " + std::to_string(c.card));
    EXPECT_EQ(d.bet(c.card), c.bet);
    EXPECT_EQ(d.spots(c.card), c.spots);
  }
  EXPECT_EQ(d.bank(5), 0) << "a card that cannot win is not charged";
  EXPECT_EQ(d.names[0], "Card");
  EXPECT_EQ(d.names[1], "Al  ");

  // Every dollar the cards lose the house gains, and the reverse.
  long long banks = 0;
  for (int c = 1; c <= 15; ++c) banks += d.bank(c);
  EXPECT_EQ(d.header(2), -banks);  // today
  EXPECT_EQ(d.header(3), -banks);  // to date, from a fresh file
}

TEST_F(KenoProgram, SavedTablePlayedOnThenLeftWithN) {
  const std::string saved = read_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat");
  write_dat(saved);
  const DatFile before = parse_dat(saved);
  const int games = 3;
  const int status = run_keno(std::string(games, ' ') + kF10 + "x" + "N");
  expect_left_for_lobby(status);
  const DatFile d = parse_dat(dat());
  ASSERT_NO_FATAL_FAILURE(expect_consistent(d));

  EXPECT_EQ(d.header(1), 0);
  EXPECT_EQ(d.header(4), before.header(4) + games);
  EXPECT_EQ(d.header(5), before.header(5) + games);
  EXPECT_EQ(d.header(6), before.header(6) + games * (5 + 20 + 2 + 1));
  long long bank_moves = 0;
  for (int c = 1; c <= 15; ++c) {
    EXPECT_EQ(d.bet(c), before.bet(c));
    EXPECT_EQ(d.spots(c), before.spots(c));
    bank_moves += d.bank(c) - before.bank(c);
  }
  EXPECT_EQ(d.header(2) - before.header(2), -bank_moves);
  EXPECT_EQ(d.header(3) - before.header(3), -bank_moves);

  // The next start keeps only the totals to date.
  const int again = run_keno(kF10 + "y");
  expect_left_for_lobby(again);
  const DatFile next = parse_dat(dat());
  EXPECT_EQ(next.header(2), 0);
  EXPECT_EQ(next.header(3), d.header(3));
  EXPECT_EQ(next.header(5), d.header(5));
  EXPECT_EQ(next.bank(8), 0);
  EXPECT_EQ(next.names[7], "Card");
}

TEST_F(KenoProgram, ShiftTabClearsTheTotalsToDate) {
  write_dat(read_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat"));
  expect_left_for_lobby(run_keno(" " + kShiftTab));
  const DatFile d = parse_dat(dat());
  EXPECT_EQ(d.header(1), 0);
  EXPECT_EQ(d.header(3), 0);
  EXPECT_EQ(d.header(5), 0);
  EXPECT_EQ(d.header(6), 0);
}

TEST_F(KenoProgram, EndOfKeysLeavesTheFileAlone) {
  // The script running out is the machine switched off: nothing is saved.
  const std::string saved = read_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat");
  write_dat(saved);
  EXPECT_EQ(run_keno("a3\r5\r  "), 0);
  EXPECT_EQ(dat(), saved);
  EXPECT_NE(last.screen.find("YOU MAY NOW PLACE BETS"), std::string::npos);
}

TEST_F(KenoProgram, MissingFileStopsWithFileNotFound) {
  EXPECT_EQ(run_keno(" "), kFileNotFound);
  EXPECT_NE(last.errors.find("File not found"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "KENO.DAT"));
}

}  // namespace
}  // namespace felt::keno::test
