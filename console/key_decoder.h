// Terminal bytes to PC keys: a pure function over a byte buffer. It answers complete (with the
// PC key and the number of bytes used), need more, or unknown. Turning a lone Esc into the Esc key
// after a short wait belongs to the terminal back end, not here.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/backend.h"

namespace felt {

enum class DecodeStatus { complete, need_more, unknown };

struct DecodeResult {
  DecodeStatus status = DecodeStatus::unknown;
  KeyEvent key{};
  std::size_t length = 0;  // bytes used (complete) or to skip (unknown)
};

// `input_ended` says no more bytes will come, so a prefix that could continue is decided now
// (a lone ESC is then the Esc key).
DecodeResult decode_key(std::string_view bytes, bool input_ended = false);

}  // namespace felt
