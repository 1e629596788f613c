// The keno table's listener that writes the journal: the session with every card as it was
// loaded, each bet, name and cancel as a command, and each game with its twenty numbers, every
// card's outcome and the house figures after it. A fault turns the journal off (journal.h); the
// table never hears of it.
#pragma once

#include <filesystem>

#include "journal/journal.h"
#include "keno/table_events.h"

namespace felt::journal {

class KenoRecorder : public keno::TableEvents {
 public:
  // `statistics_file`: the file the table loads, whose state the session starts from (none: not
  // recorded).
  explicit KenoRecorder(Journal& journal, std::filesystem::path statistics_file = {})
      : journal_(journal), statistics_file_(std::move(statistics_file)) {}

  void on_start(const keno::KenoGame& game, Int16 seed) override;
  void on_bet(const keno::KenoGame& game, int card) override;
  void on_name(const keno::KenoGame& game, int card) override;
  void on_cancel(const keno::KenoGame& game, int card) override;
  void on_draw(const keno::KenoGame& game, const keno::DrawOutcome& draw) override;
  void on_end(const keno::KenoGame& game, keno::TableEnd how) override;
  void on_saved(const keno::KenoGame& game) override;

 private:
  Journal& journal_;
  std::filesystem::path statistics_file_;
};

}  // namespace felt::journal
