// The files of the browser page, built into the program so that felt-web needs nothing beside
// itself at run time: the page, its script and stylesheet, and the font (web/page/).
#pragma once

#include <optional>
#include <string_view>

namespace felt::web {

struct Asset {
  std::string_view content_type;  // for the Content-Type header
  std::string_view bytes;
};

// The asset of this name ("index.html", "felt.js", "felt.css", "felt.woff2" or "felt.ttf"), or
// nothing. Names are compared whole: a name is never looked up as a path.
std::optional<Asset> find_asset(std::string_view name);

}  // namespace felt::web
