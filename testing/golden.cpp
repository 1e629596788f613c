/*
 * Turns a screen into text, glyph rows and then attribute rows, and compares it with a stored file
 * of the same form. The comparison first picks the form to use from what the stored file holds,
 * then on a mismatch writes the observed text beside it and reports row by row. Both reading and
 * reporting tell the halves apart by row index alone, so the order of the rows matters.
 */
#include "testing/golden.h"

#include <sstream>

#include "console/screen_dump.h"
#include "testing/files.h"

namespace felt::test {
namespace {

fs::path golden_path(const std::string& name) {
  return fs::path(FELT_TEST_DATA) / (name + ".screen");
}

std::string attribute_rows(const Screen& screen) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int r = 1; r <= kRows; ++r) {
    for (char a : screen.row_attrs(r)) {
      const auto v = static_cast<unsigned char>(a);
      // High half first: attribute 0x1F becomes "1F".
      out += kHex[v >> 4];
      out += kHex[v & 15];
    }
    out += '\n';
  }
  return out;
}

std::vector<std::string> rows_of(const std::string& text) {
  std::vector<std::string> rows;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

}  // namespace

Golden read_golden(const std::string& name) {
  const std::vector<std::string> rows = rows_of(read_file(golden_path(name)));
  Golden g;
  for (std::size_t i = 0; i < rows.size() && i < 2 * kRows; ++i) {
    (i < kRows ? g.glyphs : g.attrs).push_back(rows[i]);
  }
  return g;
}

std::string golden_text(const Screen& screen) { return dump_glyphs(screen) + attribute_rows(screen); }

std::string golden_differences(const Screen& screen, const std::string& name) {
  const fs::path golden = golden_path(name);
  const std::string expected = read_file(golden);
  // More than kRows rows means the golden holds attributes; a missing or empty one gets the full
  // form.
  const bool with_attributes = expected.empty() || rows_of(expected).size() > kRows;
  const std::string observed =
      with_attributes ? golden_text(screen) : dump_glyphs(screen);
  if (!expected.empty() && expected == observed) return "";

  fs::path observed_path = golden;
  // Appends to the file name itself, where /= would add a path component.
  observed_path += ".observed";
  write_file(observed_path, observed);
  std::ostringstream report;
  if (expected.empty()) {
    report << "no golden " << golden << "; wrote " << observed_path;
    return report.str();
  }
  report << "screen differs from " << golden << " (observed in " << observed_path << ")\n";
  const std::vector<std::string> want = rows_of(expected), got = rows_of(observed);
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string w = i < want.size() ? want[i] : "<none>";
    const std::string g = i < got.size() ? got[i] : "<none>";
    if (w == g) continue;
    // With 25 rows, index 30 is reported as attributes of row 6.
    report << (i < kRows ? "row " : "attributes of row ") << i % kRows + 1 << "\n  expected: " << w
           << "\n  observed: " << g << "\n";
  }
  return report.str();
}

}  // namespace felt::test
