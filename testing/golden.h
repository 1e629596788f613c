// Whole screens against golden files in tests/data: <name>.screen holds 25 rows of glyphs (as
// dump_glyphs writes them), optionally followed by 25 rows of attributes, two hex digits a cell.
#pragma once

#include <string>
#include <vector>

#include "console/screen.h"

namespace felt::test {

struct Golden {
  std::vector<std::string> glyphs;  // 25 rows when the file exists
  std::vector<std::string> attrs;   // 25 rows of 160 hex digits, or none
};

Golden read_golden(const std::string& name);

// The screen in the golden form, glyph rows and then attribute rows.
std::string golden_text(const Screen& screen);

// "" when the screen matches the golden (its attributes too where the golden has them);
// otherwise the rows that differ, and <name>.screen.observed is written beside the golden in its
// form (with attributes where the golden has them or is missing), ready to become the new one.
std::string golden_differences(const Screen& screen, const std::string& name);

}  // namespace felt::test
