// The small-window notice and the resize request. The notice names both sizes and every way out,
// since a newcomer's terminal often opens one row short and the game cannot be played until the
// window holds 80 x 25 characters. `resize -s` sends the same request as the back end does; it
// comes with xterm and works in the terminals that honour the request at all.
#include "console/window_size.h"

#include <algorithm>
#include <sstream>

#include "console/screen.h"

namespace felt {

namespace {

// Spaces that the wrap never breaks at, so that a command stays whole on one line.
constexpr char kKeptSpace = '\x1f';

std::string kept_together(std::string text) {
  std::replace(text.begin(), text.end(), ' ', kKeptSpace);
  return text;
}

void wrap_paragraph(const std::string& text, int width, std::vector<std::string>& lines) {
  const std::size_t limit = static_cast<std::size_t>(std::max(width, 1));
  std::istringstream words(text);
  std::string line;
  for (std::string word; words >> word;) {
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    if (line.size() > limit) line.resize(limit);
  }
  if (!line.empty()) lines.push_back(line);
  for (std::string& done : lines) std::replace(done.begin(), done.end(), kKeptSpace, ' ');
}

}  // namespace

std::vector<std::string> small_window_notice(int columns, int rows) {
  const std::string needed = std::to_string(kColumns) + " x " + std::to_string(kRows);
  const std::string paragraphs[] = {
      "felt needs a terminal of at least " + needed + " characters; this one is " +
          std::to_string(columns) + " x " + std::to_string(rows) + ".",
      "Make the window larger or its font smaller, or run " +
          kept_together("\"resize -s " + std::to_string(kRows) + " " +
                        std::to_string(kColumns) + "\"") +
          " in it before starting felt.",
      "The game goes on as soon as it fits.",
  };
  std::vector<std::string> lines;
  for (const std::string& paragraph : paragraphs) {
    if (!lines.empty()) lines.emplace_back();
    wrap_paragraph(paragraph, columns, lines);
  }
  return lines;
}

std::string resize_request(int columns, int rows) {
  if (columns >= kColumns && rows >= kRows) return {};
  return "\x1b[8;" + std::to_string(std::max(rows, kRows)) + ";" +
         std::to_string(std::max(columns, kColumns)) + "t";
}

}  // namespace felt
