// See resume.h.
#include "lobby/resume.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <ctime>

#include "console/console.h"
#include "console/table_lock.h"
#include "journal/resume_point.h"
#include "lobby/menu.h"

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

std::string table_name(const LobbyEntry& entry) {
  std::string name(entry.program);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Writes the resume point's file through the data-file services (a temporary file renamed into
// place: whole or not at all), holding the table's lock so that no table starts meanwhile.
bool write_back(Console& con, const ShowLines& show, const LobbyEntry& entry,
                const std::string& table, const UnfinishedSession& stopped) {
  const TableLock lock{std::string(entry.statistics_file)};
  if (lock.state() == TableLock::State::busy) {
    show({"The " + table + " table is running again: nothing written"});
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

// One stopped table: true when it was resumed.
bool ask(Console& con, const ShowLines& show, Database& db, const LobbyEntry& entry,
         const UnfinishedSession& stopped) {
  const std::string table = table_name(entry);
  std::string head = "The " + table + " table stopped at " + local_clock_text(stopped.stopped_at);
  if (!stopped.after_roll) {
    // Nothing was played that the file does not already hold.
    journal::mark_session(db, stopped.session, journal::ending::abandoned, stopped.stopped_at);
    show({head + (table == "keno" ? " before its first game" : " before its first roll"),
          "Nothing to resume"});
    return false;
  }
  head += (table == "keno" ? " after game " : " after roll ") + std::to_string(*stopped.after_roll);
  show({head, "<Y> resume it    <N> discard it    <Esc> later"});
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
              (table == "keno" ? "game" : "roll")});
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

const LobbyEntry* offer_resume(Console& con, const ShowLines& show) {
  const std::optional<std::filesystem::path> file = journal::journal_file_from_environment();
  if (!file) return nullptr;
  const LobbyEntry* resumed = nullptr;
  try {
    std::optional<Database> db = journal::open_existing_journal(*file);
    if (!db) return nullptr;
    for (const LobbyEntry& entry : lobby_entries()) {
      if (entry.statistics_file.empty()) continue;
      const std::optional<UnfinishedSession> stopped =
          journal::latest_unfinished(*db, table_name(entry));
      if (!stopped || !process_gone(stopped->pid) ||
          table_running(std::string(entry.statistics_file)))
        continue;
      if (ask(con, show, *db, entry, *stopped) && resumed == nullptr) resumed = &entry;
    }
  } catch (const std::exception&) {
    // A journal that cannot be read or marked: the tables say why when they open it.
  }
  return resumed;
}

}  // namespace felt
