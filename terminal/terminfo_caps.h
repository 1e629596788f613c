// What the renderer needs to know of a terminal type, read once from its terminfo description:
// the strings that move the cursor, set colours and attributes, erase and repeat, and a few
// numbers and flags. Plain values, so that the renderer can be driven in tests from any type's
// description without a terminal.
#pragma once

#include <optional>
#include <string>

namespace felt {

struct TerminfoCaps {
  // Parameterised strings, as terminfo writes them (expanded by param()).
  std::string cup, cuf, cub, cuu, cud, hpa, vpa, rep, setaf, setab;
  // Plain strings; empty where the terminal has none.
  std::string cuf1, cub1, cuu1, cud1, cr, home, el, clear, sgr0, bold, blink, rev;
  std::string smacs, rmacs, enacs, acsc, civis, cnorm, smcup, rmcup, op;
  int colors = -1;  // -1: no colours
  int pairs = -1;
  bool bce = false;   // erasing paints the current background
  bool am = false;    // writing the last column wraps ...
  bool xenl = false;  // ... only when the next character comes (so the last cell is safe)

  // `cap` with its parameters filled in; "" for an empty cap.
  static std::string param(const std::string& cap, int p1, int p2 = 0);
};

// The description of terminal type `name` (for `fd`, or -1 with no terminal), or nothing when
// there is none.
std::optional<TerminfoCaps> load_terminfo_caps(const char* name, int fd);

}  // namespace felt
