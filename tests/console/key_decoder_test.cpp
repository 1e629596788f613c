#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace felt {
namespace {

struct Case {
  std::string bytes;
  KeyEvent key;
};

constexpr KeyEvent ext(int scan) { return {0, static_cast<std::uint8_t>(scan)}; }

std::string describe(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 27) out += "ESC ";
    else if (c < 32 || c >= 127) out += "\\" + std::to_string(c) + " ";
    else out += std::string(1, static_cast<char>(c)) + " ";
  }
  return out;
}

const std::vector<Case> kSequences = {
    // Home in every variant
    {"\x1bOH", ext(71)}, {"\x1b[H", ext(71)}, {"\x1b[1~", ext(71)}, {"\x1b[7~", ext(71)},
    // End
    {"\x1bOF", ext(79)}, {"\x1b[F", ext(79)}, {"\x1b[4~", ext(79)}, {"\x1b[8~", ext(79)},
    // F1-F4: SS3, VT220, and "1" as an explicit unmodified parameter
    {"\x1bOP", ext(59)}, {"\x1bOQ", ext(60)}, {"\x1bOR", ext(61)}, {"\x1bOS", ext(62)},
    {"\x1b[11~", ext(59)}, {"\x1b[12~", ext(60)}, {"\x1b[13~", ext(61)}, {"\x1b[14~", ext(62)},
    {"\x1b[1P", ext(59)},
    // the Linux console's F1-F5
    {"\x1b[[A", ext(59)}, {"\x1b[[B", ext(60)}, {"\x1b[[C", ext(61)}, {"\x1b[[D", ext(62)},
    {"\x1b[[E", ext(63)},
    // F5-F10 (16 is skipped by the terminals)
    {"\x1b[15~", ext(63)}, {"\x1b[17~", ext(64)}, {"\x1b[18~", ext(65)}, {"\x1b[19~", ext(66)},
    {"\x1b[20~", ext(67)}, {"\x1b[21~", ext(68)},
    // Shift+Tab
    {"\x1b[Z", ext(15)}, {"\x1b\t", ext(15)},
    // cursor keys, normal and application mode
    {"\x1b[A", ext(72)}, {"\x1b[B", ext(80)}, {"\x1b[C", ext(77)}, {"\x1b[D", ext(75)},
    {"\x1bOA", ext(72)}, {"\x1bOB", ext(80)}, {"\x1bOC", ext(77)}, {"\x1bOD", ext(75)},
    // the other PC extended keys a keyboard has
    {"\x1b[2~", ext(82)}, {"\x1b[3~", ext(83)}, {"\x1b[5~", ext(73)}, {"\x1b[6~", ext(81)},
    {"\x1b[23~", ext(133)}, {"\x1b[24~", ext(134)},
    // the numeric keypad in application mode: Enter, digits, operators
    {"\x1bOM", {13, 28}}, {"\x1bOp", {'0', 0}}, {"\x1bOy", {'9', 0}}, {"\x1bOn", {'.', 0}},
    {"\x1bOk", {'+', 0}}, {"\x1bOm", {'-', 0}},
};

const std::vector<Case> kSingleBytes = {
    {"\r", {13, 28}},
    {"\n", {10, 0}},  // Ctrl+J is a letter of its own, never a second Return
    {"\x7f", {8, 14}}, {"\b", {8, 14}},      // Backspace in both forms
    {"\t", {9, 15}}, {" ", {32, 57}},
    {std::string(1, '\0'), {0, 3}},            // Ctrl+@, the PC's Ctrl+2
    {"\x01", {1, 0}}, {"\x03", {3, 0}}, {"\x0f", {15, 0}}, {"\x1a", {26, 0}},  // Ctrl+letters
    {"a", {'a', 0}}, {"Z", {'Z', 0}}, {"7", {'7', 0}}, {"~", {'~', 0}},
    // UTF-8 characters that the PC set has
    {"\xc3\xa9", {130, 0}},          // e acute
    {"\xe2\x94\x80", {196, 0}},      // box line
    {"\xe2\x98\xba", {1, 0}},        // face
    {"\xc2\xa0", {255, 0}},          // no-break space
};

TEST(KeyDecoder, WholeSequencesGivePcKeys) {
  for (const Case& c : kSequences) {
    const DecodeResult r = decode_key(c.bytes);
    EXPECT_EQ(r.status, DecodeStatus::complete) << describe(c.bytes);
    EXPECT_EQ(r.key, c.key) << describe(c.bytes) << " gave " << int(r.key.code) << "/"
                            << int(r.key.scan);
    EXPECT_EQ(r.length, c.bytes.size()) << describe(c.bytes);
  }
}

TEST(KeyDecoder, SequencesFedOneByteAtATimeNeedMoreUntilTheLast) {
  for (const Case& c : kSequences) {
    for (std::size_t n = 1; n < c.bytes.size(); ++n) {
      EXPECT_EQ(decode_key(c.bytes.substr(0, n)).status, DecodeStatus::need_more)
          << describe(c.bytes) << " cut after " << n;
    }
  }
  // A multi-byte character too.
  EXPECT_EQ(decode_key("\xe2\x94").status, DecodeStatus::need_more);
}

