/*
 * Turns the command line into an Options, or into a message saying what is wrong, without touching
 * the file system or the network. parse_options walks the arguments once and returns at the first
 * bad one. Checks that span several options, the TLS pair and the default data directory, wait
 * until the whole line has been read, so the order of the options does not matter to them.
 */
#include "web/options.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <optional>

namespace felt::web {
namespace {

// Accepts a number only when it fills the whole text and lies within low to high, both included.
// from_chars skips no spaces and takes no plus sign, so "80x", " 80", "+80" and an empty text all
// give nothing, as does a value too large for long.
std::optional<long> whole_number(std::string_view text, long low, long high) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

// "ADDR:PORT", "[V6ADDR]:PORT"; the address must be a numeric one (checked when binding).
bool parse_listen(std::string_view text, Options& options) {
  // The last colon splits off the port, so "[::1]:8080" gives "[::1]" and 8080. A colon in first
  // place means an empty host and is refused, which also makes the front() call below valid.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  std::string_view host = text.substr(0, colon);
  if (host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return false;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return false;  // a bare IPv6 address is ambiguous: it needs brackets
  }
  const std::optional<long> port = whole_number(text.substr(colon + 1), 0, 65535);
  if (!port) return false;
  options.address = std::string(host);
  options.port = static_cast<std::uint16_t>(*port);
  return true;
}

}  // namespace

std::string usage_text() {
  return "Usage: felt-web [--listen ADDR:PORT] [--data DIR] [--max-sessions N]\n"
         "                [--max-spectators N] [--idle-minutes N] [--reconnect-minutes N]\n"
         "                [--tls-cert FILE --tls-key FILE] [--help | --version]\n"
         "Serves the felt lobby and tables to web browsers. Prints a control link (each load\n"
         "starts a session: the lobby in its own process) and a view link (watches a session,\n"
         "keys ignored); each carries its own random token.\n"
         "  --listen ADDR:PORT   where to listen (default 127.0.0.1:8080; port 0 = any free\n"
         "                       port; 0.0.0.0:PORT for every network of this machine)\n"
         "  --data DIR           the statistics files and the journal (default\n"
         "                       ${XDG_DATA_HOME:-~/.local/share}/felt, created if missing)\n"
         "  --max-sessions N     controlling pages at once (default 4)\n"
         "  --max-spectators N   watching pages at once, over all sessions (default 50)\n"
         "  --idle-minutes N     a session without a key for N minutes ends (default 30)\n"
         "  --reconnect-minutes N  a page whose connection dropped may come back within N\n"
         "                       minutes and find its session (default 2; 0: it ends at once)\n"
         "  --tls-cert FILE      serve HTTPS and WSS with this certificate (PEM) ...\n"
         "  --tls-key FILE       ... and its private key (PEM); both or neither\n"
         "SIGTERM or SIGINT ends every session (as a terminal hang-up) and then the server.\n";
}

std::variant<Options, std::string> parse_options(const std::vector<std::string_view>& args,
                                                 const char* xdg_data_home, const char* home) {
  Options options;
  bool data_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Neither flag ends the walk: a bad argument after --help is still reported as an error.
    if (arg == "--help" || arg == "--version") {
      (arg == "--help" ? options.help : options.version) = true;
      continue;
    }
    constexpr std::string_view kWithValue[] = {
        "--listen",       "--data",          "--max-sessions",      "--max-spectators",
        "--idle-minutes", "--reconnect-minutes", "--tls-cert",       "--tls-key"};
    if (!arg.starts_with("--")) return "unexpected argument '" + std::string(arg) + "' (try --help)";
    // Looked up before the value is asked for, so a misspelt option in last place is called
    // unknown rather than lacking a value.
    if (std::find(std::begin(kWithValue), std::end(kWithValue), arg) == std::end(kWithValue)) {
      return "unknown option '" + std::string(arg) + "' (try --help)";
    }
    if (i + 1 >= args.size()) return std::string(arg) + " needs a value (try --help)";
    // The next argument is taken whatever it looks like: "--data --help" names a directory called
    // --help. Stepping i here keeps the loop from reading the value as an option. A repeated
    // option overwrites its earlier value.
    const std::string_view value = args[++i];
    const auto bad = [&] {
      return "bad value '" + std::string(value) + "' for " + std::string(arg) + " (try --help)";
    };
    if (arg == "--listen") {
      if (!parse_listen(value, options)) return bad();
    } else if (arg == "--data") {
      if (value.empty()) return bad();
      options.data = value;
      data_given = true;
    } else if (arg == "--max-sessions" || arg == "--max-spectators") {
      const std::optional<long> n = whole_number(value, 0, 10000);
      if (!n) return bad();
      (arg == "--max-sessions" ? options.max_sessions : options.max_spectators) =
          static_cast<int>(*n);
    } else if (arg == "--idle-minutes") {
      // Fractions are allowed (0.5 is half a minute); no idle end is not: a forgotten page
      // would hold its table for ever.
      double minutes = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), minutes);
      // from_chars also reads "inf" and "nan". A nan would pass both range tests, as each
      // comparison with it is false, so isfinite has to turn it away.
      if (error != std::errc{} || end != value.data() + value.size() || !std::isfinite(minutes) ||
          minutes <= 0 || minutes > 10000) {
        return bad();
      }
      options.idle_minutes = minutes;
    } else if (arg == "--reconnect-minutes") {
      double minutes = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), minutes);
      // The test is < 0 where the idle time has <= 0: zero is a real setting here, no waiting for
      // a dropped page.
      if (error != std::errc{} || end != value.data() + value.size() || !std::isfinite(minutes) ||
          minutes < 0 || minutes > 10000) {
        return bad();
      }
      options.reconnect_minutes = minutes;
    } else if (arg == "--tls-cert" || arg == "--tls-key") {
      if (value.empty()) return bad();
      (arg == "--tls-cert" ? options.tls_certificate : options.tls_key) = value;
    }
  }
  if (options.tls_certificate.empty() != options.tls_key.empty()) {
    return std::string("--tls-cert and --tls-key go together (try --help)");
  }
  if (!data_given) {
    if (xdg_data_home != nullptr && xdg_data_home[0] == '/') {
      options.data = std::filesystem::path(xdg_data_home) / "felt";
    } else if (home != nullptr && home[0] != '\0') {
      options.data = std::filesystem::path(home) / ".local/share/felt";
    } else if (!options.help && !options.version) {
      // With --help or --version a missing default is no error: data stays empty, and main prints
      // and returns before it uses the directory.
      return std::string("neither XDG_DATA_HOME nor HOME is set: give --data DIR");
    }
  }
  return options;
}

}  // namespace felt::web
