// lobby --export; see export.h.
#include "lobby/export.h"

#include <filesystem>
#include <ostream>

#include "statistics/csv_export.h"

namespace felt {

// Only a finished export returns 0; both handlers fall through to the last return, so a failure
// that throws gives 1 as well.
int export_journal(const std::optional<std::filesystem::path>& file, const std::string& dir,
                   std::ostream& out, std::ostream& err, bool progress) {
  if (!file) {
    // run_journal_tool swaps exactly this opening "lobby: " for the name the user typed, so every
    // message here begins with it.
    err << "lobby: the journal of play is off (FELT_JOURNAL=off)\n";
    return 1;
  }
  // A bare felt.db is shown as ./felt.db, so the reader sees that the current directory is meant.
  const std::string shown = file->has_parent_path() ? file->string() : "./" + file->string();
  try {
    const auto written = journal::export_csv(*file, dir, [&](const std::filesystem::path& f) {
      if (progress) err << "lobby: writing " << f.string() << " ..." << std::endl;
    });
    if (!written) {
      err << "lobby: no journal of play in " << shown << " yet; nothing exported\n";
      return 1;
    }
    for (const auto& path : *written) out << path.string() << "\n";
    return 0;
  } catch (const journal::ExportError& e) {
    err << "lobby: cannot write the export: " << e.what() << "\n";
  } catch (const std::exception& e) {
    err << "lobby: cannot read the journal of play " << shown << ": " << e.what() << "\n";
  }
  return 1;
}

}  // namespace felt
