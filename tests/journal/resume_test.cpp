// The lobby's offer to take up a table that stopped without an end, with the real lobby program
// and a real journal: what it asks, what each answer writes (and that nothing is written without
// one), when it does not ask at all, and a journal of the first schema version brought up to
// date on the way.
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

#include "console/table_lock.h"
#include "craps/craps.h"
#include "journal/journal.h"
#include "journal/resume_point.h"
#include "journal/schema.h"
#include "journal_fixture.h"

namespace felt::journal::test {
namespace {

// A process number that no process has now: a child that has ended and been waited for.
std::int64_t gone_pid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The statistics file a resume point holds: a day with a player's bank and name in it.
std::string resume_image() {
  craps::CrapsGame game;
  game.players[1].bank = 125;
  game.player_name[1] = "Ann   ";
  game.rolls_today = 7;
  return craps::kept_scores_image(game);
}

class LobbyResume : public ::testing::Test {
 protected:
  void SetUp() override { write_file(dir.path() / "CRAPS.DAT", kBefore); }

  // A craps session that stopped after `after` rolls with `image` as its resume point, or before
  // its first roll; its process is `pid` (one that is gone unless given).
  std::int64_t stopped_session(std::optional<std::string> image, std::int64_t after = 7,
                               std::optional<std::int64_t> pid = std::nullopt) {
    Journal j(journal, "craps", [](const std::string& line) { FAIL() << line; });
    j.transaction([&](Journal& w) {
      w.begin_session(1234);
      if (image) record_resume_point(w, w.next_seq(), after, *image);
    });
    const std::int64_t id = j.session();
    Database db(journal);
    db.exec("UPDATE session SET pid = " + std::to_string(pid.value_or(gone_pid())) +
            " WHERE id = " + std::to_string(id));
    return id;
  }

  Outcome lobby(const std::string& keys, const std::string& journal_setting) {
    Launch l = table_launch("lobby", dir.path(), journal_setting, keys);
    l.env.push_back("TZ=UTC");
    return run_table(l);
  }
  Outcome lobby(const std::string& keys) { return lobby(keys, journal.string()); }

  std::string ended_how(std::int64_t session) {
    Database db(journal);
    return query_text(db, "SELECT coalesce(ended_how, '') FROM session WHERE id = " +
                              std::to_string(session));
  }
  std::string statistics() { return read_file(dir.path() / "CRAPS.DAT"); }
  // The journal with its write-ahead log, for the next case to begin a new one.
  void remove_journal() {
    for (const char* tail : {"", "-wal", "-shm"}) fs::remove(journal.string() + tail);
  }

