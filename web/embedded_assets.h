// The generated list of embedded files; read it through find_asset (web/assets.h).
#pragma once

#include <span>
#include <string_view>

namespace felt::web {

struct EmbeddedAsset {
  std::string_view name;
  std::string_view content_type;
  std::string_view bytes;
};

extern const std::span<const EmbeddedAsset> kEmbeddedAssets;

}  // namespace felt::web
