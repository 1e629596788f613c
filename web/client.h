// One page's WebSocket: a controlling page (its keys go to the session's program), a spectator
// or a seat's own view (their keys are read and dropped). Messages to the page queue up; a page that falls
// too far behind gets the whole screen again instead of the backlog, so a slow phone never holds
// up the table or the other pages.
#pragma once

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "web/web_stream.h"

namespace felt::web {

class Client;

// A seat's view gets only the narration meant for its seat, never the screen.
enum class Role { control, view, seat };

// The session a page belongs to, as the page sees it: what the page tells it and the one thing it
// asks of it. The session implements it, so a page's connection needs nothing else of a session.
class ClientSession {
 public:
  // A 'K' message from `from`; only the controlling page's count.
  virtual void keys(const Client* from, std::string_view message) = 0;
  // The controlling page `who` has dropped.
  virtual void controller_lost(const Client* who) = 0;
  // The controlling page was thrown out for what it sent.
  virtual void controller_refused() = 0;
  // The whole screen as it is now, once there is one.
  virtual std::optional<std::string> screen_message() const = 0;
  // The latest standing line of `seat` (an 'N' message), once there is one.
  virtual std::optional<std::string> seat_standing(int seat) const = 0;

 protected:
  ~ClientSession() = default;
};

class Client : public std::enable_shared_from_this<Client> {
 public:
  using PlainSocket = boost::beast::websocket::stream<PlainStream>;
  using TlsSocket = boost::beast::websocket::stream<TlsStream>;
  using Request = boost::beast::http::request<boost::beast::http::empty_body>;

  // The messages a page may send: 'K' and its keys, at most this long. A browser's frame over
  // the limit closes the connection before it is read whole.
  static constexpr std::size_t kMaxIncoming = 64;
  // What may wait for a page: a few whole screens.
  static constexpr std::size_t kMaxQueued = 64 * 1024;

  // `tally` counts the spectators and seat views alive (the server's limit); a controller leaves
  // it alone. `seat`: the seat a seat's view follows (0-14).
  Client(WebStream stream, Role role, std::shared_ptr<int> tally, int seat = -1);
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Completes the WebSocket handshake for `request`, then calls `opened` (with false when the
  // handshake failed) and starts reading.
  void accept(Request request,
              std::function<void(const std::shared_ptr<Client>&, bool ok)> opened);

  void set_session(std::weak_ptr<ClientSession> session) { session_ = std::move(session); }
  Role role() const { return role_; }
  int seat() const { return seat_; }

  void send(std::shared_ptr<const std::string> message);
  // Sends 'X' and the text, then closes normally once everything queued has gone.
  void finish(std::string_view text);

 private:
  void read();
  void on_message(std::string message);
  void pump();
  // Closes with `code` once what is being written has gone; nothing more is sent.
  void close(boost::beast::websocket::close_code code);
  void lost();

  std::variant<PlainSocket, TlsSocket> ws_;
  Role role_;
  int seat_;
  std::shared_ptr<int> tally_;
  std::weak_ptr<ClientSession> session_;
  Request request_;
  boost::beast::flat_buffer incoming_;
  std::deque<std::shared_ptr<const std::string>> queue_;  // front: being written when writing_
  std::size_t queued_bytes_ = 0;
  bool writing_ = false;
  bool open_ = false;       // the handshake is done and nothing has ended the connection
  bool closing_ = false;    // close once the queue is empty
  boost::beast::websocket::close_code close_code_ = boost::beast::websocket::close_code::normal;
};

}  // namespace felt::web
