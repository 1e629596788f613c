// The speech service's client path against a real speech-dispatcher, started by the test on its
// own socket and configuration with the espeak-ng voice, headless: its audio goes through ALSA's
// tee plugin (to the null device) into a FIFO that the test reads, so what the service played
// can be counted. Queued lines are all said in full; an interrupting line cancels what this
// client still says before it is queued (the server's own record of the conversation shows it:
// ALSA's null device takes samples at once, so a cut cannot be heard headless).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

#include "terminal/speech_output.h"
#include "testing/needed_tool.h"
#include "testing/process.h"

namespace felt {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::quoted;
using test::run_shell;

// The service's voice: 22050 samples a second, 16-bit mono.
constexpr double kBytesPerSecond = 22050 * 2;

bool accepts(const fs::path& socket_path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Reads the FIFO the service plays into, counting what it played.
class Listener {
 public:
  explicit Listener(const fs::path& fifo)
      : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK)), thread_([this] { run(); }) {}
  ~Listener() {
    stopping_ = true;
    thread_.join();
    ::close(fd_);
  }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  long bytes() const { return bytes_; }

 private:
  void run() {
    char buffer[8192];
    while (!stopping_) {
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, 50);
      const ssize_t n = (p.revents & POLLIN) != 0 ? ::read(fd_, buffer, sizeof buffer) : 0;
      if (n > 0) bytes_ += n;
      // With no writer the FIFO reads as ended until the service opens it again.
      if (n <= 0 && (p.revents & POLLHUP) != 0) std::this_thread::sleep_for(20ms);
    }
  }

  int fd_;
  std::atomic<long> bytes_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;  // last: starts once everything it uses exists
};

template <typename Condition>
bool wait_for(Condition condition, std::chrono::seconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

double spoken_bytes(const std::string& text) {
  const test::ShellRun run = run_shell("espeak-ng -v en --stdout " + quoted(text) +
                                       " | sox -t wav - -n stat 2>&1 | sed -n 's/^Length (seconds): *//p'");
  return std::atof(run.out.c_str()) * kBytesPerSecond;
}

class SpeechService : public ::testing::Test {
 protected:
  void SetUp() override {
    FELT_NEEDS_TOOL(run_shell("command -v speech-dispatcher >/dev/null").status == 0, "sound",
                    "speech-dispatcher");
    FELT_NEEDS_TOOL(fs::exists("/usr/lib/speech-dispatcher-modules/sd_espeak-ng"), "sound",
                    "speech-dispatcher-espeak-ng");
    FELT_NEEDS_TOOL(run_shell("command -v espeak-ng >/dev/null").status == 0, "sound",
                    "espeak-ng");
    dir = fs::temp_directory_path() / ("felt-speechd-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "run");
    fs::create_directories(dir / "log");
    fifo = dir / "played.raw";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    listener = std::make_unique<Listener>(fifo);
    std::ofstream(dir / "speechd.conf")
        << "AudioOutputMethod \"alsa\"\n"
        << "AudioALSADevice \"tee:null," << fifo.string() << ",raw\"\n"
        << "AddModule \"espeak-ng\" \"sd_espeak-ng\" "
           "\"/etc/speech-dispatcher/modules/espeak-ng.conf\"\n"
        << "DefaultModule espeak-ng\n"
        << "LogLevel 5\n";  // the conversation, read back below
    socket_path = dir / "run" / "speechd.sock";
    // Its own home and runtime directory: nothing of a desktop's service is found or disturbed.
    const test::ShellRun started = run_shell(
        "cd " + quoted(dir.string()) + "; HOME=" + quoted(dir.string()) +
        " XDG_RUNTIME_DIR=" + quoted((dir / "run").string()) +
        " speech-dispatcher --run-single --timeout 0 --config-dir " + quoted(dir.string()) +
        " --communication-method unix_socket --socket-path " + quoted(socket_path.string()) +
        " --pid-file " + quoted((dir / "run" / "pid").string()) + " --log-dir " +
        quoted((dir / "log").string()) + " </dev/null >" + quoted((dir / "server.out").string()) +
        " 2>&1 & echo $!");
    server = std::atoi(started.out.c_str());
    ASSERT_GT(server, 0);
    ASSERT_TRUE(wait_for([&] { return accepts(socket_path); }, 60s))
        << "speech-dispatcher did not answer on " << socket_path;
    ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + socket_path.string()).c_str(), 1);
  }

  void TearDown() override {
    ::unsetenv("SPEECHD_ADDRESS");
    if (server > 0) ::kill(server, SIGTERM);
    listener.reset();
    fs::remove_all(dir);
  }

  // The server's record of what this client asked, in order.
  std::string conversation() const {
    std::ifstream in(dir / "log" / "speech-dispatcher.log");
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path dir, fifo, socket_path;
  int server = -1;
  std::unique_ptr<Listener> listener;
};

NarrationLine line(std::string text, NarrationLine::Urgency urgency) {
  NarrationLine l;
  l.text = std::move(text);
  l.urgency = urgency;
  return l;
}

TEST_F(SpeechService, QueuedLinesAreSaidInFullAndAnInterruptCancelsFirst) {
  const std::string roll =
      "Roll twelve: four and three, seven. Seven out. Alice loses ten on the pass line; Bob "
      "wins ten on don't pass.";
  const std::string point = "Point is six.";
  const std::string prompt = "Player A, amount?";
  const double roll_bytes = spoken_bytes(roll), point_bytes = spoken_bytes(point),
               prompt_bytes = spoken_bytes(prompt);
  SpeechOutput speech({.sound = nullptr});
  using enum NarrationLine::Urgency;

  // Queued: the second waits for the first, and both are said whole.
  speech.say(line(roll, queue));
  speech.say(line(point, queue));
  ASSERT_TRUE(speech.settle(30s));
  EXPECT_EQ(speech.voice(), "speech-dispatcher") << speech.why_off();
  ASSERT_TRUE(wait_for([&] { return listener->bytes() >= 0.9 * (roll_bytes + point_bytes); }, 60s))
      << "played " << listener->bytes() << " bytes of " << roll_bytes + point_bytes;

  // Interrupted: what this client still says is cancelled, then the prompt is said.
  const long before = listener->bytes();
  speech.say(line(roll, queue));
  speech.say(line(prompt, interrupt));
  ASSERT_TRUE(speech.settle(30s));
  ASSERT_TRUE(wait_for([&] { return listener->bytes() - before >= 0.9 * prompt_bytes; }, 60s));
  const std::string said = conversation();
  const std::size_t roll_at = said.rfind(roll), cancel_at = said.rfind("CANCEL SELF"),
                    prompt_at = said.rfind(prompt);
  ASSERT_NE(prompt_at, std::string::npos) << said;
  ASSERT_NE(cancel_at, std::string::npos) << said;
  EXPECT_LT(roll_at, cancel_at) << said;
  EXPECT_LT(cancel_at, prompt_at) << said;
  // Queued lines were never cancelled.
  EXPECT_EQ(said.find("CANCEL"), cancel_at) << said;
}

}  // namespace
}  // namespace felt
