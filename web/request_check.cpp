/*
 * Judges the texts of a request: splits the target into path and parameters, and compares the Host
 * and Origin headers with the names the server goes by. Nothing here keeps state or decides
 * whether a token is the right one; the server does that with the parsed Target. origin_is_ours
 * builds on host_is_ours, so an Origin can pass only with a Host that passes too.
 */
#include "web/request_check.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace felt::web {
namespace {

bool all_hex(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

bool is_ip_literal(const std::string& text) {
  unsigned char buffer[16];
  return inet_pton(AF_INET, text.c_str(), buffer) == 1 ||
         inet_pton(AF_INET6, text.c_str(), buffer) == 1;
}

bool is_loopback(const std::string& address) {
  return address == "::1" || address.starts_with("127.");
}

bool is_any(const std::string& address) { return address == "0.0.0.0" || address == "::"; }

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<Target> parse_target(std::string_view target) {
  if (target.empty() || target.front() != '/') return std::nullopt;
  Target out;
  const std::size_t question = target.find('?');
  out.path = std::string(target.substr(0, question));
  if (question == std::string_view::npos) return out;
  std::string_view query = target.substr(question + 1);
  bool token_seen = false, resume_seen = false;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (pair.starts_with("t=")) {
      const std::string_view value = pair.substr(2);
      // An empty value counts as hex, so "t=" gives an empty token and still uses up the one t
      // allowed.
      if (token_seen || !all_hex(value)) return std::nullopt;
      token_seen = true;
      out.token = std::string(value);
    } else if (pair.starts_with("r=")) {
      const std::string_view value = pair.substr(2);
      if (resume_seen || !all_hex(value)) return std::nullopt;
      resume_seen = true;
      out.resume = std::string(value);
    } else if (pair.starts_with("s=")) {
      const std::string_view value = pair.substr(2);
      int n = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
      // out.session serves as its own seen flag: only an accepted s sets it, so "s=2&s=2" is
      // refused.
      if (out.session || error != std::errc{} || end != value.data() + value.size() || n < 1) {
        return std::nullopt;
      }
      out.session = n;
    }
  }
  return out;
}

bool host_is_ours(std::string_view host, const ServerNames& names) {
  // Browsers leave out the port only when it is the scheme's own, 80 or 443.
  std::size_t colon = host.rfind(':');
  // A Host ending in a bracket is an IPv6 address without a port: in "[::1]" the last colon
  // belongs to the address.
  if (!host.empty() && host.back() == ']') colon = std::string_view::npos;
  std::string_view name = host.substr(0, colon);
  int n = names.tls ? 443 : 80;
  if (colon != std::string_view::npos) {
    const std::string_view port = host.substr(colon + 1);
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), n);
    if (error != std::errc{} || end != port.data() + port.size()) return false;
  }
  // With no port in the header n is still the scheme's default, so "localhost" passes only on port
  // 80, or 443 with TLS.
  if (n != names.port || name.empty()) return false;
  if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
    name = name.substr(1, name.size() - 2);
  } else if (name.find(':') != std::string_view::npos) {
    return false;
  }
  const std::string bare(name);
  if (bare == names.address) return true;
  if (same_name(bare, "localhost")) return is_loopback(names.address) || is_any(names.address);
  if (!is_any(names.address)) return false;
  // Only any-address servers get here. A site that points its own DNS name at this machine still
  // has that name in Host, so a plain IP address does not come from it.
  if (is_ip_literal(bare)) return true;
  return std::any_of(names.host_names.begin(), names.host_names.end(),
                     [&](const std::string& h) { return !h.empty() && same_name(bare, h); });
}

bool origin_is_ours(std::string_view origin, std::string_view host, const ServerNames& names) {
  const std::string_view scheme = names.tls ? "https://" : "http://";
  return host_is_ours(host, names) && origin.starts_with(scheme) &&
         same_name(origin.substr(scheme.size()), host);
}

std::string host_for_link(std::string_view address, std::uint16_t port) {
  const std::string a(address);
  return (a.find(':') != std::string::npos ? "[" + a + "]" : a) + ":" + std::to_string(port);
}

}  // namespace felt::web
