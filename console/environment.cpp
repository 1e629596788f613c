// The FELT_ variables' values. A value that is not understood is never an error that stops a
// program (the game is still playable with the default), but it is said once, since a mistyped
// FELT_SOUND or FELT_PACE would otherwise look like a fault of the game.
#include "console/environment.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace felt {

namespace {

// Enough of a value to recognise it; a value is the user's own, but it need not reach the
// terminal with its control bytes.
std::string shown(std::string_view value) {
  constexpr std::size_t kLongest = 40;
  std::string out;
  for (const char c : value.substr(0, kLongest)) out += c >= 32 && c <= 126 ? c : '?';
  if (value.size() > kLongest) out += "...";
  return out;
}

struct Variable {
  const char* name;
  bool (*understood)(std::string_view);
  const char* expected;  // what the values may be
  const char* fallback;  // what is done instead
};

constexpr Variable kVariables[] = {
    {"FELT_PACE", [](std::string_view v) { return pace_setting(v).has_value(); },
     "a number of 0 or more", "the normal pace (1) is kept"},
    {"FELT_SOUND", [](std::string_view v) { return sound_setting(v).has_value(); },
     "off, wav:FILE or alsa:DEVICE", "the default sound device is used"},
    {"FELT_DUMP", [](std::string_view v) { return dump_cells_setting(v).has_value(); },
     "cells", "a scripted run's screen is dumped as glyphs"},
};

}  // namespace

std::optional<double> pace_setting(std::string_view text) {
  if (text.empty()) return 1.0;
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const double factor = std::strtod(copy.c_str(), &end);
  // Only a whole, finite, non-negative number counts.
  if (errno != 0 || *end != '\0' || !std::isfinite(factor) || factor < 0) return std::nullopt;
  return factor;
}

std::optional<SoundSetting> sound_setting(std::string_view text) {
  using Kind = SoundSetting::Kind;
  if (text.empty()) return SoundSetting{};
  if (text == "off") return SoundSetting{Kind::off};
  if (text.starts_with("wav:") && text.size() > 4) {
    return SoundSetting{Kind::wav, std::string(text.substr(4))};
  }
  if (text.starts_with("alsa:") && text.size() > 5) {
    return SoundSetting{Kind::alsa, std::string(text.substr(5))};
  }
  return std::nullopt;
}

std::optional<bool> dump_cells_setting(std::string_view text) {
  if (text.empty()) return false;
  if (text == "cells") return true;
  return std::nullopt;
}

std::vector<std::string> check_environment() {
  std::vector<std::string> lines;
  for (const Variable& v : kVariables) {
    const char* value = std::getenv(v.name);
    if (value == nullptr || v.understood(value)) continue;
    lines.push_back(std::string(v.name) + "=" + shown(value) + " is not " + v.expected + ": " +
                    v.fallback);
    ::unsetenv(v.name);
  }
  return lines;
}

}  // namespace felt
