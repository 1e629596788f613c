// The test back end itself: where keys go, the fake clock, program lookup.
#include "testing/headless_backend.h"

#include <gtest/gtest.h>

namespace felt {
namespace {

using std::chrono::milliseconds;

TEST(HeadlessBackend, ScriptReachesOnlyWaitsAndEndsTheRunWhenEmpty) {
  HeadlessBackend b;
  b.script_text("a1\r");
  // The script still holds 'a' here, so an empty result means a poll passing false neither sees
  // nor uses up scripted keys; the next line still gets 'a'.
  EXPECT_FALSE(b.poll_key(false, milliseconds{0}).has_value());
  EXPECT_EQ(b.poll_key(true, milliseconds{0}), key::ch('a'));
  EXPECT_EQ(b.poll_key(true, milliseconds{0}), key::ch('1'));
  EXPECT_EQ(b.poll_key(true, milliseconds{0}), (KeyEvent{13, 0}));
  EXPECT_FALSE(b.poll_key(false, milliseconds{0}).has_value()) << "a plain poll just sees nothing";
  // The same empty script gave the poll above no key; a waiting poll throws instead of blocking
  // for a key that cannot come.
  EXPECT_THROW(b.poll_key(true, milliseconds{0}), ScriptEnded);
}

TEST(HeadlessBackend, TypeAheadReachesAnyPollFirst) {
  HeadlessBackend b;
  b.script(key::ch('s'));
  b.type_ahead(key::ch('t'));
  EXPECT_EQ(b.keys_left(), 2u);
  // 't' was queued after 's' yet comes out first, and to a poll that does not wait.
  EXPECT_EQ(b.poll_key(false, milliseconds{0}), key::ch('t'));
  EXPECT_EQ(b.poll_key(true, milliseconds{0}), key::ch('s'));
  EXPECT_EQ(b.keys_left(), 0u);
}

TEST(HeadlessBackend, ClockMovesOnlyForwardAndOnlyWhenSleeping) {
  HeadlessBackend b;
  const TimePoint t0 = b.now();
  b.sleep_until(t0 + milliseconds{250});
  EXPECT_EQ(b.now(), t0 + milliseconds{250});
  // A target already past leaves the clock at t0 + 250 ms.
  b.sleep_until(t0);
  EXPECT_EQ(b.now(), t0 + milliseconds{250});
}

TEST(HeadlessBackend, ProgramsAreFoundUnlessMarkedMissing) {
  HeadlessBackend b;
  b.missing_program("Lobby");
  EXPECT_FALSE(b.find_program("LOBBY").has_value()) << "names are case-insensitive";
  EXPECT_FALSE(b.find_program("lobby").has_value());
  EXPECT_EQ(b.find_program("KENO"), std::filesystem::path("/headless/KENO"));
  // A missing name must match whole: LOBBY as a prefix does not hide LOBBYX.
  EXPECT_TRUE(b.find_program("LOBBYX").has_value());
}

TEST(HeadlessBackend, OutsideBreakIsTakenOnce) {
  HeadlessBackend b;
  EXPECT_FALSE(b.take_break());
  b.press_break();
  // Taking the break clears it, so one press gives true once.
  EXPECT_TRUE(b.take_break());
  EXPECT_FALSE(b.take_break());
}

}  // namespace
}  // namespace felt
