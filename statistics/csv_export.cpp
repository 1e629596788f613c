// The CSV export; see csv_export.h. Each file is one query written column by column: integers
// as integers, reals as the shortest plain decimal that reads back as the same double (so a
// stored single-precision amount comes back bit for bit), the 56-bit figures as their exact
// decimal (exact_decimal), text quoted as RFC 4180 needs. A spreadsheet reads every number as
// one; none is in exponent or hexadecimal form.
#include "statistics/csv_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "craps/spot.h"
#include "journal/sqlite_db.h"
#include "statistics/statistics.h"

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

// The 56-bit to-date figures go out as their exact decimal (exact_decimal).
constexpr const char* kRolls = R"sql(
SELECT session_id AS session, seq, at, roll_number, die1, die2, total, shooter, point_before,
       point_after, dice_passed, house_pl_today, rolls_today,
       exact_decimal(house_profit_to_date_exact) AS house_profit_to_date,
       exact_decimal(total_bet_to_date_exact) AS total_bet_to_date,
       exact_decimal(rolls_to_date_exact) AS rolls_to_date
FROM roll ORDER BY id
)sql";

constexpr const char* kDraws = R"sql(
SELECT session_id AS session, seq, at, numbers, exact_decimal(games_today_exact) AS games_today,
       exact_decimal(games_to_date_exact) AS games_to_date,
       exact_decimal(house_pl_today_exact) AS house_pl_today,
       exact_decimal(house_profit_to_date_exact) AS house_profit_to_date,
       exact_decimal(total_bet_to_date_exact) AS total_bet_to_date
FROM draw ORDER BY id
)sql";

// Names without the blanks the tables pad them with.
constexpr const char* kBets = R"sql(
SELECT c.session_id AS session, s.table_name AS "table", c.seq, c.at, c.kind, c.seat,
       trim(c.name) AS name, c.amount, c.spot, spot_name(s.table_name, c.spot) AS spot_name,
       c.spots, exact_decimal(c.bank_exact) AS bank
FROM command c JOIN session s ON s.id = c.session_id ORDER BY c.id
)sql";

