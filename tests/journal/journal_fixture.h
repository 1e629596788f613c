// Shared pieces of the journal tests: the shared scratch directory and whole-file helpers, and
// queries on the journal for checking what a table wrote.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "journal/sqlite_db.h"
#include "testing/files.h"
#include "testing/process.h"

namespace felt::journal::test {

namespace fs = std::filesystem;

// Scratch directories and whole files come from the shared test library.
using felt::test::read_file;
using felt::test::ScratchDirectory;
using felt::test::write_file;
using felt::test::Launch;
using felt::test::Outcome;
using felt::test::RunningChild;

// A table program ("craps", "keno", "lobby") in `dir` with its journal in `journal`, at pace 0
// and without sound; the keys are the caller's.
inline Launch table_launch(const std::string& program, const fs::path& dir, const fs::path& journal,
                           const std::string& keys = {}) {
  Launch l = felt::test::launch(fs::path(FELT_BIN_DIR) / program, dir, keys);
  l.env = {"FELT_PACE=0", "FELT_SOUND=off", "LC_ALL=C.UTF-8", "FELT_JOURNAL=" + journal.string()};
  return l;
}

// The three programs copied where a user without rights may run them, for the launches that run
// as one: the build tree may lie where only root can enter (root's home on a fresh machine). They
// sit side by side, as the lobby and the tables find each other.
class ProgramsForAnyone {
 public:
  ProgramsForAnyone() {
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    for (const char* program : {"lobby", "craps", "keno"}) {
      fs::copy_file(fs::path(FELT_BIN_DIR) / program, dir_.path() / program);
    }
  }
  fs::path operator/(const std::string& program) const { return dir_.path() / program; }

 private:
  ScratchDirectory dir_{"programs"};
};

// The run to its end: its keys, then the end of input.
inline Outcome run_table(const Launch& launch) { return felt::test::run_child(launch); }

// The first column of the first row of `sql` as text ("" when there is no row).
inline std::string query_text(Database& db, const std::string& sql) {
  Statement s = db.prepare(sql);
  return s.step() ? s.text(0) : std::string();
}

inline std::int64_t query_integer(Database& db, const std::string& sql) {
  Statement s = db.prepare(sql);
  return s.step() ? s.integer(0) : -1;
}

}  // namespace felt::journal::test
