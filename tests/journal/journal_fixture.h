// Shared pieces of the journal tests: a scratch directory that is the current one, files read
// and written whole, and the journal opened read-only for checking what a table wrote.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "journal/sqlite_db.h"

namespace felt::journal::test {

namespace fs = std::filesystem;

class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (fs::temp_directory_path() / "felt-journal-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    fs::current_path(previous_, ignored);
    fs::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  fs::path previous_;
};

inline void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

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
