// The lobby's screen and its keys. The screen follows the tables' console style: PC colours on
// black, a double-line frame, the letter that chooses each entry in yellow. A table's statistics
// file is created through the console's data-file services, so it has exactly the form the
// table's own save would give it.
#include "lobby/menu.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/table_lock.h"
#include "console/text_codes.h"
#include "craps/state.h"
#include "keno/state.h"
#include "journal/journal.h"
#include "journal/journal_status.h"
#include "lobby/cashout_page.h"
#include "lobby/lobby_tables.h"
#include "lobby/resume.h"
#include "lobby/rules.h"
#include "lobby/seat_history.h"
#include "lobby/session_words.h"
#include "lobby/statistics_pages.h"
#include "lobby/undo_reset.h"

namespace felt {

namespace {

// The frame: rows 3 to 21, columns 16 to 65; everything inside is centred on its 48 columns.
constexpr int kTop = 3, kBottom = 21, kLeft = 16, kRight = 65;
constexpr int kInnerWidth = kRight - kLeft - 1;
constexpr int kMessageRow = 23;  // and the row below it, for a report of two lines
constexpr int kMessageWidth = 79;  // column 80 of row 24 would scroll the screen
constexpr int kReportLines = 2;

constexpr int kFrame = color::kGreen, kTitle = color::kBrightWhite, kLetter = color::kYellow,
              kText = color::kWhite, kMessage = color::kLightGreen, kReport = color::kLightRed;


std::string repeat(std::uint8_t code, int n) { return std::string(n, static_cast<char>(code)); }

void write_centred(Console& con, int row, std::string_view text) {
  con.move_cursor(row, kLeft + 1 + (kInnerWidth - static_cast<int>(text.size())) / 2);
  con.write_text(text);
}

void draw_frame(Console& con) {
  con.set_colors(kFrame, color::kBlack);
  con.move_cursor(kTop, kLeft);
  con.write_text("\xC9" + repeat(205, kInnerWidth) + "\xBB");
  for (int row = kTop + 1; row < kBottom; ++row) {
    con.move_cursor(row, kLeft);
    con.write_text("\xBA");
    con.move_cursor(row, kRight);
    con.write_text("\xBA");
  }
  // Single-line dividers set off the entries from the title and the help.
  for (int row : {8, 18}) {
    con.move_cursor(row, kLeft);
    con.write_text("\xC7" + repeat(196, kInnerWidth) + "\xB6");
  }
  con.move_cursor(kBottom, kLeft);
  con.write_text("\xC8" + repeat(205, kInnerWidth) + "\xBC");
}

// Each line centred on its own row from the message row down; rows not written are blanked.
void show_lines(Console& con, const std::vector<std::string>& lines, int colour) {
  con.set_colors(colour, color::kBlack);
  for (int i = 0; i < kReportLines; ++i) {
    con.move_cursor(kMessageRow + i, 1);
    con.write_spaces(kMessageWidth);
    if (i >= static_cast<int>(lines.size())) continue;
    // A system's reason may be long; the row is not.
    const std::string_view text = std::string_view(lines[i]).substr(0, kMessageWidth);
    con.move_cursor(kMessageRow + i, 1 + (80 - static_cast<int>(text.size())) / 2);
    con.write_text(text);
  }
}

void show_message(Console& con, std::string_view text) {
  show_lines(con, {std::string(text)}, kMessage);
}

void write_fresh_statistics(Console& con, const LobbyTable& entry) {
  // Only ever a new file: should the name appear meanwhile, it is not replaced.
  con.files().create_data_file(1, entry.statistics_file);
  // A new table's file is the header of a fresh game: the day's play not saved, every total 0.
  if (entry.program == "CRAPS") {
    const craps::CrapsGame fresh;
    con.write_field_list(1, false, craps::header_fields(fresh));
  } else {
    const keno::KenoGame fresh;
    con.write_field_list(1, false, keno::header_fields(fresh));
  }
  con.close_files();
}

// Starts the entry's table; comes back when it already runs here, its statistics file cannot be
// used or its program cannot be found.
void start_table(Console& con, const LobbyTable& entry) {
  // The table would refuse to run beside itself, but by then the lobby would be gone: say so here
  // and stay. The question holds no lock, so nothing of it reaches the table started below.
  if (table_running(std::string(entry.statistics_file))) {
    con.beep();
    // A browser's player knows windows and terminals, not the data directory they share.
    show_message(con, "The " + std::string(entry.program) +
                          (con.backend().in_browser()
                               ? " table is already open in another window or terminal"
                               : " table is already running in this directory"));
    return;
  }
  bool created = false;
  try {
    created = create_missing_statistics(con, entry);
  } catch (const RunTimeError& error) {
    // The file is there but unusable (unreadable, not a file, ...): the table would stop at
    // once. The operator sees why; the file stays as it is for whoever can mend it.
    con.files().abandon_files();
    con.beep();
    show_message(con, std::string(entry.program) + " not started: " +
                          (error.detail.empty() ? std::string(error_message(error.number))
                                                : error.detail));
    return;
  }
  if (created) {
    show_message(con, "Created " + std::string(entry.statistics_file) + " for a new table");
    // Long enough to read the line before the table's own screen replaces it.
    con.busy_pause(4000, CounterKind::single);
  }
  con.set_colors(color::kWhite, color::kBlack);
  con.move_cursor(1, 1);
  try {
    con.start_program(entry.program);
  } catch (const RunTimeError& error) {
    // A missing table is the installation's fault, not the operator's: say so and stay.
    if (error.number != kFileNotFound) throw;
    con.beep();
    show_message(con, "The " + std::string(entry.program) + " program is not installed");
  }
}

void quit(Console& con) {
  con.set_colors(color::kWhite, color::kBlack);
  con.clear_screen();
  con.move_cursor(1, 1);
}

// What the menu does once an entry has done its work.
enum class AfterEntry {
  stay,    // nothing: the menu is as it was, with whatever the entry said on the message rows
  redraw,  // the menu again over the pages the entry showed, with the standing message
  leave,   // the lobby ends
};

struct MenuEntry {
  char letter;            // chooses the entry, in either case
  std::string_view text;  // shown after the letter
  AfterEntry (*action)(Console&);
};

AfterEntry start_craps(Console& con) {
  start_table(con, kCrapsTable);
  return AfterEntry::stay;
}

AfterEntry start_keno(Console& con) {
  start_table(con, kKenoTable);
  return AfterEntry::stay;
}

AfterEntry read_rules(Console& con) {
  show_rules(con);
  return AfterEntry::redraw;
}

AfterEntry read_statistics(Console& con) {
  show_statistics(con);
  return AfterEntry::redraw;
}

// A book of pages that was shown, or the line that says why there was none.
AfterEntry shown_or_said(Console& con, const std::optional<std::string>& nothing) {
  if (!nothing) return AfterEntry::redraw;
  con.beep();
  show_message(con, *nothing);
  return AfterEntry::stay;
}

AfterEntry read_cashout(Console& con) { return shown_or_said(con, show_cashout(con)); }

AfterEntry read_seat_history(Console& con) { return shown_or_said(con, show_seat_history(con)); }

AfterEntry leave(Console& con) {
  quit(con);
  return AfterEntry::leave;
}

// Order: the tables, the pages to read, then Quit.
constexpr std::array<MenuEntry, 7> kEntries{{
    {'C', "Craps    eight players, A to H", start_craps},     // craps table
    {'K', "Keno     fifteen cards, A to O", start_keno},      // keno game
    {'R', "Rules and odds", read_rules},                      // what every bet pays
    {'S', "Statistics", read_statistics},                     // what the journal tells
    {'O', "Cash-out of the last sessions", read_cashout},     // who owes what
    {'H', "History of a seat", read_seat_history},            // a session roll by roll
    {'Q', "Quit", leave},                                     // leave the lobby
}};

// The entries sit between the dividers on rows 8 and 18, centred on row 13: every other row
// while they fit (four from row 10, five from row 9), one under the other beyond.
constexpr int kEntryCount = static_cast<int>(kEntries.size());
constexpr int kEntryStep = kEntryCount <= 5 ? 2 : 1;
constexpr int kFirstEntryRow = 13 - (kEntryCount - 1) * kEntryStep / 2;
static_assert(kFirstEntryRow > 8 && kFirstEntryRow + (kEntryCount - 1) * kEntryStep < 18);
constexpr int kEntryColumn = 20;
constexpr int kEntryWidth = 42;

void draw_entry(Console& con, int index, bool selected) {
  const MenuEntry& entry = kEntries[static_cast<std::size_t>(index)];
  const int row = kFirstEntryRow + kEntryStep * index;
  std::string text = "  " + std::string(entry.text);
  text.resize(kEntryWidth - 3, ' ');
  con.move_cursor(row, kEntryColumn - 2);
  con.set_colors(kLetter, color::kBlack);
  con.write_text(selected ? "\x10" : " ");  // a pointer at the chosen entry
  con.move_cursor(row, kEntryColumn);
  con.set_colors(selected ? color::kBlack : kLetter, selected ? color::kWhite : color::kBlack);
  con.write_text(std::string(" ") + entry.letter + " ");
  con.set_colors(selected ? color::kBlack : kText, selected ? color::kWhite : color::kBlack);
  con.write_text(text);
}

int entry_for_letter(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (int i = 0; i < kEntryCount; ++i) {
    if (kEntries[i].letter == c) return i;
  }
  return -1;
}

// Up, Down, Home and End: the entry they choose from `selected`; none for another key.
std::optional<int> moved_selection(const std::string& pressed, int selected) {
  if (pressed.size() != 2) return std::nullopt;
  switch (static_cast<std::uint8_t>(pressed[1])) {
    case key::kUp.scan: return (selected + kEntryCount - 1) % kEntryCount;
    case key::kDown.scan: return (selected + 1) % kEntryCount;
    case key::kHome.scan: return 0;
    case key::kEnd.scan: return kEntryCount - 1;
    default: return std::nullopt;
  }
}

}  // namespace

void draw_lobby(Console& con, int selected) {
  con.set_colors(kText, color::kBlack);
  con.clear_screen();
  draw_frame(con);
  con.set_colors(kTitle, color::kBlack);
  write_centred(con, 5, "felt");
  con.set_colors(kFrame, color::kBlack);
  write_centred(con, 6, "casino tables");
  for (int i = 0; i < kEntryCount; ++i) draw_entry(con, i, i == selected);
  con.set_colors(kText, color::kBlack);
  write_centred(con, 19, "Press a letter, or \x18 \x19 and <Return>");
  write_centred(con, 20, "<Esc> leaves the lobby");
}

std::vector<std::string> error_report_lines(std::string_view report) {
  std::vector<std::string> lines;
  while (!report.empty()) {
    const std::size_t end = std::min(report.find('\n'), report.size());
    std::string line;
    for (const char c : report.substr(0, end)) {
      const bool printable = c >= 32 && c <= 126;
      line += c == '\t' ? ' ' : printable ? c : '?';
    }
    if (line.find_first_not_of(' ') != std::string::npos) {
      line.erase(0, line.find_first_not_of(' '));
      line.erase(line.find_last_not_of(' ') + 1);
      if (line.size() > static_cast<std::size_t>(kMessageWidth)) line.resize(kMessageWidth);
      lines.push_back(line);
    }
    report.remove_prefix(std::min(end + 1, report.size()));
  }
  if (lines.size() > kReportLines) lines.erase(lines.begin(), lines.end() - kReportLines);
  return lines;
}

bool create_missing_statistics(Console& con, const LobbyTable& entry) {
  // The table's own start-up must be able to read it: ask the same service. Only a name that
  // is not there at all is missing; anything else that fails is raised for the caller.
  try {
    con.open_data_file("I", 1, entry.statistics_file);
    con.close_files();
    return false;
  } catch (const RunTimeError& error) {
    if (error.number != kFileNotFound || !data_file_absent(entry.statistics_file)) throw;
  }
  write_fresh_statistics(con, entry);
  return true;
}

namespace {

// What the table that handed over to this lobby (in this very process) left in the journal.
std::optional<std::string> returned_table_line(
    const std::optional<std::filesystem::path>& journal_file) {
  if (!journal_file) return std::nullopt;
  try {
    const std::optional<journal::TableReturn> ended =
        journal::session_ended_by(*journal_file, static_cast<std::int64_t>(getpid()));
    return ended ? table_return_line(*ended) : std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;  // the journal line says why it cannot be read
  }
}

// A table that stopped without an end is offered first; a resumed one starts at once. True when
// the question said anything: its last word (why nothing was written, say) then stays up.
bool offer_stopped_tables(Console& con) {
  bool spoke = false;
  const ShowLines show = [&con, &spoke](const std::vector<std::string>& lines) {
    show_lines(con, lines, kMessage);
    spoke = true;
  };
  if (const LobbyTable* resumed = offer_resume(con, show)) start_table(con, *resumed);
  return spoke;
}

// What the table that started this lobby met with the journal, or else why the journal is off:
// it stays on the message row, and comes back after a page, until another message replaces it.
// A file name or a system's reason may hold anything: shown as plain text on one row.
std::optional<std::string> standing_line(
    const std::optional<std::filesystem::path>& journal_file) {
  std::optional<std::string> line = journal::take_handed_over_report();
  if (!line) line = journal::journal_off_line(journal_file);
  if (!line) return std::nullopt;
  const std::vector<std::string> plain = error_report_lines(*line);
  return plain.empty() ? std::nullopt : std::optional<std::string>(plain.front());
}

// The first message under the menu, the most telling one: the report of a table that stopped
// with an error, the answer about a reset; unless the question about a stopped table spoke last,
// the standing line, or what the table that returned here left in the journal.
void show_first_message(Console& con, const std::vector<std::string>& report,
                        const std::string& undone, bool resume_spoke,
                        const std::optional<std::string>& standing,
                        const std::optional<std::filesystem::path>& journal_file) {
  if (!report.empty()) {
    show_lines(con, report, kReport);
  } else if (!undone.empty()) {
    show_lines(con, error_report_lines(undone), kMessage);
  } else if (resume_spoke) {
    return;  // its last word stays up
  } else if (standing) {
    show_message(con, *standing);
  } else if (const std::optional<std::string> returned = returned_table_line(journal_file)) {
    show_message(con, *returned);
  }
}

// The menu while it runs: the entry chosen, and the line that stays on the message row.
struct Menu {
  Console& con;
  int selected = 0;
  std::optional<std::string> standing;

