// The cash-out report; see cashout.h. The figures come from statistics/cashout.h.
#include "lobby/cashout.h"

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>

#include "journal/journal.h"
#include "statistics/cashout.h"
#include "statistics/table_return.h"
#include "lobby/figure_text.h"
#include "lobby/session_words.h"

namespace felt {
namespace {

// Two decimals, rounded; with `sign` a gain carries its plus, so 20 gives "+20.00" and zero
// "+0.00". A tiny loss such as -0.004 comes out as "-0.00", which change_words has to allow for.
std::string amount(double v, bool sign = false) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, sign ? "%+.2f" : "%.2f", v);
  return buffer;
}

// Takes off trailing blanks only. A name that is all blanks becomes empty, and cashout_sentences
// then leaves it out.
std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// Keep this in step with cashout_sentences: both give a title, the column heads, the seats in play
// in the same order and the house, so entry i of one list matches entry i of the other.
std::vector<std::string> cashout_lines(const journal::TableCashout& t) {
  std::vector<std::string> lines;
  // Text from the journal, which anyone may have edited: never a control code to the terminal.
  lines.push_back(screen_text(t.table + ", session " + std::to_string(t.session) + ", started " +
                              local_time_text(t.started_at) + ", " + ending_words(t.ended_how)));
  // The columns add up to 60 characters; a longer name pushes the line out, and snprintf cuts it
  // at 127.
  char line[128];
  std::snprintf(line, sizeof line, "  %-4s %-8s %14s %14s %14s", "seat", "name", "start", "now",
                "difference");
  lines.push_back(line);
  for (const journal::SeatCashout& s : t.seats) {
    // A seat nobody took says nothing: keno has fifteen.
    if (!journal::seat_in_play(s)) continue;
    // Seats count from 1, so seat 3 prints as C. The strings behind the c_str() calls live until
    // the end of this statement, long enough for snprintf.
    std::snprintf(line, sizeof line, "  %-4c %-8s %14s %14s %14s", 'A' + s.seat - 1,
                  screen_text(trimmed(s.name)).c_str(), amount(s.bank_start).c_str(),
                  amount(s.bank_now).c_str(), amount(s.bank_now - s.bank_start, true).c_str());
    std::string text = line;
    // Added to the string, not to `line`, so the buffer's length cannot cut it.
    if (s.left_with) text += "  (left with " + amount(*s.left_with) + ")";
    lines.push_back(text);
  }
  lines.push_back("  house " + amount(t.house, true));
  return lines;
}

namespace {

// "up 20.00", "down 5.50", "even": a difference said without a sign to hear.
std::string change_words(double v) {
  // Tests the rounded text, not `v`: a difference of 0.004 would otherwise be told as "up 0.00".
  if (amount(v) == "0.00" || amount(v) == "-0.00") return "even";
  return (v > 0 ? "up " : "down ") + amount(v > 0 ? v : -v);
}

}  // namespace

std::vector<std::string> cashout_sentences(const journal::TableCashout& t) {
  std::vector<std::string> sentences;
  std::string table = t.table;
  // toupper is undefined for a negative char, hence the cast to unsigned char first.
  if (!table.empty()) table[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(table[0])));
  sentences.push_back(screen_text(table + ", session " + std::to_string(t.session) +
                                  ", started " + local_time_text(t.started_at) + ", " +
                                  ending_words(t.ended_how) + "."));
  // An empty sentence holds the place, so that the seats keep the same index as in cashout_lines.
  sentences.emplace_back();  // the column heads
  for (const journal::SeatCashout& s : t.seats) {
    if (!journal::seat_in_play(s)) continue;
    const std::string name = screen_text(trimmed(s.name));
    std::string text = std::string("Seat ") + static_cast<char>('A' + s.seat - 1) +
                       (name.empty() ? "" : ", " + name) + ": started with " +
                       amount(s.bank_start) + ", has " + amount(s.bank_now) + ", " +
                       change_words(s.bank_now - s.bank_start) + ".";
    if (s.left_with) text += " Left with " + amount(*s.left_with) + ".";
    sentences.push_back(text);
  }
  sentences.push_back("The house: " + change_words(t.house) + ".");
  return sentences;
}

int print_cashout(const std::optional<std::filesystem::path>& file, std::ostream& out,
                  std::ostream& err) {
  if (!file) {
    err << "lobby: the journal of play is off (FELT_JOURNAL=off)\n";
    return 1;
  }
  // A bare file name is shown with "./" in front, so it reads as a path in the current directory.
  const std::string shown = file->has_parent_path() ? file->string() : "./" + file->string();
  try {
    // The whole journal is read before anything is printed, so a failed read leaves `out`
    // untouched.
    const auto tables = journal::read_cashout(*file);
    if (!tables || tables->empty()) {
      err << "lobby: no journal of play in " << shown << " yet\n";
      return 1;
    }
    for (std::size_t i = 0; i < tables->size(); ++i) {
      if (i > 0) out << "\n";
      for (const std::string& line : cashout_lines((*tables)[i])) out << line << "\n";
    }
    return 0;
  } catch (const std::exception& e) {
    err << "lobby: cannot read the journal of play " << shown << ": " << e.what() << "\n";
    return 1;
  }
}

}  // namespace felt
