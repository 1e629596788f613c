// The console the games are written against: one object for the run, holding the cell model,
// the keyboard state, the speaker queue, the generator, the data-file slots and the pace. Every
// operation the games call is a member here; each delegates to the service that owns it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/backend.h"
#include "console/data_file.h"
#include "console/error.h"
#include "console/hand_over.h"
#include "console/keys.h"
#include "console/number.h"
#include "console/number_format.h"
#include "console/pause.h"
#include "console/random.h"
#include "console/screen.h"
#include "console/settings.h"
#include "console/sound.h"

namespace felt {

// Writes each line on standard error (the held reports, once the terminal is restored).
void write_reports(const std::vector<std::string>& lines);

class Console {
 public:
  // Tests give only the pace; a program gives the settings it read at start.
  explicit Console(Backend& backend, Pacing pacing = {});
  Console(Backend& backend, Settings settings);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- screen ---
  void move_cursor(int row, int column) { screen_.move_cursor(row, column); }
  void set_colors(int foreground) { screen_.set_colors(foreground); }
  void set_colors(int foreground, int background) { screen_.set_colors(foreground, background); }
  void clear_screen() { screen_.clear_screen(); }
  void write_text(std::string_view text);
  void write_char(std::uint8_t code);
  void write_number(Int16 v);
  void write_number(Single v);
  void write_number(Double v);
  void write_formatted(std::string_view pattern, Int16 v);
  void write_formatted(std::string_view pattern, Single v);
  void write_formatted(std::string_view pattern, Double v);
  void write_spaces(int n);
  void tab_to_column(int n);
  void end_line();
  void show_key_line(bool on) { screen_.show_key_line(on); }
  void set_key_text(int n, std::string_view text) { screen_.set_key_text(n, text); }

  // --- keyboard ---
  std::string read_key();
  // Calls read_key up to `count` times and drops what it returns (keys typed ahead), stopping at
  // the first poll that finds no key.
  void flush_keyboard(int count);
  // A keyboard wait: polls read_key until it returns a key. Does not spin: the back end blocks
  // on input between polls. Presents the screen first.
  std::string wait_key();
  void request_break() { keyboard_.request_break(); }
  // For long work outside keyboard waits: throws BreakStop when a break was asked for, from the
  // keyboard or from outside (SIGINT), as the next wait would.
  void check_break() { check_break_before_sound(); }

  // --- sound, random numbers, clock, pauses, program start ---
  void beep();
  void play_tone(int frequency, Single clock_ticks);
  Single random_unit() { return random_.random_unit(); }
  void seed_random(Int16 seed) { random_.seed_random(seed); }
  std::string time_of_day();
  void busy_pause(int count, CounterKind kind);
  // Whether what is drawn before a pause is ever seen: without a pace (FELT_PACE=0) pauses
  // present nothing, so a frame that later drawing covers stays unseen.
  bool frames_shown() const { return pacing().factor > 0; }
  // Closes the files, one new line, stops sound, presents, then throws ProgramStarted: the run
  // unwinds and run_program starts the program. "File not found" when there is no such program.
  [[noreturn]] void start_program(std::string_view name);

  // --- data files ---
  DataFiles& files() { return files_; }
  void open_data_file(std::string_view mode, int file_number, std::string_view name) {
    files_.open_data_file(mode, file_number, name);
  }
  template <class... T>
  void read_fields(int file_number, T&... targets) { files_.read_fields(file_number, targets...); }
  template <class... T>
  void write_fields(int file_number, bool line_end, const T&... items) {
    files_.write_fields(file_number, line_end, items...);
  }
  template <class... F>
  void read_field_list(int file_number, const std::tuple<F...>& list) {
    files_.read_field_list(file_number, list);
  }
  template <class... F>
  void write_field_list(int file_number, bool line_end, const std::tuple<F...>& list) {
    files_.write_field_list(file_number, line_end, list);
  }
  void close_files() { files_.close_files(); }

  // --- the end of a run ---
  // Writes the report of a run-time error (or the "*Break*" stop when `error` is null), drops
  // unfinished output files, stops sound, switches the key line off and presents the screen.
  void report_error(const RunTimeError* error);
  void present() { backend_.present(screen_); }
  void narrate(const NarrationLine& line) { backend_.narrate(line); }
  void park_cursor(int row, int column) { screen_.park_cursor(row, column); }
  // A line for standard error that would be written over the screen now (a journal's fault):
  // kept until the terminal is restored, then written by the program's main (run_program), in
  // the order given, whether the run ends or starts the next program.
  void hold_report(std::string line) { held_reports_.push_back(std::move(line)); }
  std::vector<std::string> take_held_reports() { return std::exchange(held_reports_, {}); }
  // What crosses to the program this one starts next, filled as the run goes.
  HandOver& hand_over() { return hand_over_; }

  // --- for back ends and tests ---
  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Backend& backend() { return backend_; }
  Random& random() { return random_; }
  const Pacing& pacing() const { return settings_.pacing; }
  // The run's FELT_ settings, read once when it started.
  const Settings& settings() const { return settings_; }

 private:
  void check_break_before_sound();
  void drain_beeps();
  // The character output rule over `bytes`, sounding each bell where it stands.
  void put_sounding(std::string_view bytes);
  // A number's free form and the blank after it, as one item for the fit rule.
  void write_free_form(std::string text);

  Backend& backend_;
  Settings settings_;
  Screen screen_;
  Keyboard keyboard_;
  Sound sound_;
  Random random_;
  DataFiles files_;
  FormatPatternCache patterns_;
  std::vector<std::string> held_reports_;
  HandOver hand_over_;
};

}  // namespace felt
