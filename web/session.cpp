#include "web/session.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "console/restart_policy.h"
#include "web/client.h"
#include "web/tokens.h"

namespace felt::web {
namespace {

namespace asio = boost::asio;

// How long a program may take to end after SIGHUP before it is killed.
constexpr auto kHangUpGrace = std::chrono::seconds(5);
// Key messages held for a program busy rolling: far more than anyone types ahead.
constexpr std::size_t kMaxPendingKeys = 1024;
// What is kept of the programs' standard error: the report is in its last lines.
constexpr std::size_t kErrorTail = 4096;

}  // namespace

bool narration_reaches_seat(const NarrationLine& line, int seat) {
  if (line.seat >= 0) return line.seat == seat;
  return line.detail == NarrationLine::Detail::brief;
}

Session::Session(asio::io_context& io, int id, const SessionSettings& settings,
                 std::function<void(int)> finished)
    : id_(id),
      settings_(settings),
      finished_(std::move(finished)),
      socket_(io),
      errors_(io),
      idle_timer_(io),
      kill_timer_(io),
      reconnect_timer_(io),
      resume_key_(random_token()) {}

bool Session::resumes(std::string_view key) const { return same_token(key, resume_key_); }

Session::~Session() {
  close_descriptors();
  // Only reached with a program still running when the server itself is going away.
  if (child_.pid > 0) kill(-child_.pid, SIGHUP);
}

bool Session::start() {
  last_key_ = std::chrono::steady_clock::now();
  arm_idle();
  return spawn({});
}

bool Session::spawn(const std::vector<std::string>& arguments) {
  close_descriptors();
  pending_keys_.clear();  // typed for the program that has ended
  const std::optional<ChildProgram> child = start_child(settings_.child, arguments);
  if (!child) return false;
  child_ = *child;
  error_tail_.clear();
  socket_.assign(child_.socket);
  errors_.assign(child_.errors);
  wait_for_messages();
  wait_for_errors();
  return true;
}

void Session::close_descriptors() {
  boost::system::error_code ignored;
  if (socket_.is_open()) socket_.close(ignored);
  if (errors_.is_open()) errors_.close(ignored);
}

void Session::attach(const std::shared_ptr<Client>& client) {
  client->set_session(weak_from_this());
  if (client->role() == Role::control) {
    awaiting_page_ = false;
    reconnect_timer_.cancel();
    const std::shared_ptr<Client> before = controller_.lock();
    controller_ = client;
    if (before && before != client) before->finish("This session's page was opened again");
  } else {
    spectators_.push_back(client);
  }
  if (client->role() == Role::seat) {
    if (const auto& standing = standing_[client->seat()]) client->send(standing);
  } else if (shadow_.valid) {
    client->send(std::make_shared<const std::string>(shadow_.screen_message()));
  }
}

std::optional<std::string> Session::screen_message() const {
  if (!shadow_.valid) return std::nullopt;
  return shadow_.screen_message();
}

std::optional<std::string> Session::seat_standing(int seat) const {
  if (seat < 0 || seat >= wire::kNarrationSeats || !standing_[seat]) return std::nullopt;
  return *standing_[seat];
}

void Session::keys(const Client* from, std::string_view message) {
  if (ending_ || !socket_.is_open() || controller_.lock().get() != from) return;
  last_key_ = std::chrono::steady_clock::now();
  // Past this, keys are lost, as on a full keyboard buffer.
  if (pending_keys_.size() >= kMaxPendingKeys) return;
  pending_keys_.emplace_back(message);
  flush_keys();
}

void Session::flush_keys() {
  while (!pending_keys_.empty() && !waiting_to_write_ && socket_.is_open()) {
    const std::string& next = pending_keys_.front();
    if (::send(socket_.native_handle(), next.data(), next.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >=
        0) {
      pending_keys_.pop_front();
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      pending_keys_.clear();  // the program is going: reaping says how
      return;
    }
    waiting_to_write_ = true;
    socket_.async_wait(asio::posix::descriptor_base::wait_write,
                       [self = shared_from_this(), fd = child_.socket](boost::system::error_code ec) {
                         self->waiting_to_write_ = false;
                         if (ec || !self->socket_.is_open() ||
                             self->socket_.native_handle() != fd) {
                           return;
                         }
                         self->flush_keys();
                       });
  }
}

void Session::controller_lost(const Client* who) {
  if (over()) return;
  const std::shared_ptr<Client> current = controller_.lock();
  if (current && current.get() != who) return;  // a page already replaced
  controller_.reset();
  if (settings_.reconnect <= std::chrono::steady_clock::duration::zero()) {
    end("The controlling page has closed");
    return;
  }
  // The table goes on (a roll finishes, spectators keep watching) while the page reconnects.
  awaiting_page_ = true;
  reconnect_timer_.expires_after(settings_.reconnect);
  reconnect_timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
    if (!ec && self->awaiting_page_) self->end("The controlling page has closed");
  });
}

