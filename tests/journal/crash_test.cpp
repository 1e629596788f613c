// The crash test: the real table programs play a scripted evening with the journal on and are
// killed with SIGKILL at random points (between keys, during a roll or game, during the save at
// F10 Y) and at known ones; then the lobby is started and resumes them. The statistics file must
// then equal, byte for byte, the one an uninterrupted evening saved with F10 Y after the same
// last completed roll or game. The dice and draws repeat because the tables seed their generator
// from the time of day: the killed run has a fixed wall clock (the benchmark's preloaded clock),
// and the evening it is compared with is given a clock that yields the seed the journal recorded.
#include <signal.h>

#include <chrono>
#include <random>
#include <thread>

#include "journal_fixture.h"

namespace felt::journal::test {
namespace {

const std::string kEndWithY = "\x1b[21~y";  // F10, then Y: keep the day's play

const fs::path kFixedClock = fs::path(FELT_BIN_DIR) / ".." / "bench" / "libfelt_fixed_clock.so";
const fs::path kKillAtSave = fs::path(FELT_BIN_DIR) / "libfelt_kill_at_save.so";

std::string number_keys(std::mt19937& rng, int low, int high) {
  return std::to_string(std::uniform_int_distribution<int>(low, high)(rng));
}

// One craps command: a bet moved to another spot (an illegal one is escaped), a name or a
// player cancelled.
std::string craps_command(std::mt19937& rng) {
  static const char* const moves[] = {"\x1b[13~", "\x1b[14~", "\x1b[15~", "\x1b[17~",
                                      "\x1b[C",   "\x1b[D",   "\x1b[B"};
  const char letter = static_cast<char>('A' + rng() % 8);
  switch (rng() % 6) {
    case 0: return std::string(1, static_cast<char>(letter - 'A' + 1)) + "Ann\r";
    case 1: return std::string(1, letter) + "\x1b[20~";
    default: {
      std::string keys = std::string(1, letter) + number_keys(rng, 1, 100) + "\r";
      for (int m = static_cast<int>(rng() % 3); m > 0; --m) keys += moves[rng() % 7];
      return keys + "\r\x1b";
    }
  }
}

// One keno command: a bet with a few spots, a name or a card cancelled. Every amount is one the
// house takes: a refused one would leave the entry open to the keys that follow.
std::string keno_command(std::mt19937& rng) {
  const char letter = static_cast<char>('a' + rng() % 15);
  switch (rng() % 6) {
    // Not Ctrl+I: after the Esc that ends a bet it would make the console's Shift+Tab.
    case 0: return std::string(1, static_cast<char>(letter == 'i' ? 1 : letter - 'a' + 1)) + "Bea\r";
    case 1: return std::string(1, letter) + "\x1b[20~";
    default: {
      std::string keys = std::string(1, letter) + number_keys(rng, 1, 20) + "\r";
      for (int s = static_cast<int>(1 + rng() % 5); s > 0; --s)
        keys += number_keys(rng, 1, 80) + "\r";
      return keys + "\x1b";
    }
  }
}

struct Table {
  std::string program;    // "craps", "keno"
  std::string file;       // its statistics file
  std::string start;      // the file the evening starts from, in the test data
  std::string played;     // the journal's table of rolls or games
  std::string (*command)(std::mt19937&);
};

const Table kTables[] = {
    {"craps", "CRAPS.DAT", "craps_saved_game.dat", "roll", craps_command},
    {"keno", "KENO.DAT", "keno_saved.dat", "draw", keno_command},
};

// An evening: each step is a few commands, then Space rolls or draws.
using Step = std::vector<std::string>;  // its commands' keys

std::vector<Step> evening(const Table& t, std::mt19937& rng, int steps) {
  std::vector<Step> out;
  for (int s = 0; s < steps; ++s) {
    Step step;
    for (int c = static_cast<int>(rng() % 3); c > 0; --c) step.push_back(t.command(rng));
    out.push_back(step);
  }
  return out;
}

// The keys of the first `n` steps, then the first `commands` commands of the next.
std::string first_steps(const std::vector<Step>& steps, std::size_t n, std::size_t commands = 0) {
  std::string keys;
  for (std::size_t i = 0; i < n && i < steps.size(); ++i) {
    for (const std::string& c : steps[i]) keys += c;
    keys += " ";
  }
  for (std::size_t c = 0; n < steps.size() && c < commands && c < steps[n].size(); ++c)
    keys += steps[n][c];
  return keys;
}

// The wall clock (seconds since the epoch, UTC) at which a table seeds its generator with `seed`:
// the seed is the clock's seconds then its minutes.
long clock_for_seed(std::int64_t seed) { return (seed % 100) * 60 + seed / 100; }

Launch table_at_clock(const Table& t, const fs::path& dir, const std::string& journal,
                      long clock, const std::string& keys) {
  Launch l = felt::test::launch(fs::path(FELT_BIN_DIR) / t.program, dir, keys);
  l.env = {"FELT_PACE=0", "FELT_SOUND=off", "LC_ALL=C.UTF-8", "TZ=UTC", "FELT_JOURNAL=" + journal,
           "FELT_BENCH_CLOCK=" + std::to_string(clock),
           "LD_PRELOAD=" + kFixedClock.string() + ":" + kKillAtSave.string(),
           // The sanitizer build's runtime must otherwise come before any preloaded module.
           "ASAN_OPTIONS=verify_asan_link_order=0"};
  return l;
}

// What the journal says of the table's last session.
struct Session {
  bool found = false;
  std::int64_t seed = 0;
  std::string ended_how;  // "" while unfinished
  std::int64_t played = 0;   // rolls or games committed
  std::int64_t resume_seq = -1;  // the resume point's place, -1 without one
  std::int64_t last_seq = -1;    // the last roll's, game's or command's place
  std::int64_t commands_after = 0;  // bets, names and cancels after the last roll or game
};

Session last_session(const Table& t, const fs::path& journal) {
  Session s;
  if (!fs::exists(journal)) return s;
  Database db(journal);
  sqlite3_busy_timeout(db.handle(), 10000);  // the table may be committing a roll
  // A table killed while it made the journal may have left it without its tables.
  if (query_integer(db, "SELECT count(*) FROM sqlite_master WHERE name = 'resume_point'") != 1)
    return s;
  Statement q = db.prepare(
      "SELECT s.id, s.seed, coalesce(s.ended_how, ''), coalesce(r.seq, -1),"
      " (SELECT count(*) FROM " + t.played + " WHERE session_id = s.id),"
      " (SELECT coalesce(max(seq), -1) FROM (SELECT seq FROM " + t.played +
      "  WHERE session_id = s.id UNION ALL SELECT seq FROM command WHERE session_id = s.id"
      "  AND kind IN ('bet', 'name', 'cancel'))),"
      " (SELECT count(*) FROM command c WHERE c.session_id = s.id"
      "  AND c.kind IN ('bet', 'name', 'cancel') AND c.seq > (SELECT coalesce(max(seq), 0) FROM " +
      t.played + " WHERE session_id = s.id))"
      " FROM session s LEFT JOIN resume_point r ON r.session_id = s.id"
      " WHERE s.table_name = ? ORDER BY s.id DESC LIMIT 1");
  q.bind(1, t.program);
  if (!q.step()) return s;
  s.found = true;
  s.seed = q.integer(1);
  s.ended_how = q.text(2);
  s.resume_seq = q.integer(3);
  s.played = q.integer(4);
  s.last_seq = q.integer(5);
  s.commands_after = q.integer(6);
  return s;
}

// The statistics file of an uninterrupted evening: `keys` then F10 Y, at the clock of `seed`.
// With `commands_after`, its journal's count of commands after the last roll or game.
std::string saved_with_y(const Table& t, std::int64_t seed, const std::string& keys,
                         std::int64_t* commands_after = nullptr) {
  ScratchDirectory dir;
  fs::copy_file(fs::path(FELT_TEST_DATA) / t.start, dir.path() / t.file);
  const fs::path journal = dir.path() / "felt.db";
  const Outcome o =
      run_table(table_at_clock(t, dir.path(), commands_after ? journal.string() : "off",
                               clock_for_seed(seed), keys + kEndWithY));
  EXPECT_EQ(o.status, 0) << felt::test::describe(o);
  if (commands_after) *commands_after = last_session(t, journal).commands_after;
  return read_file(dir.path() / t.file);
}

// The file F10 Y saves after the killed run's last roll or game and the commands it committed
// after that: of the next step's commands, as many as give the same count in the journal (a bet
// entry the table refused commits nothing).
std::string saved_after_commands(const Table& t, const Session& killed,
                                 const std::vector<Step>& steps) {
  const auto played = static_cast<std::size_t>(killed.played);
  if (killed.commands_after == 0) return saved_with_y(t, killed.seed, first_steps(steps, played));
  for (std::size_t c = 1; played < steps.size() && c <= steps[played].size(); ++c) {
    std::int64_t count = 0;
    const std::string saved = saved_with_y(t, killed.seed, first_steps(steps, played, c), &count);
    if (count == killed.commands_after) return saved;
  }
  ADD_FAILURE() << killed.commands_after << " commands after the last play, more than typed";
  return {};
}

// Where the run is killed.
enum class Kill {
  after_delay,         // the whole evening typed, killed after a random delay
  after_delay_ending,  // the evening and F10 Y typed, killed after a random delay
  at_save,             // the evening and F10 Y typed, killed as the save replaces the file
  at_known_key,        // killed once a chosen roll is committed, in the middle of a bet entry
};

struct Crash {
  const Table& table;
  Kill kill;
  unsigned seed;  // the generator's: the evening, the clock and the delay
};

// Kills a run of `c`, lets the lobby resume it and compares the file with the one an
// uninterrupted evening saves after the same last roll or game.
void crash_and_resume(const Crash& c) {
  const Table& t = c.table;
  std::mt19937 rng(c.seed);
  const std::vector<Step> steps = evening(t, rng, 12);
  ScratchDirectory dir;
  const fs::path journal = dir.path() / "felt.db";
  fs::copy_file(fs::path(FELT_TEST_DATA) / t.start, dir.path() / t.file);
  const std::string before = read_file(dir.path() / t.file);

  const long clock = std::uniform_int_distribution<long>(0, 3599)(rng);
  const bool ending = c.kill != Kill::after_delay && c.kill != Kill::at_known_key;
  const std::size_t known = 1 + rng() % (steps.size() - 1);
  std::string keys = first_steps(steps, c.kill == Kill::at_known_key ? known : steps.size());
  if (ending) keys += kEndWithY;
  if (c.kill == Kill::at_known_key) keys += t.program == "craps" ? "B2" : "c1";
  {
    Launch l = table_at_clock(t, dir.path(), journal.string(), clock, keys);
    if (c.kill == Kill::at_save) l.env.push_back("FELT_KILL_AT_SAVE=" + t.file);
    RunningChild run(l, dir.path() / "errors");
    if (c.kill == Kill::at_known_key) {
      // The deadline only stops a broken run from hanging the suite.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (last_session(t, journal).played < static_cast<std::int64_t>(known) &&
             std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } else if (c.kill != Kill::at_save) {
      std::this_thread::sleep_for(
          std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(rng)));
    }
    if (c.kill == Kill::at_save) {
      run.close_input();  // should the save not kill it, the run ends instead of waiting
    } else {
      run.signal(SIGKILL);
    }
    // A run that ended by itself first (F10 Y typed) hands over to the lobby, which ends at the
    // end of its input; the input is still open, so it waits for the kill too.
    const int status = run.wait();
    if (c.kill == Kill::at_save) {
      ASSERT_EQ(status, 128 + SIGKILL) << run.errors();
    }
  }

