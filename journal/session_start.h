// What a session started from and what it leaves when its journal fails, so that the lobby never
// writes an older statistics file over a newer one:
// - At its start a table records a digest of its statistics file's bytes (and its count to date)
//   with the session. Before the lobby writes a resume point back, the file must still be the one
//   the session started from.
// - A table whose journal fails after its session began plays on, and will save what the journal
//   does not hold. It leaves a note beside its statistics file (".CRAPS.DAT.unjournalled") naming
//   the journal and the session; the lobby then offers no resume for that session. At the table's
//   end the session is marked in the journal instead when it can be written again.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "console/number.h"

namespace felt::journal {

// A digest of a statistics file's bytes ("" for none: the file is missing). Not a defence against
// anyone who may write the file, only a sure sign that it changed.
std::string file_digest(std::optional<std::string_view> bytes);

// The whole file, or none when it cannot be read.
std::optional<std::string> read_statistics_file(const std::filesystem::path& file);

// What a session's statistics file was when the table loaded it.
struct StartingFile {
  std::filesystem::path file;
  std::string digest;       // file_digest of its bytes
  std::string count_exact;  // the rolls or games to date then, as exact_text writes them
};

// The statistics file as a table loaded it, with `count_to_date` (rolls or games).
StartingFile starting_file(const std::filesystem::path& file, Double count_to_date);

struct UnjournalledNote {
  std::string journal;  // the journal's absolute path
  std::int64_t session = 0;
  std::string started_at;  // with the number, tells the session from a later one of that number
};

std::filesystem::path unjournalled_note_for(const std::filesystem::path& statistics_file);
// Written whole (a temporary file renamed into place); a failure is not the table's concern.
void write_unjournalled_note(const std::filesystem::path& statistics_file,
                             const UnjournalledNote& note);
std::optional<UnjournalledNote> read_unjournalled_note(
    const std::filesystem::path& statistics_file);
void remove_unjournalled_note(const std::filesystem::path& statistics_file);

}  // namespace felt::journal
