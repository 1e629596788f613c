// Shared pieces of the journal tests: the shared scratch directory and whole-file helpers, and
// queries on the journal for checking what a table wrote.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "journal/sqlite_db.h"
#include "testing/files.h"

namespace felt::journal::test {

namespace fs = std::filesystem;

// Scratch directories and whole files come from the shared test library.
using felt::test::read_file;
using felt::test::ScratchDirectory;
using felt::test::write_file;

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
