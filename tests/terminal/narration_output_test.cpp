// The line outputs of FELT_NARRATE: one line per narration line, the verbosity asked for, and a
// reader that is missing, full or gone costing lines but never the program (no hang, no SIGPIPE).
#include "terminal/narration_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "testing/files.h"

namespace felt {
namespace {

namespace fs = std::filesystem;
using Detail = NarrationLine::Detail;

NarrationLine line(std::string text, Detail detail = Detail::brief) {
  NarrationLine l;
  l.text = std::move(text);
  l.detail = detail;
  return l;
}

// Reads `fd` (non-blocking) until what was read ends with `ending`, or a generous deadline.
std::string read_until(int fd, const std::string& ending) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!got.ends_with(ending) && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

TEST(NarrationOutput, WritesOneLinePerNarrationLineWithTheDetailAskedFor) {
  const test::ScratchDirectory dir("narration");
  struct Case {
    Detail detail;
    std::string expected;
  };
  const Case kCases[] = {
      {Detail::brief, "earlier\nRoll 7: three and four.\nPlayer A, amount?\n"},
      {Detail::full,
       "earlier\nRoll 7: three and four.\nAlice wins 10 on the pass line.\nPlayer A, amount?\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.detail == Detail::brief ? "brief" : "full");
    const fs::path file = dir.path() / (c.detail == Detail::brief ? "brief.txt" : "full.txt");
    test::write_file(file, "earlier\n");  // appended to, never replaced
    const auto output =
        make_narration_output({NarrationSetting::Kind::file, file.string(), c.detail});
    ASSERT_NE(output, nullptr);
    output->say(line("Roll 7: three and four."));
    output->say(line("Alice wins 10 on the pass line.", Detail::full));
    // A line end inside the text would split the line for a reader that reads lines.
    output->say(line("Player A,\namount?"));
    EXPECT_EQ(test::read_file(file), c.expected);
  }
}

TEST(NarrationOutput, OffIsNoOutputAndAnOutputThatCannotBeMadeIsSaid) {
  EXPECT_EQ(make_narration_output({}), nullptr);
  const test::ScratchDirectory dir("narration");
  using Kind = NarrationSetting::Kind;
  const NarrationSetting kBad[] = {
      {Kind::file, (dir.path() / "no" / "such" / "dir.txt").string()},
      {Kind::file, dir.path().string()},  // a directory
      {Kind::fd, "987"},                  // not open
  };
  for (const NarrationSetting& s : kBad) {
    SCOPED_TRACE(s.target);
    EXPECT_THROW(make_narration_output(s), std::runtime_error);
  }
}

// A FIFO for a screen reader in another terminal: it may start after the table, stop, and come
// back. Without a reader nothing waits; once one is there it hears what follows, told how much it
// missed.
TEST(NarrationOutput, AFifoReaderMayComeLateAndGoAwayWithoutHarm) {
  const test::ScratchDirectory dir("narration");
  const fs::path fifo = dir.path() / "narration.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto output = make_narration_output({NarrationSetting::Kind::file, fifo.string()});
  ASSERT_NE(output, nullptr);

  output->say(line("nobody hears this"));  // returns: no reader is waited for
  output->say(line("nor this"));

  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  output->say(line("Roll 4: two and two."));
  EXPECT_EQ(read_until(reader, "two.\n"), "(2 lines missed)\nRoll 4: two and two.\n");

  // The reader goes: the next writes meet a pipe with no reader (EPIPE, and a SIGPIPE that
  // would end this test process if it got through).
  ::close(reader);
  output->say(line("gone 1"));
  output->say(line("gone 2"));

  reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  output->say(line("Seven out."));
  EXPECT_EQ(read_until(reader, "out.\n"), "(2 lines missed)\nSeven out.\n");
  ::close(reader);
}

// A reader that stopped reading: its pipe fills, and the table goes on, dropping lines.
TEST(NarrationOutput, APipeNobodyReadsDropsLinesInsteadOfStoppingTheTable) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const auto output = make_line_output(pipe_fds[1], true);
  const std::string text(1000, 'x');
  // Far more than a pipe holds (64 KiB by default): each say must return.
  for (int i = 0; i < 200; ++i) output->say(line(text));
  // Drain, then one more line arrives with the count of those dropped.
  ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
  std::string drained = read_until(pipe_fds[0], "\n");
  char buffer[65536];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) drained.append(buffer, n);
  const std::size_t kept = drained.size() / (text.size() + 1);
  ASSERT_GT(kept, 0u);
  ASSERT_LT(kept, 200u);
  EXPECT_EQ(drained, [&] {
    std::string s;
    for (std::size_t i = 0; i < kept; ++i) s += text + "\n";
    return s;
  }());
  output->say(line("back"));
  EXPECT_EQ(read_until(pipe_fds[0], "back\n"),
            "(" + std::to_string(200 - kept) + " lines missed)\nback\n");
  ::close(pipe_fds[0]);
}

}  // namespace
}  // namespace felt
