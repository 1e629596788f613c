// Kept apart from the drawing code: <term.h> defines a macro for every capability name (lines,
// columns, bell ...), which would clash with ordinary words there.
#include "terminal/terminfo_caps.h"

#include <curses.h>
#include <term.h>

namespace felt {
namespace {

// Without the padding ("$<5>"): delays for terminals of long ago, which tputs would turn into
// waits or fill characters; no terminal that shows the table needs them.
std::string without_padding(std::string s) {
  for (std::size_t at = s.find("$<"); at != std::string::npos; at = s.find("$<", at)) {
    const std::size_t end = s.find('>', at);
    if (end == std::string::npos) break;
    s.erase(at, end - at + 1);
  }
  return s;
}

std::string string_cap(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return without_padding(value);
}

}  // namespace

std::string TerminfoCaps::param(const std::string& cap, int p1, int p2) {
  if (cap.empty()) return {};
  const char* out = tiparm(cap.c_str(), p1, p2);
  return out == nullptr ? std::string() : without_padding(out);
}

std::optional<TerminfoCaps> load_terminfo_caps(const char* name, int fd) {
  int found = 0;
  if (name == nullptr || setupterm(name, fd, &found) != OK || found != 1) return std::nullopt;
  TerminfoCaps c;
  c.cup = string_cap("cup");
  c.cuf = string_cap("cuf");
  c.cub = string_cap("cub");
  c.cuu = string_cap("cuu");
  c.cud = string_cap("cud");
  c.hpa = string_cap("hpa");
  c.vpa = string_cap("vpa");
  c.rep = string_cap("rep");
  c.setaf = string_cap("setaf");
  c.setab = string_cap("setab");
  c.cuf1 = string_cap("cuf1");
  c.cub1 = string_cap("cub1");
  c.cuu1 = string_cap("cuu1");
  c.cud1 = string_cap("cud1");
  c.cr = string_cap("cr");
  c.home = string_cap("home");
  c.el = string_cap("el");
  c.clear = string_cap("clear");
  c.sgr0 = string_cap("sgr0");
  c.bold = string_cap("bold");
  c.blink = string_cap("blink");
  c.rev = string_cap("rev");
  c.smacs = string_cap("smacs");
  c.rmacs = string_cap("rmacs");
  c.enacs = string_cap("enacs");
  c.acsc = string_cap("acsc");
  c.civis = string_cap("civis");
  c.cnorm = string_cap("cnorm");
  c.smcup = string_cap("smcup");
  c.rmcup = string_cap("rmcup");
  c.op = string_cap("op");
  c.colors = tigetnum("colors");
  c.pairs = tigetnum("pairs");
  c.bce = tigetflag("bce") > 0;
  c.am = tigetflag("am") > 0;
  c.xenl = tigetflag("xenl") > 0;
  del_curterm(cur_term);  // everything needed is copied; tiparm needs no description
  return c;
}

}  // namespace felt
