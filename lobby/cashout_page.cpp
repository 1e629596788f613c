// The cash-out page; see cashout_page.h.
#include "lobby/cashout_page.h"

#include "console/console.h"
#include "console/text_codes.h"
#include "lobby/cashout.h"

namespace felt {
namespace {

constexpr auto kRowsPerPage = static_cast<std::size_t>(kPageRows);
constexpr int kHeading = color::kYellow, kLabel = color::kGreen, kText = color::kWhite,
              kHouse = color::kBrightWhite;

// One table's lines in the page colours: the session, the column heads, the seats, the house.
std::vector<PageRow> table_rows(const journal::TableCashout& table) {
  const std::vector<std::string> lines = cashout_lines(table);
  std::vector<PageRow> rows;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int colour = i == 0 ? kHeading : i == 1 ? kLabel : i + 1 == lines.size() ? kHouse : kText;
    rows.push_back({{colour, lines[i]}});
  }
  return rows;
}

}  // namespace

std::vector<Page> cashout_pages(const std::vector<journal::TableCashout>& tables) {
  std::vector<Page> pages;
  for (const journal::TableCashout& table : tables) {
    std::vector<PageRow> rows = table_rows(table);
    const std::vector<std::string> sentences = cashout_sentences(table);
    // A blank row between two tables on one page.
    const std::size_t needed = rows.size() + 1;
    if (pages.empty() || pages.back().rows.size() + needed > kRowsPerPage) {
      pages.push_back({"the last session of each table", {}});
    } else {
      pages.back().rows.emplace_back();
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // A table longer than a page goes on over the next.
      if (pages.back().rows.size() == kRowsPerPage)
        pages.push_back({"the last session of each table", {}});
      pages.back().rows.push_back(std::move(rows[i]));
      // Each page reads aloud what it shows.
      if (!sentences[i].empty()) pages.back().spoken.push_back(sentences[i]);
    }
  }
  return pages;
}

std::optional<std::string> show_cashout(Console& con) {
  const auto file = con.settings().journal.file();
  if (!file) return "No cash-out: the journal is off (FELT_JOURNAL=off)";
  std::optional<std::vector<journal::TableCashout>> tables;
  try {
    tables = journal::read_cashout(*file);
  } catch (const std::exception& e) {
    return "No cash-out: cannot read the journal " + file->string() + ": " + e.what();
  }
  if (!tables || tables->empty()) return "No cash-out: no session in the journal yet";
  page_through(con, cashout_pages(*tables), "Cash-out");
  return std::nullopt;
}

}  // namespace felt
