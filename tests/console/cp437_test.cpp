#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace felt {
namespace {

struct Glyph {
  std::uint8_t code;
  const char* utf8;
  char ascii;
};

// The codes the games draw, and the ends of each block (a shifted row would show there).
const Glyph kGlyphs[] = {
    {0, " ", ' '},                                         // blank, not NUL
    {1, "\u263A", 'o'}, {2, "\u263B", 'O'},                // faces
    {4, "\u2666", '*'},                                    // diamond
    {8, "\u25D8", '#'},                                    // inverse bullet
    {15, "\u263C", '*'},                                   // sun
    {16, "\u25BA", '>'}, {17, "\u25C4", '<'},              // triangles
    {24, "\u2191", '^'}, {25, "\u2193", 'v'},              // arrows
    {31, "\u25BC", 'v'},
    {65, "A", 'A'}, {126, "~", '~'},
    {127, "\u2302", '^'},                                  // house
    {128, "\u00C7", 'C'}, {130, "\u00E9", 'e'},
    {179, "\u2502", '|'}, {186, "\u2551", '|'},            // vertical lines
    {196, "\u2500", '-'}, {205, "\u2550", '='},            // horizontal lines
    {191, "\u2510", '+'}, {192, "\u2514", '+'},            // corners
    {217, "\u2518", '+'}, {218, "\u250C", '+'},
    {201, "\u2554", '+'}, {188, "\u255D", '+'},
    {219, "\u2588", '#'},                                  // full block
    {224, "\u03B1", 'a'}, {254, "\u25A0", '#'},
    {255, "\u00A0", ' '},                                  // no-break space
};

TEST(Cp437, GlyphsAndAsciiStandIns) {
  for (const Glyph& g : kGlyphs) {
    EXPECT_EQ(cp437_to_utf8(g.code), g.utf8) << "code " << int(g.code);
    EXPECT_EQ(cp437_to_ascii(g.code), g.ascii) << "code " << int(g.code);
  }
}

TEST(Cp437, EveryCodeHasItsOwnPrintableGlyph) {
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const char32_t c = kCp437[code];
    EXPECT_TRUE(c >= 0x20 && c != 0x7F) << "code " << code << " maps to a control character";
    EXPECT_TRUE(seen.insert(c).second || code == 32) << "code " << code << " repeats a glyph";
    const unsigned char ascii = static_cast<unsigned char>(cp437_to_ascii(code));
    EXPECT_TRUE(ascii >= 0x20 && ascii < 0x7F) << "code " << code;
  }
}

}  // namespace
}  // namespace felt
