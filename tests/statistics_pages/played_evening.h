// A journal of play made as an evening makes one: craps, keno and craps again run as real
// processes with the journal on, keys through a pipe (the whole programs, start-up, hand-overs and
// all, which testing/played_journal.h leaves out to keep what the games reported). What the dice and draws did is the clock's
// business (the tables seed from it), so the tests work every expected figure out of the journal
// itself with queries of their own. One player's name is then made hostile to HTML in the file,
// as a journal written by anything else could hold it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../journal/journal_fixture.h"
#include "journal/sqlite_db.h"

namespace felt::statistics_test {

namespace fs = std::filesystem;
using journal::Database;
using journal::Statement;

inline constexpr std::string_view kHostileName = "<b>Al&'\"";
// And one hostile to a screen: a bell, a form feed (clears it), a line feed.
inline constexpr std::string_view kControlName = "Bo\a\f\nx";

// Craps: bets from two seats and twelve rolls, kept (F10 Y). Keno: one card of three spots at $5
// and sixty games. Craps again: a bet and ten rolls, totals only (F10 N).
inline const char* const kCrapsEvening = "a10\r\rb25\r\r            \x1b[21~y";
inline const char* const kKenoEvening =
    "a5\r1\r2\r3\r\x1b                                                            \x1b[21~y";
inline const char* const kCrapsShort = "A5\r\x1b[15~\r          \x1b[21~n";

class PlayedJournal {
 public:
  // Built once for the test program, on first use.
  static const PlayedJournal& get() {
    static const PlayedJournal built;
    return built;
  }
  ~PlayedJournal() { fs::remove_all(dir); }

  fs::path dir;
  fs::path journal;

 private:
  PlayedJournal() {
    dir = felt::test::make_temp_dir("statistics");
    journal = dir / "felt.db";
    fs::copy_file(fs::path(FELT_TEST_DATA) / "craps_saved_game.dat", dir / "CRAPS.DAT");
    fs::copy_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat", dir / "KENO.DAT");
    for (const auto& [program, keys] : {std::pair{"craps", kCrapsEvening}, std::pair{"keno", kKenoEvening},
                                        std::pair{"craps", kCrapsShort}}) {
      const auto run = journal::test::run_table(journal::test::table_launch(program, dir, journal, keys));
      EXPECT_EQ(run.status, 0) << program << ": " << run.errors;
    }
    Database db(journal);
    for (const char* sql :
         {"UPDATE seat SET name = ? WHERE seat = 1 AND session_id = 1",
          "UPDATE command SET name = ? WHERE seat = 1 AND session_id = 1 AND name IS NOT NULL"}) {
      db.prepare(sql).bind(1, kHostileName).run();
    }
    for (const char* sql :
         {"UPDATE seat SET name = ? WHERE seat = 2 AND session_id = 1",
          "UPDATE command SET name = ? WHERE seat = 2 AND session_id = 1 AND name IS NOT NULL"}) {
      db.prepare(sql).bind(1, kControlName).run();
    }
  }
};

// ---- figures worked out here, straight from the journal's rows ---------------------------------

inline std::int64_t integer(Database& db, const std::string& sql) {
  Statement s = db.prepare(sql);
  return s.step() ? s.integer(0) : -1;
}

inline double real(Database& db, const std::string& sql) {
  Statement s = db.prepare(sql);
  return s.step() ? s.real(0) : 0;
}

struct ExpectedSession {
  std::int64_t id = 0;
  std::string table;
  std::int64_t plays = 0;
  double house = 0;  // what left the players' banks on its rolls or games
};

// Newest first.
inline std::vector<ExpectedSession> expected_sessions(Database& db) {
  std::vector<ExpectedSession> out;
  Statement s = db.prepare("SELECT id, table_name FROM session ORDER BY id DESC");
  while (s.step()) out.push_back({s.integer(0), s.text(1)});
  for (ExpectedSession& e : out) {
    const std::string id = std::to_string(e.id);
    if (e.table == "craps") {
      e.plays = integer(db, "SELECT count(*) FROM roll WHERE session_id = " + id);
      e.house = real(db, "SELECT total(o.bank_before - o.bank_after) FROM roll_outcome o "
                         "JOIN roll r ON r.id = o.roll_id WHERE r.session_id = " + id);
    } else {
      e.plays = integer(db, "SELECT count(*) FROM draw WHERE session_id = " + id);
      e.house = real(db, "SELECT total(o.bank_before - o.bank_after) FROM card_outcome o "
                         "JOIN draw d ON d.id = o.draw_id WHERE d.session_id = " + id);
    }
  }
  return out;
}

// How often each dice total 2..12 came up (index 0 is the total 2), in one session or all (0).
inline std::vector<std::int64_t> expected_totals(Database& db, std::int64_t session = 0) {
  std::vector<std::int64_t> counts(11, 0);
  Statement s = db.prepare(std::string("SELECT total, count(*) FROM roll") +
                           (session ? " WHERE session_id = " + std::to_string(session) : "") +
                           " GROUP BY total");
  while (s.step()) counts[static_cast<std::size_t>(s.integer(0) - 2)] = s.integer(1);
  return counts;
}

// How often each keno number 1..80 was drawn (index 0 is the number 1).
inline std::vector<std::int64_t> expected_numbers(Database& db) {
  std::vector<std::int64_t> counts(80, 0);
  Statement s = db.prepare("SELECT numbers FROM draw");
  while (s.step()) {
    std::istringstream in(s.text(0));
    for (int n; in >> n;) ++counts[static_cast<std::size_t>(n - 1)];
  }
  return counts;
}

// Pearson's statistic of dice totals against 36 equally likely pairs.
inline double totals_chi_square(const std::vector<std::int64_t>& counts) {
  std::int64_t rolls = 0;
  for (std::int64_t c : counts) rolls += c;
  double x = 0;
  for (int t = 2; t <= 12; ++t) {
    const double expected = static_cast<double>(rolls) * (6 - std::abs(t - 7)) / 36.0;
    const double d = static_cast<double>(counts[static_cast<std::size_t>(t - 2)]) - expected;
    x += d * d / expected;
  }
  return x;
}

}  // namespace felt::statistics_test
