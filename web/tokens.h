// The links' secrets: random tokens from the system's random source, and the seats' tokens
// derived from one of them; compared in constant time.
#pragma once

#include <string>
#include <string_view>

namespace felt::web {

// 128 random bits as 32 lowercase hex digits. Throws std::runtime_error when the system gives
// no random bytes (a token that could be guessed is worse than no server).
std::string random_token();

// A seat's token in session `session`: 32 hex digits of HMAC-SHA-256 under the server's `key`,
// so that a seat's link can be checked (even after its session has ended) without keeping it,
// and no seat's token tells another's.
std::string seat_token(std::string_view key, int session, int seat);

// Whether `given` is `secret`, in a time that does not depend on where they first differ.
bool same_token(std::string_view given, std::string_view secret);

}  // namespace felt::web
