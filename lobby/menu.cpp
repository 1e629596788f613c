// The lobby's screen and its keys. The screen follows the tables' console style: PC colours on
// black, a double-line frame, the letter that chooses each entry in yellow. A table's statistics
// file is created through the console's data-file services, so it has exactly the form the
// table's own save would give it.
#include "lobby/menu.h"

#include <unistd.h>

#include <algorithm>
#include <array>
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
#include "lobby/resume.h"
#include "lobby/rules.h"
#include "lobby/seat_history.h"
#include "lobby/session_words.h"
#include "lobby/statistics_pages.h"
#include "lobby/undo_reset.h"

namespace felt {

namespace {

// Order: the tables, the pages to read, then Quit.
constexpr char kRulesLetter = 'R', kStatisticsLetter = 'S', kCashoutLetter = 'O',
               kHistoryLetter = 'H';
constexpr std::array<LobbyEntry, 7> kEntries{{
    {'C', "Craps    eight players, A to H", "CRAPS", "CRAPS.DAT"},  // craps table
    {'K', "Keno     fifteen cards, A to O", "KENO", "KENO.DAT"},    // keno game
    {kRulesLetter, "Rules and odds", "", ""},                      // what every bet pays
    {kStatisticsLetter, "Statistics", "", ""},                     // what the journal tells
    {kCashoutLetter, "Cash-out of the last sessions", "", ""},     // who owes what
    {kHistoryLetter, "History of a seat", "", ""},                 // a session roll by roll
    {'Q', "Quit", "", ""},                                          // leave the lobby
}};

// The frame: rows 3 to 21, columns 16 to 65; everything inside is centred on its 48 columns.
constexpr int kTop = 3, kBottom = 21, kLeft = 16, kRight = 65;
constexpr int kInnerWidth = kRight - kLeft - 1;
// The entries sit between the dividers on rows 8 and 18, centred on row 13: every other row
// while they fit (four from row 10, five from row 9), one under the other beyond.
constexpr int kEntryCount = static_cast<int>(kEntries.size());
constexpr int kEntryStep = kEntryCount <= 5 ? 2 : 1;
constexpr int kFirstEntryRow = 13 - (kEntryCount - 1) * kEntryStep / 2;
static_assert(kFirstEntryRow > 8 && kFirstEntryRow + (kEntryCount - 1) * kEntryStep < 18);
constexpr int kEntryColumn = 20;
constexpr int kEntryWidth = 42;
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

void draw_entry(Console& con, int index, bool selected) {
  const LobbyEntry& entry = kEntries[index];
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

int entry_for_letter(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (int i = 0; i < static_cast<int>(kEntries.size()); ++i) {
    if (kEntries[i].letter == c) return i;
  }
  return -1;
}

void write_fresh_statistics(Console& con, const LobbyEntry& entry) {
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
void start_table(Console& con, const LobbyEntry& entry) {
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

}  // namespace

std::span<const LobbyEntry> lobby_entries() { return kEntries; }

void draw_lobby(Console& con, int selected) {
  con.set_colors(kText, color::kBlack);
  con.clear_screen();
  draw_frame(con);
  con.set_colors(kTitle, color::kBlack);
  write_centred(con, 5, "felt");
  con.set_colors(kFrame, color::kBlack);
  write_centred(con, 6, "casino tables");
  for (int i = 0; i < static_cast<int>(kEntries.size()); ++i) draw_entry(con, i, i == selected);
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

bool create_missing_statistics(Console& con, const LobbyEntry& entry) {
  if (entry.statistics_file.empty()) return false;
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

}  // namespace

void run_lobby(Console& con, std::string_view after_error) {
  const int count = static_cast<int>(kEntries.size());
  int selected = 0;
  draw_lobby(con, selected);
  // A table that stopped without an end is offered first; a resumed one starts at once.
  // Its last word (why nothing was written, say) stays up rather than the journal-off line.
  bool resume_spoke = false;
  const ShowLines show = [&con, &resume_spoke](const std::vector<std::string>& lines) {
    show_lines(con, lines, kMessage);
    resume_spoke = true;
  };
  if (const LobbyEntry* resumed = offer_resume(con, show)) start_table(con, *resumed);
  // A reset to undo is asked about first: the question takes the message rows until answered.
  const std::optional<std::filesystem::path> journal_file = con.settings().journal.file();
  const std::string undone = journal_file ? offer_reset_undo(con, *journal_file) : "";
  // Stays on the message row, and comes back after a page, until another message replaces it.
  // What the table that started this lobby met says more than a look at the file now.
  std::optional<std::string> journal_line = journal::take_handed_over_report();
  if (!journal_line) journal_line = journal::journal_off_line(journal_file);
  // A file name or a system's reason may hold anything: shown as plain text on one row.
  if (journal_line) {
    const std::vector<std::string> plain = error_report_lines(*journal_line);
    journal_line = plain.empty() ? std::nullopt : std::optional<std::string>(plain.front());
  }
  if (const std::vector<std::string> report = error_report_lines(after_error); !report.empty()) {
    show_lines(con, report, kReport);
  } else if (!undone.empty()) {
    show_lines(con, error_report_lines(undone), kMessage);
  } else if (journal_line && !resume_spoke) {
    show_message(con, *journal_line);
  } else if (const std::optional<std::string> returned = returned_table_line(journal_file);
             returned && !resume_spoke) {
    show_message(con, *returned);
  }
  for (;;) {
    con.set_colors(kText, color::kBlack);
    const std::string pressed = con.wait_key();
    int chosen = -1;
    if (pressed.size() == 2) {
      const int previous = selected;
      switch (static_cast<std::uint8_t>(pressed[1])) {
        case key::kUp.scan: selected = (selected + count - 1) % count; break;
        case key::kDown.scan: selected = (selected + 1) % count; break;
        case key::kHome.scan: selected = 0; break;
        case key::kEnd.scan: selected = count - 1; break;
        default: con.beep(); break;
      }
      if (selected != previous) {
        draw_entry(con, previous, false);
        draw_entry(con, selected, true);
      }
      continue;
    }
    if (pressed == key::text(key::kEsc) || pressed == key::text(key::kBreak)) {
      quit(con);
      return;
    }
    chosen = pressed == key::text(key::kReturn) ? selected : entry_for_letter(pressed[0]);
    if (chosen < 0) {
      con.beep();
      continue;
    }
    if (chosen != selected) {
      draw_entry(con, selected, false);
      draw_entry(con, chosen, true);
      selected = chosen;
    }
    if (kEntries[chosen].letter == kRulesLetter) {
      show_rules(con);
      draw_lobby(con, selected);
      if (journal_line) show_message(con, *journal_line);
      continue;
    }
    if (kEntries[chosen].letter == kCashoutLetter || kEntries[chosen].letter == kHistoryLetter) {
      const std::optional<std::string> nothing = kEntries[chosen].letter == kCashoutLetter
                                                     ? show_cashout(con)
                                                     : show_seat_history(con);
      if (nothing) {
        con.beep();
        show_message(con, *nothing);
        continue;
      }
      draw_lobby(con, selected);
      if (journal_line) show_message(con, *journal_line);
      continue;
    }
    if (kEntries[chosen].letter == kStatisticsLetter) {
      show_statistics(con);
      draw_lobby(con, selected);
      if (journal_line) show_message(con, *journal_line);
      continue;
    }
    if (kEntries[chosen].program.empty()) {
      quit(con);
      return;
    }
    start_table(con, kEntries[chosen]);
  }
}

}  // namespace felt
