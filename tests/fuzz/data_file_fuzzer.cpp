// Arbitrary bytes as a statistics file and as number text: every read ends in a value or in one of
// the run-time errors a reader may raise, never in a crash or an out-of-bounds read.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "console/data_file.h"
#include "console/error.h"
#include "console/number_format.h"

namespace {

bool reader_error(int n) { return n == felt::kInputPastEnd || n == felt::kOverflow; }

std::filesystem::path scratch_file() {
  static const std::filesystem::path dir = [] {
    char tmpl[] = "/tmp/felt-fuzz-XXXXXX";
    const char* d = mkdtemp(tmpl);
    if (d == nullptr) std::abort();
    return std::filesystem::path(d);
  }();
  return dir / "FUZZ.DAT";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // The number reader on its own, in all three kinds.
  try { (void)felt::text_to_integer(bytes); } catch (const felt::RunTimeError& e) {
    if (e.number != felt::kOverflow) std::abort();
  }
  try { (void)felt::text_to_single(bytes); } catch (const felt::RunTimeError& e) {
    if (e.number != felt::kOverflow) std::abort();
  }
  try {
    const felt::Double d = felt::text_to_double(bytes);
    (void)felt::number_to_text(d);
  } catch (const felt::RunTimeError& e) {
    if (e.number != felt::kOverflow) std::abort();
  }

  // The field reader: the first byte chooses the kinds read, the rest is the file.
  if (size == 0) return 0;
  const std::uint8_t kinds = data[0];
  const auto path = scratch_file();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data() + 1, static_cast<std::streamsize>(size - 1));
  }
  felt::DataFiles files;
  files.open_data_file("I", 1, path.string());
  try {
    for (int i = 0; i < 400; ++i) {
      switch ((kinds >> (i % 4 * 2)) & 3) {
        case 0: { felt::Int16 v; files.read_field(1, v); break; }
        case 1: { felt::Single v; files.read_field(1, v); break; }
        case 2: { felt::Double v; files.read_field(1, v); break; }
        default: {
          std::string s;
          files.read_field(1, s);
          if (s.size() > 255) std::abort();
          break;
        }
      }
    }
  } catch (const felt::RunTimeError& e) {
    if (!reader_error(e.number)) std::abort();
  }
  files.close_files();
  return 0;
}
