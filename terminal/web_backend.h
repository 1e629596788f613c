// A web page as the PC, through felt-web: the screen goes out as the whole screen once and then
// the changed cells at each present, tones as messages the page plays, narration lines as they
// come (whatever FELT_NARRATE says: the page decides what to do with them), and keys come in,
// all as datagrams on one SOCK_SEQPACKET socket the server hands down (FELT_WEB_FD). The socket
// is left open across exec, so the lobby, the table it starts and the lobby after it share one
// connection. The server closing the socket ends the run as a terminal hang-up does.
#pragma once

#include <deque>
#include <optional>
#include <string_view>

#include "console/cell_changes.h"
#include "terminal/machine_backend.h"
#include "wire/messages.h"

namespace felt {

class WebBackend : public MachineBackend {
 public:
  // Takes the socket `fd`. Throws std::runtime_error when it is not a usable socket.
  explicit WebBackend(int fd);

  std::optional<KeyEvent> poll_key(bool at_wait, std::chrono::milliseconds timeout) override;
  void present(const Screen& screen) override;
  void play_tone(double hertz, TimePoint start, TimePoint end) override;
  void stop_tone() override;
  void narrate(const NarrationLine& line) override;
  void restore() override;
  bool in_browser() const override { return true; }

 private:
  // Sends one message; the server gone ends the run (ProgramEnd, as SIGHUP would).
  void send(const std::string& message);
  [[noreturn]] void hang_up();
  // Reads every datagram waiting; false when none was.
  bool read_available();

  int fd_;
  bool gone_ = false;  // the server has closed its end: nothing more is sent
  std::deque<KeyEvent> keys_;
  Frame shown_{};  // what the page was last sent
  wire::Cursor shown_cursor_{};
  bool shown_valid_ = false;
  TimePoint sounding_until_{};  // the end of the last tone sent: a stop before it matters
};

// The socket FELT_WEB_FD names (`text`, its value), or std::runtime_error saying what is wrong
// with it.
int web_socket(std::string_view text);

}  // namespace felt
