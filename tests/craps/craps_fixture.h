// Shared pieces of the craps tests: a headless table in its own temporary directory (the game
// reads and writes CRAPS.DAT in the current directory), a way to run a routine until it waits
// for a key the script does not hold, and whole-screen golden files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "testing/headless_backend.h"
#include "console/screen_dump.h"
#include "craps/craps.h"
#include "craps/state.h"

namespace felt::craps::test {

// A fresh directory that is the current one for the life of the object.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "felt-craps-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A headless console (instant pauses and tones) and a game, in a scratch directory.
class CrapsTable : public ::testing::Test {
 protected:
  // Runs `body` until it asks for a key that the script does not hold.
  template <class Body>
  void run_until_wait(Body body) {
    try {
      body();
      FAIL() << "the routine returned instead of waiting for a key";
    } catch (const ScriptEnded&) {
    }
  }
  // Runs `body` to its end; a key wait the script cannot answer fails the test.
  template <class Body>
  void run_to_end(Body body) {
    try {
      body();
    } catch (const ScriptEnded&) {
      FAIL() << "the routine waited for a key the script does not hold";
    }
  }

  Screen& screen() { return con.screen(); }
  std::string row(int r) { return screen().row_text(r); }
  // Columns first..last of a row, as the character codes written there.
  std::string cols(int r, int first, int last) {
    return row(r).substr(static_cast<std::size_t>(first - 1),
                         static_cast<std::size_t>(last - first + 1));
  }
  std::uint8_t attr(int r, int c) { return screen().cell(r, c).attr; }

  ScratchDirectory dir;
  HeadlessBackend backend;
  Console con{backend, Pacing{0}};
  CrapsGame game;
};

// The screen in the golden form: 25 rows of glyphs, then 25 rows of attributes (two hex digits
// per cell).
inline std::string golden_text(const Screen& screen) {
  std::string out = dump_glyphs(screen);
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int r = 1; r <= kRows; ++r) {
    for (char a : screen.row_attrs(r)) {
      const auto v = static_cast<unsigned char>(a);
      out += kHex[v >> 4];
      out += kHex[v & 15];
    }
    out += '\n';
  }
  return out;
}

// Compares the screen with tests/data/<name>.screen. A mismatch writes <name>.screen.observed
// beside the golden and lists the differing rows.
inline ::testing::AssertionResult matches_golden(const Screen& screen, const std::string& name) {
  const std::filesystem::path golden = std::filesystem::path(FELT_TEST_DATA) / (name + ".screen");
  const std::string expected = read_file(golden);
  const std::string observed = golden_text(screen);
  if (!expected.empty() && expected == observed) return ::testing::AssertionSuccess();
  std::filesystem::path observed_path = golden;
  observed_path += ".observed";
  write_file(observed_path, observed);
  auto failure = ::testing::AssertionFailure();
  if (expected.empty()) return failure << "no golden " << golden << "; wrote " << observed_path;
  failure << "screen differs from " << golden << " (observed in " << observed_path << ")\n";
  std::istringstream want(expected), got(observed);
  std::string w, g;
  for (int line = 1;; ++line) {
    const bool more_expected = static_cast<bool>(std::getline(want, w));
    const bool more_observed = static_cast<bool>(std::getline(got, g));
    if (!more_expected && !more_observed) break;
    if (!more_expected) w.clear();
    if (!more_observed) g.clear();
    if (w != g) {
      const char* part = line <= kRows ? "row " : "attributes of row ";
      const int r = line <= kRows ? line : line - kRows;
      failure << part << r << "\n  expected: " << w << "\n  observed: " << g << "\n";
    }
  }
  return failure;
}

}  // namespace felt::craps::test
