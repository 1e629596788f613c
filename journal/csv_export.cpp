// The CSV export; see csv_export.h. Each file is one query written column by column: integers
// as integers, reals as the shortest text that reads back as the same double (so a stored
// single-precision amount comes back bit for bit), text quoted as RFC 4180 needs.
#include "journal/csv_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include "journal/sqlite_db.h"
#include "journal/statistics.h"

namespace felt::journal {
namespace {

namespace fs = std::filesystem;

struct Export {
  const char* file;
  const char* sql;
};

// Sessions carry their plays, money bet and house result as the statistics pages show them.
constexpr const char* kSessions = R"sql(
SELECT s.id AS session, s.table_name AS "table", s.started_at, s.ended_at, s.ended_how,
       s.end_detail, s.seed,
       coalesce((SELECT count(*) FROM roll r WHERE r.session_id = s.id), 0)
     + coalesce((SELECT count(*) FROM draw d WHERE d.session_id = s.id), 0) AS plays,
       coalesce((SELECT sum(m.stake) FROM roll r JOIN money_step m ON m.roll_id = r.id
                  WHERE r.session_id = s.id AND m.counted), 0)
     + coalesce((SELECT sum(o.stake) FROM draw d JOIN card_outcome o ON o.draw_id = d.id
                  WHERE d.session_id = s.id), 0) AS money_bet,
       coalesce((SELECT sum(o.bank_before - o.bank_after) FROM roll r
                  JOIN roll_outcome o ON o.roll_id = r.id WHERE r.session_id = s.id), 0)
     + coalesce((SELECT sum(o.bank_before - o.bank_after) FROM draw d
                  JOIN card_outcome o ON o.draw_id = d.id WHERE d.session_id = s.id), 0)
       AS house_result
FROM session s ORDER BY s.id
)sql";

// The 56-bit to-date figures go out as their exact text: a spreadsheet reads it as the number.
constexpr const char* kRolls = R"sql(
SELECT session_id AS session, seq, at, roll_number, die1, die2, total, shooter, point_before,
       point_after, dice_passed, house_pl_today, rolls_today,
       house_profit_to_date_exact AS house_profit_to_date,
       total_bet_to_date_exact AS total_bet_to_date, rolls_to_date_exact AS rolls_to_date
FROM roll ORDER BY id
)sql";

constexpr const char* kDraws = R"sql(
SELECT session_id AS session, seq, at, numbers, games_today_exact AS games_today,
       games_to_date_exact AS games_to_date, house_pl_today_exact AS house_pl_today,
       house_profit_to_date_exact AS house_profit_to_date,
       total_bet_to_date_exact AS total_bet_to_date
FROM draw ORDER BY id
)sql";

constexpr const char* kBets = R"sql(
SELECT c.session_id AS session, s.table_name AS "table", c.seq, c.at, c.kind, c.seat, c.name,
       c.amount, c.spot, c.spots, c.bank_exact AS bank
FROM command c JOIN session s ON s.id = c.session_id ORDER BY c.id
)sql";

// Craps seats and keno cards in one file: the columns one table lacks stay empty.
constexpr const char* kOutcomes = R"sql(
SELECT * FROM (
  SELECT r.session_id AS session, 'craps' AS "table", r.seq, o.seat, o.spot, NULL AS spots,
         NULL AS hits, o.stake, o.collected, o.paid, o.commission, o.taken_down, o.bet_after,
         o.bank_before, o.bank_after
  FROM roll r JOIN roll_outcome o ON o.roll_id = r.id
  UNION ALL
  SELECT d.session_id, 'keno', d.seq, o.card, o.spot_count, o.spots, o.hits, o.stake,
         o.stake, o.paid, NULL, NULL, NULL, o.bank_before_exact, o.bank_after_exact
  FROM draw d JOIN card_outcome o ON o.draw_id = d.id
) ORDER BY session, seq, seat
)sql";

constexpr std::array kExports{
    Export{"sessions.csv", kSessions}, Export{"rolls.csv", kRolls}, Export{"draws.csv", kDraws},
    Export{"bets.csv", kBets},         Export{"outcomes.csv", kOutcomes},
};

