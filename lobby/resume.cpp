// See resume.h.
#include "lobby/resume.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>

#include "console/console.h"
#include "console/table_lock.h"
#include "craps/state.h"
#include "journal/exact_number.h"
#include "journal/resume_point.h"
#include "journal/session_start.h"
#include "keno/state.h"
#include "lobby/lobby_tables.h"

namespace felt {
namespace {

using journal::Database;
using journal::UnfinishedSession;

// The session's process is gone: no such process, or this one (a table that handed over to the
// lobby without an end). A live process of that number may be another program by now; the table
// is then asked about at a later start, which costs nothing.
bool process_gone(std::int64_t pid) {
  if (pid == ::getpid()) return true;
  return pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
}

// The count to date (rolls or games) the statistics file holds now, for naming a difference;
// none when it cannot be read.
std::optional<Double> count_in_file(Console& con, const std::string& table,
                                    std::string_view file) {
  constexpr int kFile = 1;
  try {
    con.open_data_file("I", kFile, file);
    Double count;
    if (table == "keno") {
      keno::KenoGame game;
      con.read_field_list(kFile, keno::header_fields(game));
      count = game.games_to_date;
    } else {
      craps::CrapsGame game;
      con.read_field_list(kFile, craps::header_fields(game));
      count = game.rolls_to_date;
    }
    con.close_files();
    return count;
  } catch (const RunTimeError&) {
    con.files().abandon_files();
    return std::nullopt;
  }
}

std::string count_text(const std::optional<Double>& count) {
  if (!count) return "?";
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.0Lf", count->value());
  return buffer;
}

// Why the statistics file is not the one the session started from, or none when it is (or the
// session, recorded by an older program, does not say what it started from).
std::optional<std::string> file_changed(Console& con, const LobbyTable& entry,
                                        const std::string& table,
                                        const UnfinishedSession& stopped) {
  if (!stopped.file_digest) return std::nullopt;
  const std::optional<std::string> bytes = journal::read_statistics_file(entry.statistics_file);
  const std::string now =
      journal::file_digest(bytes ? std::optional<std::string_view>(*bytes) : std::nullopt);
  if (now == *stopped.file_digest) return std::nullopt;
  const std::string file(entry.statistics_file);
  if (!bytes) return file + " is gone";
  std::optional<Double> then;
  if (stopped.count_at_start_exact) then = journal::from_exact_text(*stopped.count_at_start_exact);
  const std::optional<Double> count = count_in_file(con, table, file);
  if (count && then && !(*count == *then)) {
    return file + " holds " + count_text(count) + " " + std::string(entry.plays) + " to date, " +
           count_text(then) + " when it began";
  }
  return file + " was written since it began";
}

// Writes the resume point's file through the data-file services (a temporary file renamed into
// place: whole or not at all), holding the table's lock so that no table starts meanwhile, and
// only while the file is still the one the session started from: never an older state over a
// newer file.
bool write_back(Console& con, const ShowLines& show, const LobbyTable& entry,
                const std::string& table, const UnfinishedSession& stopped) {
  const TableLock lock{std::string(entry.statistics_file)};
  if (lock.state() == TableLock::State::busy) {
    show({"The " + table + " table is running again: nothing written"});
    return false;
  }
  if (const std::optional<std::string> changed = file_changed(con, entry, table, stopped)) {
    con.beep();
    show({"Not resumed: " + *changed, "Nothing written"});
    return false;
  }
  const std::optional<std::string> text = image_text(stopped.image);
  if (!text) {
    con.beep();
    show({"The " + table + " table's resume point is damaged: nothing written"});
    return false;
  }
  try {
    con.open_data_file("O", 1, entry.statistics_file);
    con.files().write_item(1, *text);
    con.close_files();
  } catch (const RunTimeError& error) {
    con.files().abandon_files();
    con.beep();
    show({std::string(entry.statistics_file) + " not written: " +
          (error.detail.empty() ? std::string(error_message(error.number)) : error.detail)});
    return false;
  }
  return true;
}

// The note a table left beside its statistics file when it played on without its journal,
// when it is about this session.
bool played_on_unjournalled(const LobbyTable& entry, const std::filesystem::path& journal_file,
                            const UnfinishedSession& stopped) {
  const std::optional<journal::UnjournalledNote> note =
      journal::read_unjournalled_note(entry.statistics_file);
  return note && note->session == stopped.session && note->started_at == stopped.started_at &&
         note->journal == std::filesystem::absolute(journal_file).string();
}

// A stopped table that is not to be offered, said once and marked so (true), or none of those
// (false): it played on without its journal, or its file was saved since it began (resuming
// would roll back newer play).
bool refuse_without_asking(Console& con, const ShowLines& show, Database& db,
                           const std::filesystem::path& journal_file, const LobbyTable& entry,
                           const std::string& table, const std::string& head,
                           const UnfinishedSession& stopped) {
  if (played_on_unjournalled(entry, journal_file, stopped)) {
    journal::mark_session(db, stopped.session, journal::ending::unjournalled, stopped.stopped_at);
    journal::remove_unjournalled_note(entry.statistics_file);
    show({head, "It played on without its journal: nothing to resume"});
    return true;
  }
  if (!stopped.after_roll) return false;
  const std::optional<std::string> changed = file_changed(con, entry, table, stopped);
  if (!changed) return false;
  const std::optional<std::string> bytes = journal::read_statistics_file(entry.statistics_file);
  if (bytes && *bytes == stopped.image) {
    // Saved whole before the end was recorded (F10 Y, then the power went): nothing is missing.
    journal::mark_session(db, stopped.session, journal::ending::resumed, stopped.stopped_at);
    show({head, std::string(entry.statistics_file) + " already holds all of it"});
    return true;
  }
  journal::mark_session(db, stopped.session, journal::ending::abandoned, stopped.stopped_at);
  show({head, "No longer resumable: " + *changed});
  return true;
}

// One stopped table: true when it was resumed.
bool ask(Console& con, const ShowLines& show, Database& db,
         const std::filesystem::path& journal_file, const LobbyTable& entry,
         const UnfinishedSession& stopped) {
  const std::string table = std::string(entry.name);
  std::string head = "The " + table + " table stopped at " + local_clock_text(stopped.stopped_at);
  if (stopped.after_roll) {
    head += table == "keno"           ? " after game " + std::to_string(*stopped.after_roll)
            : *stopped.after_roll > 0 ? " after roll " + std::to_string(*stopped.after_roll)
                                      : std::string(" before its first roll");
    if (stopped.commands_after > 0) {
      head += " and " + std::to_string(stopped.commands_after) +
              (stopped.commands_after == 1 ? " change" : " changes");
    }
  }
  if (refuse_without_asking(con, show, db, journal_file, entry, table, head, stopped))
    return false;
  if (!stopped.after_roll) {
    // Nothing was played that the file does not already hold.
    journal::mark_session(db, stopped.session, journal::ending::abandoned, stopped.stopped_at);
    show({head + (table == "keno" ? " before its first game" : " before its first roll"),
          "Nothing to resume"});
    return false;
  }
  // Resuming now would still write the file as the session left it over the one it began from.
  show({head, stopped.later_sessions > 0
                  ? "Later play left " + std::string(entry.statistics_file) +
                        " as it was.  <Y> resume  <N> discard  <Esc> later"
                  : std::string("<Y> resume it    <N> discard it    <Esc> later")});
  for (;;) {
    const std::string pressed = con.wait_key();
    if (pressed == key::text(key::kEsc) || pressed == key::text(key::kBreak)) {
      show({});
      return false;
    }
    try {
      if (pressed == "y" || pressed == "Y") {
        // The mark and the file go together: a journal that cannot be marked would offer the
        // same resume point again later, over whatever the table has saved since.
        db.exec("BEGIN IMMEDIATE");
        if (!journal::mark_session(db, stopped.session, journal::ending::resumed,
                                   stopped.stopped_at) ||
            !write_back(con, show, entry, table, stopped)) {
          db.exec("ROLLBACK");
          return false;
        }
        db.exec("COMMIT");
        show({"The " + table + " table resumed after its last " +
              (table == "keno" ? "game" : "roll") +
              (stopped.commands_after > 0 ? " and what was changed after it" : "")});
        return true;
      }
      if (pressed == "n" || pressed == "N") {
        journal::mark_session(db, stopped.session, journal::ending::abandoned,
                              stopped.stopped_at);
        show({"The " + table + " table's stopped session was discarded"});
        return false;
      }
    } catch (const journal::SqliteError& e) {
      sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
      con.beep();
      show({"The journal cannot be written (" + std::string(e.what()) + "): nothing changed"});
      return false;
    }
    con.beep();
  }
}

}  // namespace

std::string local_clock_text(std::string_view journal_time) {
  std::tm tm{};
  const std::string text(journal_time.substr(0, 19));
  const char* end = ::strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
  if (end == nullptr || *end != '\0') return "?";
  const std::time_t t = ::timegm(&tm);
  std::tm local{};
  localtime_r(&t, &local);
  char buffer[8];
  std::strftime(buffer, sizeof buffer, "%H:%M", &local);
  return buffer;
}

const LobbyTable* offer_resume(Console& con, const ShowLines& show) {
  const std::optional<std::filesystem::path> file = con.settings().journal.file();
  if (!file) return nullptr;
  const LobbyTable* resumed = nullptr;
  try {
    std::optional<Database> db = journal::open_existing_journal(*file);
    if (!db) return nullptr;
    for (const LobbyTable& entry : kLobbyTables) {
      const std::optional<UnfinishedSession> stopped =
          journal::latest_unfinished(*db, std::string(entry.name));
      if (!stopped || !process_gone(stopped->pid) ||
          table_running(std::string(entry.statistics_file)))
        continue;
      if (ask(con, show, *db, *file, entry, *stopped) && resumed == nullptr) resumed = &entry;
    }
  } catch (const std::exception&) {
    // A journal that cannot be read or marked: the tables say why when they open it.
  }
  return resumed;
}

}  // namespace felt
