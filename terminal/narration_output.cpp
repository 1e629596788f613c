// The line outputs of FELT_NARRATE and the factory that picks an output. Writes are bounded in
// time: a descriptor is polled for room before each write, and a FIFO is opened without waiting,
// so a screen reader's pipe that fills up or closes costs lines, never the game.
#include "terminal/narration_output.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

namespace felt {
namespace {

// One line of the text: a newline inside it would split it in two for a reader that reads lines.
std::string line_of(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  }
  if (out.size() >= PIPE_BUF) out.resize(PIPE_BUF - 1);
  out += '\n';
  return out;
}

// write(2) with SIGPIPE held back: a reader gone away shows as EPIPE, and the signal it raised is
// taken before it is let through again.
ssize_t write_without_sigpipe(int fd, const char* bytes, std::size_t size) {
  sigset_t pipe_only;
  sigset_t before;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
  const ssize_t written = ::write(fd, bytes, size);
  const int error = errno;
  if (written < 0 && error == EPIPE) {
    const timespec no_wait{};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return written;
}

enum class Delivery { written, no_room, gone };

// All of `line`, waiting at most `wait` in all for room. A line partly written when time runs out
// is finished without waiting longer than that again (a half line would join the next one).
Delivery deliver(int fd, const std::string& line, std::chrono::milliseconds wait) {
  std::size_t done = 0;
  bool started = false;
  while (done < line.size()) {
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(wait.count()));
    if (ready < 0 && errno == EINTR) continue;
    // A line is at most PIPE_BUF bytes, which a pipe takes whole or not at all; a line begun
    // elsewhere (a terminal, a socket) and stuck there means the reader has stopped for good.
    if (ready == 0) return started ? Delivery::gone : Delivery::no_room;
    if (ready < 0 || (p.revents & (POLLERR | POLLNVAL)) != 0) return Delivery::gone;
    const ssize_t n = write_without_sigpipe(fd, line.data() + done, line.size() - done);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return Delivery::gone;
    }
    done += static_cast<std::size_t>(n);
    started = true;
  }
  return Delivery::written;
}

class LineOutput : public NarrationOutput {
 public:
  // `reopen` finds the descriptor again once it is gone (a FIFO's next reader); none: gone is
  // for good.
  LineOutput(int fd, bool owned, std::optional<std::filesystem::path> reopen)
      : fd_(fd), owned_(owned), reopen_(std::move(reopen)) {}
  ~LineOutput() override { close_fd(); }
  LineOutput(const LineOutput&) = delete;
  LineOutput& operator=(const LineOutput&) = delete;

  void say(const NarrationLine& line) override {
    if (fd_ < 0 && reopen_) open_fifo();
    if (fd_ < 0) {
      ++missed_;
      return;
    }
    if (missed_ > 0) {
      const std::string notice = "(" + std::to_string(missed_) + " lines missed)\n";
      if (!send(notice)) {
        ++missed_;
        return;
      }
      missed_ = 0;
    }
    if (!send(line_of(line.text))) ++missed_;
  }

 private:
  bool send(const std::string& text) {
    // While lines are being dropped, nobody reads: no waiting until one goes through again.
    const Delivery d = deliver(fd_, text, missed_ > 0 ? std::chrono::milliseconds{0}
                                                      : kNarrationWriteWait);
    if (d == Delivery::gone) close_fd();
    return d == Delivery::written;
  }

  void open_fifo() {
    // Without O_NONBLOCK, opening a FIFO for writing waits for a reader, maybe for ever; with it,
    // ENXIO says there is none yet.
    fd_ = ::open(reopen_->c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    owned_ = true;
  }

  void close_fd() {
    if (fd_ >= 0 && owned_) ::close(fd_);
    fd_ = -1;
  }

  int fd_;
  bool owned_;
  std::optional<std::filesystem::path> reopen_;
  long missed_ = 0;  // lines dropped since the last one delivered
};

// Lets through only the detail asked for.
class DetailFilter : public NarrationOutput {
 public:
  DetailFilter(std::unique_ptr<NarrationOutput> inner, NarrationLine::Detail most)
      : inner_(std::move(inner)), most_(most) {}
  void say(const NarrationLine& line) override {
    if (line.detail == NarrationLine::Detail::full && most_ == NarrationLine::Detail::brief) return;
    inner_->say(line);
  }

 private:
  std::unique_ptr<NarrationOutput> inner_;
  NarrationLine::Detail most_;
};

[[noreturn]] void cannot(const std::string& what, int error) {
  throw std::runtime_error("narration: " + what + ": " + std::strerror(error));
}

}  // namespace

std::unique_ptr<NarrationOutput> make_line_output(int fd, bool owned) {
  return std::make_unique<LineOutput>(fd, owned, std::nullopt);
}

std::unique_ptr<NarrationOutput> make_line_file_output(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) {
    // No reader yet (ENXIO) is no mistake: one may come. Any other failure is said now.
    const int fd = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno != ENXIO) cannot("cannot write " + file.string(), errno);
    return std::make_unique<LineOutput>(fd, true, file);
  }
  const int fd =
      ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) cannot("cannot write " + file.string(), errno);
  return std::make_unique<LineOutput>(fd, true, std::nullopt);
}

std::unique_ptr<NarrationOutput> make_narration_output(const NarrationSetting& setting,
                                                       AudioOutput* sound) {
  using Kind = NarrationSetting::Kind;
  (void)sound;
  std::unique_ptr<NarrationOutput> output;
  switch (setting.kind) {
    case Kind::off:
      return nullptr;
    case Kind::speech:
      // SPEECH OUTPUT GOES HERE (speech-dispatcher, espeak-ng, recorded with `sound`). Until it
      // is written, speech narrates nothing.
      return nullptr;
    case Kind::file:
      output = make_line_file_output(setting.target);
      break;
    case Kind::fd: {
      const int fd = std::stoi(setting.target);
      if (::fcntl(fd, F_GETFD) < 0) cannot("descriptor " + setting.target + " is not open", errno);
      output = make_line_output(fd, false);
      break;
    }
  }
  return std::make_unique<DetailFilter>(std::move(output), setting.detail);
}

}  // namespace felt