  void redraw() const {
    draw_lobby(con, selected);
    if (standing) show_message(con, *standing);
  }

  void select(int entry) {
    if (entry == selected) return;
    draw_entry(con, selected, false);
    draw_entry(con, entry, true);
    selected = entry;
  }

  // Acts on a key; false when it leaves the lobby.
  bool press(const std::string& pressed) {
    if (pressed == key::text(key::kEsc) || pressed == key::text(key::kBreak)) {
      quit(con);
      return false;
    }
    if (pressed.size() == 2) {
      const std::optional<int> moved = moved_selection(pressed, selected);
      if (moved) select(*moved);
      if (!moved) con.beep();
      return true;
    }
    const int chosen = pressed == key::text(key::kReturn) ? selected : entry_for_letter(pressed[0]);
    if (chosen < 0) {
      con.beep();
      return true;
    }
    select(chosen);
    switch (kEntries[static_cast<std::size_t>(chosen)].action(con)) {
      case AfterEntry::stay: return true;
      case AfterEntry::redraw: redraw(); return true;
      case AfterEntry::leave: return false;
    }
    return true;
  }
};

}  // namespace

void run_lobby(Console& con, std::string_view after_error) {
  Menu menu{con, 0, std::nullopt};
  menu.redraw();
  const bool resume_spoke = offer_stopped_tables(con);
  // A reset to undo is asked about first: the question takes the message rows until answered.
  const std::optional<std::filesystem::path> journal_file = con.settings().journal.file();
  const std::string undone = journal_file ? offer_reset_undo(con, *journal_file) : "";
  menu.standing = standing_line(journal_file);
  show_first_message(con, error_report_lines(after_error), undone, resume_spoke, menu.standing,
                     journal_file);
  for (;;) {
    con.set_colors(kText, color::kBlack);
    if (!menu.press(con.wait_key())) return;
  }
}

}  // namespace felt
