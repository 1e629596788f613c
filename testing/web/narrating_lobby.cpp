// A stand-in for the lobby under felt-web that only narrates: it shows one screen, and at each
// 'n' typed on the controlling page sends the lines of narration.txt in its directory (the data
// directory) through the real web back end; 'q' ends it. Each line of the file is
// SEAT<tab>FLAGS<tab>TEXT, SEAT -1 for everyone, FLAGS any of i (interrupt), f (full), s
// (standing) or '-'. The tests choose the lines and the moment, with no table in between.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "console/screen.h"
#include "terminal/web_backend.h"

namespace {

void narrate_file(felt::WebBackend& backend) {
  std::ifstream in("narration.txt");
  for (std::string row; std::getline(in, row);) {
    std::istringstream fields(row);
    std::string seat, flags, text;
    if (!std::getline(fields, seat, '\t') || !std::getline(fields, flags, '\t')) continue;
    std::getline(fields, text);
    felt::NarrationLine line;
    line.text = text;
    line.seat = std::stoi(seat);
    using felt::NarrationLine;
    if (flags.find('i') != std::string::npos) line.urgency = NarrationLine::Urgency::interrupt;
    if (flags.find('f') != std::string::npos) line.detail = NarrationLine::Detail::full;
    line.standing = flags.find('s') != std::string::npos;
    backend.narrate(line);
  }
}

}  // namespace

int main() {
  try {
    const char* fd = std::getenv("FELT_WEB_FD");
    felt::WebBackend backend(felt::web_socket(fd == nullptr ? "" : fd));
    felt::Screen screen;
    screen.write_text("NARRATING");
    backend.present(screen);
    for (;;) {
      const std::optional<felt::KeyEvent> key = backend.poll_key(true, std::chrono::seconds(1));
      if (!key) continue;
      if (key->code == 'q') return 0;
      if (key->code == 'n') narrate_file(backend);
    }
  } catch (const felt::ProgramEnd& end) {
    return end.status;
  } catch (const std::exception& e) {
    std::cerr << "narrating lobby: " << e.what() << '\n';
    return 1;
  }
}
