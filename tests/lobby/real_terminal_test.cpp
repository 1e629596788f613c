// The programs in real pseudo-terminals, read back through a terminal emulator (pty_screen.py,
// on pyte): what a person sees, glyph and colour per cell, must be the program's own cell model
// of the same moment, which scripted mode dumps for the same keys. The keys are the raw bytes of
// each terminal type, so a sequence the decoder misreads shows as a screen that never comes.
// Every wait in the helper has a deadline; the helper itself runs under `timeout`.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/needed_tool.h"
#include "testing/process.h"
#include "testing/pty_screen.h"

namespace felt::test {
namespace {

namespace fs = std::filesystem;

const fs::path kBin = FELT_BIN_DIR;
const fs::path kHelper = pty_helper();

// The cell model's screen after `keys`, in the helper's screen form: the glyph dump, then each
// cell's attribute byte from the cells dump (a blank keeps only its background).
std::string model_screen(const std::string& program, const std::string& keys) {
  const fs::path dir = make_temp_dir("pty-model");
  std::ofstream(dir / "keys", std::ios::binary) << keys;
  // Without the journal: the line for a table's return names the minute, which the two runs
  // need not share.
  const std::string run = "cd " + quoted(dir.string()) +
                          " && FELT_PACE=0 FELT_SOUND=off FELT_JOURNAL=off " +
                          quoted((kBin / program).string()) + " < keys 2>/dev/null";
  const std::vector<std::string> glyphs = lines_of(run_shell(run).out);
  const std::vector<std::string> cells = lines_of(run_shell("export FELT_DUMP=cells; " + run).out);
  fs::remove_all(dir);
  if (glyphs.size() != 25 || cells.size() != 25) return "no screen dumped";

  std::string screen;
  for (const std::string& row : glyphs) screen += row + "\n";
  for (std::size_t r = 0; r < 25; ++r) {
    const std::string& row = cells[r];
    // The glyph row in code points: the dump is UTF-8.
    std::vector<std::string> glyph;
    for (std::size_t i = 0; i < glyphs[r].size();) {
      const unsigned char c = static_cast<unsigned char>(glyphs[r][i]);
      const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      glyph.push_back(glyphs[r].substr(i, n));
      i += n;
    }
    for (std::size_t c = 0; c < 80; ++c) {
      unsigned attr = std::stoul(row.substr(c * 5 + 2, 2), nullptr, 16);
      if (c < glyph.size() && glyph[c] == " ") attr &= 0x70;
      char field[4];
      std::snprintf(field, sizeof field, "%02X", attr);
      screen += std::string(c ? " " : "") + field;
    }
    screen += "\n";
  }
  return screen;
}

// The rows where two screen files differ, for a failure message.
std::string differences(const std::string& want, const std::string& seen) {
  const std::vector<std::string> a = lines_of(want), b = lines_of(seen);
  std::string out;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::string x = i < a.size() ? a[i] : "", y = i < b.size() ? b[i] : "";
    if (x == y) continue;
    out += (i < 25 ? "glyph row " + std::to_string(i + 1) : "colour row " + std::to_string(i - 24));
    out += "\n  model: " + x + "\n  seen:  " + y + "\n";
  }
  return out;
}

// `stty -a` without its first line (speed and window size).
std::string modes(const std::string& stty) {
  const std::size_t eol = stty.find('\n');
  return eol == std::string::npos ? stty : stty.substr(eol + 1);
}

class RealTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    python_ = pyte_python();
    FELT_NEEDS_TOOL(!python_.empty(), "terminal", "python3-pyte");
    dir_ = make_temp_dir("pty-run");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Runs `program` in the helper's terminal of type `term` through `steps`.
  ShellRun drive(const std::string& program, const std::string& term,
            const std::vector<std::string>& steps) {
    std::ofstream out(dir_ / "steps");
    for (const std::string& s : steps) out << s << "\n";
    out.close();
    return run_shell("cd " + quoted(dir_.string()) + " && TERM=" + term +
                     " LC_ALL=C.UTF-8 FELT_PACE=0 FELT_SOUND=off FELT_JOURNAL=off" +
                     " timeout -s KILL 240 " + python_ +
                     " " + quoted(kHelper.string()) + " " + quoted(dir_.string()) + " steps " +
                     quoted((kBin / program).string()) + " 2>&1");
  }

