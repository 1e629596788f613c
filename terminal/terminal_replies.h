// Questions the back end asks the terminal, and its answers, which arrive among the keys and must
// never reach the games as keys. At start it asks whether the terminal has synchronized output
// (DEC private mode 2026: a frame between "begin" and "end" is shown whole), followed by a
// request for the device attributes, which every terminal answers: an answer to that with none to
// the first says the terminal does not know the mode, without a timeout.
#pragma once

#include <cstddef>
#include <string_view>

namespace felt {

// Asks for mode 2026's state (DECRQM), then for the primary device attributes (DA1).
inline constexpr std::string_view kSyncQuery = "\x1b[?2026$p\x1b[c";
inline constexpr std::string_view kSyncBegin = "\x1b[?2026h";
inline constexpr std::string_view kSyncEnd = "\x1b[?2026l";

enum class ReplyKind {
  none,        // the bytes do not start with an answer: they are keys
  need_more,   // the start of an answer, not yet whole
  mode_state,  // CSI ? mode ; state $ y
  attributes,  // CSI ? ... c
};

struct TerminalReply {
  ReplyKind kind = ReplyKind::none;
  std::size_t length = 0;  // bytes the answer takes
  int mode = 0;            // for mode_state
  int state = 0;           // 0 unknown mode, 1 set, 2 reset, 3 always set, 4 always reset
};

// The answer at the start of `bytes`, if any.
TerminalReply match_terminal_reply(std::string_view bytes);

// Whether a mode_state answer says mode 2026 can be used.
bool sync_supported(const TerminalReply& reply);

}  // namespace felt