// Craps seats and keno cards in one file: the columns one table lacks stay empty. A keno card's
// spot is its spot count.
constexpr const char* kOutcomes = R"sql(
SELECT * FROM (
  SELECT r.session_id AS session, 'craps' AS "table", r.seq, o.seat, o.spot,
         spot_name('craps', o.spot) AS spot_name, NULL AS spots,
         NULL AS hits, o.stake, o.collected, o.paid, o.commission, o.taken_down, o.bet_after,
         o.bank_before, o.bank_after
  FROM roll r JOIN roll_outcome o ON o.roll_id = r.id
  UNION ALL
  SELECT d.session_id, 'keno', d.seq, o.card, o.spot_count, spot_name('keno', o.spot_count),
         o.spots, o.hits, o.stake, o.stake, o.paid, NULL, NULL, NULL,
         exact_decimal(o.bank_before_exact), exact_decimal(o.bank_after_exact)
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

// The shortest plain decimal (no exponent) that reads back as the same double.
std::string real_text(double v) {
  std::array<char, 400> text{};  // the widest double in fixed form is 309 digits and a sign
  const auto [end, ec] =
      std::to_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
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

// A craps bet code or a keno spot count by name, as the statistics pages name the bets.
std::string spot_name(std::string_view table, std::int64_t code) {
  using craps::Spot;
  if (table == "keno")
    return code > 0 ? "keno " + std::to_string(code) + (code == 1 ? " spot" : " spots")
                    : "keno no spots";
  if (table != "craps") return "";
  if (code == 0) return "no bet";
  if (code == craps::kTakenDownCode) return "taken down";
  if (code < 1 || code > craps::kSpots) return "";
  const Spot s{static_cast<int>(code)};
  static constexpr int kBox[] = {4, 5, 6, 8, 9, 10};
  if (s >= Spot::place4 && s <= Spot::place10)
    return "place " + std::to_string(kBox[code - craps::number(Spot::place4)]);
  if (s >= Spot::lay4 && s <= Spot::lay10)
    return "lay " + std::to_string(kBox[code - craps::number(Spot::lay4)]);
  switch (s) {
    case Spot::come: return "come";
    case Spot::dont_come: return "don't come";
    case Spot::field: return "field";
    case Spot::big_six: return "big 6";
    case Spot::dont_pass: return "don't pass";
    case Spot::any_seven: return "any seven";
    case Spot::big_eight: return "big 8";
    case Spot::pass_line: return "pass line";
    case Spot::any_craps: return "any craps";
    case Spot::any_three: return "any three";
    case Spot::any_eleven: return "any eleven";
    case Spot::hard_four: return "hard 4";
    case Spot::hard_ten: return "hard 10";
    case Spot::hard_six: return "hard 6";
    case Spot::hard_eight: return "hard 8";
    case Spot::snake_eyes: return "snake eyes";
    case Spot::box_cars: return "box cars";
    default: return "";
  }
}

// Decimal digits, least significant first, times a small factor.
void multiply(std::vector<int>& digits, int factor) {
  int carry = 0;
  for (int& d : digits) {
    const int v = d * factor + carry;
    d = v % 10;
    carry = v / 10;
  }
  for (; carry > 0; carry /= 10) digits.push_back(carry % 10);
}

}  // namespace

std::optional<std::string> exact_decimal(std::string_view hex) {
  // [-]0x<hex digits>[.<hex digits>]p<+|-><decimal exponent>, as exact_text writes it.
  std::size_t i = 0;
  const bool negative = i < hex.size() && hex[i] == '-';
  if (negative) ++i;
  if (hex.substr(i, 2) != "0x" && hex.substr(i, 2) != "0X") return std::nullopt;
  i += 2;
  std::vector<int> digits{0};  // the hex digits' whole value, in decimal
  int fraction_digits = 0, seen = 0;
  bool point = false;
  for (; i < hex.size() && hex[i] != 'p' && hex[i] != 'P'; ++i) {
    const char c = hex[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    int v = 0;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return std::nullopt;
    multiply(digits, 16);
    int carry = v;
    for (std::size_t k = 0; carry > 0; ++k) {
      if (k == digits.size()) digits.push_back(0);
      const int sum = digits[k] + carry;
      digits[k] = sum % 10;
      carry = sum / 10;
    }
    ++seen;
    if (point) ++fraction_digits;
  }
  if (seen == 0 || i >= hex.size() || seen > 40) return std::nullopt;
  int exponent = 0;
  const char* first = hex.data() + i + 1;
  if (first < hex.data() + hex.size() && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, hex.data() + hex.size(), exponent);
  if (ec != std::errc() || end != hex.data() + hex.size() || std::abs(exponent) > 2000)
    return std::nullopt;
  exponent -= 4 * fraction_digits;
  // value = digits x 2^exponent: doubled, or times 5^-exponent with as many decimals.
  int decimals = 0;
  for (; exponent > 0; --exponent) multiply(digits, 2);
  for (; exponent < 0; ++exponent, ++decimals) multiply(digits, 5);
  while (digits.size() <= static_cast<std::size_t>(decimals)) digits.push_back(0);
  std::string whole, fraction;
  for (std::size_t k = digits.size(); k-- > static_cast<std::size_t>(decimals);)
    whole += static_cast<char>('0' + digits[k]);
  for (std::size_t k = static_cast<std::size_t>(decimals); k-- > 0;)
    fraction += static_cast<char>('0' + digits[k]);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  const bool zero = whole == "0" && fraction.empty();
  return (negative && !zero ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

namespace {

// The export's own SQL functions: exact_decimal(text) and spot_name(table, code).
void add_functions(Database& db) {
  const auto exact = [](sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string in = text != nullptr ? text : "";
    const std::optional<std::string> out = exact_decimal(in);
    // Not such a text (a hand-edited journal): left as it is, as the journal has it.
    const std::string& result = out ? *out : in;
    sqlite3_result_text(ctx, result.c_str(), static_cast<int>(result.size()), SQLITE_TRANSIENT);
  };
  const auto name = [](sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) return sqlite3_result_null(ctx);
    const auto* table = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string result =
        spot_name(table != nullptr ? table : "", sqlite3_value_int64(argv[1]));
    sqlite3_result_text(ctx, result.c_str(), static_cast<int>(result.size()), SQLITE_TRANSIENT);
  };
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  db.check(sqlite3_create_function_v2(db.handle(), "exact_decimal", 1, kFlags, nullptr, exact,
                                      nullptr, nullptr, nullptr));
  db.check(sqlite3_create_function_v2(db.handle(), "spot_name", 2, kFlags, nullptr, name, nullptr,
                                      nullptr, nullptr));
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
  add_functions(*db);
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
