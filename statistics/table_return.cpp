// The session a returning table ended; see table_return.h.
#include "statistics/table_return.h"

#include <string>
#include <vector>

#include "statistics/cashout.h"
#include "journal/journal.h"
#include "journal/sqlite_db.h"

namespace felt::journal {

bool seat_in_play(const SeatCashout& seat) {
  std::string name = seat.name;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  const bool own_name = !name.empty() && name != "Player" && name != "Card";
  return own_name || seat.bank_start != 0 || seat.bank_now != 0 || seat.left_with.has_value();
}

std::optional<TableReturn> session_ended_by(const std::filesystem::path& file, std::int64_t pid) {
  if (!database_file_there(file)) return std::nullopt;
  std::int64_t session = 0;
  TableReturn found;
  {
    Database db(file, Database::Access::read_only);
    if (Statement v = db.prepare("PRAGMA user_version"); !v.step() || v.integer(0) == 0)
      return std::nullopt;
    // The latest of its table: an old session of a process id used again is never taken.
    Statement s = db.prepare(
        "SELECT id, table_name, ended_how, coalesce(ended_at, '') FROM session s"
        " WHERE pid = ? AND ended_how IS NOT NULL"
        " AND id = (SELECT max(id) FROM session t WHERE t.table_name = s.table_name)"
        " ORDER BY id DESC LIMIT 1");
    s.bind(1, pid);
    if (!s.step()) return std::nullopt;
    session = s.integer(0);
    found.table = s.text(1);
    found.ended_how = s.text(2);
    found.ended_at = s.text(3);
  }
  // The seats and the house as the cash-out counts them.
  const std::optional<std::vector<TableCashout>> tables = read_cashout(file);
  if (!tables) return std::nullopt;
  for (const TableCashout& t : *tables) {
    if (t.session != session) continue;
    for (const SeatCashout& seat : t.seats) found.players += seat_in_play(seat) ? 1 : 0;
    found.house = t.house;
    return found;
  }
  return std::nullopt;
}

}  // namespace felt::journal
