// The lobby's reset undo; see undo_reset.h.
#include "lobby/undo_reset.h"

#include <cstdio>
#include <ctime>
#include <optional>

#include "console/console.h"
#include "console/table_lock.h"
#include "console/text_codes.h"
#include "craps/state.h"
#include "keno/state.h"
#include "journal/sqlite_db.h"
#include "lobby/lobby_tables.h"

namespace felt {
namespace {

constexpr int kFile = 1;
constexpr int kQuestionRow = 23;  // and the row below it
constexpr int kRowWidth = 79;     // column 80 of row 24 would scroll the screen

bool zero(Double v) { return v == Double(0); }

// Reads every field of the file into `game`, whatever its flag says: the fields a table would
// skip are written back unchanged too.
template <class Game, class Groups>
void read_all(Console& con, std::string_view file, Game& game, Groups&& groups) {
  con.open_data_file("I", kFile, file);
  con.read_field_list(kFile, header_fields(game));
  groups(game);
  con.close_files();
}

bool put_back_craps(Console& con, std::string_view file, const journal::ResetToUndo* undo) {
  craps::CrapsGame game;
  read_all(con, file, game, [&](craps::CrapsGame& g) {
    craps::for_each_group_after_header(
        [&](const auto& fields) { con.read_field_list(kFile, fields); }, g);
  });
  if (!zero(game.total_bet_to_date) || !zero(game.house_profit_to_date) ||
      !zero(game.rolls_to_date))
    return false;
  if (undo == nullptr) return true;
  game.total_bet_to_date = undo->total_bet_to_date;
  game.house_profit_to_date = undo->house_profit_to_date;
  game.rolls_to_date = undo->count_to_date;
  con.open_data_file("O", kFile, file);
  con.write_field_list(kFile, false, craps::header_fields(std::as_const(game)));
  craps::for_each_group_after_header(
      [&](const auto& fields) { con.write_field_list(kFile, false, fields); }, std::as_const(game));
  con.close_files();
  return true;
}

bool put_back_keno(Console& con, std::string_view file, const journal::ResetToUndo* undo) {
  keno::KenoGame game;
  read_all(con, file, game, [&](keno::KenoGame& g) {
    keno::for_each_group_after_header(
        [&](bool, const auto& fields) { con.read_field_list(kFile, fields); }, g);
  });
  if (!zero(game.total_bet_to_date) || !zero(game.house_profit_to_date) ||
      !zero(game.games_to_date))
    return false;
  if (undo == nullptr) return true;
  game.total_bet_to_date = undo->total_bet_to_date;
  game.house_profit_to_date = undo->house_profit_to_date;
  game.games_to_date = undo->count_to_date;
  con.open_data_file("O", kFile, file);
  con.write_field_list(kFile, false, keno::header_fields(std::as_const(game)));
  keno::for_each_group_after_header(
      [&](bool line_end, const auto& fields) { con.write_field_list(kFile, line_end, fields); },
      std::as_const(game));
  con.close_files();
  return true;
}

// Whether `statistics_file` holds the reset's zeros; with `undo`, the totals are then put back.
bool put_back(Console& con, std::string_view table, std::string_view statistics_file,
              const journal::ResetToUndo* undo) {
  return table == kKenoTable.name ? put_back_keno(con, statistics_file, undo)
                                  : put_back_craps(con, statistics_file, undo);
}

// "21:14" in local time for the journal's UTC time; the text itself when it is not one.
std::string local_clock(const std::string& utc) {
  std::tm tm{};
  if (std::sscanf(utc.c_str(), "%d-%d-%dT%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                  &tm.tm_hour, &tm.tm_min) != 5)
    return utc;
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  const std::time_t t = timegm(&tm);
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d", local.tm_hour, local.tm_min);
  return buffer;
}

std::string figure(Double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, v.value());
  return buffer;
}

void show_rows(Console& con, const std::string& first, const std::string& second) {
  con.set_colors(color::kYellow, color::kBlack);
  for (int i = 0; i < 2; ++i) {
    const std::string text = (i == 0 ? first : second).substr(0, kRowWidth);
    con.move_cursor(kQuestionRow + i, 1);
    con.write_spaces(kRowWidth);
    con.move_cursor(kQuestionRow + i, 1 + (80 - static_cast<int>(text.size())) / 2);
    con.write_text(text);
  }
}

// Y or N (Esc is N); anything else beeps.
bool ask_yes(Console& con) {
  for (;;) {
    const std::string pressed = con.wait_key();
    if (pressed == "y" || pressed == "Y") return true;
    if (pressed == "n" || pressed == "N" || pressed == key::text(key::kEsc)) return false;
    con.beep();
  }
}

// The three totals by name and value, as the question and the answer give them.
std::string totals_text(const LobbyTable& table, const journal::ResetToUndo& undo) {
  return "total bet " + figure(undo.total_bet_to_date, 2) + ", house profit " +
         figure(undo.house_profit_to_date, 2) + ", " + std::string(table.plays) + " " +
         figure(undo.count_to_date, 0);
}

// The answer, on the lobby's two message rows (separated by a new line).
std::string ask(Console& con, const std::filesystem::path& journal_file, const LobbyTable& table,
                const journal::ResetToUndo& undo) {
  const std::string name(table.name);
  show_rows(con,
            "The " + name + " totals to date were reset at " + local_clock(undo.ended_at) +
                ". Put these three back? <Y> <N>",
            "Total bet " + figure(undo.total_bet_to_date, 2) + "   house profit " +
                figure(undo.house_profit_to_date, 2) + "   " + std::string(table.plays) + " " +
                figure(undo.count_to_date, 0));
  const bool yes = ask_yes(con);
  std::string result = "The " + name + " totals to date stay reset";
  if (yes) {
    // As a resume does: the table's lock is held while the file is read and written, so that a
    // table started meanwhile (which has read the reset file) cannot save over the undo.
    const TableLock lock{std::string(table.statistics_file)};
    if (lock.state() == TableLock::State::busy) {
      // Not recorded: the question comes again once the table is not running.
      return "Not put back: the " + name + " table is running";
    }
    try {
      // A table that ran meanwhile may have played on from the reset: then it is not undone.
      if (!put_back_totals(con, name, table.statistics_file, undo)) {
        return "Not put back: " + std::string(table.statistics_file) +
               " has been played on since the reset";
      }
    } catch (const RunTimeError& error) {
      con.files().abandon_files();
      // Not recorded: the question comes again once the file can be written.
      return "Not put back: " + (error.detail.empty() ? std::string(error_message(error.number))
                                                      : error.detail);
    }
    // Only these come back: the reset ended the evening as F10 N does, and that stays.
    result = "Back for " + name + ": " + totals_text(table, undo) + "\n" +
             "today's play is not: the reset ended it as F10 N does";
  }
  try {
    journal::record_reset_answer(journal_file, undo.session,
                                 yes ? journal::reset_answer::undone
                                     : journal::reset_answer::declined);
  } catch (const journal::SqliteError& e) {
    result += std::string(" (the journal could not record it: ") + e.what() + ")";
  }
  return result;
}

}  // namespace

bool put_back_totals(Console& con, std::string_view table, std::string_view statistics_file,
                     const journal::ResetToUndo& undo) {
  return put_back(con, table, statistics_file, &undo);
}

std::string offer_reset_undo(Console& con, const std::filesystem::path& journal_file) {
  std::string last;
  for (const LobbyTable& table : kLobbyTables) {
    std::optional<journal::ResetToUndo> undo;
    try {
      undo = journal::find_reset_to_undo(journal_file, table.name);
    } catch (const journal::SqliteError&) {
      continue;  // the lobby's journal line says why it cannot be read
    }
    // A table running here has its own file open; a running table also means a later session.
    if (!undo || table_running(std::string(table.statistics_file))) continue;
    try {
      if (!put_back(con, table.name, table.statistics_file, nullptr)) continue;
    } catch (const RunTimeError&) {
      con.files().abandon_files();
      continue;  // missing or unreadable: the table's own start says why
    }
    last = ask(con, journal_file, table, *undo);
  }
  return last;
}

}  // namespace felt
