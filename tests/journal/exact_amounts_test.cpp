// Amounts come back from the journal bit for bit, in the tables as the recorders write them: the
// 56-bit figures through their exact texts, the single-precision ones through REAL columns (the
// outcome tables' narrow layout included). Edge amounts: signed zeros, a cent, the largest and
// the smallest magnitudes, and a value a double cannot hold.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "craps/craps.h"
#include "craps/roll_core.h"
#include "journal/craps_recorder.h"
#include "journal/exact_number.h"
#include "journal/journal.h"
#include "journal/keno_recorder.h"
#include "keno/state.h"
#include "testing/files.h"
#include "tests/journal/journal_fixture.h"

namespace felt::journal::test {
namespace {

namespace fs = std::filesystem;

void no_fault(const std::string& line) { ADD_FAILURE() << line; }

template <class T>
bool same_bits(T a, T b) {
  // long double has padding bytes: compare what the value holds, sign included.
  return a == b && std::signbit(a) == std::signbit(b);
}

TEST(ExactAmounts, FiguresOfFiftySixBitsComeBackBitForBit) {
  const long double kEdges[] = {
      0.0L,
      -0.0L,
      0.01L,                            // a cent: no binary fraction holds it exactly
      -123456789012.34L,
      72057594037927935.0L,             // 2^56 - 1: the largest whole number of 56 bits
      72057594037927937.0L,             // 2^56 + 1: rounds to 56 bits first
      1.0L + 0x1p-55L,                  // the last bit of 56, beyond a double's 53
      -0x1.fffffffffffffep+1000L,       // far beyond any bank, still exact
      0x1p-1000L,                       // tiny
  };
  felt::test::ScratchDirectory dir("exact-amounts");
  const fs::path file = dir.path() / "felt.db";
  std::vector<Double> banks;
  {
    Journal journal(file, "keno", no_fault);
    KenoRecorder recorder(journal);
    keno::KenoGame game;
    for (long double v : kEdges) {
      banks.push_back(Double::from_long_double(v));
      game.cards[banks.size()].bank = banks.back();
    }
    recorder.on_start(game, 1);
  }
  Database db(file, Database::Access::read_only);
  Statement s = db.prepare("SELECT seat, bank_exact FROM seat ORDER BY seat");
  for (std::size_t i = 0; i < banks.size(); ++i) {
    ASSERT_TRUE(s.step());
    SCOPED_TRACE("card " + std::to_string(i + 1) + ": " + s.text(1));
    const std::optional<Double> back = from_exact_text(s.text(1));
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(same_bits(back->value(), banks[i].value()));
  }
}

TEST(ExactAmounts, SinglePrecisionAmountsComeBackBitForBitFromTheOutcomes) {
  const float kEdges[] = {
      0.0f, 0.01f, -1e-7f, FLT_MAX, FLT_TRUE_MIN, 16777216.0f, -2.5f, 1e6f + 0.5f,
  };
  felt::test::ScratchDirectory dir("exact-singles");
  const fs::path file = dir.path() / "felt.db";
  {
    Journal journal(file, "craps", no_fault);
    CrapsRecorder recorder(journal);
    craps::CrapsGame game;
    for (int p = 1; p <= 8; ++p) {
      game.players[static_cast<std::size_t>(p)].bank = kEdges[p - 1];
      game.players[static_cast<std::size_t>(p)].bet_amount = 5;
      craps::store_bet(game, p, craps::Spot::field);
    }
    recorder.on_start(game, 1);
    recorder.on_roll(game, craps::play_roll(game, 3, 4));
  }
  Database db(file, Database::Access::read_only);
  Statement seats = db.prepare("SELECT bank FROM seat ORDER BY seat");
  Statement outcomes = db.prepare("SELECT bank_before FROM roll_outcome ORDER BY seat");
  for (float want : kEdges) {
    SCOPED_TRACE(std::to_string(want));
    ASSERT_TRUE(seats.step());
    ASSERT_TRUE(outcomes.step());
    EXPECT_TRUE(same_bits(static_cast<float>(seats.real(0)), want));
    EXPECT_TRUE(same_bits(static_cast<float>(outcomes.real(0)), want));
  }
}

}  // namespace
}  // namespace felt::journal::test
