// A small program on the real console for the end-to-end tests: colours, code page 437 glyphs and
// box lines, then every key it reads is shown by its codes. F10 ends it; "e" raises a run-time
// error; "r" starts the program afresh in its own place; "b" pauses two seconds, then beeps (so a
// Ctrl+Break from outside becomes the break stop); "w" opens DEMO.DAT for output and leaves it
// unfinished, so that an ending that skips the clean-up leaves its temporary file behind; "p"
// parks the hidden cursor inside the box.
#include <chrono>
#include <string>

#include "console/console.h"
#include "terminal/program_main.h"

namespace {

void draw(felt::Console& console) {
  console.set_colors(7, 0);
  console.clear_screen();
  console.set_colors(14, 1);
  console.move_cursor(1, 1);
  console.write_text("felt terminal demo");
  console.set_colors(7, 0);
  console.move_cursor(3, 1);
  for (int code : {1, 2, 4, 15, 16, 17, 24, 25}) console.write_char(static_cast<std::uint8_t>(code));
  console.move_cursor(4, 1);
  console.write_text("\xDA\xC4\xC4\xBF");
  console.move_cursor(5, 1);
  console.write_text("\xB3  \xB3");
  console.move_cursor(6, 1);
  console.write_text("\xC0\xC4\xC4\xD9");
  console.move_cursor(8, 1);
  for (int colour = 0; colour < 16; ++colour) {
    console.set_colors(colour, colour == 0 ? 7 : 0);
    console.write_text("C" + std::to_string(colour) + " ");
  }
  console.set_colors(12 + 16, 0);
  console.move_cursor(9, 1);
  console.write_text("BLINK");
  console.set_colors(7, 0);
  console.move_cursor(24, 1);
  console.write_text("F10 ends");
}

}  // namespace

int main(int argc, char** argv) {
  return felt::run_program(
      argc, argv, {"terminal_demo", "usage: terminal_demo\nShows keys by their codes; F10 ends."},
      [](felt::Console& console) {
        draw(console);
        for (int count = 1;; ++count) {
          const std::string key = console.wait_key();
          if (key == std::string("\0D", 2)) return;
          if (key == "e") console.move_cursor(0, 1);  // refused: error 5
          if (key == "r") console.start_program("TERMINAL_DEMO");  // a fresh copy takes over
          if (key == "p") console.park_cursor(5, 2);  // inside the box, for a reader
          if (key == "w") {
            console.open_data_file("O", 1, "DEMO.DAT");
            console.write_fields(1, true, felt::Int16{1});
          }
          if (key == "b") {
            // A pause long enough for a Ctrl+Break from outside, then a beep that answers it.
            console.move_cursor(12, 1);
            console.write_text("pausing");
            const auto steps = std::chrono::seconds(2) / felt::count_duration(felt::CounterKind::single);
            console.busy_pause(static_cast<int>(steps), felt::CounterKind::single);
            console.beep();
          }
          console.set_colors(7, 0);
          console.move_cursor(11, 1);
          console.write_spaces(79);
          console.move_cursor(11, 1);
          std::string text = "key " + std::to_string(count) + ":";
          for (char c : key) text += " " + std::to_string(static_cast<unsigned char>(c));
          console.write_text(text);
        }
      });
}