  const Session killed = last_session(t, journal);
  // Every committed roll, game or command left its resume point in the same transaction.
  EXPECT_EQ(killed.resume_seq, killed.last_seq);
  if (c.kill == Kill::at_known_key) {
    EXPECT_EQ(killed.played, static_cast<std::int64_t>(known));
  }

  const Outcome lobby = run_table(table_launch("lobby", dir.path(), journal, "y"));
  const Session marked = last_session(t, journal);

  std::string expected;
  if (!killed.found || (killed.ended_how.empty() && killed.resume_seq < 0)) {
    expected = before;  // nothing completed: nothing written
    if (killed.found) {
      EXPECT_EQ(marked.ended_how, "abandoned");
    }
  } else if (killed.ended_how.empty()) {
    // The table started by the lobby after the resume began a session of its own.
    Database db(journal);
    Statement q = db.prepare("SELECT ended_how FROM session WHERE table_name = ? ORDER BY id");
    q.bind(1, t.program);
    std::vector<std::string> endings;
    while (q.step()) endings.push_back(q.text(0));
    EXPECT_EQ(endings.front(), "resumed") << felt::test::describe(lobby);
    expected = saved_after_commands(t, killed, steps);
  } else {
    // The run ended by itself before the kill: its own F10 Y wrote the file.
    EXPECT_EQ(killed.ended_how, "Y");
    EXPECT_TRUE(ending);
    expected = saved_with_y(t, killed.seed, first_steps(steps, steps.size()));
  }
  EXPECT_EQ(read_file(dir.path() / t.file), expected)
      << "killed after " << killed.played << " of " << steps.size() << " and "
      << killed.commands_after << " commands, session "
      << (killed.ended_how.empty() ? "unfinished" : killed.ended_how);
}

TEST(JournalCrash, KilledAtRandomPointsResumesToTheFileFTenYWouldHaveSaved) {
  for (const Table& t : kTables) {
    for (unsigned seed = 1; seed <= 10; ++seed) {
      SCOPED_TRACE(t.program + " evening " + std::to_string(seed));
      crash_and_resume({t, seed % 3 == 0 ? Kill::after_delay_ending : Kill::after_delay, seed});
    }
  }
}

TEST(JournalCrash, KilledAtKnownPointsResumesToTheFileFTenYWouldHaveSaved) {
  for (const Table& t : kTables) {
    for (const Kill kill : {Kill::at_known_key, Kill::at_save}) {
      for (unsigned seed = 20; seed <= 22; ++seed) {
        SCOPED_TRACE(t.program + (kill == Kill::at_save ? " killed at the save, evening "
                                                        : " killed mid-command, evening ") +
                     std::to_string(seed));
        crash_and_resume({t, kill, seed});
      }
    }
  }
}

// The table plays on, then a player whose bank is not 0 is cancelled (the operator pays the bank
// out) and the table is killed: the resume must leave the seat empty, or the bank is paid out a
// second time from the file.
TEST(JournalCrash, ACancelAfterTheLastRollIsInTheResume) {
  const struct {
    const Table& table;
    std::string bet;     // a bet, if any
    std::string cancel;  // a player with a bank cancelled
  } cases[] = {
      {kTables[0], "", "D\x1b[20~"},  // D owes the house 7.00 in the test data
      {kTables[1], "a5\r1\r2\r3\r\x1b", "a\x1b[20~"},
  };
  for (const auto& c : cases) {
    const Table& t = c.table;
    SCOPED_TRACE(t.program);
    ScratchDirectory dir;
    const fs::path journal = dir.path() / "felt.db";
    fs::copy_file(fs::path(FELT_TEST_DATA) / t.start, dir.path() / t.file);
    const std::string played = c.bet + std::string(12, ' ');
    {
      RunningChild run(table_at_clock(t, dir.path(), journal.string(), 1234, played + c.cancel),
                       dir.path() / "errors");
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      // The keno bet before the draws is a command too: wait for the draws and the cancel.
      for (Session s = last_session(t, journal);
           (s.played < 12 || s.commands_after < 1) && std::chrono::steady_clock::now() < deadline;
           s = last_session(t, journal))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      run.signal(SIGKILL);
      run.wait();
    }
    const Session killed = last_session(t, journal);
    ASSERT_EQ(killed.played, 12);
    ASSERT_EQ(killed.commands_after, 1);
    run_table(table_launch("lobby", dir.path(), journal, "y"));
    const std::string cancelled = saved_with_y(t, killed.seed, played + c.cancel);
    EXPECT_NE(cancelled, saved_with_y(t, killed.seed, played)) << "the cancel changes nothing";
    EXPECT_EQ(read_file(dir.path() / t.file), cancelled);
  }
}

}  // namespace
}  // namespace felt::journal::test