  const std::string kBefore = " 0  0  0  0 ";
  ScratchDirectory dir;
  fs::path journal = dir.path() / "felt.db";
};

TEST_F(LobbyResume, EachAnswerWritesWhatItSaysAndNothingElse) {
  const struct {
    const char* what;
    std::string keys;
    std::string ended_how;  // "" while unfinished
    bool written;
  } cases[] = {
      {"no answer yet", "", "", false},
      {"Esc leaves it for later", "\x1b", "", false},
      {"N discards it", "n", "abandoned", false},
      {"another key asks again", "x", "", false},
      {"Y resumes it", "y", "resumed", true},
  };
  const std::string image = resume_image();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    remove_journal();
    write_file(dir.path() / "CRAPS.DAT", kBefore);
    const std::int64_t session = stopped_session(image);
    const Outcome o = lobby(c.keys);
    EXPECT_EQ(ended_how(session), c.ended_how);
    EXPECT_EQ(statistics(), c.written ? image : kBefore);
    if (c.keys.empty()) {
      Database db(journal);
      const std::string at = query_text(db, "SELECT taken_at FROM resume_point");
      EXPECT_NE(o.screen.find("The craps table stopped at " + at.substr(11, 5) + " after roll 7"),
                std::string::npos)
          << felt::test::describe(o);
      EXPECT_NE(o.screen.find("<Y> resume it    <N> discard it    <Esc> later"),
                std::string::npos);
    }
  }
}

TEST_F(LobbyResume, ATableWithoutACompletedRollIsOnlyMarked) {
  const std::int64_t session = stopped_session(std::nullopt);
  const Outcome o = lobby("");
  EXPECT_EQ(ended_how(session), "abandoned");
  EXPECT_EQ(statistics(), kBefore);
  EXPECT_NE(o.screen.find("before its first roll"), std::string::npos) << o.screen;
}

TEST_F(LobbyResume, ADamagedResumePointWritesNothing) {
  const std::int64_t session = stopped_session(std::string("not a statistics file"));
  const Outcome o = lobby("y");
  EXPECT_EQ(ended_how(session), "");
  EXPECT_EQ(statistics(), kBefore);
  EXPECT_NE(o.screen.find("resume point is damaged"), std::string::npos) << o.screen;
}

TEST_F(LobbyResume, NoQuestionWhileTheTableMayStillRunOrHasMovedOn) {
  const std::string image = resume_image();
  const struct {
    const char* what;
    std::function<std::int64_t()> arrange;
  } cases[] = {
      {"its process lives",
       [&] { return stopped_session(image, 7, ::getpid()); }},
      {"a later session of the table ended",
       [&] {
         const std::int64_t first = stopped_session(image);
         Journal j(journal, "craps", [](const std::string& line) { FAIL() << line; });
         j.transaction([](Journal& w) { w.begin_session(1); });
         j.end_session(ending::keep_scores);
         return first;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    remove_journal();
    write_file(dir.path() / "CRAPS.DAT", kBefore);
    const std::int64_t session = c.arrange();
    const Outcome o = lobby("y");
    EXPECT_EQ(ended_how(session), "");
    EXPECT_EQ(statistics(), kBefore);
    EXPECT_EQ(o.screen.find("stopped at"), std::string::npos) << o.screen;
  }
}

TEST_F(LobbyResume, NoQuestionWhileTheTableHoldsItsLock) {
  const std::int64_t session = stopped_session(resume_image());
  const TableLock running(dir.path() / "CRAPS.DAT");
  ASSERT_EQ(running.state(), TableLock::State::held);
  const Outcome o = lobby("y");
  EXPECT_EQ(ended_how(session), "");
  EXPECT_EQ(statistics(), kBefore);
  EXPECT_EQ(o.screen.find("stopped at"), std::string::npos) << o.screen;
}

TEST_F(LobbyResume, AJournalThatCannotBeMarkedWritesNothing) {
  const std::int64_t session = stopped_session(resume_image());
  // Readable by all, writable by none but root, and the lobby runs as a user without rights.
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(dir.path() / "CRAPS.DAT", fs::perms::all & ~fs::perms::others_exec);
  fs::permissions(journal, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const ProgramsForAnyone programs;
  Launch l = table_launch("lobby", dir.path(), journal.string(), "y");
  l.program = programs / "lobby";
  l.without_rights = true;
  const Outcome o = run_table(l);
  fs::permissions(journal, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ended_how(session), "");
  EXPECT_EQ(statistics(), kBefore) << o.screen;
  EXPECT_NE(o.screen.find("The journal cannot be written ("), std::string::npos) << o.screen;
}

TEST_F(LobbyResume, NoJournalNoQuestionAndNoneCreated) {
  const fs::path absent = dir.path() / "absent.db";
  for (const std::string& setting : {std::string("off"), absent.string()}) {
    SCOPED_TRACE(setting);
    const Outcome o = lobby("y", setting);
    EXPECT_EQ(statistics(), kBefore);
    EXPECT_EQ(o.screen.find("stopped at"), std::string::npos) << o.screen;
  }
  EXPECT_FALSE(fs::exists(absent));
}

// A journal as the first version of the program left it: without the resume points and without
// what a session started from.
void make_first_version(const fs::path& file) {
  { Journal j(file, "craps", [](const std::string& line) { FAIL() << line; }); }
  Database db(file);
  db.exec("DROP TABLE resume_point; ALTER TABLE session DROP COLUMN file_digest;"
          " ALTER TABLE session DROP COLUMN count_at_start_exact; PRAGMA user_version = 1");
  db.exec("INSERT INTO session (table_name, started_at, seed, pid)"
          " VALUES ('craps', '2026-01-02T21:14:00.000Z', 1234, " + std::to_string(gone_pid()) +
          ")");
}

TEST_F(LobbyResume, FirstVersionJournalIsBroughtUpToDate) {
  make_first_version(journal);
  {
    Journal j(journal, "craps", [](const std::string& line) { FAIL() << line; });
    ASSERT_TRUE(j.on());
  }
  Database db(journal);
  EXPECT_EQ(query_integer(db, "PRAGMA user_version"), kSchemaVersion);
  EXPECT_EQ(query_integer(db, "SELECT count(*) FROM resume_point"), 0);
  EXPECT_EQ(query_text(db, "SELECT started_at FROM session"), "2026-01-02T21:14:00.000Z");
}

TEST_F(LobbyResume, FirstVersionJournalsStoppedTableHasNothingToResume) {
  make_first_version(journal);
  const Outcome o = lobby("");
  EXPECT_EQ(ended_how(1), "abandoned");
  EXPECT_EQ(statistics(), kBefore);
  EXPECT_NE(o.screen.find("The craps table stopped at 21:14 before its first roll"),
            std::string::npos)
      << o.screen;
}

}  // namespace
}  // namespace felt::journal::test
