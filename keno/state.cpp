// Reading and writing "KENO.DAT". Field order and kinds follow the file as the game has always
// written it; only the line ends and the closing end-of-file mark shape the text, and the reader
// does not depend on them. The field syntax itself belongs to the console's data files.
#include "keno/state.h"

#include "console/console.h"

namespace felt::keno {

namespace {

constexpr int kFile = 1;
constexpr std::string_view kFileName = "KENO.DAT";

}  // namespace

int held_spots(const Card& card) {
  int count = 0;
  while (count < kSlots && card.spots[count + 1] != 0) ++count;
  return count;
}

void load_state(KenoGame& game, Console& con) {
  con.open_data_file("I", kFile, kFileName);
  con.read_field_list(kFile, header_fields(game));
  if (!game.scores_saved) {
    con.close_files();
    game.games_today = 0;
    game.house_pl_today = 0;
    return;
  }
  for_each_group_after_header(
      [&](bool, const auto& fields) { con.read_field_list(kFile, fields); }, game);
  con.close_files();
  // Before anything reads the fields: the file may have been edited by hand.
  bring_into_range(game);
}

namespace {

// Every field of the file, to an output already open as kFile.
void write_state(const KenoGame& game, DataFiles& files) {
  files.write_field_list(kFile, false, header_fields(game));
  for_each_group_after_header(
      [&](bool line_end, const auto& fields) { files.write_field_list(kFile, line_end, fields); },
      game);
}

}  // namespace

void save_state(const KenoGame& game, Console& con) {
  con.open_data_file("O", kFile, kFileName);
  write_state(game, con.files());
  con.close_files();
}

std::string kept_scores_image(const KenoGame& game) {
  KenoGame kept = game;
  kept.scores_saved = true;  // what Y at the end question does before saving
  DataFiles files;
  files.open_memory_output(kFile);
  write_state(kept, files);
  return files.take_memory_output(kFile);
}

}  // namespace felt::keno
