#include "web/client.h"

#include <boost/asio/buffer.hpp>

#include "terminal/web_wire.h"
#include "web/session.h"

namespace felt::web {

namespace beast = boost::beast;
namespace websocket = beast::websocket;

Client::Client(beast::tcp_stream stream, Role role, std::shared_ptr<int> tally)
    : ws_(std::move(stream)), role_(role), tally_(std::move(tally)) {
  if (role_ == Role::view) ++*tally_;
}

Client::~Client() {
  if (role_ == Role::view) --*tally_;
}

void Client::accept(Request request,
                    std::function<void(const std::shared_ptr<Client>&, bool ok)> opened) {
  request_ = std::move(request);
  beast::get_lowest_layer(ws_).expires_never();
  // Pings find a page that vanished without closing (a phone gone out of range).
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = std::chrono::seconds(30);
  timeouts.idle_timeout = std::chrono::seconds(60);
  timeouts.keep_alive_pings = true;
  ws_.set_option(timeouts);
  ws_.read_message_max(kMaxIncoming);
  ws_.binary(true);
  ws_.async_accept(request_, [self = shared_from_this(), opened = std::move(opened)](
                                 beast::error_code ec) {
    if (ec) {
      opened(self, false);
      return;
    }
    self->open_ = true;
    opened(self, true);
    if (self->open_) self->read();
  });
}

void Client::read() {
  ws_.async_read(incoming_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
    if (ec) {
      self->lost();
      return;
    }
    if (!self->ws_.got_binary()) {
      self->close(websocket::close_code::policy_error);
      return;
    }
    std::string message = beast::buffers_to_string(self->incoming_.data());
    self->incoming_.consume(self->incoming_.size());
    self->on_message(std::move(message));
    if (self->open_ && !self->closing_) self->read();
  });
}

void Client::on_message(std::string message) {
  if (!wire::decode_keys(message)) {
    close(websocket::close_code::policy_error);
    return;
  }
  if (role_ != Role::control) return;  // a spectator's keys do nothing
  if (const auto session = session_.lock()) session->keys(message);
}

void Client::lost() {
  open_ = false;
  closing_ = true;
  queue_.erase(queue_.begin() + (writing_ ? 1 : 0), queue_.end());
  queued_bytes_ = queue_.empty() ? 0 : queue_.front()->size();
  if (role_ == Role::control) {
    if (const auto session = session_.lock()) session->controller_gone();
  }
}

void Client::send(std::shared_ptr<const std::string> message) {
  if (!open_ || closing_) return;
  if (queued_bytes_ + message->size() > kMaxQueued) {
    // Too far behind: everything not yet on its way is replaced by the screen as it is now.
    for (std::size_t i = writing_ ? 1 : 0; i < queue_.size(); ++i) {
      queued_bytes_ -= queue_[i]->size();
    }
    queue_.erase(queue_.begin() + (writing_ ? 1 : 0), queue_.end());
    const auto session = session_.lock();
    const std::optional<std::string> screen =
        session ? session->screen_message() : std::nullopt;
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
    if (const auto session = session_.lock()) session->controller_gone();
  }
}

void Client::pump() {
  if (writing_ || !open_) return;
  if (queue_.empty()) {
    if (!closing_) return;
    open_ = false;
    ws_.async_close(close_code_, [self = shared_from_this()](beast::error_code) { self->lost(); });
    return;
  }
  writing_ = true;
  const std::shared_ptr<const std::string> message = queue_.front();
  ws_.async_write(boost::asio::buffer(*message),
                  [self = shared_from_this(), message](beast::error_code ec, std::size_t) {
                    self->writing_ = false;
                    self->queued_bytes_ -= message->size();
                    self->queue_.pop_front();
                    if (ec) {
                      self->lost();
                      return;
                    }
                    self->pump();
                  });
}

}  // namespace felt::web