TEST(KeyDecoder, SingleBytesAndCharacters) {
  for (const Case& c : kSingleBytes) {
    const DecodeResult r = decode_key(c.bytes);
    EXPECT_EQ(r.status, DecodeStatus::complete) << describe(c.bytes);
    EXPECT_EQ(r.key.code, c.key.code) << describe(c.bytes);
    if (c.key.scan != 0) {
      EXPECT_EQ(r.key.scan, c.key.scan) << describe(c.bytes);
    }
    EXPECT_EQ(r.length, c.bytes.size()) << describe(c.bytes);
  }
}

TEST(KeyDecoder, KeyFollowedByMoreInputUsesOnlyItsBytes) {
  const DecodeResult r = decode_key("\x1b[Aabc");
  EXPECT_EQ(r.key, ext(72));
  EXPECT_EQ(r.length, 3u);
  EXPECT_EQ(decode_key("xy").length, 1u);
}

TEST(KeyDecoder, LoneEscWaitsUnlessTheInputHasEnded) {
  EXPECT_EQ(decode_key("\x1b").status, DecodeStatus::need_more);
  const DecodeResult r = decode_key("\x1b", true);
  EXPECT_EQ(r.status, DecodeStatus::complete);
  EXPECT_EQ(r.key, (KeyEvent{27, 1}));
  EXPECT_EQ(r.length, 1u);
}

TEST(KeyDecoder, EscBeforeAByteThatStartsNoSequenceIsEsc) {
  for (const std::string bytes : {"\x1bx", "\x1b\x1b", "\x1b" "1", "\x1b\r"}) {
    const DecodeResult r = decode_key(bytes);
    EXPECT_EQ(r.status, DecodeStatus::complete) << describe(bytes);
    EXPECT_EQ(r.key.code, 27) << describe(bytes);
    EXPECT_EQ(r.length, 1u) << describe(bytes);  // the next byte is a key of its own
  }
}

TEST(KeyDecoder, UnfinishedSequenceAtTheEndOfInputIsEsc) {
  for (const std::string bytes : {"\x1b[", "\x1bO", "\x1b[1", "\x1b[[", "\x1b[15"}) {
    const DecodeResult r = decode_key(bytes, true);
    EXPECT_EQ(r.status, DecodeStatus::complete) << describe(bytes);
    EXPECT_EQ(r.key.code, 27) << describe(bytes);
    EXPECT_EQ(r.length, 1u) << describe(bytes);
  }
}

TEST(KeyDecoder, UnknownSequencesAreConsumedWhole) {
  // Modified keys, unknown finals and unknown numbers: skipped so no stray characters follow.
  for (const std::string bytes : {"\x1b[1;2P", "\x1b[1;5A", "\x1b[15;2~", "\x1b[99~",
                                  "\x1b[?25h", "\x1bOz", "\x1bO2P", "\x1b[[Z", "\x1b[ q"}) {
    const DecodeResult r = decode_key(bytes + "a");
    EXPECT_EQ(r.status, DecodeStatus::unknown) << describe(bytes);
    EXPECT_EQ(r.length, bytes.size()) << describe(bytes);
  }
}

// Parameter bytes that never end are no key: past the longest sequence a terminal sends, what has
// come is dropped, instead of waiting (and scanning it all again) with every further byte.
TEST(KeyDecoder, OverLongSequencesAreDroppedAtTheLimit) {
  for (const std::string start : {"\x1b[", "\x1bO"}) {
    std::string bytes = start;
    DecodeResult r;
    while ((r = decode_key(bytes)).status == DecodeStatus::need_more && bytes.size() < 1000) {
      bytes += '1';
    }
    EXPECT_EQ(r.status, DecodeStatus::unknown) << describe(start);
    EXPECT_EQ(r.length, bytes.size()) << describe(start);
    EXPECT_LE(bytes.size(), 32u) << describe(start);
  }
}

TEST(KeyDecoder, BrokenSequenceLeavesTheOddByteToBeReadAlone) {
  const DecodeResult r = decode_key("\x1b[1\r");
  EXPECT_EQ(r.status, DecodeStatus::unknown);
  EXPECT_EQ(r.length, 3u);
}

TEST(KeyDecoder, Utf8WithoutAPcGlyphOrBrokenIsIgnored) {
  struct Bad {
    std::string bytes;
    std::size_t length;
  };
  const Bad cases[] = {
      {"\xe2\x82\xac", 3},  // the euro sign is not in the set
      {"\x80", 1},          // a stray continuation byte
      {"\xff", 1},          // never valid
      {"\xc3" "a", 1},      // a lead byte without its continuation
  };
  for (const Bad& c : cases) {
    const DecodeResult r = decode_key(c.bytes);
    EXPECT_EQ(r.status, DecodeStatus::unknown) << describe(c.bytes);
    EXPECT_EQ(r.length, c.length) << describe(c.bytes);
  }
  EXPECT_EQ(decode_key("\xe2\x94", true).status, DecodeStatus::unknown);
}

TEST(KeyDecoder, EmptyInputNeedsMore) {
  EXPECT_EQ(decode_key("").status, DecodeStatus::need_more);
}

}  // namespace
}  // namespace felt
