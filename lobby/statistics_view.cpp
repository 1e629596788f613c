// Paging through the statistics; see statistics_pages.h. The journal stays open (read-only) while
// the pages are shown; a change of range asks the statistics module again and lays the pages out
// anew, on the same page.
#include <algorithm>
#include <exception>
#include <optional>
#include <string>

#include "console/console.h"
#include "console/text_codes.h"
#include "lobby/statistics_pages.h"

namespace felt {
namespace {

constexpr std::string_view kKeyBar =
    " \x1B \x1A PgUp PgDn  page   1-5  part   A  all time   T  today   Esc  lobby ";
constexpr std::string_view kSessionKeyBar =
    " \x18 \x19 Return  choose a session   \x1B \x1A PgUp PgDn  page   1-5  part   Esc  lobby ";
constexpr int kFirstSessionRow = 6;  // screen row of the list's first session

void notice(Console& con, std::string_view text) {
  con.set_colors(color::kWhite, color::kBlack);
  con.clear_screen();
  con.move_cursor(12, 1 + (80 - static_cast<int>(text.size())) / 2);
  con.write_text(text);
  con.present();
}

// Only Esc leaves a page that says there is nothing to show.
void show_single(Console& con, const Page& page) {
  page_through(con, {page}, "Statistics", " Esc  lobby ");
}

class View {
 public:
  View(Console& con, journal::Database& db) : con_(con), db_(db) {}

  void run() {
    choose(journal::Range::all_time());
    std::optional<int> heard;  // the page whose heading was last narrated
    for (;;) {
      draw();
      if (heard != index_) narrate_page_heading(con_, book_name(), book_.pages, index_, !heard);
      heard = index_;
      const std::string pressed = con_.wait_key();
      if (closes_book(pressed)) return;
      if (reads_page(pressed)) {
        narrate_page(con_, book_name(), book_.pages, index_);
        continue;
      }
      if (!act(pressed)) con_.beep();
    }
  }

 private:
  bool on_session_list() const { return index_ < book_.part_first[1] && !figures_.sessions.empty(); }
  int last() const { return static_cast<int>(book_.pages.size()) - 1; }

  // A new range: the session list stays (it is every session whatever the range), and so does
  // the part shown; the other parts are asked for again.
  void choose(const journal::Range& range) {
    const int part = book_.pages.empty() ? 0 : part_of(index_);
    StatisticsFigures next = figures_for(range);
    next.sessions = std::move(figures_.sessions);
    next.gathered[0] = figures_.gathered[0];
    figures_ = std::move(next);
    rebuild();
    if (part != 0) index_ = book_.part_first[static_cast<std::size_t>(part)];
    index_ = std::min(index_, last());
    show_part(false);
  }

  void rebuild() {
    if (figures_.range.kind == journal::Range::Kind::session) {
      for (const journal::SessionFigures& s : figures_.sessions)
        if (s.id == figures_.range.session) figures_.session = s;
    }
    book_ = statistics_pages(figures_);
  }

  int part_of(int index) const {
    int part = 0;
    while (part + 1 < kStatisticsParts && book_.part_first[static_cast<std::size_t>(part + 1)] <= index) ++part;
    return part;
  }

  // Asks for the range's figures when they are not there yet, and lands on the first page of
  // the part shown (its last with `at_end`; on the session list, the page it was on). Every part
  // at once: the stored session summaries make them quick, and "Page n of m" then counts every
  // page from the start.
  void show_part(bool at_end) {
    const bool all_there = std::all_of(figures_.gathered.begin(), figures_.gathered.end(),
                                       [](bool there) { return there; });
    if (all_there) {
      keep_pointer_on_page();
      return;
    }
    const int part = part_of(index_);
    notice(con_, "Working out the figures ...");
    for (int p = 0; p < kStatisticsParts; ++p) gather_part(db_, p, figures_);
    rebuild();
    const auto p = static_cast<std::size_t>(part);
    const int end = part + 1 < kStatisticsParts ? book_.part_first[p + 1] : last() + 1;
    if (part != 0) index_ = at_end ? end - 1 : book_.part_first[p];
    index_ = std::min(index_, end - 1);
    keep_pointer_on_page();
  }