void Session::controller_refused() { end("The controlling page has closed"); }

void Session::end(std::string reason) {
  if (ending_ || done_) return;
  ending_ = true;
  end_reason_ = std::move(reason);
  if (child_.pid <= 0) {
    finish(end_reason_);
    return;
  }
  // The program leads its own process group: the hang-up and the kill reach whatever it has
  // started too, as a terminal's hang-up would.
  kill(-child_.pid, SIGHUP);
  kill_timer_.expires_after(kHangUpGrace);
  kill_timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
    if (!ec && self->child_.pid > 0) kill(-self->child_.pid, SIGKILL);
  });
}

void Session::wait_for_messages() {
  socket_.async_wait(asio::posix::descriptor_base::wait_read,
                     [self = shared_from_this(), fd = child_.socket](boost::system::error_code ec) {
                       if (ec || !self->socket_.is_open() || self->socket_.native_handle() != fd) {
                         return;
                       }
                       self->read_messages();
                       if (self->socket_.is_open() && self->socket_.native_handle() == fd) {
                         self->wait_for_messages();
                       }
                     });
}

void Session::read_messages() {
  for (;;) {
    std::string buffer(wire::kScreenSize + 256, '\0');
    const ssize_t n = recv(socket_.native_handle(), buffer.data(), buffer.size(),
                           MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      // The program and whatever it handed over to have all gone: the reaping says how.
      boost::system::error_code ignored;
      socket_.close(ignored);
      return;
    }
    if (static_cast<std::size_t>(n) > buffer.size()) continue;  // no message is that long
    buffer.resize(static_cast<std::size_t>(n));
    handle(std::move(buffer));
  }
}

void Session::handle(std::string message) {
  // Only what a page understands is passed on, and only well-formed: the server's copy and the
  // pages' screens stay alike.
  const char kind = message[0];
  if (kind == 'N') {
    if (const std::optional<NarrationLine> line = wire::decode_narration(message)) {
      narrate(*line, std::move(message));
    }
    return;
  }
  const bool ok = (kind == 'S' || kind == 'C')  ? shadow_.apply(message)
                  : kind == 'T'                 ? message.size() == 11
                  : kind == 'Q'                 ? message.size() == 1
                                                : false;
  if (!ok) return;
  broadcast(std::make_shared<const std::string>(std::move(message)));
}

void Session::broadcast(const std::shared_ptr<const std::string>& message) {
  if (const auto controller = controller_.lock()) controller->send(message);
  std::erase_if(spectators_, [](const std::weak_ptr<Client>& c) { return c.expired(); });
  for (const std::weak_ptr<Client>& weak : spectators_) {
    const auto spectator = weak.lock();
    if (spectator && spectator->role() == Role::view) spectator->send(message);
  }
}

