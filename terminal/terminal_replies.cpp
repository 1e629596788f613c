// No key sends CSI followed by '?': that prefix is the terminal answering.
#include "terminal/terminal_replies.h"

namespace felt {

TerminalReply match_terminal_reply(std::string_view bytes) {
  constexpr std::string_view kPrefix = "\x1b[?";
  TerminalReply r;
  if (bytes.size() < kPrefix.size()) return r;  // a lone ESC or ESC [ is the key decoder's
  if (bytes.substr(0, kPrefix.size()) != kPrefix) return r;
  std::size_t i = kPrefix.size();
  int params[2] = {0, 0};
  int count = 0;
  for (; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c >= '0' && c <= '9') {
      if (count < 2) params[count] = params[count] * 10 + (c - '0');
      if (params[0] > 99999 || params[1] > 99999) return r;  // not an answer of ours
    } else if (c == ';') {
      ++count;
    } else {
      break;
    }
  }
  if (i == bytes.size()) {
    r.kind = ReplyKind::need_more;
    return r;
  }
  if (bytes[i] == 'c') {
    r.kind = ReplyKind::attributes;
    r.length = i + 1;
    return r;
  }
  if (bytes[i] != '$') return r;
  if (i + 1 == bytes.size()) {
    r.kind = ReplyKind::need_more;
    return r;
  }
  if (bytes[i + 1] != 'y' || count != 1) return r;
  r.kind = ReplyKind::mode_state;
  r.length = i + 2;
  r.mode = params[0];
  r.state = params[1];
  return r;
}

bool sync_supported(const TerminalReply& reply) {
  return reply.kind == ReplyKind::mode_state && reply.mode == 2026 && reply.state >= 1 &&
         reply.state <= 3;
}

}  // namespace felt
