// The craps table's listener that writes the journal: the session with every seat as it was
// loaded, each bet, name and cancel as a command, and each roll with every seat's outcome, its
// money steps and the house figures after it. A fault turns the journal off (journal.h); the
// table never hears of it.
#pragma once

#include <filesystem>

#include "craps/table_events.h"
#include "journal/journal.h"

namespace felt::journal {

class CrapsRecorder : public craps::TableEvents {
 public:
  // `statistics_file`: the file the table loads, whose state the session starts from (none: not
  // recorded).
  explicit CrapsRecorder(Journal& journal, std::filesystem::path statistics_file = {})
      : journal_(journal), statistics_file_(std::move(statistics_file)) {}

  void on_start(const craps::CrapsGame& game, Int16 seed) override;
  void on_bet(const craps::CrapsGame& game, int player) override;
  void on_name(const craps::CrapsGame& game, int player) override;
  void on_cancel(const craps::CrapsGame& game, int player) override;
  void on_roll(const craps::CrapsGame& game, const craps::RollOutcome& roll) override;
  void on_end(const craps::CrapsGame& game, craps::TableEnd how) override;
  void on_saved(const craps::CrapsGame& game) override;

 private:
  Journal& journal_;
  std::filesystem::path statistics_file_;
};

}  // namespace felt::journal
