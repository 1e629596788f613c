// A session: the lobby (and the tables it hands over to) running in its own process for one
// controlling page, and the spectators watching it. The server's copy of the screen (built from
// the program's 'S' and 'C' messages) gives a spectator the whole screen the moment it joins.
// When the program ends with a run-time error, or as a table that was already in use, the lobby
// is started again (as the felt command does at a terminal); any other end ends the session.
#pragma once

#include <sys/types.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/web_wire.h"
#include "web/child_process.h"

namespace felt::web {

class Client;

struct SessionSettings {
  ChildSettings child;
  std::chrono::steady_clock::duration idle{};
  // Where the programs' standard error is copied (felt-web's own), -1 for nowhere.
  int log_fd = 2;
};

class Session : public std::enable_shared_from_this<Session> {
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

  // Starts the lobby; false when the system would not.
  bool start();
  void attach(const std::shared_ptr<Client>& client);
  // A 'K' message from the controlling page.
  void keys(std::string_view message);
  // The controlling page has gone.
  void controller_gone();
  // Ends the program as a hang-up does (SIGHUP, SIGKILL if it has not ended a while later);
  // the session finishes with `reason` once it is reaped.
  void end(std::string reason);
  // The program has ended with `wait_status`.
  void reaped(int wait_status);
  std::optional<std::string> screen_message() const;

 private:
  bool spawn(const std::vector<std::string>& arguments);
  void close_descriptors();
  void wait_for_messages();
  void read_messages();
  void wait_for_errors();
  void read_errors();
  void handle(std::string message);
  void broadcast(const std::shared_ptr<const std::string>& message);
  void finish(const std::string& text);
  void arm_idle();

  int id_;
  SessionSettings settings_;
  std::function<void(int)> finished_;
  ChildProgram child_;
  boost::asio::posix::stream_descriptor socket_;
  boost::asio::posix::stream_descriptor errors_;
  std::string error_tail_;  // the end of the program's standard error, for the lobby's report
  wire::ShadowScreen shadow_;
  std::weak_ptr<Client> controller_;
  std::vector<std::weak_ptr<Client>> spectators_;
  boost::asio::steady_timer idle_timer_;
  boost::asio::steady_timer kill_timer_;
  std::chrono::steady_clock::time_point last_key_;
  bool ending_ = false;
  bool done_ = false;
  std::string end_reason_;
};

}  // namespace felt::web
