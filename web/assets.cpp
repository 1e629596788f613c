// find_asset over the table that the build generates from web/page/ (web/page/embed_assets.cmake).
#include "web/assets.h"

#include "web/embedded_assets.h"

namespace felt::web {

std::optional<Asset> find_asset(std::string_view name) {
  for (const EmbeddedAsset& a : kEmbeddedAssets) {
    if (a.name == name) return Asset{a.content_type, a.bytes};
  }
  return std::nullopt;
}

}  // namespace felt::web
