// Building the rows of a lobby page: coloured runs placed at given columns, the gaps blank.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "console/text_codes.h"
#include "lobby/page.h"

namespace felt {

class RowBuilder {
 public:
  RowBuilder& at(int column, int colour, std::string_view text) {
    if (column > next_)
      runs_.push_back({color::kWhite, std::string(static_cast<std::size_t>(column - next_), ' ')});
    runs_.push_back({colour, std::string(text)});
    next_ = std::max(next_, column) + static_cast<int>(text.size());
    return *this;
  }
  // Straight after the text before.
  RowBuilder& then(int colour, std::string_view text) { return at(next_, colour, text); }
  // Right-aligned so that the text ends in column `last`.
  RowBuilder& right(int last, int colour, std::string_view text) {
    return at(last - static_cast<int>(text.size()) + 1, colour, text);
  }
  RowBuilder& centred(int first, int last, int colour, std::string_view text) {
    return at(first + (last - first + 1 - static_cast<int>(text.size())) / 2, colour, text);
  }
  PageRow done() { return std::move(runs_); }

 private:
  PageRow runs_;
  int next_ = 1;
};

}  // namespace felt
