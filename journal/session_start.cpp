// See session_start.h.
#include "journal/session_start.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "journal/exact_number.h"

namespace felt::journal {

// Reduces a statistics file to a short text that shows whether it has changed, and keeps a
// three-line note beside it. The starting state joins that digest to the exact count the caller
// passes in. Writing, reading and removing the note all take its path from one function, so they
// agree on the place. A failed write or removal is not reported, and an incomplete note reads as
// none.
std::string file_digest(std::optional<std::string_view> bytes) {
  if (!bytes) return "";
  // FNV-1a, 64 bits, with the length: enough to tell two states of a small text file apart.
  std::uint64_t h = 14695981039346656037ull;
  // Unsigned, so that a byte above 127 is not sign-extended into the upper bits of h.
  for (const unsigned char c : *bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[48];
  // At most 20 digits, a colon and 16 hex digits, so 48 bytes are enough. An empty file gives
  // 0:cbf29ce484222325, the starting value untouched.
  std::snprintf(text, sizeof text, "%zu:%016llx", bytes->size(),
                static_cast<unsigned long long>(h));
  return text;
}

std::optional<std::string> read_statistics_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Copying an empty file sets failbit on bytes, not badbit on in, so it comes back as empty text
  // and not as none.
  if (in.bad()) return std::nullopt;
  return bytes.str();
}

StartingFile starting_file(const std::filesystem::path& file, Double count_to_date) {
  const std::optional<std::string> bytes = read_statistics_file(file);
  return {file, file_digest(bytes ? std::optional<std::string_view>(*bytes) : std::nullopt),
          exact_text(count_to_date)};
}

std::filesystem::path unjournalled_note_for(const std::filesystem::path& statistics_file) {
  return statistics_file.parent_path() /
         ("." + statistics_file.filename().string() + ".unjournalled");
}

void write_unjournalled_note(const std::filesystem::path& statistics_file,
                             const UnjournalledNote& note) {
  const std::filesystem::path target = unjournalled_note_for(statistics_file);
  std::filesystem::path temporary = target;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << note.journal << '\n' << note.session << '\n' << note.started_at << '\n';
    // Flushed before the test so that a full disk shows here, and an earlier note then stays in
    // place.
    out.flush();
    if (!out) return;
  }
  std::error_code ignored;
  std::filesystem::rename(temporary, target, ignored);
}

std::optional<UnjournalledNote> read_unjournalled_note(
    const std::filesystem::path& statistics_file) {
  std::ifstream in(unjournalled_note_for(statistics_file));
  UnjournalledNote note;
  std::string session;
  if (!std::getline(in, note.journal) || !std::getline(in, session) ||
      !std::getline(in, note.started_at))
    return std::nullopt;
  try {
    note.session = std::stoll(session);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return note;
}

void remove_unjournalled_note(const std::filesystem::path& statistics_file) {
  std::error_code ignored;
  std::filesystem::remove(unjournalled_note_for(statistics_file), ignored);
}

}  // namespace felt::journal
