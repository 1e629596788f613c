// The FELT_ settings table. A value that is not understood is never an error that stops a
// program (the game is still playable with the default), but it is said once, since a mistyped
// FELT_SOUND or FELT_PACE would otherwise look like a fault of the game.
#include "console/settings.h"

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

// Sets `field` from a parser's answer; false when there is none.
template <class T, class U>
bool take(const std::optional<T>& parsed, U& field) {
  if (!parsed) return false;
  field = U(*parsed);
  return true;
}

constexpr SettingRow kRows[] = {
    {"FELT_PACE",
     [](std::string_view v, Settings& s) { return take(pace_setting(v), s.pacing.factor); },
     "1", "a number of 0 or more", "the normal pace (1) is kept",
     {{"FELT_PACE=N", "scales every pause and tone length; 0 = no waiting, 2 = half speed"}}},
    {"FELT_SOUND",
     [](std::string_view v, Settings& s) { return take(sound_setting(v), s.sound); },
     "the default device; silent when there is none", "off, wav:FILE or alsa:DEVICE",
     "the default sound device is used",
     {{"FELT_SOUND=off", "silences the speaker"},
      {"FELT_SOUND=wav:FILE",
       "writes every tone to the WAV file FILE, one recording across the programs started "
       "from this one"},
      {"FELT_SOUND=alsa:DEVICE", "plays on that ALSA device"}}},
    {"FELT_JOURNAL",
     [](std::string_view v, Settings& s) {
       s.journal = journal_setting(v);
       return true;
     },
     "felt.db in the current directory", nullptr, nullptr,
     {{"FELT_JOURNAL=FILE", "the journal of play's file; FELT_JOURNAL=off keeps none"}}},
    {"FELT_NARRATE",
     [](std::string_view v, Settings& s) { return take(narration_setting(v), s.narration); },
     "off", "speech, file:PATH or fd:N (then ,brief or ,full)", "nothing is narrated",
     {{"FELT_NARRATE=speech", "speaks what happens at the table, for players by ear"},
      {"FELT_NARRATE=file:PATH",
       "appends it as lines of text to the file or FIFO PATH (fd:N: to descriptor N), e.g. for "
       "tail -f in another terminal"},
      {"FELT_NARRATE=...,full",
       "after any of these: every seat's money and standing too, not only prompts and "
       "results (,brief)"}}},
    {"FELT_DUMP",
     [](std::string_view v, Settings& s) { return take(dump_cells_setting(v), s.dump_cells); },
     "glyphs", "cells", "a scripted run's screen is dumped as glyphs",
     {{"FELT_DUMP=cells",
       "scripted mode: dump the final screen as hex cells (code, attribute) instead of "
       "glyphs"}}},
    {"FELT_BACKEND",
     [](std::string_view v, Settings& s) {
       // Any name: the programs refuse one they do not have, naming those they do.
       s.backend = v;
       return true;
     },
     "the terminal when standard input is one, else scripted mode", nullptr, nullptr,
     {{"FELT_BACKEND=NAME", "runs on that back end: terminal, scripted or web"}}},
    {"FELT_WEB_FD",
     [](std::string_view v, Settings& s) {
       // Checked by the web back end, the only one that uses it.
       s.web_socket = v;
       return true;
     },
     "none", nullptr, nullptr, {}},
};

// --help's layout: the forms in a column, what they do from column 22, lines kept to 90.
constexpr std::size_t kTextColumn = 22;
constexpr std::size_t kWidth = 90;

void add_help(std::string& out, std::string_view form, std::string_view text) {
  std::string line = "  " + std::string(form);
  line += line.size() < kTextColumn ? std::string(kTextColumn - line.size(), ' ') : "  ";
  bool first_word = true;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(at, end - at);
    if (!first_word && line.size() + 1 + word.size() > kWidth) {
      out += line + '\n';
      line = std::string(kTextColumn, ' ');
      first_word = true;
    }
    if (!first_word) line += ' ';
    line += word;
    first_word = false;
    at = end + 1;
  }
  out += line + '\n';
}

}  // namespace

std::optional<std::filesystem::path> JournalSetting::file() const {
  if (off) return std::nullopt;
  return named.empty() ? std::filesystem::path("felt.db") : named;
}

std::span<const SettingRow> setting_rows() { return kRows; }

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

JournalSetting journal_setting(std::string_view text) {
  if (text == "off") return {true};
  return {false, std::filesystem::path(text)};
}

std::optional<NarrationSetting> narration_setting(std::string_view text) {
  using Kind = NarrationSetting::Kind;
  NarrationSetting setting;
  if (text.empty()) return setting;
  // The verbosity is a known word after the last comma; any other comma belongs to a file name.
  if (text.ends_with(",full")) {
    setting.detail = NarrationLine::Detail::full;
    text.remove_suffix(5);
  } else if (text.ends_with(",brief")) {
    text.remove_suffix(6);
  }
  if (text == "off") return setting;
  if (text == "speech") {
    setting.kind = Kind::speech;
  } else if (text.starts_with("file:") && text.size() > 5) {
    setting.kind = Kind::file;
    setting.target = text.substr(5);
  } else if (text.starts_with("fd:") && text.size() > 3 && text.size() <= 3 + 9 &&
             text.find_first_not_of("0123456789", 3) == std::string_view::npos) {
    setting.kind = Kind::fd;
    setting.target = text.substr(3);
  } else {
    return std::nullopt;
  }
  return setting;
}

SettingsReading read_settings(
    const std::function<std::optional<std::string>(std::string_view name)>& lookup) {
  SettingsReading reading;
  for (const SettingRow& row : kRows) {
    const std::optional<std::string> value = lookup(row.name);
    if (!value || value->empty() || row.parse(*value, reading.settings)) continue;
    reading.problems.push_back(std::string(row.name) + "=" + shown(*value) + " is not " +
                               row.expected + ": " + row.fallback);
    reading.not_understood.emplace_back(row.name);
  }
  return reading;
}

SettingsReading settings_from_environment() {
  SettingsReading reading = read_settings([](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return value;
  });
  for (const std::string& name : reading.not_understood) ::unsetenv(name.c_str());
  return reading;
}

std::string settings_help() {
  std::string out = "Environment:\n";
  for (const SettingRow& row : kRows) {
    const SettingHelp* last = nullptr;
    for (const SettingHelp& h : row.help) {
      if (h.form != nullptr) last = &h;
    }
    for (const SettingHelp& h : row.help) {
      if (h.form == nullptr) continue;
      std::string text = h.text;
      if (&h == last) text += std::string(" (default: ") + row.default_text + ")";
      add_help(out, h.form, text);
    }
  }
  return out + "A value not understood is named on standard error, and the default is used.\n";
}

}  // namespace felt
