// Several listeners on one table: each hears every event, in the order they were added. The
// journal's recorder goes first, so what it records is exactly what it would hear alone, before
// any other listener (a narrator) has taken its time.
#pragma once

#include <vector>

#include "craps/table_events.h"

namespace felt::craps {

class TableEventsFanOut : public TableEvents {
 public:
  void add(TableEvents& listener) { listeners_.push_back(&listener); }

  void on_start(const CrapsGame& g, Int16 seed) override {
    for (TableEvents* l : listeners_) l->on_start(g, seed);
  }
  void on_bet(const CrapsGame& g, int player) override {
    for (TableEvents* l : listeners_) l->on_bet(g, player);
  }
  void on_name(const CrapsGame& g, int player) override {
    for (TableEvents* l : listeners_) l->on_name(g, player);
  }
  void on_cancel(const CrapsGame& g, int player) override {
    for (TableEvents* l : listeners_) l->on_cancel(g, player);
  }
  void on_roll(const CrapsGame& g, const RollOutcome& outcome) override {
    for (TableEvents* l : listeners_) l->on_roll(g, outcome);
  }
  void on_end(const CrapsGame& g, TableEnd how) override {
    for (TableEvents* l : listeners_) l->on_end(g, how);
  }
  void on_saved(const CrapsGame& g) override {
    for (TableEvents* l : listeners_) l->on_saved(g);
  }
  void on_prompt(const CrapsGame& g, int player, Prompt prompt) override {
    for (TableEvents* l : listeners_) l->on_prompt(g, player, prompt);
  }
  void on_marker(const CrapsGame& g, int player, Spot spot) override {
    for (TableEvents* l : listeners_) l->on_marker(g, player, spot);
  }
  void on_refused(const CrapsGame& g, int player, Refusal why) override {
    for (TableEvents* l : listeners_) l->on_refused(g, player, why);
  }

 private:
  std::vector<TableEvents*> listeners_;
};

}  // namespace felt::craps
