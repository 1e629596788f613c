// felt-web's command line: what it listens on, where the data lives, and its limits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace felt::web {

struct Options {
  std::string address = "127.0.0.1";  // only this machine unless asked otherwise
  std::uint16_t port = 8080;           // 0: any free port
  std::filesystem::path data;          // the statistics files and the journal
  int max_sessions = 4;
  int max_spectators = 50;  // over all sessions
  double idle_minutes = 30;  // a session without a key for this long ends
  // A controlling page whose connection dropped may come back within this; 0: the session
  // ends at once.
  double reconnect_minutes = 2;
  std::filesystem::path tls_certificate, tls_key;  // both or neither: HTTPS and WSS
  bool help = false;
  bool version = false;
};

// The options, or the message that says what is wrong. The data directory defaults to
// $XDG_DATA_HOME/felt, or ~/.local/share/felt when XDG_DATA_HOME is unset, empty or relative
// (`xdg_data_home` and `home` are those variables, nullptr when unset).
std::variant<Options, std::string> parse_options(const std::vector<std::string_view>& args,
                                                 const char* xdg_data_home, const char* home);

std::string usage_text();

}  // namespace felt::web
