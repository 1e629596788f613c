// Arbitrary terminal bytes through the key decoder: it always makes progress, asks for more only
// at the end of the buffer, and decides everything once the input has ended.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (const bool ended : {false, true}) {
    std::string_view buf = rest;
    while (!buf.empty()) {
      const felt::DecodeResult r = felt::decode_key(buf, ended);
      if (r.status == felt::DecodeStatus::need_more) {
        if (ended) std::abort();
        break;  // a prefix at the end: the back end waits for more bytes
      }
      if (r.length == 0 || r.length > buf.size()) std::abort();
      buf.remove_prefix(r.length);
    }
  }
  return 0;
}
