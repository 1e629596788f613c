// The craps table's listener that writes the journal: the session with every seat as it was
// loaded, each bet, name and cancel as a command, and each roll with every seat's outcome, its
// money steps and the house figures after it. A fault turns the journal off (journal.h); the
// table never hears of it.
#pragma once

#include "craps/table_events.h"
#include "journal/journal.h"

namespace felt::journal {

class CrapsRecorder : public craps::TableEvents {
 public:
  explicit CrapsRecorder(Journal& journal) : journal_(journal) {}

  void on_start(const craps::CrapsGame& game, Int16 seed) override;
  void on_bet(const craps::CrapsGame& game, int player) override;
  void on_name(const craps::CrapsGame& game, int player) override;
  void on_cancel(const craps::CrapsGame& game, int player) override;
  void on_roll(const craps::CrapsGame& game, const craps::RollOutcome& roll) override;
  void on_end(const craps::CrapsGame& game, craps::TableEnd how) override;
  void on_saved(const craps::CrapsGame& game) override;

 private:
  Journal& journal_;
};

}  // namespace felt::journal
