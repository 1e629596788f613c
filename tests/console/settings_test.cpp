// The FELT_ settings table: each variable reaches its own setting and no other, a value not
// understood keeps the default and is said, --help is written from the rows, and the README's
// table of variables names the same ones with the same defaults.
#include "console/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace felt {
namespace {

using Environment = std::map<std::string, std::string, std::less<>>;

SettingsReading read(const Environment& environment) {
  return read_settings([&](std::string_view name) -> std::optional<std::string> {
    const auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  });
}

// Every field in one line, so that a case shows a variable that reached the wrong one.
std::string described(const Settings& s) {
  constexpr const char* kKinds[] = {"device", "off", "wav", "alsa"};
  const std::optional<std::filesystem::path> journal = s.journal.file();
  std::ostringstream out;
  out << "pace " << s.pacing.factor << ", sound " << kKinds[static_cast<int>(s.sound.kind)] << ":"
      << s.sound.target << ", journal " << (journal ? journal->string() : "off") << ", dump "
      << (s.dump_cells ? "cells" : "glyphs") << ", backend '" << s.backend << "', socket '"
      << s.web_socket << "'";
  return out.str();
}

TEST(Settings, EachVariableReachesItsSetting) {
  const std::string kDefault = "pace 1, sound device:, journal felt.db, dump glyphs, backend '', "
                               "socket ''";
  struct Case {
    Environment environment;
    std::string settings;
    std::vector<std::string> problems = {};
  };
  const Case kCases[] = {
      {{}, kDefault},
      // Empty is the same as unset.
      {{{"FELT_PACE", ""}, {"FELT_SOUND", ""}, {"FELT_JOURNAL", ""}, {"FELT_BACKEND", ""}},
       kDefault},
      {{{"FELT_PACE", "0"}, {"FELT_SOUND", "wav:tones.wav"}, {"FELT_DUMP", "cells"}},
       "pace 0, sound wav:tones.wav, journal felt.db, dump cells, backend '', socket ''"},
      {{{"FELT_SOUND", "alsa:hw:1,0"}, {"FELT_JOURNAL", "/data/play.db"}},
       "pace 1, sound alsa:hw:1,0, journal /data/play.db, dump glyphs, backend '', socket ''"},
      {{{"FELT_SOUND", "off"}, {"FELT_JOURNAL", "off"}},
       "pace 1, sound off:, journal off, dump glyphs, backend '', socket ''"},
      // What the back ends make of these is theirs to say; here they are passed on as they are.
      {{{"FELT_BACKEND", "web"}, {"FELT_WEB_FD", "3"}},
       "pace 1, sound device:, journal felt.db, dump glyphs, backend 'web', socket '3'"},
      {{{"FELT_BACKEND", "nonsense"}},
       "pace 1, sound device:, journal felt.db, dump glyphs, backend 'nonsense', socket ''"},
      // Not understood: the default, and one line each, in the table's order; the others still
      // count.
      {{{"FELT_DUMP", "glyph"}, {"FELT_PACE", "fast"}, {"FELT_SOUND", "wav:"},
        {"FELT_JOURNAL", "j.db"}},
       "pace 1, sound device:, journal j.db, dump glyphs, backend '', socket ''",
       {"FELT_PACE=fast is not a number of 0 or more: the normal pace (1) is kept",
        "FELT_SOUND=wav: is not off, wav:FILE or alsa:DEVICE: the default sound device is used",
        "FELT_DUMP=glyph is not cells: a scripted run's screen is dumped as glyphs"}},
      // A long value is cut, and its control bytes are not passed on to the terminal.
      {{{"FELT_PACE", "\x1b[2J" + std::string(50, '9') + "x"}},
       kDefault,
       {"FELT_PACE=?[2J" + std::string(36, '9') +
        "... is not a number of 0 or more: the normal pace (1) is kept"}},
  };
  for (const Case& c : kCases) {
    std::string trace;
    for (const auto& [name, value] : c.environment) trace += name + "=" + value + " ";
    SCOPED_TRACE(trace);
    const SettingsReading reading = read(c.environment);
    EXPECT_EQ(described(reading.settings), c.settings);
    EXPECT_EQ(reading.problems, c.problems);
  }
}

TEST(Settings, NarrateNamesAnOutputAndAVerbosityAndAnythingElseKeepsItOff) {
  using Kind = NarrationSetting::Kind;
  using Detail = NarrationLine::Detail;
  struct Case {
    const char* text;
    Kind kind;
    std::string target;
    Detail detail;
    bool said;  // named at start as not understood
  };
  const Case kCases[] = {
      {"", Kind::off, "", Detail::brief, false},
      {"off", Kind::off, "", Detail::brief, false},
      {"speech", Kind::speech, "", Detail::brief, false},
      {"speech,full", Kind::speech, "", Detail::full, false},
      {"file:/tmp/n.txt", Kind::file, "/tmp/n.txt", Detail::brief, false},
      {"file:/tmp/n.txt,brief", Kind::file, "/tmp/n.txt", Detail::brief, false},
      {"file:/tmp/n.txt,full", Kind::file, "/tmp/n.txt", Detail::full, false},
      // Only a known word after the last comma is the verbosity; other commas are the file's.
      {"file:a,b.txt", Kind::file, "a,b.txt", Detail::brief, false},
      {"file:a,full,full", Kind::file, "a,full", Detail::full, false},
      {"fd:3", Kind::fd, "3", Detail::brief, false},
      {"fd:9,full", Kind::fd, "9", Detail::full, false},
      // Not understood: narration stays off.
      {"file:", Kind::off, "", Detail::brief, true},
      {"file:,full", Kind::off, "", Detail::brief, true},
      {"fd:", Kind::off, "", Detail::brief, true},
      {"fd:-1", Kind::off, "", Detail::brief, true},
      {"fd:3x", Kind::off, "", Detail::brief, true},
      {"fd:99999999999", Kind::off, "", Detail::brief, true},
      {"speech,loud", Kind::off, "", Detail::brief, true},
      {",full", Kind::off, "", Detail::brief, true},
      {"on", Kind::off, "", Detail::brief, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const SettingsReading reading = read({{"FELT_NARRATE", c.text}});
    const NarrationSetting& n = reading.settings.narration;
    EXPECT_EQ(n.kind, c.kind);
    EXPECT_EQ(n.target, c.target);
    EXPECT_EQ(n.detail, c.detail);
    EXPECT_EQ(reading.problems.size(), c.said ? 1u : 0u);
    if (c.said && !reading.problems.empty()) {
      EXPECT_EQ(reading.problems[0], "FELT_NARRATE=" + std::string(c.text) +
                                         " is not speech, file:PATH or fd:N (then ,brief or "
                                         ",full): nothing is narrated");
    }
  }
}

TEST(Settings, PaceIsANonNegativeNumberAndAnythingElseKeepsTheNormalPace) {
  struct Case {
    const char* text;  // nullptr: unset
    double factor;
    bool said;  // named at start as not understood
  };
  const Case kCases[] = {
      {nullptr, 1.0, false}, {"", 1.0, false},    {"0", 0.0, false},   {"2.5", 2.5, false},
      {"0.1", 0.1, false},   {"-1", 1.0, true},   {"fast", 1.0, true}, {"2x", 1.0, true},
      {"inf", 1.0, true},    {"nan", 1.0, true},  {"1e999", 1.0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text == nullptr ? "(unset)" : c.text);
    Environment environment;
    if (c.text != nullptr) environment["FELT_PACE"] = c.text;
    const SettingsReading reading = read(environment);
    EXPECT_EQ(reading.settings.pacing.factor, c.factor);
    EXPECT_EQ(reading.problems.size(), c.said ? 1u : 0u);
  }
}

// Runs of blanks and line ends as one blank: the help's wrapping is not what is checked here.
std::string words_of(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ' && c != '\n') out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  return out;
}

TEST(Settings, HelpShowsEveryFormAndDefaultWithinNinetyColumns) {
  const std::string help = settings_help();
  EXPECT_EQ(help.rfind("Environment:\n", 0), 0u) << help;
  for (const SettingRow& row : setting_rows()) {
    SCOPED_TRACE(row.name);
    if (row.help[0].form == nullptr) {
      // Set by one program for the next: nothing for a user to choose.
      EXPECT_EQ(help.find(row.name), std::string::npos) << help;
      continue;
    }
    for (const SettingHelp& h : row.help) {
      if (h.form == nullptr) continue;
      EXPECT_NE(help.find("\n  " + std::string(h.form) + " "), std::string::npos) << help;
      EXPECT_NE(words_of(help).find(words_of(h.text)), std::string::npos) << help;
    }
    EXPECT_NE(words_of(help).find("(default: " + std::string(row.default_text) + ")"),
              std::string::npos)
        << help;
  }
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 90u) << line;
}

// The README's table of variables: its FELT_ rows, by name, with the text of their Default cell.
std::map<std::string, std::string> readme_variables() {
  std::ifstream in(FELT_TEST_DATA "/../../README.md");
  std::map<std::string, std::string> rows;
  bool in_section = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("## ")) in_section = line == "## Environment";
    if (!in_section || !line.starts_with("| `FELT_")) continue;
    std::vector<std::string> cells;
    std::string cell;
    for (const char c : line.substr(1)) {
      if (c == '|') {
        cells.push_back(cell.substr(1, cell.size() - 2));  // the blanks around it
        cell.clear();
      } else if (c != '`') {
        cell += c;
      }
    }
    if (cells.size() >= 2) rows[cells[0]] = cells[1];
  }
  return rows;
}

TEST(Settings, TheReadmeTableHasTheSameVariablesAndDefaults) {
  const std::map<std::string, std::string> readme = readme_variables();
  ASSERT_FALSE(readme.empty()) << "no FELT_ rows under the README's Environment heading";
  std::map<std::string, std::string> table;
  for (const SettingRow& row : setting_rows()) table[row.name] = row.default_text;
  for (const auto& [name, default_text] : table) {
    const auto it = readme.find(name);
    if (it == readme.end()) {
      ADD_FAILURE() << name << " is not in the README's table";
    } else {
      EXPECT_EQ(it->second, default_text) << "the default of " << name;
    }
  }
  for (const auto& [name, default_text] : readme) {
    EXPECT_TRUE(table.contains(name)) << name << " is in the README's table but not read";
  }
}

}  // namespace
}  // namespace felt
