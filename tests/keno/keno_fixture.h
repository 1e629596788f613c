// Shared pieces of the keno tests: a headless console and a game in a private temporary directory
// (KENO.DAT is read and written in the current directory), "KENO.DAT" texts, the generator's rule
// worked out independently; whole-screen golden comparison comes from testing/.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "keno/keno.h"
#include "testing/files.h"
#include "testing/golden_match.h"
#include "testing/headless_backend.h"
#include "tests/file_field_printers.h"

namespace felt::keno::test {

namespace fs = std::filesystem;

using felt::test::matches_golden;
using felt::test::read_file;
using felt::test::write_file;

// The meaningful bytes of a statistics file: up to and including its end-of-file mark.
inline std::string up_to_eof_mark(const std::string& bytes) {
  const std::size_t mark = bytes.find('\x1a');
  return mark == std::string::npos ? bytes : bytes.substr(0, mark + 1);
}

// Every field of "KENO.DAT" alike in both tables, group by group through the file's own field lists
// (a failure prints the group's fields).
inline void expect_same_file_fields(const KenoGame& a, const KenoGame& b) {
  EXPECT_EQ(header_fields(a), header_fields(b)) << "the header";
  int group = 0;
  for_each_group_after_header(
      [&](bool, const auto& x, const auto& y) {
        ++group;
        EXPECT_EQ(x, y) << "group " << group << " after the header";
      },
      a, b);
}

// A KENO.DAT of six header fields only (as a new installation has it).
inline std::string header_file(int scores_saved, int pl_today, int profit, int games_today,
                               int games_to_date, int total_bet) {
  std::ostringstream s;
  for (int v : {scores_saved, pl_today, profit, games_today, games_to_date, total_bet}) {
    s << (v < 0 ? "-" : " ") << (v < 0 ? -v : v) << ' ';
  }
  return s.str();
}

// The generator's rule, worked out here on its own: x = x * 214013 + 1744579 mod 2^24, the unit
// value x / 2^24, and a drawn number the whole part of unit * 80 + 1 in single precision, numbers
// already drawn in the game drawn again.
inline std::uint32_t next_state(std::uint32_t x) { return (x * 214013u + 1744579u) & 0xFFFFFFu; }

inline int number_from_state(std::uint32_t x) {
  volatile float unit = static_cast<float>(x) / 16777216.0f;
  volatile float scaled = unit * 80.0f;
  volatile float shifted = scaled + 1.0f;
  return static_cast<int>(shifted);
}

inline std::vector<int> expected_draw(std::uint32_t x) {
  std::vector<int> drawn;
  bool seen[81] = {};
  while (drawn.size() < 20) {
    x = next_state(x);
    const int n = number_from_state(x);
    if (!seen[n]) {
      seen[n] = true;
      drawn.push_back(n);
    }
  }
  return drawn;
}

// A headless console and a game, run in a temporary directory of their own.
class KenoTest : public ::testing::Test {
 protected:
  KenoTest() : con(backend, Pacing{0.0}) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string leaf = "keno-" + std::string(info->test_suite_name()) + "-" + info->name() +
                       "-" + std::to_string(::getpid());
    for (char& ch : leaf) {
      if (ch == '/') ch = '_';
    }
    dir = fs::temp_directory_path() / leaf;
    fs::remove_all(dir);
    fs::create_directories(dir);
    old_dir = fs::current_path();
    fs::current_path(dir);
  }
  ~KenoTest() override {
    fs::current_path(old_dir);
    fs::remove_all(dir);
  }

  void write_dat(const std::string& bytes) { write_file(dir / "KENO.DAT", bytes); }
  std::string dat() { return read_file(dir / "KENO.DAT"); }

  // Start-up on the given file, then betting waits until the scripted keys run out.
  void start(const std::string& file = header_file(0, 0, 0, 0, 0, 0)) {
    write_dat(file);
    start_up(game, con);
  }
  void run_until_script_ends() {
    try {
      for (;;) betting_wait(game, con);
    } catch (const ScriptEnded&) {
    }
  }
  // The text of a screen row in code page 437 bytes; `from`, `count` pick columns (1-based).
  std::string row(int r, int from = 1, int count = 80) {
    return con.screen().row_text(r).substr(from - 1, count);
  }
  std::uint8_t attr(int r, int c) { return con.screen().cell(r, c).attr; }
  // Tones of about this frequency (the speaker sounds the nearest pitch its divisor allows).
  int tones_of(int hertz) {
    int n = 0;
    for (const RecordedTone& t : backend.tones()) n += std::lround(t.hertz) == hertz;
    return n;
  }

  HeadlessBackend backend;
  Console con;
  KenoGame game;
  fs::path dir;
  fs::path old_dir;
};

}  // namespace felt::keno::test
