// A session: the lobby (and the tables it hands over to) running in its own process for one
// controlling page, and the spectators watching it. The server's copy of the screen (built from
// the program's 'S' and 'C' messages) gives a spectator the whole screen the moment it joins.
// Narration lines go to the controlling page and the spectators whole; a seat's own view gets
// only the lines its seat may hear (narration_reaches_seat), chosen here, so another seat's
// never leaves the server for it.
// When the program ends with a run-time error, or as a table that was already in use, the lobby
// is started again (as the felt command does at a terminal); any other end ends the session.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/narration.h"
#include "web/child_process.h"
#include "web/client.h"
#include "wire/messages.h"

namespace felt::web {

struct SessionSettings {
  ChildSettings child;
  std::chrono::steady_clock::duration idle{};
  // How long a session whose controlling page dropped waits for it to come back (zero: it
  // ends at once).
  std::chrono::steady_clock::duration reconnect{};
  // Where the programs' standard error is copied (felt-web's own), -1 for nowhere.
  int log_fd = 2;
};

// Whether a seat's own view gets `line`: its seat's lines, and everyone's brief ones (the roll,
// the draw, whose turn it is); never another seat's, nor everyone's full detail, which tells
// every seat's money.
bool narration_reaches_seat(const NarrationLine& line, int seat);

class Session final : public std::enable_shared_from_this<Session>, public ClientSession {
 public:
  Session(boost::asio::io_context& io, int id, const SessionSettings& settings,
          std::function<void(int id)> finished);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  int id() const { return id_; }
  pid_t pid() const { return child_.pid; }
  bool running() const { return child_.pid > 0; }
  // Ending or ended: no one new joins.
  bool over() const { return ending_ || done_; }
  // Its controlling page has dropped and may come back.
  bool awaiting_page() const { return awaiting_page_ && !over(); }
  // Whether `key` is this session's resume key: the page that holds it may take the session
  // back even before the server has noticed its old connection drop.
  bool resumes(std::string_view key) const;
  const std::string& resume_key() const { return resume_key_; }

  // Starts the lobby; false when the system would not.
  bool start();
  // A controlling page attached replaces the one before it (which is told so). A seat's view is
  // given where its seat stands, a spectator the screen.
  void attach(const std::shared_ptr<Client>& client);
  // A 'K' message from `from`; only the controlling page's count.
  void keys(const Client* from, std::string_view message) override;
  // The controlling page `who` has dropped: the session waits for it a while, then ends.
  void controller_lost(const Client* who) override;
  // The controlling page was thrown out for what it sent: the session ends now.
  void controller_refused() override;
  // Ends the program as a hang-up does (SIGHUP, SIGKILL if it has not ended a while later);
  // the session finishes with `reason` once it is reaped.
  void end(std::string reason);
  // The program has ended with `wait_status`.
  void reaped(int wait_status);
  std::optional<std::string> screen_message() const override;
  std::optional<std::string> seat_standing(int seat) const override;

 private:
  bool spawn(const std::vector<std::string>& arguments);
  void close_descriptors();
  void wait_for_messages();
  void read_messages();
  void wait_for_errors();
  void read_errors();
  void handle(std::string message);
  // Passes the waiting keys on, as far as the program's socket takes them now.
  void flush_keys();
  // To the controlling page and the spectators, not to the seats' views.
  void broadcast(const std::shared_ptr<const std::string>& message);
  void narrate(const NarrationLine& line, std::string message);
  void finish(const std::string& text);
  void arm_idle();

  int id_;
  SessionSettings settings_;
  std::function<void(int)> finished_;
  ChildProgram child_;
  boost::asio::posix::stream_descriptor socket_;
  boost::asio::posix::stream_descriptor errors_;
  // Keys not yet taken by the program's socket (it queues only a few messages while the table
  // is busy rolling): sent in order as it has room, the newest dropped past kMaxPendingKeys.
  std::deque<std::string> pending_keys_;
  bool waiting_to_write_ = false;
  std::string error_tail_;  // the end of the program's standard error, for the lobby's report
  wire::ShadowScreen shadow_;
  std::weak_ptr<Client> controller_;
  std::vector<std::weak_ptr<Client>> spectators_;  // and the seats' views
  // Each seat's latest standing line, for its view joining or falling behind.
  std::array<std::shared_ptr<const std::string>, wire::kNarrationSeats> standing_;
  boost::asio::steady_timer idle_timer_;
  boost::asio::steady_timer kill_timer_;
  boost::asio::steady_timer reconnect_timer_;
  bool awaiting_page_ = false;
  std::string resume_key_;
  std::chrono::steady_clock::time_point last_key_;
  bool ending_ = false;
  bool done_ = false;
  std::string end_reason_;
};

}  // namespace felt::web
