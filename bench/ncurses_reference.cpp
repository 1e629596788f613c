// The bench's yardstick renderer: the plainest ncurses program that draws given screens. It reads
// screens of 25 x 80 cells ("codepoint fg bright bg blink" per line, colours 0-7 in terminal
// order) from the file named by its argument, draws the first at once and each next one after a
// key, every cell through mvadd_wch and one refresh per screen, and ends after the last key.
// Colour pair 1 + bg * 16 + fg covers the 16 foregrounds on 8 backgrounds.
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <vector>

namespace {

struct Cell {
  int code, fg, bright, bg, blink;
};

constexpr int kRows = 25;
constexpr int kColumns = 80;

std::vector<std::vector<Cell>> read_screens(const char* path) {
  std::vector<std::vector<Cell>> screens;
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) return screens;
  std::vector<Cell> screen;
  Cell c{};
  while (std::fscanf(f, "%d %d %d %d %d", &c.code, &c.fg, &c.bright, &c.bg, &c.blink) == 5) {
    screen.push_back(c);
    if (screen.size() == kRows * kColumns) {
      screens.push_back(screen);
      screen.clear();
    }
  }
  std::fclose(f);
  return screens;
}

void draw(const std::vector<Cell>& screen) {
  for (int i = 0; i < kRows * kColumns; ++i) {
    const Cell& c = screen[static_cast<std::size_t>(i)];
    const wchar_t glyph[2] = {static_cast<wchar_t>(c.code), L'\0'};
    const auto pair = static_cast<short>(1 + c.bg * 16 + c.fg + (c.bright ? 8 : 0));
    cchar_t cc;
    setcchar(&cc, glyph, c.blink ? A_BLINK : A_NORMAL, pair, nullptr);
    mvadd_wch(i / kColumns, i % kColumns, &cc);
  }
  refresh();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const auto screens = read_screens(argv[1]);
  if (screens.empty()) return 2;
  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  curs_set(0);
  start_color();
  for (short bg = 0; bg < 8; ++bg) {
    for (short fg = 0; fg < 16; ++fg) init_pair(static_cast<short>(1 + bg * 16 + fg), fg, bg);
  }
  for (const auto& screen : screens) {
    if (&screen != &screens.front()) getch();
    draw(screen);
  }
  getch();
  endwin();
  return 0;
}
