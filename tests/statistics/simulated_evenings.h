// Evenings of fair play written to a journal by the real game code and the real recorders, fast
// enough to make hundreds: craps with crowded spots, keno with identical cards. For the tests of
// the verdicts (fair_play_test.cpp) and of the report's length (the browser tests).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>

#include "craps/craps.h"
#include "craps/roll_core.h"
#include "journal/craps_recorder.h"
#include "journal/journal.h"
#include "journal/keno_recorder.h"
#include "keno/draw_core.h"
#include "statistics/session_summary.h"

namespace felt::journal::test {

namespace evenings {
using craps::Spot;
namespace fs = std::filesystem;

inline void no_fault(const std::string& line) { ADD_FAILURE() << line; }

// The journal on memory: the recorders commit every roll durably, which a disk makes slow.
inline fs::path memory_base() { return fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::path(); }

// One craps evening of `rolls` fair rolls in its own session. Seats 1-4 crowd the pass line on
// come-outs, 5-6 the come bets while a point is on, 7-8 place 6: stakes of 5 to 50, often
// several on one roll.
inline void play_craps_evening(const fs::path& file, std::mt19937& rng, int rolls,
                               const std::array<double, 6>& die1_weights = {1, 1, 1, 1, 1, 1}) {
  Journal journal(file, "craps", no_fault);
  summarise_as_sessions_end(journal);  // as the programs do
  CrapsRecorder recorder(journal);
  craps::CrapsGame game;
  for (int p = 1; p <= craps::kPlayers; ++p) game.players[p].bank = 100000;
  recorder.on_start(game, 1);
  std::uniform_int_distribution<int> die(1, 6);
  std::discrete_distribution<int> die1(die1_weights.begin(), die1_weights.end());
  std::bernoulli_distribution bets(0.7);
  const int stakes[] = {5, 10, 25, 50};
  for (int i = 0; i < rolls; ++i) {
    for (int p = 1; p <= craps::kPlayers; ++p) {
      craps::PlayerRecord& r = game.players[p];
      if (craps::is_spot(r.bet_code) || !bets(rng)) continue;
      const Spot spot = p <= 4 ? Spot::pass_line : p <= 6 ? Spot::come : Spot::place6;
      if (craps::is_line_spot(spot) != (game.point == 0)) continue;  // as the table allows
      r.bet_amount = static_cast<Single>(stakes[rng() % 4]);
      craps::store_bet(game, p, spot);
    }
    const auto d1 = static_cast<Int16>(die1(rng) + 1);
    const auto d2 = static_cast<Int16>(die(rng));
    recorder.on_roll(game, craps::play_roll(game, d1, d2));
  }
  recorder.on_end(game, craps::TableEnd::keep_scores);
  recorder.on_saved(game);
}

// One keno evening of `games` fair games: cards 1 and 2 hold the same `spots` numbers with the
// same stake (one outcome twice), card 3 as many other numbers.
inline void play_keno_evening(const fs::path& file, std::mt19937& rng, int games, int spots) {
  Journal journal(file, "keno", no_fault);
  summarise_as_sessions_end(journal);  // as the programs do
  KenoRecorder recorder(journal);
  keno::KenoGame game;
  std::array<int, keno::kNumbers> numbers;
  std::iota(numbers.begin(), numbers.end(), 1);
  std::shuffle(numbers.begin(), numbers.end(), rng);
  for (int c = 1; c <= 3; ++c) {
    keno::Card& card = game.cards[c];
    card.bet_amount = 5;
    card.bank = 100000;
    card.spot_count = static_cast<Int16>(spots);
    for (int s = 1; s <= spots; ++s)
      card.spots[s] = static_cast<Int16>(numbers[(c == 3 ? spots : 0) + s - 1]);
  }
  recorder.on_start(game, 1);
  for (int g = 0; g < games; ++g) {
    std::shuffle(numbers.begin(), numbers.end(), rng);
    keno::DrawnNumbers drawn{};
    for (int i = 1; i <= keno::kDrawn; ++i) drawn[i] = static_cast<Int16>(numbers[i - 1]);
    keno::clear_last_game(game);
    recorder.on_draw(game, keno::play_draw(game, drawn));
  }
  recorder.on_end(game, keno::TableEnd::keep_scores);
  recorder.on_saved(game);
}

}  // namespace evenings

using evenings::memory_base;
using evenings::play_craps_evening;
using evenings::play_keno_evening;

}  // namespace felt::journal::test
