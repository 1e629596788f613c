#include "web/client.h"

#include <boost/asio/buffer.hpp>
#include <boost/beast/ssl.hpp>

#include "wire/messages.h"

namespace felt::web {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

std::variant<Client::PlainSocket, Client::TlsSocket> websocket_over(WebStream stream) {
  if (auto* tls = std::get_if<TlsStream>(&stream)) {
    return std::variant<Client::PlainSocket, Client::TlsSocket>(
        std::in_place_type<Client::TlsSocket>, std::move(*tls));
  }
  return std::variant<Client::PlainSocket, Client::TlsSocket>(
      std::in_place_type<Client::PlainSocket>, std::move(std::get<PlainStream>(stream)));
}

}  // namespace

Client::Client(WebStream stream, Role role, std::shared_ptr<int> tally, int seat)
    : ws_(websocket_over(std::move(stream))), role_(role), seat_(seat), tally_(std::move(tally)) {
  if (role_ != Role::control) ++*tally_;
  // The system would hold megabytes for a page that does not read; held here instead, the
  // backlog is replaced by the whole screen while it is still small.
  beast::error_code ignored;
  // Small messages one after another (a sentence, then the prompt) must not wait on the page's
  // delayed acknowledgement, as Nagle's algorithm would make them: sent at once.
  std::visit([&](auto& ws) {
    auto& socket = beast::get_lowest_layer(ws).socket();
    socket.set_option(boost::asio::socket_base::send_buffer_size(kMaxQueued), ignored);
    socket.set_option(boost::asio::ip::tcp::no_delay(true), ignored);
  }, ws_);
}

Client::~Client() {
  if (role_ != Role::control) --*tally_;
}

void Client::accept(Request request,
                    std::function<void(const std::shared_ptr<Client>&, bool ok)> opened) {
  request_ = std::move(request);
  // Pings find a page that vanished without closing (a phone gone out of range).
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = std::chrono::seconds(30);
  timeouts.idle_timeout = std::chrono::seconds(60);
  timeouts.keep_alive_pings = true;
  auto accepted = [self = shared_from_this(), opened = std::move(opened)](beast::error_code ec) {
    if (ec) {
      opened(self, false);
      return;
    }
    self->open_ = true;
    opened(self, true);
    if (self->open_) self->read();
  };
  std::visit([&](auto& ws) {
    beast::get_lowest_layer(ws).expires_never();
    ws.set_option(timeouts);
    ws.read_message_max(kMaxIncoming);
    ws.binary(true);
    ws.async_accept(request_, std::move(accepted));
  }, ws_);
}

void Client::read() {
  auto arrived = [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec == websocket::error::message_too_big && self->role_ == Role::control) {
      // Thrown out for what it sent (the stream has closed it with "too big"): no coming back.
      if (const auto session = self->session_.lock()) session->controller_refused();
    }
    if (ec) {
      self->lost();
      return;
    }
    const bool binary = std::visit([](auto& ws) { return ws.got_binary(); }, self->ws_);
    if (!binary) {
      self->close(websocket::close_code::policy_error);
      return;
    }
    std::string message = beast::buffers_to_string(self->incoming_.data());
    self->incoming_.consume(self->incoming_.size());
    self->on_message(std::move(message));
    if (self->open_ && !self->closing_) self->read();
  };
  std::visit([&](auto& ws) { ws.async_read(incoming_, std::move(arrived)); }, ws_);
}

void Client::on_message(std::string message) {
  if (!wire::decode_keys(message)) {
    close(websocket::close_code::policy_error);
    return;
  }
  if (role_ != Role::control) return;  // a spectator's keys do nothing
  if (const auto session = session_.lock()) session->keys(this, message);
}

void Client::lost() {
  open_ = false;
  closing_ = true;
  queue_.erase(queue_.begin() + (writing_ ? 1 : 0), queue_.end());
  queued_bytes_ = queue_.empty() ? 0 : queue_.front()->size();
  if (role_ == Role::control) {
    if (const auto session = session_.lock()) session->controller_lost(this);
  }
}

void Client::send(std::shared_ptr<const std::string> message) {
  if (!open_ || closing_) return;
  if (queued_bytes_ + message->size() > kMaxQueued) {
    // Too far behind: everything not yet on its way is replaced by the screen as it is now (for
    // a seat's view, by where its seat stands).
    for (std::size_t i = writing_ ? 1 : 0; i < queue_.size(); ++i) {
      queued_bytes_ -= queue_[i]->size();
    }
    queue_.erase(queue_.begin() + (writing_ ? 1 : 0), queue_.end());
    const auto session = session_.lock();
    const std::optional<std::string> screen =
        !session                ? std::nullopt
        : role_ == Role::seat ? session->seat_standing(seat_)
                                : session->screen_message();
    if (!screen) return;
    message = std::make_shared<const std::string>(*screen);
  }
  queued_bytes_ += message->size();
  queue_.push_back(std::move(message));
  pump();
}

void Client::finish(std::string_view text) {
  send(std::make_shared<const std::string>(wire::encode_text('X', text)));
  close(websocket::close_code::normal);
}

void Client::close(websocket::close_code code) {
  if (!open_ || closing_) return;
  closing_ = true;
  close_code_ = code;
  pump();
  // A controlling page thrown out takes its session with it, as a page that closed does.
  if (code != websocket::close_code::normal && role_ == Role::control) {
    if (const auto session = session_.lock()) session->controller_refused();
  }
}

void Client::pump() {
  if (writing_ || !open_) return;
  if (queue_.empty()) {
    if (!closing_) return;
    open_ = false;
    std::visit([&](auto& ws) {
      ws.async_close(close_code_, [self = shared_from_this()](beast::error_code) { self->lost(); });
    }, ws_);
    return;
  }
  writing_ = true;
  const std::shared_ptr<const std::string> message = queue_.front();
  auto written = [self = shared_from_this(), message](beast::error_code ec, std::size_t) {
    self->writing_ = false;
    self->queued_bytes_ -= message->size();
    self->queue_.pop_front();
    if (ec) {
      self->lost();
      return;
    }
    self->pump();
  };
  std::visit([&](auto& ws) { ws.async_write(boost::asio::buffer(*message), std::move(written)); },
             ws_);
}

}  // namespace felt::web
