// The page kit; see page.h. Pages are drawn in the console style of the tables: a black-on-white
// title bar, the rows in their colours on black, the keys on a black-on-white bar at the bottom.
#include "lobby/page.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>

#include "console/console.h"
#include "console/text_codes.h"

namespace felt {
namespace {

// Turns rows and notes into fixed pages of 23 rows, draws one with its two bars, maps keys to page
// turns and speaks pages as sentences. list_pages cuts a long list and passes each cut to
// page_with_notes, which pads it so the notes land at the foot. page_through ties the rest
// together: it holds the current index, waits for a key, asks closes_book, reads_page and
// page_turn in that order, then redraws and narrates. The drawing and narrating functions index
// the page list unchecked, so they need a non-empty list and an index inside it.
constexpr int kText = color::kWhite, kRule = color::kGreen;

// Clips across runs, not per run: on row 24, runs of 50 and 40 characters leave 29 columns for the
// second one, and a third would not be written. One byte counts as one column.
void write_row(Console& con, int row, const PageRow& runs) {
  // Row 24 stops at column 79: a character in column 80 there would scroll the screen.
  int room = row == kPageLastRow ? 79 : 80;
  con.move_cursor(row, 1);
  for (const PageRun& run : runs) {
    if (room <= 0) break;
    const std::string text = run.text.substr(0, static_cast<std::size_t>(room));
    con.set_colors(run.colour, color::kBlack);
    con.write_text(text);
    room -= static_cast<int>(text.size());
  }
}

}  // namespace

PageRow plain_row(std::string_view text) { return {{kText, std::string(text)}}; }

// Full width on purpose; write_row cuts the last column off if the rule lands on row 24.
PageRow rule_row() { return {{kRule, std::string(80, '\xC4')}}; }

Page page_with_notes(std::string title, std::vector<PageRow> rows,
                     const std::vector<std::string>& notes) {
  // Must come before the resize: with more notes than rows on the screen the unsigned subtraction
  // would wrap, and with too many rows the resize would silently drop the last ones.
  if (rows.size() + notes.size() > static_cast<std::size_t>(kPageRows))
    throw std::logic_error("the page \"" + title + "\" has more rows than the screen");
  // Ten rows and two notes: the rows grow to 21 with blank ones, so the notes become screen rows
  // 23 and 24.
  rows.resize(static_cast<std::size_t>(kPageRows) - notes.size());
  for (const std::string& note : notes) rows.push_back(plain_row(note));
  return {std::move(title), std::move(rows)};
}

// Takes the list by value because its rows are moved into the pages; head and notes are copied,
// since every page needs them. With 3 head rows and 2 notes the room is 18, so 40 rows give pages
// of 18, 18 and 4.
std::vector<Page> list_pages(PagedList list) {
  const int room = kPageRows - static_cast<int>(list.head.size() + list.notes.size());
  const int per_page = list.per_page == 0 ? room : list.per_page;
  // Also catches a head and notes that fill the page: with a step of zero the loop below would not
  // advance.
  if (per_page <= 0 || per_page > room)
    throw std::logic_error("the list \"" + list.title + "\" does not fit its pages");
  if (list.rows.empty() && list.when_empty) list.rows.push_back(std::move(*list.when_empty));
  std::vector<Page> pages;
  for (std::size_t first = 0; first < list.rows.size();
       first += static_cast<std::size_t>(per_page)) {
    std::vector<PageRow> rows = list.head;
    const std::size_t end = std::min(list.rows.size(), first + static_cast<std::size_t>(per_page));
    for (std::size_t i = first; i < end; ++i) rows.push_back(std::move(list.rows[i]));
    pages.push_back(page_with_notes(list.title, std::move(rows), list.notes));
  }
  return pages;
}

void number_titles(std::vector<Page>& pages) {
  if (pages.size() < 2) return;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    pages[i].title += " (" + std::to_string(i + 1) + " of " + std::to_string(pages.size()) + ")";
  }
}

void draw_page(Console& con, std::string_view book, const std::vector<Page>& pages, int index,
               std::string_view key_bar) {
  // The index is not checked here; page_through keeps it in range through turned_page.
  const Page& page = pages[static_cast<std::size_t>(index)];
  con.set_colors(kText, color::kBlack);
  con.clear_screen();
  std::string bar = " " + std::string(book) + " \xB3 " + page.title;
  const std::string number =
      "Page " + std::to_string(index + 1) + " of " + std::to_string(pages.size()) + " ";
  // Pads or cuts the left part so that the page number ends in column 80: "Page 2 of 8 " takes 12
  // columns and leaves 68 for book and title.
  bar.resize(80 - number.size(), ' ');
  con.set_colors(color::kBlack, color::kWhite);
  con.move_cursor(1, 1);
  con.write_text(bar + number);
  for (std::size_t i = 0;
       i < page.rows.size() && kPageFirstRow + static_cast<int>(i) <= kPageLastRow; ++i)
    write_row(con, kPageFirstRow + static_cast<int>(i), page.rows[i]);
  con.set_colors(color::kBlack, color::kWhite);
  con.move_cursor(25, 1);
  std::string keys(key_bar);
  keys.resize(79, ' ');
  con.write_text(keys);
  // Puts back white on black, so that whatever is written next does not inherit the bar's colours.
  con.set_colors(kText, color::kBlack);
}

