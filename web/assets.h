// The page's files, built into felt-web: nothing is read from disk or the network at run time.
#pragma once

#include <optional>
#include <string_view>

namespace felt::web {

struct Asset {
  std::string_view content_type;
  std::string_view bytes;
};

// The file called `name` ("index.html", "felt.js" ...), or nothing. Names are looked up, never
// used as paths.
std::optional<Asset> find_asset(std::string_view name);

}  // namespace felt::web