void Session::narrate(const NarrationLine& line, std::string message) {
  const auto shared = std::make_shared<const std::string>(std::move(message));
  if (line.standing && line.seat >= 0) standing_[line.seat] = shared;
  if (const auto controller = controller_.lock()) controller->send(shared);
  std::erase_if(spectators_, [](const std::weak_ptr<Client>& c) { return c.expired(); });
  for (const std::weak_ptr<Client>& weak : spectators_) {
    const auto page = weak.lock();
    if (!page) continue;
    if (page->role() == Role::view || narration_reaches_seat(line, page->seat())) {
      page->send(shared);
    }
  }
}

void Session::wait_for_errors() {
  errors_.async_wait(asio::posix::descriptor_base::wait_read,
                     [self = shared_from_this(), fd = child_.errors](boost::system::error_code ec) {
                       if (ec || !self->errors_.is_open() || self->errors_.native_handle() != fd) {
                         return;
                       }
                       self->read_errors();
                       if (self->errors_.is_open() && self->errors_.native_handle() == fd) {
                         self->wait_for_errors();
                       }
                     });
}

void Session::read_errors() {
  for (;;) {
    char buffer[1024];
    const ssize_t n = read(errors_.native_handle(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      boost::system::error_code ignored;
      errors_.close(ignored);
      return;
    }
    const std::string_view text(buffer, static_cast<std::size_t>(n));
    error_tail_ += text;
    if (error_tail_.size() > kErrorTail) error_tail_.erase(0, error_tail_.size() - kErrorTail);
    if (settings_.log_fd >= 0) {
      const std::string line = "felt-web: session " + std::to_string(id_) + ": " +
                               std::string(text);
      [[maybe_unused]] const ssize_t ignored = write(settings_.log_fd, line.data(), line.size());
    }
  }
}

void Session::reaped(int wait_status) {
  // Whatever the program started and left behind goes with it. Its group keeps the program's
  // number reserved while any member lives, so this reaches no stranger.
  kill(-child_.pid, SIGKILL);
  child_.pid = -1;
  kill_timer_.cancel();
  // What the program wrote just before it ended still belongs to the pages.
  if (socket_.is_open()) read_messages();
  if (errors_.is_open()) read_errors();
  close_descriptors();
  if (ending_) {
    finish(end_reason_);
    return;
  }
  const ProgramExit exit = WIFEXITED(wait_status) ? ProgramExit{WEXITSTATUS(wait_status), 0}
                                                  : ProgramExit{0, WTERMSIG(wait_status)};
  const AfterEnd next = after_program_end(exit, error_tail_, ChainPlace::web);
  switch (next.step) {
    case AfterEnd::Step::lobby_after_error:
      if (spawn({"--after-error", next.report})) return;
      break;
    case AfterEnd::Step::lobby_table_busy:
      broadcast(std::make_shared<const std::string>(wire::encode_text('M', next.report)));
      if (spawn({})) return;
      break;
    case AfterEnd::Step::lobby_after_signal:  // not in a browser
    case AfterEnd::Step::end:
      finish(next.report);
      return;
  }
  // The lobby could not be started again: the session ends with what the program's end says.
  finish(exit.status == 0 ? "The session has ended"
                          : "The session has ended (status " + std::to_string(exit.status) + ")");
}

void Session::finish(const std::string& text) {
  if (done_) return;
  done_ = true;
  idle_timer_.cancel();
  kill_timer_.cancel();
  reconnect_timer_.cancel();
  close_descriptors();
  if (const auto controller = controller_.lock()) controller->finish(text);
  for (const std::weak_ptr<Client>& weak : spectators_) {
    if (const auto spectator = weak.lock()) spectator->finish(text);
  }
  spectators_.clear();
  // Last: the server lets go of this session here.
  finished_(id_);
}

void Session::arm_idle() {
  idle_timer_.expires_at(last_key_ + settings_.idle);
  idle_timer_.async_wait([self = shared_from_this()](boost::system::error_code ec) {
    if (ec || self->done_ || self->ending_) return;
    if (std::chrono::steady_clock::now() >= self->last_key_ + self->settings_.idle) {
      self->end("The session has ended: no key for a while");
    } else {
      self->arm_idle();
    }
  });
}

}  // namespace felt::web
