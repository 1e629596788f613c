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
#include "lobby/page.h"
#include "lobby/session_words.h"

namespace felt {
namespace {

// Shows what one seat did in one journal session, a line per roll or game, and moves between
// sessions, seats and pages by key. A View holds the choice together with the pages built for it;
// load reads the seat's rows and rebuilds those pages, and draw shows the current one. Each key is
// tried out on a copy of the View, which replaces the shown one only once its history has been
// read. The list of sessions is read once, on entry, so a session added later does not appear
// until the page is opened again.
constexpr int kLinesPerPage = 20;  // rows 4 to 23, under the session line and the column heads
constexpr int kRowWidth = 79;
constexpr int kInfo = color::kYellow, kLabel = color::kGreen, kText = color::kWhite,
              kNoBet = color::kGrey;

constexpr std::string_view kKeyBar =
    " \x1B \x1A session   \x18 \x19 PgUp PgDn  page   Home End   letter  seat   Esc  lobby";

// Removes trailing blanks only. For "Ann  " the last other character is at index 2, so 3
// characters are kept; an empty or all-blank text finds none and gives an empty string.
std::string trimmed(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return std::string(text.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

std::string spot_name(int spot) {
  // Only numbers within the range of bets are turned into a Spot. Zero means no bet and prints a
  // dash, and an unexpected number from the journal is shown as it is, so the row still appears.
  if (spot >= 1 && spot <= craps::kSpots)
    return std::string(craps::spot_label(craps::Spot{spot}));
  return spot == 0 ? "-" : std::to_string(spot);
}

// The field widths here repeat those in history_heads and must be changed together with them. A
// roll on which the seat has no record keeps its number, dice and point and ends in a dash, so the
// numbering on the page has no holes.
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
  // The bet is padded and also cut to 16 characters, so a long name with "(down)" added cannot
  // push the money columns out of line.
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
  // The marked spots get 44 characters, padded or cut, which brings the line to exactly the 79
  // columns of a row while the numbers fit their fields.
  std::snprintf(line, sizeof line, "%6lld %5.0f %-44.44s %4d %6.0f %9.0f",
                static_cast<long long>(r.game), p.stake, p.spots.c_str(), p.hits, p.paid,
                p.bank_after);
  return line;
}

// Sets both which seat letters are accepted and how far the seat is lowered on a change of
// session. With 8 seats the letters run from A to H.
int seat_count(const std::string& table) { return table == "keno" ? keno::kCards : 8; }

// The pages always belong to the session and seat they were loaded for, so a change of either must
// be followed by load. chosen() needs a non-empty session list, which show_seat_history checks
// before it first loads.
struct View {
  std::vector<journal::SessionEntry> sessions;
  int session = 0;  // index into sessions
  int seat = 1;
  int page = 0;
  std::vector<Page> pages;

  const journal::SessionEntry& chosen() const {
    return sessions[static_cast<std::size_t>(session)];
  }
  int last_page() const { return static_cast<int>(pages.size()) - 1; }
};

// A row of the page in one colour, blank to column 79.
PageRow full_row(int colour, std::string text) {
  // Resizing pads a short text with blanks and cuts a longer one, so each row is exactly 79
  // characters wide.
  text.resize(kRowWidth, ' ');
  return {{colour, std::move(text)}};
}

// The chosen session's history for the chosen seat, page by page under the session's line and
// the column heads.
std::vector<Page> history_pages(const View& v, const journal::SeatHistory& history) {
  const journal::SessionEntry& s = v.chosen();
  const std::string plays = s.table == "keno" ? " games" : " rolls";
  // Text from the journal, which anyone may have edited: never a control code to the terminal.
  PagedList list{
      .title = screen_text(s.table) + " session " + std::to_string(s.id) + " \xB3 seat " +
               static_cast<char>('A' + v.seat - 1) + " " + screen_text(trimmed(history.name)),
      .head = {full_row(kInfo, "Started " + screen_text(local_time_text(s.started_at)) + ", " +
                                   screen_text(ending_words(s.ended_how)) + ", " +
                                   std::to_string(s.plays) + plays + "  (session " +
                                   std::to_string(v.session + 1) + " of " +
                                   std::to_string(v.sessions.size()) + ")"),
               full_row(kLabel, history_heads(s.table))},
      .rows = {},
      .per_page = kLinesPerPage,
      .notes = {},
      .when_empty = full_row(kText, "No" + plays + " in this session"),
  };
  const std::vector<std::string> lines = history_lines(s.table, history);
  // history_lines returns one line per row in the same order, so the index finds the row behind
  // each line. Rolls without a record for this seat are set in grey to let the seat's own bets
  // stand out.
  for (std::size_t i = 0; i < lines.size(); ++i)
    list.rows.push_back(full_row(history.rows[i].seat ? kText : kNoBet, lines[i]));
  return list_pages(std::move(list));
}

void draw(Console& con, const View& v) { draw_page(con, "Seat history", v.pages, v.page, kKeyBar); }

// If the read throws, the assignment is not reached and the old pages stay. The page number is
// kept where possible and lowered to the last page otherwise: page index 4 with a last index of 2
// becomes 2.
void load(View& v, const std::filesystem::path& file) {
  v.pages = history_pages(v, journal::read_seat_history(file, v.chosen().id, v.seat));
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
    // Must come before load, since the index set below would be -1 for an empty list.
    if (v.sessions.empty()) return "No history: no session in the journal yet";
    v.session = static_cast<int>(v.sessions.size()) - 1;
    load(v, *file);
  } catch (const std::exception& e) {
    return "No history: cannot read the journal " + file->string() + ": " + e.what();
  }
  draw(con, v);
  for (;;) {
    const std::string pressed = con.wait_key();
    // Changes go to a copy so that the old session, seat and page are still there to compare with,
    // and to keep if the key turns out to change nothing.
    View next = v;
    bool reload = false;
    if (closes_book(pressed)) return std::nullopt;
    // Left and Right go through the sessions; the kit's other keys turn the pages.
    if (pressed == key::text(key::kLeft) || pressed == key::text(key::kRight)) {
      // Left at the first session and Right at the last leave the index unchanged; the comparison
      // further down then beeps before anything is read again.
      next.session = std::clamp(v.session + (pressed == key::text(key::kLeft) ? -1 : 1), 0,
                                static_cast<int>(v.sessions.size()) - 1);
      reload = true;
    } else if (const std::optional<PageTurn> turn = page_turn(pressed)) {
      next.page = turned_page(*turn, v.page, v.last_page());
    } else {
      // An empty string reads as a zero character here, which is allowed, and the size test below
      // rejects it. Lower case counts as upper: 'c' becomes 'C', which is seat 3.
      char c = pressed[0];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      const int seat = c - 'A' + 1;
      if (pressed.size() != 1 || seat < 1 || seat > seat_count(v.chosen().table)) {
        con.beep();
        continue;
      }
      next.seat = seat;
      reload = true;
    }
    // Another session starts at its first page, and a seat that its table does not have is lowered
    // to the table's last one. A change of seat alone keeps the page, so the same rolls can be
    // compared from seat to seat.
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
        // A failed read closes the history and hands the message to the lobby, instead of leaving
        // a heading on the screen that does not match its rows.
        return "Cannot read the journal " + file->string() + ": " + e.what();
      }
    }
    v = std::move(next);
    draw(con, v);
  }
}

}  // namespace felt
