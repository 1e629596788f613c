// What the server decides about a request before it does anything: which route and token the
// target names, and whether the Host and Origin headers name this server. Pure functions of the
// texts, so that a table can test them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace felt::web {

struct Target {
  std::string path;                  // "/play", "/ws", "/assets/felt.js"
  std::string token;                 // t=, empty when absent
  std::optional<int> session;        // s=, a session number
  std::string resume;                // r=, a session's resume key, empty when absent
};

// The path and the t, s and r parameters, or nothing when the target is malformed: no leading
// '/', a parameter given twice, an s that is not a number from 1, a t or r not hex digits.
// Other parameters are ignored. Nothing of it is ever used as a file name.
std::optional<Target> parse_target(std::string_view target);

// The names a browser may reach this server by, each with the port: the address it listens
// on, "localhost" for a loopback or any-address server, and for an any-address server every IP
// address and the given host names. A Host header with a name not listed is refused, so a page
// of another site whose name was pointed at this machine (DNS rebinding) gets nothing.
struct ServerNames {
  std::string address;  // as listened on: "127.0.0.1", "::1", "0.0.0.0", "::"
  std::uint16_t port = 0;
  std::vector<std::string> host_names;  // the machine's own names (any-address servers)
  bool tls = false;                     // served as https: (and wss:)
};

bool host_is_ours(std::string_view host, const ServerNames& names);

// A WebSocket's Origin must be this very server as the browser reached it: "http://" (or
// "https://" with TLS) + the Host header, which must itself be ours.
bool origin_is_ours(std::string_view origin, std::string_view host, const ServerNames& names);

// The host:port to put in links for `address` (IPv6 in brackets).
std::string host_for_link(std::string_view address, std::uint16_t port);

}  // namespace felt::web