// A file descriptor closed on every path.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// Buffered writing to a descriptor; any failure throws with the file's name.
class Writer {
 public:
  Writer(int fd, fs::path name) : fd_(fd), name_(std::move(name)) {}
  void put(std::string_view s) {
    buffer_ += s;
    if (buffer_.size() >= kChunk) flush();
  }
  void flush() {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw ExportError(name_.string() + ": " + std::strerror(errno));
      done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
  }

 private:
  static constexpr std::size_t kChunk = 1 << 16;
  int fd_;
  fs::path name_;
  std::string buffer_;
};

std::string real_text(double v) {
  std::array<char, 32> text{};
  const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), v);
  return ec == std::errc() ? std::string(text.data(), end) : std::string();
}

// Text as anyone may have edited it into the journal: a control code (a file opened in a
// terminal would act on it) becomes '?'.
std::string printable(std::string text) {
  for (char& c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) c = '?';
  }
  return text;
}

void write_rows(Database& db, const char* sql, Writer& out) {
  // Straight through the C API: the column names and each value's own type are needed here.
  sqlite3_stmt* stmt = nullptr;
  db.check(sqlite3_prepare_v2(db.handle(), sql, -1, &stmt, nullptr));
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(stmt, sqlite3_finalize);
  const int n = sqlite3_column_count(stmt);
  for (int c = 0; c < n; ++c) {
    if (c > 0) out.put(",");
    out.put(csv_field(sqlite3_column_name(stmt, c)));
  }
  out.put("\r\n");
  for (;;) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) break;
    db.check(rc);
    for (int c = 0; c < n; ++c) {
      if (c > 0) out.put(",");
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL: break;
        case SQLITE_INTEGER: out.put(std::to_string(sqlite3_column_int64(stmt, c))); break;
        case SQLITE_FLOAT: out.put(real_text(sqlite3_column_double(stmt, c))); break;
        default: {
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
          out.put(csv_field(printable(text != nullptr ? text : "")));
        }
      }
    }
    out.put("\r\n");
  }
}

// Writes one export to a fresh temporary file beside `target`; returns its name, for the caller to
// rename over `target` once every file is complete.
std::string write_file(Database& db, const Export& e, const fs::path& target) {
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  // mkstemp creates the file exclusively (O_EXCL): a name planted in advance is never opened.
  Fd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) throw ExportError(target.string() + ": " + std::strerror(errno));
  try {
    // A spreadsheet file, not a secret: mkstemp makes it 0600.
    if (::fchmod(fd.get(), 0644) != 0)
      throw ExportError(target.string() + ": " + std::strerror(errno));
    Writer out(fd.get(), target);
    write_rows(db, e.sql, out);
    out.flush();
    if (::fsync(fd.get()) != 0) throw ExportError(target.string() + ": " + std::strerror(errno));
    if (::close(fd.release()) != 0)
      throw ExportError(target.string() + ": " + std::strerror(errno));
    return temp;
  } catch (...) {
    ::unlink(temp.c_str());
    throw;
  }
}

}  // namespace

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::optional<std::vector<fs::path>> export_csv(const fs::path& journal, const fs::path& dir,
                                                const std::function<void(const fs::path&)>& writing) {
  std::optional<Database> db = open_for_reading(journal);
  if (!db) return std::nullopt;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) throw ExportError(dir.string() + ": " + ec.message());
  // One read transaction: the five files agree even while a table goes on writing.
  db->exec("BEGIN");
  std::vector<fs::path> written;
  // Every file is complete under its temporary name before any is renamed: a failure (the disk
  // full) leaves the last export whole, never new files beside old ones.
  std::vector<std::string> temporaries;
  try {
    for (const Export& e : kExports) {
      if (writing) writing(dir / e.file);
      temporaries.push_back(write_file(*db, e, dir / e.file));
      written.push_back(dir / e.file);
    }
    for (std::size_t i = 0; i < written.size(); ++i) {
      if (std::rename(temporaries[i].c_str(), written[i].c_str()) != 0)
        throw ExportError(written[i].string() + ": " + std::strerror(errno));
    }
  } catch (...) {
    for (const std::string& temp : temporaries) ::unlink(temp.c_str());
    throw;
  }
  db->exec("COMMIT");
  return written;
}

}  // namespace felt::journal
