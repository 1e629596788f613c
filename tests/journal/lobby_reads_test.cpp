// What the lobby reads from the journal, against small journals written row by row: the totals a
// reset undo puts back (bit for bit, and only when the journal knows them), the answer that stops
// the offer, and the line that says why the journal is off.
#include <sys/wait.h>

#include <cstdlib>
#include <vector>

#include "console/settings.h"
#include "journal/journal_status.h"
#include "journal/reset_undo.h"
#include "journal_builder.h"
#include "journal_fixture.h"
#include "testing/process.h"

namespace felt::journal::test {
namespace {

// Totals a REAL cannot hold: only the exact texts give them back.
const ToDate kFirst{Double(1) / Double(3), Double(-2) / Double(7), Double(1234)};
// All three figures differ from those of kFirst, so a match shows which play the totals were taken
// from.
const ToDate kSecond{Double(10) / Double(3), Double(5) / Double(11), Double(1250)};

// One session to be written, in the order the sessions were played. The plays point at kFirst and
// kSecond, which outlive the cases; an empty list is a session that ended before any roll or game.
struct SessionSpec {
  const char* table;
  const char* ended_how;  // nullptr: left unfinished
  std::vector<const ToDate*> plays;  // a roll or game leaving each
  // Adds a declined answer after the session's ending, as if the offer had been refused.
  bool answered = false;
};

struct UndoCase {
  const char* name;
  std::vector<SessionSpec> sessions;
  const char* table;
  // The totals of the play that the search should settle on.
  const ToDate* expected;  // nullptr: nothing to offer
};

// Together the cases describe a walk back from the table's latest session, which must be an
// unanswered reset. Its own last play gives the totals; failing that, earlier sessions are tried.
// Endings such as signal, script_end and abandoned are passed over, as are Y sessions without
// rolls, while Y, N and resumed sessions with a play settle it. Another reset or an unfinished
// session on the way means the totals are unknown.
TEST(ResetUndo, FindsTheTotalsBeforeTheResetOnlyWhenTheJournalKnowsThem) {
  const std::vector<UndoCase> kCases = {
      {"reset after rolls: its last roll",
       {{"craps", "Y", {&kFirst}}, {"craps", "reset", {&kFirst, &kSecond}}}, "craps", &kSecond},
      {"reset before any roll: the session before",
       {{"craps", "Y", {&kFirst}}, {"craps", "reset", {}}}, "craps", &kFirst},
      {"N keeps the totals as well", {{"craps", "N", {&kSecond}}, {"craps", "reset", {}}},
       "craps", &kSecond},
      {"past sessions that wrote no file",
       {{"craps", "Y", {&kFirst}}, {"craps", "script_end", {&kSecond}},
        {"craps", "signal", {&kSecond}}, {"craps", "error", {}}, {"craps", "reset", {}}},
       "craps", &kFirst},
      {"past Y sessions without rolls",
       {{"craps", "Y", {&kSecond}}, {"craps", "Y", {}}, {"craps", "reset", {}}}, "craps",
       &kSecond},
      {"the other table's sessions do not count",
       {{"craps", "Y", {&kFirst}}, {"keno", "Y", {&kSecond}}, {"craps", "reset", {}}}, "craps",
       &kFirst},
      {"keno's draws", {{"keno", "reset", {&kFirst, &kSecond}}}, "keno", &kSecond},
      // A reset straight after a resume: the lobby wrote the file from the resumed session's
      // last roll, which is what the reset wiped.
      {"reset before any roll after a resume",
       {{"craps", "Y", {&kFirst}}, {"craps", "resumed", {&kFirst, &kSecond}},
        {"craps", "reset", {}}}, "craps", &kSecond},
      {"past a stopped session the operator abandoned",
       {{"craps", "N", {&kFirst}}, {"craps", "abandoned", {&kSecond}}, {"craps", "reset", {}}},
       "craps", &kFirst},
      // Unknown or not to be offered.
      {"an earlier reset on the way", {{"craps", "Y", {&kFirst}}, {"craps", "reset", {}},
                                       {"craps", "reset", {}}}, "craps", nullptr},
      {"an unfinished session on the way",
       {{"craps", "Y", {&kFirst}}, {"craps", nullptr, {&kSecond}}, {"craps", "reset", {}}},
       "craps", nullptr},
      {"nothing before the reset", {{"craps", "reset", {}}}, "craps", nullptr},
      {"played on since the reset",
       {{"craps", "reset", {&kFirst}}, {"craps", "Y", {&kSecond}}}, "craps", nullptr},
      {"already answered", {{"craps", "reset", {&kFirst}, true}}, "craps", nullptr},
      {"the other table reset", {{"keno", "reset", {&kFirst}}}, "craps", nullptr},
      {"no session at all", {}, "craps", nullptr},
  };
  for (const UndoCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // A new directory for each case, so its journal holds no sessions but its own.
    ScratchDirectory dir;
    const fs::path file = dir.path() / "felt.db";
    {
      // Scoped so that the builder's connection is closed before the search opens the file by its
      // path.
      JournalBuilder j(file);
      for (const SessionSpec& s : c.sessions) {
        // The null pointer has to become nullopt here, because a std::string must not be
        // constructed from one.
        const std::int64_t id =
            j.session(s.table, s.ended_how ? std::optional<std::string>(s.ended_how)
                                           : std::nullopt);
        for (const ToDate* play : s.plays) {
          // Compared as a std::string, since == on two C strings would compare their addresses.
          if (std::string(s.table) == "keno") j.draw(id, *play);
          else j.roll(id, 3, 4, 0, *play);
        }
        // The ending is also written as a command, after the plays, so that it is the session's
        // last event unless an answer follows it.
        if (s.ended_how != nullptr) j.command(id, s.ended_how);
        if (s.answered) j.command(id, std::string(reset_answer::declined));
      }
    }
    const std::optional<ResetToUndo> found = find_reset_to_undo(file, c.table);
    // Fatal on a mismatch, so past the next line found is known to hold a value and expected to
    // point at one.
    ASSERT_EQ(found.has_value(), c.expected != nullptr);
    if (!found) continue;
    // Compared exactly, with no tolerance: totals read from the rounded REAL columns would not
    // equal 10/3 as kSecond holds it.
    EXPECT_TRUE(found->total_bet_to_date == c.expected->bet);
    EXPECT_TRUE(found->house_profit_to_date == c.expected->profit);
    EXPECT_TRUE(found->count_to_date == c.expected->count);
    EXPECT_EQ(found->ended_at, "2026-12-17T21:14:00.000Z");
  }
}

TEST(ResetUndo, AnAnswerIsRecordedAfterTheSessionsLastEventAndEndsTheOffer) {
  for (const std::string_view answer : {reset_answer::undone, reset_answer::declined}) {
    SCOPED_TRACE(answer);
    ScratchDirectory dir;
    const fs::path file = dir.path() / "felt.db";
    std::int64_t reset = 0;
    {
      JournalBuilder j(file);
      reset = j.session("craps", "reset");
      j.roll(reset, 1, 1, 0, kFirst);  // seq 1
      j.command(reset, "reset");       // seq 2
    }
    // Shows that the offer stands before the answer is given, so its absence afterwards is the
    // answer's doing.
    ASSERT_TRUE(find_reset_to_undo(file, "craps"));
    record_reset_answer(file, reset, answer);
    EXPECT_FALSE(find_reset_to_undo(file, "craps"));
    Database db(file);
    // Sorted backwards, the first row is the session's last event. The roll took seq 1 and the
    // reset 2, so the answer must be 3; for undone the text is "undone 3".
    EXPECT_EQ(query_text(db, "SELECT kind || ' ' || seq FROM command ORDER BY seq DESC"),
              std::string(answer) + " 3");
  }
}

// SQLite creates a missing file when it opens one in its default mode. Looking for a reset must
// instead find nothing, and recording an answer must throw, with no file left by either.
TEST(ResetUndo, NoJournalIsNotCreated) {
  ScratchDirectory dir;
  EXPECT_FALSE(find_reset_to_undo(dir.path() / "felt.db", "craps"));
  EXPECT_THROW(record_reset_answer(dir.path() / "felt.db", 1, reset_answer::undone),
               SqliteError);
  EXPECT_FALSE(fs::exists(dir.path() / "felt.db"));
}

// journal_off_line for FELT_JOURNAL=`setting`, asked in a child process (as an
// unprivileged user when the tests run as root, to whom no file is read-only).
std::string off_line(const std::string& setting, bool unprivileged = false) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  // A child is used because a process that gives up root cannot take it back, and the tests that
  // follow may need it. It leaves by _exit, so the test program's own cleanup does not run a
  // second time.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    // The group is changed first: once the user is no longer root, setgid would be refused. If
    // either fails, the child writes nothing and the caller gets an empty line, which matches none
    // of the expected ones.
    if (unprivileged && ::geteuid() == 0 && (::setgid(felt::test::kNobody) != 0 || ::setuid(felt::test::kNobody) != 0))
      ::_exit(1);
    // No reason to be off comes back as nullopt. It is sent as "(on)" to keep it apart from a
    // child that wrote nothing.
    const std::string line = journal_off_line(journal_setting(setting).file()).value_or("(on)");
    (void)!::write(out[1], line.data(), line.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string line;
  char buffer[512];
  // Reads until the child's end of the pipe is closed. That works only because the parent closed
  // its own writing end above; otherwise the read would wait forever.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) line.append(buffer, n);
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  return line;
}

TEST(JournalOffLine, SaysWhyTheTablesWillNotWriteIt) {
  ScratchDirectory dir;
  // Open to everyone, so that for the unprivileged child the file's own mode is what stands in the
  // way, not the directory.
  fs::permissions(dir.path(), fs::perms::all);
  const fs::path good = dir.path() / "good.db", damaged = dir.path() / "damaged.db",
                 newer = dir.path() / "newer.db", read_only = dir.path() / "read-only.db";
  { JournalBuilder j(good); }
  { JournalBuilder j(read_only); }
  { JournalBuilder j(newer); j.db().exec("PRAGMA user_version = 99"); }
  write_file(damaged, std::string(3000, 'x'));
  // Done after the builder has closed, as it had to write the schema first.
  fs::permissions(read_only,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string damaged_bytes = read_file(damaged);

  // The unprivileged flag is set for the read-only file alone: root may write a file whatever its
  // mode, so asked as root that case would come back as "(on)".
  struct Case {
    std::string setting;
    bool unprivileged;
    std::string expected;
  };
  const Case kCases[] = {
      {"off", false, "Journal off (FELT_JOURNAL=off)"},
      {good.string(), false, "(on)"},
      {(dir.path() / "missing.db").string(), false, "(on)"},  // the first table begins it
      {damaged.string(), false, "Journal off: " + damaged.string() + ": file is not a database"},
      {newer.string(), false,
       "Journal off: " + newer.string() + ": written by a newer program (schema version 99)"},
      {read_only.string(), true, "Journal off: " + read_only.string() + " is read-only"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.setting);
    EXPECT_EQ(off_line(c.setting, c.unprivileged), c.expected);
  }
  // A missing journal counts as on because a table can begin it, but the question by itself must
  // not create it.
  EXPECT_FALSE(fs::exists(dir.path() / "missing.db"));
  EXPECT_EQ(read_file(damaged), damaged_bytes) << "asking changes nothing";
}

}  // namespace
}  // namespace felt::journal::test
