// The FELT_ settings: one row per variable (its name, parser, default and help), read once when a
// program starts into a Settings value that is handed down; the console keeps it for the run. The
// same rows write the Environment part of --help and the start-up word on a value not understood.
// A back end's name and the web socket are only text here: what they mean is the programs' own.
// Unset and empty variables mean the default and are never reported.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/narration.h"
#include "console/pause.h"

namespace felt {

// FELT_SOUND: where the tones go.
struct SoundSetting {
  enum class Kind { device, off, wav, alsa };
  Kind kind = Kind::device;  // the default sound device (empty text)
  std::string target = {};   // the WAV file or the ALSA device
};

// FELT_JOURNAL: the journal of play's file.
struct JournalSetting {
  bool off = false;
  std::filesystem::path named = {};  // as the user gave it; empty: the default file
  // The file to use: `named`, else felt.db in the current directory; nothing when off.
  std::optional<std::filesystem::path> file() const;
};

// FELT_NARRATE: where the narration for players by ear goes, and how much of it.
struct NarrationSetting {
  enum class Kind { off, speech, file, fd };
  Kind kind = Kind::off;
  std::string target = {};  // the file or FIFO; the descriptor's number for fd
  // Brief: prompts, refusals and results; full adds every seat's money and standing.
  NarrationLine::Detail detail = NarrationLine::Detail::brief;
};

// Every setting of a run. A default-made value is the run with no FELT_ variable set.
struct Settings {
  Pacing pacing = {};             // FELT_PACE
  SoundSetting sound = {};        // FELT_SOUND
  JournalSetting journal = {};    // FELT_JOURNAL
  NarrationSetting narration = {};  // FELT_NARRATE
  bool dump_cells = false;        // FELT_DUMP: a scripted run's screen as hex cells
  std::string backend = {};       // FELT_BACKEND; empty: chosen by what standard input is
  std::string web_socket = {};    // FELT_WEB_FD, as felt-web sets it for its tables
};

// One form of a variable in --help, and what it does.
struct SettingHelp {
  const char* form = nullptr;  // "FELT_PACE=N"; null ends the list
  const char* text = nullptr;
};

struct SettingRow {
  const char* name;
  // Reads a value that is set and not empty into `into`; false (and `into` unchanged) when the
  // value is not understood.
  bool (*parse)(std::string_view value, Settings& into);
  const char* default_text;  // what applies when it is unset, as --help and the README say it
  const char* expected;      // for the start-up word: what the values may be ...
  const char* fallback;      // ... and what is done instead
  // The forms --help shows; none for a variable one program sets for the next.
  SettingHelp help[3] = {};
};

// The table, in the order --help lists it.
std::span<const SettingRow> setting_rows();

// The parsers, for the places that take a value from elsewhere than the environment (tests,
// a hand-over): nothing when the text is not understood. An empty text is the default.
std::optional<double> pace_setting(std::string_view text);  // a finite number of 0 or more
std::optional<SoundSetting> sound_setting(std::string_view text);  // "off", "wav:F", "alsa:D"
std::optional<bool> dump_cells_setting(std::string_view text);     // "cells"
JournalSetting journal_setting(std::string_view text);  // a file, or "off"
// "off", "speech", "file:PATH" or "fd:N", each optionally followed by ",brief" or ",full".
std::optional<NarrationSetting> narration_setting(std::string_view text);

struct SettingsReading {
  Settings settings;
  // One line for each variable whose value was not understood, naming it and the default used.
  std::vector<std::string> problems;
  std::vector<std::string> not_understood;  // their names
};

// The settings from `lookup` (a variable's value, nothing when unset).
SettingsReading read_settings(
    const std::function<std::optional<std::string>(std::string_view name)>& lookup);

// The settings from this process's environment. The variables not understood are removed from
// it, so that the programs started from this one use the same default without saying it again.
// At start, before any thread.
SettingsReading settings_from_environment();

// The Environment part of every program's --help.
std::string settings_help();

}  // namespace felt
