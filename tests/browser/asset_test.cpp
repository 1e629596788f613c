// The page's files as felt-web serves them: each name the page asks for is there with its content
// type, and nothing else is (a name is never a path).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "web/assets.h"

namespace felt::web {
namespace {

TEST(WebAssets, EveryFileThePageLoadsIsThereWithItsType) {
  struct Case {
    std::string_view name;
    std::string_view content_type;
    std::string_view starts_with;
  };
  const Case kCases[] = {
      {"index.html", "text/html; charset=utf-8", "<!DOCTYPE html>"},
      {"felt.js", "text/javascript; charset=utf-8", "// The browser side of felt-web"},
      {"felt.css", "text/css; charset=utf-8", "/* The table screen"},
      {"felt.woff2", "font/woff2", "wOF2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::optional<Asset> a = find_asset(c.name);
    if (!a && c.name == "felt.woff2") {
      // Built without fontTools: the whole font as TrueType instead.
      const std::optional<Asset> ttf = find_asset("felt.ttf");
      ASSERT_TRUE(ttf);
      EXPECT_EQ(ttf->content_type, "font/ttf");
      continue;
    }
    ASSERT_TRUE(a);
    EXPECT_EQ(a->content_type, c.content_type);
    EXPECT_TRUE(a->bytes.starts_with(c.starts_with)) << a->bytes.substr(0, 40);
  }
}

TEST(WebAssets, ThePageRefersOnlyToItsOwnFiles) {
  const std::string_view page = find_asset("index.html")->bytes;
  EXPECT_NE(page.find("src=\"assets/felt.js\""), std::string_view::npos);
  EXPECT_NE(page.find("href=\"assets/felt.css\""), std::string_view::npos);
  for (const std::string_view name : {"index.html", "felt.js", "felt.css"}) {
    SCOPED_TRACE(name);
    const std::string_view text = find_asset(name)->bytes;
    EXPECT_EQ(text.find("http://"), std::string_view::npos);  // nothing from the network
    EXPECT_EQ(text.find("https://"), std::string_view::npos);
    EXPECT_EQ(text.find("//cdn"), std::string_view::npos);
  }
}

TEST(WebAssets, TheScriptCarriesTheWholeGlyphTable) {
  const std::string_view script = find_asset("felt.js")->bytes;
  EXPECT_EQ(script.find("@FELT_CP437_GLYPHS@"), std::string_view::npos);
  // Code 1, the face, and code 219, the full block, as the console's table has them.
  EXPECT_NE(script.find("\\u263A\\u263B\\u2665"), std::string_view::npos);
  EXPECT_NE(script.find("\\u2588\\u2584\\u258C"), std::string_view::npos);
}

TEST(WebAssets, NamesAreMatchedWholeNeverAsPaths) {
  for (const std::string_view name :
       {"", "index", "INDEX.HTML", "/index.html", "./felt.js", "../felt.css", "assets/felt.js",
        "felt.js/", "felt.js?x", "embedded_assets.cpp"}) {
    EXPECT_FALSE(find_asset(name)) << '"' << name << '"';
  }
  EXPECT_FALSE(find_asset(std::string_view("felt.js\0", 8)));
}

}  // namespace
}  // namespace felt::web
