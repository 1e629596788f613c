// The journal as CSV files for spreadsheets: sessions.csv, rolls.csv, draws.csv, bets.csv (every
// bet, name and cancel command) and outcomes.csv (each seat's or card's result of a roll or game),
// each with a header row and RFC 4180 quoting. The journal is opened read-only: exporting never
// creates one.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace felt::journal {

// A file that could not be written: what and why.
class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One field as RFC 4180 wants it: quoted when it holds a comma, a quote, CR or LF (quotes
// doubled), as it is otherwise.
std::string csv_field(const std::string& text);

// A 56-bit figure's exact text (exact_number.h, "0x8.8p+1") as the exact decimal it stands for
// ("17", "0.125"): a binary fraction always ends in decimal. None for a text that is not one.
std::optional<std::string> exact_decimal(std::string_view hex);

// Writes the five files into `dir` (made when missing) and returns their paths; none when
// `journal` does not exist or holds no tables. A file is written under a temporary name and
// renamed over the final one, so a symlink of that name is replaced, never followed, and a
// reader never sees half a file. Throws SqliteError for an unreadable journal, ExportError for a
// file that cannot be written.
// `writing` hears of each file as it is begun.
std::optional<std::vector<std::filesystem::path>> export_csv(
    const std::filesystem::path& journal, const std::filesystem::path& dir,
    const std::function<void(const std::filesystem::path&)>& writing = {});

}  // namespace felt::journal