  // The program ended with `status` and left the terminal as it found it: the same modes, the
  // cursor shown and the colours back at the defaults.
  void expect_restored(int status) {
    EXPECT_EQ(std::atoi(read_file(dir_ / "status").c_str()), status);
    const std::string before = read_file(dir_ / "stty-before");
    ASSERT_NE(before.find("icanon"), std::string::npos) << before;
    EXPECT_EQ(modes(read_file(dir_ / "stty-after")), modes(before));
    const std::vector<std::string> end = lines_of(read_file(dir_ / "end.txt"));
    ASSERT_GE(end.size(), 2u);
    EXPECT_EQ(end[0], "cursor visible");
    EXPECT_EQ(end[1], "colours default");
  }

  std::string python_;
  fs::path dir_;
};

// One key in the bytes each terminal type sends for it, and the bytes scripted mode is given for
// the cell model.
struct Key {
  const char* name;
  std::string xterm;        // xterm, cursor keys in normal mode
  std::string xterm_app;    // xterm with the cursor keys in application mode
  std::string linux_vt;     // the Linux console
  std::string model;
};

Key same(const char* name, const std::string& bytes) { return {name, bytes, bytes, bytes, bytes}; }

// Lobby, craps, back to the lobby, keno, its end question, back to the lobby, quit: every key
// the games read, as each terminal type sends it. One key a step: the tables flush what was
// typed ahead when an entry opens, as a person's keyboard buffer would be.
const std::vector<Key>& journey() {
  static const std::vector<Key> keys = [] {
    std::vector<Key> k = {
        same("nothing yet", ""),
        {"Down", "\x1b[B", "\x1bOB", "\x1b[B", "\x1b[B"},
        {"End", "\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[F"},
        {"Home", "\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[H"},
        {"Up", "\x1b[A", "\x1bOA", "\x1b[A", "\x1b[A"},
        same("C (craps)", "c"),
        {"F1 (house figures)", "\x1bOP", "\x1bOP", "\x1b[[A", "\x1bOP"},
        same("x (closes them)", "x"),
        same("Ctrl+A (name A)", "\x01"),
    };
    const auto typed = [&k](const char* what, const std::string& text) {
      for (char c : text) k.push_back(same(what, std::string(1, c)));
    };
    typed("a letter of the name", "AB");
    k.push_back(same("Backspace", "\x7f"));
    typed("a letter of the name", "C\r");
    typed("B bets 10", "b10\r");
    const std::vector<Key> marker = {
        {"Up (marker)", "\x1b[A", "\x1bOA", "\x1b[A", "\x1b[A"},
        {"Left", "\x1b[D", "\x1bOD", "\x1b[D", "\x1b[D"},
        {"Home (marker)", "\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[H"},
        {"Right", "\x1b[C", "\x1bOC", "\x1b[C", "\x1b[C"},
        {"End (marker)", "\x1b[F", "\x1bOF", "\x1b[4~", "\x1b[F"},
        {"Down (marker)", "\x1b[B", "\x1bOB", "\x1b[B", "\x1b[B"},
        same("Return (bet placed)", "\r"),
    };
    k.insert(k.end(), marker.begin(), marker.end());
    typed("C bets 5", "c5");
    k.push_back(same("F9 (cancels C)", "\x1b[20~"));
    typed("D bets 5", "d5");
    k.push_back(same("Esc (aborts)", "\x1b"));
    k.push_back(same("Shift+Tab (reset and leave)", "\x1b[Z"));
    k.push_back(same("K (keno)", "k"));
    typed("A bets 5 on 11 and 22", "a5\r11\r22\r");
    const std::vector<Key> keno = {
        same("Esc (spots done)", "\x1b"),
        {"F1 (house P & L)", "\x1bOP", "\x1bOP", "\x1b[[A", "\x1bOP"},
        same("x (closes it)", "x"),
        same("F10 (end question)", "\x1b[21~"),
        same("Esc (back)", "\x1b"),
        same("F10 again", "\x1b[21~"),
        same("N (to the lobby)", "n"),
    };
    k.insert(k.end(), keno.begin(), keno.end());
    return k;
  }();
  return keys;
}