  // The pointer stays on the session page shown: turning the page puts it on its first row.
  void keep_pointer_on_page() {
    const int first = (index_ - book_.part_first[0]) * kSessionRows;
    if (pointer_ < first || pointer_ >= first + kSessionRows) pointer_ = std::max(0, first);
  }

  bool turn_to(int next, bool at_end = false) {
    if (next < 0 || next > last() || next == index_) return false;
    at_end = at_end || next < index_;
    index_ = next;
    show_part(at_end);
    return true;
  }

  // Moves the pointer by `step` sessions, turning the page at its top or foot.
  bool move_pointer(int step) {
    const int next = pointer_ + step;
    if (next < 0 || next >= static_cast<int>(figures_.sessions.size())) return false;
    pointer_ = next;
    index_ = book_.part_first[0] + pointer_ / kSessionRows;
    return true;
  }

  bool act(const std::string& pressed) {
    // On the session list the pointer takes Up and Down, and Return chooses its session.
    if (on_session_list()) {
      if (pressed == key::text(key::kUp)) return move_pointer(-1);
      if (pressed == key::text(key::kDown)) return move_pointer(1);
      if (pressed == key::text(key::kReturn)) {
        choose(
            journal::Range::one_session(figures_.sessions[static_cast<std::size_t>(pointer_)].id));
        // The session's own figures at once: on the list nothing but a marker would change.
        if (book_.part_first[1] <= last()) turn_to(book_.part_first[1]);
        return true;
      }
    }
    if (const std::optional<PageTurn> turn = page_turn(pressed))
      return turn_to(turned_page(*turn, index_, last()), *turn == PageTurn::last);
    const char c = static_cast<char>(pressed[0]);
    if (c >= '1' && c < '1' + kStatisticsParts) return turn_to(book_.part_first[static_cast<std::size_t>(c - '1')]);
    if (c == 'a' || c == 'A') {
      choose(journal::Range::all_time());
      return true;
    }
    if (c == 't' || c == 'T') {
      choose(journal::Range::today());
      return true;
    }
    return false;
  }

  std::string book_name() const {
    const bool session = figures_.range.kind == journal::Range::Kind::session;
    return session ? "Statistics of " + figures_.range_name : std::string("Statistics");
  }

  void draw() {
    const bool list = on_session_list();
    draw_page(con_, book_name(), book_.pages, index_, list ? kSessionKeyBar : kKeyBar);
    if (!list) return;
    // The pointer's row in black on white, as the lobby shows its chosen entry.
    const int row = kFirstSessionRow + pointer_ % kSessionRows;
    const std::string text = con_.screen().row_text(row);
    con_.set_colors(color::kBlack, color::kWhite);
    con_.move_cursor(row, 1);
    con_.write_text(text);
    con_.set_colors(color::kWhite, color::kBlack);
  }

  Console& con_;
  journal::Database& db_;
  StatisticsFigures figures_;
  StatisticsBook book_;
  int index_ = 0;
  int pointer_ = 0;
};

}  // namespace

void show_statistics(Console& con, const std::optional<std::filesystem::path>& file) {
  if (!file) {
    show_single(con, no_journal_page("The journal of play is off (FELT_JOURNAL=off)"));
    return;
  }
  notice(con, "Opening the journal of play ...");
  std::string failure;
  try {
    std::optional<journal::Database> db =
        journal::open_for_statistics(*file, [&](const journal::SummaryProgress& p) {
          // A long summing up stops at a break (Ctrl+Break, SIGINT) between sessions: each one
          // summed so far is kept, the rest is summed next time.
          con.check_break();
          notice(con, "Summing up session " + std::to_string(p.session) + " (" +
                          std::to_string(p.done + 1) + " of " + std::to_string(p.count) + ") ...");
        });
    if (!db) {
      show_single(con, no_journal_page("No journal of play in " + file->filename().string() + " yet"));
      return;
    }
    View(con, *db).run();
    return;
  } catch (const std::exception& e) {
    // A file that is not a journal, or one SQLite cannot read: say why and go back.
    failure = e.what();
  }
  show_single(con, no_journal_page("The journal cannot be read: " + failure.substr(0, 50)));
}

void show_statistics(Console& con) { show_statistics(con, con.settings().journal.file()); }

}  // namespace felt
