// The console facade: each operation the games call, delegated to the service that owns it, plus
// the few rules that span services - beeps written as code 7 go to the speaker queue, a pending
// Ctrl+Break turns the next tone into the break stop, and the end-of-run report.
#include "console/console.h"

#include <unistd.h>

#include <exception>

#include "console/number_format.h"

namespace felt {

namespace {

// A keyboard wait blocks in the back end for at most this long per poll, so that a break from
// outside (SIGINT) is noticed promptly while an idle wait costs next to nothing.
constexpr std::chrono::milliseconds kWaitPoll{200};

// A Ctrl+Break from outside the key stream (SIGINT) becomes the break request; like one typed, it
// silences the speaker and drops the rest of a key text at once.
void take_outside_break(Backend& backend, Keyboard& keyboard, Sound& sound) {
  if (!backend.take_break()) return;
  keyboard.request_break();
  keyboard.drop_pending();
  sound.stop();
}

}  // namespace

Console::Console(Backend& backend, Pacing pacing) : Console(backend, Settings{.pacing = pacing}) {}

Console::Console(Backend& backend, Settings settings)
    : backend_(backend), settings_(std::move(settings)), sound_(backend_, settings_.pacing) {}

void Console::put_sounding(std::string_view bytes) {
  // Plain characters go in at once; they never sound.
  std::size_t done = screen_.put_characters(bytes);
  while (done < bytes.size()) {
    // The others byte by byte, so that a bell sounds (or a pending break stops the run) exactly
    // where it stands in the text, before the bytes after it are shown.
    const char b = bytes[done++];
    screen_.put_byte(static_cast<std::uint8_t>(b));
    if (b == '\a') drain_beeps();  // only the bell queues a beep
    done += screen_.put_characters(bytes.substr(done));
  }
}

void Console::write_text(std::string_view text) {
  screen_.fit_item(text.size());
  put_sounding(text);
}

void Console::write_char(std::uint8_t code) {
  const char c = static_cast<char>(code);
  write_text(std::string_view(&c, 1));
}

void Console::write_free_form(std::string text) {
  text += ' ';
  write_text(text);
}

void Console::write_number(Int16 v) { write_free_form(number_to_text(v)); }
void Console::write_number(Single v) { write_free_form(number_to_text(v)); }
void Console::write_number(Double v) { write_free_form(number_to_text(v)); }

void Console::write_formatted(std::string_view pattern, Int16 v) {
  put_sounding(format_number(pattern, patterns_.parsed(pattern), v));
}
void Console::write_formatted(std::string_view pattern, Single v) {
  put_sounding(format_number(pattern, patterns_.parsed(pattern), v));
}
void Console::write_formatted(std::string_view pattern, Double v) {
  put_sounding(format_number(pattern, patterns_.parsed(pattern), v));
}

void Console::write_spaces(int n) { screen_.write_spaces(n); }
void Console::tab_to_column(int n) { screen_.tab_to_column(n); }
void Console::end_line() { screen_.end_line(); }

std::string Console::read_key() {
  take_outside_break(backend_, keyboard_, sound_);
  return keyboard_.read_key(backend_, screen_, false, std::chrono::milliseconds{0});
}

void Console::flush_keyboard(int count) {
  // Once no key is waiting, the polls left in this same instant would find none either (and a
  // scripted run types nothing outside waits): stop at the first empty poll.
  for (int i = 0; i < count; ++i) {
    if (read_key().empty()) return;
  }
}

std::string Console::wait_key() {
  present();
  for (;;) {
    take_outside_break(backend_, keyboard_, sound_);
    std::string key = keyboard_.read_key(backend_, screen_, true, kWaitPoll);
    if (!key.empty()) return key;
  }
}

void Console::beep() {
  check_break_before_sound();
  sound_.beep();
}

void Console::play_tone(int frequency, Single clock_ticks) {
  check_break_before_sound();
  sound_.play_tone(frequency, clock_ticks);
}

std::string Console::time_of_day() { return time_of_day_text(backend_.local_time()); }

void Console::busy_pause(int count, CounterKind kind) {
  if (count <= 0) return;
  // The games draw, then pause to let it be seen: show the frame before sleeping.
  if (pacing().factor > 0) present();
  const std::chrono::nanoseconds length = pacing().scale(count * count_duration(kind));
  // A pause of no length (FELT_PACE=0) reads no clock and has no "during": the next tone or key
  // poll looks at a break, within microseconds.
  if (length == std::chrono::nanoseconds::zero()) return;
  backend_.sleep_until(backend_.now() + length);
  // A Ctrl+Break during the pause silences the speaker now, not at the next key poll.
  take_outside_break(backend_, keyboard_, sound_);
}

void write_reports(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const std::string text = line + "\n";
    // One write per line, so that it is not split among another table's on a shared terminal.
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
  }
}

void Console::start_program(std::string_view name) {
  const std::optional<std::filesystem::path> program = backend_.find_program(std::string(name));
  if (!program) raise_error(kFileNotFound);
  files_.close_files();
  screen_.end_line();
  sound_.stop();
  present();
  // Held reports go out between this program's screen and the next one's, once run_program has
  // put the terminal back.
  throw ProgramStarted{*program};
}

void Console::report_error(const RunTimeError* error) {
  screen_.end_line();
  if (error != nullptr) {
    screen_.write_text(error->report_line());
  } else {
    screen_.write_text("*Break*");
  }
  screen_.end_line();
  // A save cut short by the error must not replace the previous statistics file.
  files_.abandon_files();
  sound_.stop();
  screen_.show_key_line(false);
  present();
}

void Console::check_break_before_sound() {
  take_outside_break(backend_, keyboard_, sound_);
  if (keyboard_.break_pending()) throw BreakStop{};
}

void Console::drain_beeps() {
  for (int n = screen_.take_pending_beeps(); n > 0; --n) beep();
}

}  // namespace felt