TEST_F(RealTerminal, EveryKeyOfEachTerminalTypeGivesTheCellModelsScreen) {
  struct Terminal {
    const char* term;
    std::string Key::*bytes;
  };
  const Terminal kTerminals[] = {
      {"xterm-256color", &Key::xterm},
      {"xterm-256color", &Key::xterm_app},
      {"linux", &Key::linux_vt},
  };
  // The model's screens do not depend on the terminal: work them out once.
  std::vector<std::string> wants;
  std::string typed;
  for (const Key& k : journey()) {
    typed += k.model;
    wants.push_back(model_screen("lobby", typed));
    ASSERT_NE(wants.back(), "no screen dumped") << k.name;
  }
  for (const Terminal& t : kTerminals) {
    SCOPED_TRACE(t.term);
    std::vector<std::string> steps;
    for (std::size_t i = 0; i < journey().size(); ++i) {
      const std::string bytes = journey()[i].*t.bytes;
      std::ofstream(dir_ / ("want" + std::to_string(i)), std::ios::binary) << wants[i];
      if (!bytes.empty()) steps.push_back("keys " + hex_of(bytes));
      steps.push_back("screen seen" + std::to_string(i) + " " +
                      (dir_ / ("want" + std::to_string(i))).string());
    }
    steps.push_back("keys 1b");  // Esc leaves the lobby
    steps.push_back("exit");
    const ShellRun r = drive("lobby", t.term, steps);
    if (r.status != 0) {
      // The first screen that never came, row by row.
      for (std::size_t i = 0; i < journey().size(); ++i) {
        const std::string seen = read_file(dir_ / ("seen" + std::to_string(i)));
        if (seen == wants[i]) continue;
        ADD_FAILURE() << "after " << journey()[i].name << ":\n" << differences(wants[i], seen);
        break;
      }
    }
    ASSERT_EQ(r.status, 0) << r.out;
    expect_restored(0);
    for (const char* file : {"CRAPS.DAT", "KENO.DAT", "status", "stty-before", "stty-after"}) {
      fs::remove(dir_ / file);
    }
  }
}

// Too small a window gets the notice; a larger one than needed gets the table in its top left
// corner again.
TEST_F(RealTerminal, ASmallWindowShowsTheNoticeAndTheTableComesBack) {
  const std::string table = model_screen("lobby", "c");
  std::ofstream(dir_ / "table", std::ios::binary) << table;
  const ShellRun r = drive("lobby", "xterm-256color",
                      {"keys 63", "screen first " + (dir_ / "table").string(), "resize 20 60",
                       "wait felt needs a terminal of at least 80 x 25",
                       "wait 60 x 20.", "resize 25 80",
                       "screen again " + (dir_ / "table").string(), "keys 1b5b32317e",
                       "wait END GAME", "keys 6e", "wait Rules and odds", "keys 71", "exit"});
  ASSERT_EQ(r.status, 0) << r.out << differences(table, read_file(dir_ / "again"));
  expect_restored(0);
}

// A table started straight from the shell, at its betting wait, told to end from outside.
TEST_F(RealTerminal, SignalsEndTheTableWithTheTerminalRestored) {
  struct Case {
    const char* program;
    const char* term;
    const char* signal;
    int status;
  };
  const Case kCases[] = {
      {"craps", "xterm-256color", "TERM", 128 + 15},
      {"craps", "linux", "HUP", 128 + 1},
      {"keno", "xterm-256color", "HUP", 128 + 1},
      {"keno", "linux", "TERM", 128 + 15},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.term + " SIG" + c.signal);
    // The lobby makes the statistics file the table needs.
    ASSERT_EQ(run_shell("cd " + quoted(dir_.string()) + " && printf '" + c.program[0] +
                        "' | FELT_PACE=0 " + quoted((kBin / "lobby").string()) + " >/dev/null")
                  .status,
              0);
    const ShellRun r = drive(c.program, c.term,
                        {std::string("wait ") + (c.program == std::string("craps")
                                                     ? "Place ALL bets now"
                                                     : "YOU MAY NOW PLACE BETS"),
                         std::string("signal ") + c.signal, "exit"});
    ASSERT_EQ(r.status, 0) << r.out;
    expect_restored(c.status);
    for (const fs::path& f : fs::directory_iterator(dir_)) fs::remove(f);
  }
}

// craps without its statistics file stops with "File not found"; the report is written after
// the terminal is given back, so it stays on the shell's screen.
TEST_F(RealTerminal, ARunTimeErrorIsReportedInTheRestoredTerminal) {
  for (const char* term : {"xterm-256color", "linux"}) {
    SCOPED_TRACE(term);
    const ShellRun r = drive("craps", term, {"exit"});
    ASSERT_EQ(r.status, 0) << r.out;
    expect_restored(53);
    const std::string raw = read_file(dir_ / "output.raw");
    const std::size_t report = raw.rfind("File not found at address ");
    ASSERT_NE(report, std::string::npos) << raw;
    const std::size_t cursor_shown = raw.rfind("\x1b[?25h");
    ASSERT_NE(cursor_shown, std::string::npos);
    EXPECT_LT(cursor_shown, report);
    EXPECT_NE(read_file(dir_ / "end.txt").find("File not found at address "), std::string::npos);
    for (const fs::path& f : fs::directory_iterator(dir_)) fs::remove(f);
  }
}

}  // namespace
}  // namespace felt::test
