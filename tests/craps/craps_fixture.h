// Shared pieces of the craps tests: a headless table in its own temporary directory (the game
// reads and writes CRAPS.DAT in the current directory), a way to run a routine until it waits
// for a key the script does not hold, and whole-screen golden files.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "craps/craps.h"
#include "craps/state.h"
#include "testing/files.h"
#include "testing/golden_match.h"
#include "testing/headless_backend.h"
#include "tests/craps/spot_printer.h"
#include "tests/file_field_printers.h"

namespace felt::craps::test {

using felt::test::matches_golden;
using felt::test::read_file;
using felt::test::ScratchDirectory;
using felt::test::write_file;

// Every field of "CRAPS.DAT" alike in both games, group by group through the file's own field
// lists (a failure prints the group's fields).
inline void expect_same_file_fields(const CrapsGame& a, const CrapsGame& b) {
  EXPECT_EQ(header_fields(a), header_fields(b)) << "the header";
  int group = 0;
  for_each_group_after_header(
      [&](const auto& x, const auto& y) {
        ++group;
        EXPECT_EQ(x, y) << "group " << group << " after the header";
      },
      a, b);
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

}  // namespace felt::craps::test