std::optional<PageTurn> page_turn(const std::string& pressed) {
  // A two-byte key is an extended one, told apart by the scan code in its second byte; the first
  // byte is not looked at.
  if (pressed.size() == 2) {
    switch (static_cast<std::uint8_t>(pressed[1])) {
      case key::kRight.scan:
      case key::kDown.scan:
      case key::kPageDown.scan: return PageTurn::next;
      case key::kLeft.scan:
      case key::kUp.scan:
      case key::kPageUp.scan: return PageTurn::previous;
      case key::kHome.scan: return PageTurn::first;
      case key::kEnd.scan: return PageTurn::last;
      default: return std::nullopt;
    }
  }
  if (pressed == key::text(key::kSpace) || pressed == key::text(key::kReturn))
    return PageTurn::next;
  return std::nullopt;
}

// Clamps instead of refusing: with last 7, next from 7 gives 7. page_through takes an unchanged
// index as its sign to beep.
int turned_page(PageTurn turn, int index, int last) {
  switch (turn) {
    case PageTurn::previous: return std::max(index - 1, 0);
    case PageTurn::next: return std::min(index + 1, last);
    case PageTurn::first: return 0;
    case PageTurn::last: return last;
  }
  return index;
}

bool closes_book(const std::string& pressed) {
  return pressed == key::text(key::kEsc) || pressed == key::text(key::kBreak);
}

bool reads_page(const std::string& pressed) { return pressed == "r" || pressed == "R"; }

std::vector<std::string> page_sentences(const Page& page) {
  if (!page.spoken.empty()) return page.spoken;
  std::vector<std::string> sentences;
  for (const PageRow& row : page.rows) {
    std::string text;
    for (const PageRun& run : row) text += run.text;
    std::string sentence;
    int blanks = 0;
    for (const char c : text) {
      // The screen's own glyphs (rules, bars, arrows, the pointer) say nothing aloud.
      const auto code = static_cast<unsigned char>(c);
      // Anything outside printable ASCII counts as a blank, so a space, a bar and a space make a
      // gap of three and read as a comma.
      if (c == ' ' || code < 0x20 || code >= 0x7F) {
        ++blanks;
        continue;
      }
      // A wide gap parts two columns; a label's colon parts them already.
      if (!sentence.empty() && blanks > 0)
        sentence += blanks > 1 && sentence.back() != ':' && sentence.back() != ',' ? ", " : " ";
      blanks = 0;
      sentence += c;
    }
    // Skipping empty rows keeps the first and last character lookups below valid. It also means a
    // blank row does not stop a lower-case row from joining the sentence before it.
    if (sentence.empty()) continue;
    // A note's sentence wrapped onto the next row is read as one.
    if (!sentences.empty() && std::islower(static_cast<unsigned char>(sentence[0])) != 0 &&
        std::string_view(".:?!").find(sentences.back().back()) == std::string_view::npos) {
      sentences.back() += " " + sentence;
    } else {
      sentences.push_back(std::move(sentence));
    }
  }
  // Runs after the joining, which needs to see the missing end mark to know that a sentence goes
  // on.
  for (std::string& sentence : sentences) {
    if (std::string_view(".:?!").find(sentence.back()) == std::string_view::npos) sentence += '.';
  }
  return sentences;
}

namespace {

// "Rules and odds, page 2 of 8: Craps: what the bets return."
std::string page_heading(std::string_view book, const std::vector<Page>& pages, int index) {
  return std::string(book) + ", page " + std::to_string(index + 1) + " of " +
         std::to_string(pages.size()) + ": " + pages[static_cast<std::size_t>(index)].title + ".";
}

void narrate(Console& con, std::string text, NarrationLine::Urgency urgency) {
  NarrationLine line;
  line.text = std::move(text);
  line.urgency = urgency;
  con.narrate(line);
}

}  // namespace

void narrate_page(Console& con, std::string_view book, const std::vector<Page>& pages, int index) {
  // The heading interrupts and the sentences queue; if they interrupted too, each would cut off
  // the one before.
  narrate(con, page_heading(book, pages, index), NarrationLine::Urgency::interrupt);
  for (std::string& sentence : page_sentences(pages[static_cast<std::size_t>(index)]))
    narrate(con, std::move(sentence), NarrationLine::Urgency::queue);
}

void narrate_page_heading(Console& con, std::string_view book, const std::vector<Page>& pages,
                          int index, bool opening) {
  std::string text = page_heading(book, pages, index);
  if (opening) text += " Press R to hear the page.";
  narrate(con, std::move(text), NarrationLine::Urgency::interrupt);
}

void page_through(Console& con, const std::vector<Page>& pages, std::string_view book,
                  std::string_view key_bar) {
  // An empty book would make this -1, and the first draw would then read a page that is not there.
  const int last = static_cast<int>(pages.size()) - 1;
  int index = 0;
  draw_page(con, book, pages, index, key_bar);
  narrate_page_heading(con, book, pages, index, true);
  for (;;) {
    const std::string pressed = con.wait_key();
    if (closes_book(pressed)) return;
    if (reads_page(pressed)) {
      narrate_page(con, book, pages, index);
      continue;
    }
    const std::optional<PageTurn> turn = page_turn(pressed);
    // A key that turns nothing leaves the index as it is, so it meets the same beep as a turn past
    // either end.
    const int next = turn ? turned_page(*turn, index, last) : index;
    if (next == index) {
      con.beep();  // not a page key, or already at the first or the last page
      continue;
    }
    index = next;
    draw_page(con, book, pages, index, key_bar);
    narrate_page_heading(con, book, pages, index, false);
  }
}

}  // namespace felt
