/*
 * Makes tokens as the lowercase hex of 16 bytes, either drawn from getrandom or cut from an HMAC,
 * and compares two of them without stopping at the first difference.
 */
#include "web/tokens.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace felt::web {
namespace {

std::string hex(const unsigned char* bytes, std::size_t n) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    out += kHex[bytes[i] >> 4];
    out += kHex[bytes[i] & 15];
  }
  return out;
}

}  // namespace

std::string random_token() {
  std::uint8_t bytes[16];
  std::size_t got = 0;
  // getrandom may give fewer bytes than asked or be interrupted by a signal, so the loop asks
  // again for what is still missing.
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no random bytes from the system (getrandom)");
    }
    got += static_cast<std::size_t>(n);
  }
  return hex(bytes, sizeof bytes);
}

std::string seat_token(std::string_view key, int session, int seat) {
  // The colon keeps pairs apart: session 1, seat 12 and session 11, seat 2 would otherwise both
  // give "112".
  const std::string message = std::to_string(session) + ':' + std::to_string(seat);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
           reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
           &length) == nullptr ||
      length < 16) {
    throw std::runtime_error("no seat token: HMAC failed");
  }
  return hex(digest, 16);
}

bool same_token(std::string_view given, std::string_view secret) {
  // An empty secret matches nothing, not even an empty `given`.
  if (given.size() != secret.size() || secret.empty()) return false;
  unsigned difference = 0;
  for (std::size_t i = 0; i < secret.size(); ++i) {
    difference |= static_cast<unsigned>(given[i] ^ secret[i]);
  }
  return difference == 0;
}

}  // namespace felt::web
