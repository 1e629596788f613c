// The history page; see seat_history.h.
#include "lobby/seat_history.h"

#include <algorithm>
#include <cstdio>

#include "console/console.h"
#include "console/text_codes.h"
#include "craps/spot.h"
#include "craps/tables.h"
#include "keno/tables.h"
#include "lobby/figure_text.h"
#include "lobby/session_words.h"

namespace felt {
namespace {

constexpr int kFirstLine = 4, kLinesPerPage = 20;  // rows 4 to 23
constexpr int kRowWidth = 79;
constexpr int kInfo = color::kYellow, kLabel = color::kGreen, kText = color::kWhite,
              kNoBet = color::kGrey;

constexpr std::string_view kKeyBar =
    " \x1B \x1A session   \x18 \x19 PgUp PgDn  page   Home End   letter  seat   Esc  lobby";

std::string trimmed(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string spot_name(int spot) {
  if (spot >= 1 && spot <= craps::kSpots)
    return trimmed(craps::label_table[static_cast<std::size_t>(spot)]);
  return spot == 0 ? "-" : std::to_string(spot);
}

std::string craps_line(const journal::PlayRow& r) {
  char dice[16], line[160];
  std::snprintf(dice, sizeof dice, "%d+%d=%2d", r.die1, r.die2, r.total);
  const std::string point = r.point_before == 0 ? "-" : std::to_string(r.point_before);
  if (!r.seat) {
    std::snprintf(line, sizeof line, "%5lld  %-6s  %3s  -", static_cast<long long>(r.number),
                  dice, point.c_str());
    return line;
  }
  const journal::SeatPlay& p = *r.seat;
  const std::string bet = spot_name(p.spot) + (p.taken_down ? " (down)" : "");
  std::snprintf(line, sizeof line, "%5lld  %-6s  %3s  %-16.16s %5.0f %8.2f %8.2f %6.2f %10.2f",
                static_cast<long long>(r.number), dice, point.c_str(), bet.c_str(), p.stake,
                p.collected, p.paid, p.commission, p.bank_after);
  return line;
}

std::string keno_line(const journal::PlayRow& r) {
  char line[160];
  if (!r.seat) {
    std::snprintf(line, sizeof line, "%6lld  -", static_cast<long long>(r.game));
    return line;
  }
  const journal::SeatPlay& p = *r.seat;
  std::snprintf(line, sizeof line, "%6lld %5.0f %-44.44s %4d %6.0f %9.0f",
                static_cast<long long>(r.game), p.stake, p.spots.c_str(), p.hits, p.paid,
                p.bank_after);
  return line;
}

int seat_count(const std::string& table) { return table == "keno" ? keno::kCards : 8; }

struct View {
  std::vector<journal::SessionEntry> sessions;
  int session = 0;  // index into sessions
  int seat = 1;
  int page = 0;
  journal::SeatHistory history;
  std::vector<std::string> lines;

  const journal::SessionEntry& chosen() const {
    return sessions[static_cast<std::size_t>(session)];
  }
  int last_page() const {
    return std::max(0, (static_cast<int>(lines.size()) - 1) / kLinesPerPage);
  }
};

void write_row(Console& con, int row, int colour, std::string text) {
  text.resize(kRowWidth, ' ');
  con.set_colors(colour, color::kBlack);
  con.move_cursor(row, 1);
  con.write_text(text);
}

void draw(Console& con, const View& v) {
  const journal::SessionEntry& s = v.chosen();
  con.set_colors(kText, color::kBlack);
  con.clear_screen();
  // Text from the journal, which anyone may have edited: never a control code to the terminal.
  std::string bar = " Seat history \xB3 " + screen_text(s.table) + " session " +
                    std::to_string(s.id) + " \xB3 seat " + static_cast<char>('A' + v.seat - 1) +
                    " " + screen_text(trimmed(v.history.name));
  const std::string number = "Page " + std::to_string(v.page + 1) + " of " +
                             std::to_string(v.last_page() + 1) + " ";
  bar.resize(80 - number.size(), ' ');
  con.set_colors(color::kBlack, color::kWhite);
  con.move_cursor(1, 1);
  con.write_text(bar + number);
  const std::string plays = s.table == "keno" ? " games" : " rolls";
  write_row(con, 2, kInfo,
            "Started " + screen_text(local_time_text(s.started_at)) + ", " +
                screen_text(ending_words(s.ended_how)) +
                ", " + std::to_string(s.plays) + plays + "  (session " +
                std::to_string(v.session + 1) + " of " + std::to_string(v.sessions.size()) + ")");
  write_row(con, 3, kLabel, history_heads(s.table));
  for (int i = 0; i < kLinesPerPage; ++i) {
    const std::size_t at = static_cast<std::size_t>(v.page * kLinesPerPage + i);
    if (at >= v.lines.size()) break;
    write_row(con, kFirstLine + i, v.history.rows[at].seat ? kText : kNoBet, v.lines[at]);
  }
  if (v.lines.empty()) write_row(con, kFirstLine, kText, "No" + plays + " in this session");
  std::string keys(kKeyBar);
  keys.resize(kRowWidth, ' ');
  con.set_colors(color::kBlack, color::kWhite);
  con.move_cursor(25, 1);
  con.write_text(keys);
  con.set_colors(kText, color::kBlack);
}

void load(View& v, const std::filesystem::path& file) {
  v.history = journal::read_seat_history(file, v.chosen().id, v.seat);
  v.lines = history_lines(v.chosen().table, v.history);
  v.page = std::min(v.page, v.last_page());
}

}  // namespace

std::string history_heads(const std::string& table) {
  char line[160];
  if (table == "keno") {
    std::snprintf(line, sizeof line, "%6s %5s %-44s %4s %6s %9s", "Game", "Stake",
                  "Spots marked", "Hits", "Paid", "Bank");
  } else {
    std::snprintf(line, sizeof line, "%5s  %-6s  %3s  %-16s %5s %8s %8s %6s %10s", "Roll", "Dice",
                  "Pt", "Bet", "Stake", "Lost", "Won", "Comm.", "Bank after");
  }
  return line;
}

std::vector<std::string> history_lines(const std::string& table,
                                       const journal::SeatHistory& history) {
  std::vector<std::string> lines;
  for (const journal::PlayRow& row : history.rows)
    lines.push_back(table == "keno" ? keno_line(row) : craps_line(row));
  return lines;
}

std::optional<std::string> show_seat_history(Console& con) {
  const auto file = con.settings().journal.file();
  if (!file) return "No history: the journal is off (FELT_JOURNAL=off)";
  View v;
  try {
    v.sessions = journal::list_sessions(*file);
    if (v.sessions.empty()) return "No history: no session in the journal yet";
    v.session = static_cast<int>(v.sessions.size()) - 1;
    load(v, *file);
  } catch (const std::exception& e) {
    return "No history: cannot read the journal " + file->string() + ": " + e.what();
  }
  draw(con, v);
  for (;;) {
    const std::string pressed = con.wait_key();
    View next = v;
    bool reload = false;
    if (pressed.size() == 2) {
      switch (static_cast<std::uint8_t>(pressed[1])) {
        case key::kLeft.scan: next.session = std::max(v.session - 1, 0); reload = true; break;
        case key::kRight.scan:
          next.session = std::min(v.session + 1, static_cast<int>(v.sessions.size()) - 1);
          reload = true;
          break;
        case key::kDown.scan:
        case key::kPageDown.scan: next.page = std::min(v.page + 1, v.last_page()); break;
        case key::kUp.scan:
        case key::kPageUp.scan: next.page = std::max(v.page - 1, 0); break;
        case key::kHome.scan: next.page = 0; break;
        case key::kEnd.scan: next.page = v.last_page(); break;
        default: con.beep(); continue;
      }
    } else if (pressed == key::text(key::kEsc) || pressed == key::text(key::kBreak)) {
      return std::nullopt;
    } else if (pressed == key::text(key::kSpace) || pressed == key::text(key::kReturn)) {
      next.page = std::min(v.page + 1, v.last_page());
    } else {
      char c = pressed[0];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      const int seat = c - 'A' + 1;
      if (seat < 1 || seat > seat_count(v.chosen().table)) {
        con.beep();
        continue;
      }
      next.seat = seat;
      reload = true;
    }
    if (next.session != v.session) {
      next.page = 0;
      next.seat = std::min(next.seat, seat_count(next.chosen().table));
    }
    if (next.session == v.session && next.seat == v.seat && next.page == v.page) {
      con.beep();  // already at the first or the last
      continue;
    }
    if (reload) {
      try {
        load(next, *file);
      } catch (const std::exception& e) {
        return "Cannot read the journal " + file->string() + ": " + e.what();
      }
    }
    v = std::move(next);
    draw(con, v);
  }
}

}  // namespace felt
