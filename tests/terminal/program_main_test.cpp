/*
 * Checks run_on_console by passing it small program bodies and comparing the returned status with
 * what is left on the console's screen. Each body runs against a fresh console on a headless
 * backend, so no case sees another's screen or open files. Starting another program is tested
 * apart, because it leaves by an exception instead of a status.
 */
#include "terminal/program_main.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/console.h"
#include "testing/headless_backend.h"

namespace felt {
namespace {

struct Case {
  const char* name;
  std::function<void(Console&)> body;
  int status;
  std::string row2;  // the start of row 2 afterwards (the report line, if any)
};

TEST(RunOnConsole, EachWayARunEndsGivesItsStatusAndReport) {
  const Case cases[] = {
      {"normal return", [](Console& c) { c.write_text("done"); }, 0, ""},
      {"script runs out at a wait", [](Console& c) { c.wait_key(); }, 0, ""},
      {"run-time error", [](Console& c) { c.move_cursor(0, 1); }, 5,
       "Illegal function call at address "},
      {"missing program", [](Console& c) { c.open_data_file("I", 1, "NOSUCH.DAT"); }, 53,
       "File not found at address "},
      {"break stop",
       [](Console& c) {
         c.request_break();
         c.beep();
       },
       3, "*Break*"},
  };
  for (const Case& k : cases) {
    HeadlessBackend backend;
    Console console(backend, Pacing{0});
    EXPECT_EQ(run_on_console(console, k.body), k.status) << k.name;
    // rfind with position 0 tests for a prefix, so the address that follows the report's text is
    // not compared.
    EXPECT_EQ(console.screen().row_text(2).rfind(k.row2, 0), 0u)
        << k.name << ": " << console.screen().row_text(2);
    if (k.status != 0) {
      EXPECT_EQ(console.screen().cursor_row(), 3) << k.name;
      EXPECT_FALSE(console.screen().key_line_shown()) << k.name;
    }
  }
}

TEST(RunOnConsole, StartingAnotherProgramIsNotAnEnding) {
  HeadlessBackend backend;
  Console console(backend, Pacing{0});
  EXPECT_THROW(run_on_console(console, [](Console& c) { c.start_program("LOBBY"); }),
               ProgramStarted);
}

}  // namespace
}  // namespace felt
