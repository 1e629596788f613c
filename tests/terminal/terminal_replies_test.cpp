// The terminal's answers among the keys: each recognised whole, held back while incomplete, and
// anything else left to the key decoder.
#include <gtest/gtest.h>

#include <string>

#include "terminal/terminal_replies.h"

namespace felt {
namespace {

TEST(TerminalReplies, AnswersAreTakenWholeAndKeysLeftAlone) {
  struct Case {
    std::string bytes;
    ReplyKind kind;
    std::size_t length;
    bool sync;
  };
  const Case cases[] = {
      // The mode's state: set, reset and always set can be used; unknown and always reset not.
      {"\x1b[?2026;2$y", ReplyKind::mode_state, 11, true},
      {"\x1b[?2026;1$yabc", ReplyKind::mode_state, 11, true},
      {"\x1b[?2026;3$y", ReplyKind::mode_state, 11, true},
      {"\x1b[?2026;0$y", ReplyKind::mode_state, 11, false},
      {"\x1b[?2026;4$y", ReplyKind::mode_state, 11, false},
      {"\x1b[?1049;1$y", ReplyKind::mode_state, 11, false},
      // The device attributes, with any parameters.
      {"\x1b[?62;22c", ReplyKind::attributes, 9, false},
      {"\x1b[?6c\x1b[A", ReplyKind::attributes, 5, false},
      // Cut short: wait for the rest.
      {"\x1b[?", ReplyKind::need_more, 0, false},
      {"\x1b[?2026;2", ReplyKind::need_more, 0, false},
      {"\x1b[?2026;2$", ReplyKind::need_more, 0, false},
      // Keys, and prefixes that are still the key decoder's.
      {"\x1b", ReplyKind::none, 0, false},
      {"\x1b[", ReplyKind::none, 0, false},
      {"\x1b[A", ReplyKind::none, 0, false},
      {"\x1b[11~", ReplyKind::none, 0, false},
      {"a", ReplyKind::none, 0, false},
      {"\x1b[?2026;2$x", ReplyKind::none, 0, false},
      {"\x1b[?2026$y", ReplyKind::none, 0, false},
  };
  for (const Case& c : cases) {
    const TerminalReply r = match_terminal_reply(c.bytes);
    std::string shown;
    for (char ch : c.bytes) shown += ch == '\x1b' ? std::string("ESC") : std::string(1, ch);
    EXPECT_EQ(r.kind, c.kind) << shown;
    EXPECT_EQ(r.length, c.length) << shown;
    EXPECT_EQ(sync_supported(r), c.sync) << shown;
  }
}

}  // namespace
}  // namespace felt
