// Whole evenings at both tables, played by the real programs in scripted mode with FELT_NARRATE
// naming a file, on a fixed wall clock (the dice and the draws follow from it): every line they
// narrate against the stored lines. And what a program does with a narration it cannot deliver.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "testing/files.h"
#include "testing/needed_tool.h"
#include "testing/process.h"
#include "testing/pty_screen.h"

namespace felt::narration {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kFixedClock = fs::path(FELT_BIN_DIR) / ".." / "bench" / "libfelt_fixed_clock.so";
const fs::path kStored = fs::path(FELT_TEST_DATA) / "narration";

// The function keys as a terminal sends them.
const std::string kF5 = "\033[15~", kF6 = "\033[17~", kHome = "\033[H", kRight = "\033[C";

test::Outcome play(const std::string& program, const fs::path& dir, const std::string& keys,
                   const std::string& narrate) {
  test::Launch l = test::launch(fs::path(FELT_BIN_DIR) / program, dir, keys);
  l.env.push_back("TZ=UTC");
  l.env.push_back("LD_PRELOAD=" + kFixedClock.string());
  // The sanitizer build's runtime must otherwise come before any preloaded module.
  l.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  l.env.push_back("FELT_NARRATE=" + narrate);
  l.deadline = 120s;  // a loaded machine; a program that blocks still fails the test
  return test::run_child(l);
}

// The narration against the stored lines; a difference leaves the lines heard beside them, as
// <name>.observed, ready to be reviewed and to become the new stored lines.
void expect_stored(const fs::path& heard, const std::string& name) {
  const std::string got = test::read_file(heard);
  const std::string stored = test::read_file(kStored / name);
  if (got != stored) test::write_file(kStored / (name + ".observed"), got);
  EXPECT_EQ(got, stored) << "the lines heard are in " << (kStored / (name + ".observed"));
}

TEST(NarratedEvening, CrapsInFullDetail) {
  test::ScratchDirectory dir("narration");
  test::write_file(dir.path() / "CRAPS.DAT", " 0  0  0  0 ");
  const std::string keys =
      "\001Alice\r\002Bob\r"                  // names
      "a10\r" + kF5 + "\rb10\r" + kF6 + "\r"  // the pass line and don't pass
      "   "                                   // the point set, then made
      "a600\r20\r\r"                          // over 500: asked again
      "  "                                    // a natural; the point set
      "a"                                     // the pass line is locked while a point is on
      "c10\r" + kF5 + "\r\033"                // illegal now; Esc leaves it
      "h50\r" + kHome + kRight + kRight + "\r"  // a box bet, its own limit
      " ";
  const test::Outcome run = play("craps", dir.path(), keys, "file:narration.txt,full");
  ASSERT_EQ(run.status, 0) << run.errors;
  expect_stored(dir.path() / "narration.txt", "craps_evening.txt");
}

TEST(NarratedEvening, KenoInBriefDetail) {
  test::ScratchDirectory dir("narration");
  fs::copy_file(fs::path(FELT_TEST_DATA) / "keno_saved.dat", dir.path() / "KENO.DAT");
  const std::string keys =
      "c5\r3\r17\r17\r23\r40\r41\r80\r\033"  // a card's bet and spots, one twice
      " "                                     // a game
      "a25\r10\r7\r8\r\033"                   // over the limit, asked again
      "\001Ann\r"                             // a name
      " ";
  const test::Outcome run = play("keno", dir.path(), keys, "file:narration.txt");
  ASSERT_EQ(run.status, 0) << run.errors;
  expect_stored(dir.path() / "narration.txt", "keno_evening.txt");
}

// A value not understood is said once and the table plays unnarrated; a file that cannot be
// written stops the program at start, naming it, rather than play on with narration lost; a FIFO
// nobody reads is no reason to wait.
TEST(NarratedEvening, WhatAProgramDoesWithANarrationItCannotDeliver) {
  struct Case {
    std::string setting;
    int status;
    std::string said;  // on standard error
  };
  const Case kCases[] = {
      {"loud", 0,
       "FELT_NARRATE=loud is not speech, file:PATH or fd:N (then ,brief or ,full): nothing is "
       "narrated"},
      {"file:no/such/dir/n.txt", 1, "no/such/dir/n.txt"},
      {"fd:63", 1, "descriptor 63 is not open"},
      {"file:reader.fifo", 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.setting);
    test::ScratchDirectory dir("narration");
    test::write_file(dir.path() / "CRAPS.DAT", " 0  0  0  0 ");
    ASSERT_EQ(::mkfifo((dir.path() / "reader.fifo").c_str(), 0600), 0);
    const test::Outcome run = play("craps", dir.path(), "a10\r\r ", c.setting);
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_NE(run.errors.find(c.said), std::string::npos) << run.errors;
    if (!c.said.empty()) {
      EXPECT_EQ(run.errors.find(c.said), run.errors.rfind(c.said)) << "said once: " << run.errors;
    }
  }
}

// At a real terminal the narration goes to its file as well, while the screen plays as ever.
TEST(NarratedEvening, ATableOnARealTerminalNarratesToo) {
  FELT_NEEDS_TOOL(!test::pyte_python().empty(), "terminal", "python3-pyte");
  test::ScratchDirectory dir("narration");
  test::write_file(dir.path() / "CRAPS.DAT", " 0  0  0  0 ");
  test::PtyScreen terminal(dir.path());
  ASSERT_TRUE(terminal.start("env FELT_PACE=0 FELT_SOUND=off FELT_JOURNAL=off "
                             "FELT_NARRATE=file:narration.txt " +
                             test::quoted((fs::path(FELT_BIN_DIR) / "craps").string())));
  ASSERT_TRUE(terminal.wait_for_text("Press <Space Bar> to start game")) << terminal.screen();
  ASSERT_TRUE(terminal.type("a"));
  ASSERT_TRUE(terminal.wait_for_text("Terminate entry with <Return> key")) << terminal.screen();
  const fs::path heard = dir.path() / "narration.txt";
  EXPECT_TRUE(terminal.wait_for([&] { return test::read_file(heard).ends_with("amount?\n"); }))
      << test::read_file(heard);
  EXPECT_EQ(test::read_file(heard),
            "Craps table open.\nBets: a player's letter, or space to roll.\nPlayer A, amount?\n");
}

}  // namespace
}  // namespace felt::narration
