// A small journal made by real play, for the tests of everything that reads a journal: two craps
// sessions and a keno session between them, played headless through the real keys (bets on every
// kind of spot, names, cancels, rolls and games) and written by the real recorders to one SQLite
// file. Beside the file, the fixture keeps what the games themselves reported (every roll's and
// game's outcome, and the seats' names then), so that the tests can work each figure out without
// the journal's SQL.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "craps/craps.h"
#include "craps/roll_outcome.h"
#include "journal/craps_recorder.h"
#include "journal/keno_recorder.h"
#include "journal/recorded_run.h"
#include "keno/draw_core.h"
#include "keno/keno.h"
#include "statistics/session_summary.h"
#include "testing/files.h"
#include "testing/headless_backend.h"
#include "testing/recording_tee.h"

namespace felt::journal::test {

namespace fs = std::filesystem;

struct PlayedRoll {
  std::int64_t session = 0;
  craps::RollOutcome roll;
  std::array<std::string, craps::kPlayers + 1> names;  // each seat's name at the roll
};

struct PlayedDraw {
  std::int64_t session = 0;
  keno::DrawOutcome draw;
  std::array<std::string, keno::kCards + 1> names;
};

struct Played {
  fs::path journal;
  std::vector<std::int64_t> sessions;  // in the order played
  std::vector<PlayedRoll> rolls;
  std::vector<PlayedDraw> draws;
};

// A name the roster takes (letters and the characters after them, six at most).
inline constexpr const char* kOddName = "Al~{x";

namespace played_detail {

inline void type_number(HeadlessBackend& backend, int n) { backend.script_text(std::to_string(n)); }

// Bets of 1 to 60 dollars on any of the 29 spots (Home, then a step per spot; a spot the rules
// refuse escapes the entry), names, cancels and rolls.
inline void script_craps(HeadlessBackend& backend, std::mt19937& rng, int commands) {
  const char* names[] = {"Ann", "Bob", kOddName};
  for (int i = 0; i < commands; ++i) {
    const int what = static_cast<int>(rng() % 10);
    const char letter = static_cast<char>('A' + rng() % 8);
    if (what < 5) {
      backend.script(key::kSpace);
    } else if (what < 8) {
      backend.script(key::ch(letter));
      type_number(backend, static_cast<int>(1 + rng() % 60));
      backend.script({key::kReturn, key::kHome});
      for (int s = static_cast<int>(rng() % craps::kSpots); s > 0; --s) backend.script(key::kRight);
      backend.script({key::kReturn, key::kEsc});
    } else if (what < 9) {
      backend.script(key::ctrl(letter));
      backend.script_text(std::string(names[rng() % 3]) + "\r");
    } else {
      backend.script({key::ch(letter), key::f(9)});
    }
  }
}

inline void script_keno(HeadlessBackend& backend, std::mt19937& rng, int commands) {
  for (int i = 0; i < commands; ++i) {
    const int what = static_cast<int>(rng() % 10);
    const char letter = static_cast<char>('A' + rng() % 15);
    if (what < 4) {
      backend.script(key::kSpace);
    } else if (what < 8) {
      backend.script(key::ch(letter));
      type_number(backend, static_cast<int>(1 + rng() % 20));
      backend.script(key::kReturn);
      for (int s = static_cast<int>(1 + rng() % 10); s > 0; --s) {
        type_number(backend, static_cast<int>(1 + rng() % 80));
        backend.script(key::kReturn);
      }
      backend.script(key::kEsc);
    } else if (what < 9) {
      backend.script(key::ctrl(letter));
      backend.script_text("Bea\r");
    } else {
      backend.script({key::ch(letter), key::f(9)});
    }
  }
}

inline void play_craps(Played& played, std::uint32_t seed) {
  HeadlessBackend backend;
  Console con{backend, Pacing{0}};
  std::mt19937 rng(seed);
  script_craps(backend, rng, 400);
  Journal journal(played.journal, "craps", [](const std::string& l) { ADD_FAILURE() << l; });
  summarise_as_sessions_end(journal);  // as the programs do
  CrapsRecorder recorder(journal);
  CrapsTee tee(recorder, [&](const craps::CrapsGame& g, const craps::RollOutcome& roll) {
    PlayedRoll r{journal.session(), roll, {}};
    for (int p = 1; p <= craps::kPlayers; ++p) r.names[p] = g.player_name[p];
    played.rolls.push_back(std::move(r));
  });
  craps::CrapsGame game;
  game.events = &tee;
  EXPECT_THROW(record_run(journal, [&] {
                 craps::start_up(game, con);
                 for (;;) craps::betting_wait(game, con);
               }),
               ScriptEnded);
  played.sessions.push_back(journal.session());
}

inline void play_keno(Played& played, std::uint32_t seed) {
  HeadlessBackend backend;
  Console con{backend, Pacing{0}};
  std::mt19937 rng(seed);
  script_keno(backend, rng, 120);
  Journal journal(played.journal, "keno", [](const std::string& l) { ADD_FAILURE() << l; });
  summarise_as_sessions_end(journal);  // as the programs do
  KenoRecorder recorder(journal);
  KenoTee tee(recorder, [&](const keno::KenoGame& g, const keno::DrawOutcome& draw) {
    PlayedDraw d{journal.session(), draw, {}};
    for (int c = 1; c <= keno::kCards; ++c) d.names[c] = g.cards[c].player_name;
    played.draws.push_back(std::move(d));
  });
  keno::KenoGame game;
  game.events = &tee;
  EXPECT_THROW(record_run(journal, [&] { keno::run_keno(game, con); }), ScriptEnded);
  played.sessions.push_back(journal.session());
}

}  // namespace played_detail

// Played once for the whole test program, in a directory of its own that is the current one
// only while the tables play (they write their statistics files there), so that a test may make
// its own scratch directory before or after asking. Removed when the program ends.
inline const Played& played_journal() {
  struct Directory {
    fs::path path = felt::test::make_temp_dir("statistics");
    ~Directory() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static const Directory dir;
  static const Played played = [] {
    const fs::path previous = fs::current_path();
    fs::current_path(dir.path);
    felt::test::write_file("CRAPS.DAT", " 0  0  0  0 ");
    fs::copy_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat", "KENO.DAT");
    Played p;
    p.journal = dir.path / "felt.db";
    played_detail::play_craps(p, 11);
    played_detail::play_keno(p, 12);
    played_detail::play_craps(p, 13);
    fs::current_path(previous);
    return p;
  }();
  return played;
}

}  // namespace felt::journal::test
