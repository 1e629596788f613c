// Several listeners on one table: each hears every event, in the order they were added. The
// journal's recorder goes first, so what it records is exactly what it would hear alone, before
// any other listener (a narrator) has taken its time.
#pragma once

#include <vector>

#include "keno/table_events.h"

namespace felt::keno {

class TableEventsFanOut : public TableEvents {
 public:
  void add(TableEvents& listener) { listeners_.push_back(&listener); }

  void on_start(const KenoGame& g, Int16 seed) override {
    for (TableEvents* l : listeners_) l->on_start(g, seed);
  }
  void on_bet(const KenoGame& g, int card) override {
    for (TableEvents* l : listeners_) l->on_bet(g, card);
  }
  void on_name(const KenoGame& g, int card) override {
    for (TableEvents* l : listeners_) l->on_name(g, card);
  }
  void on_cancel(const KenoGame& g, int card) override {
    for (TableEvents* l : listeners_) l->on_cancel(g, card);
  }
  void on_draw(const KenoGame& g, const DrawOutcome& outcome) override {
    for (TableEvents* l : listeners_) l->on_draw(g, outcome);
  }
  void on_end(const KenoGame& g, TableEnd how) override {
    for (TableEvents* l : listeners_) l->on_end(g, how);
  }
  void on_saved(const KenoGame& g) override {
    for (TableEvents* l : listeners_) l->on_saved(g);
  }
  void on_prompt(const KenoGame& g, int card, Prompt prompt) override {
    for (TableEvents* l : listeners_) l->on_prompt(g, card, prompt);
  }
  void on_spot(const KenoGame& g, int card, int slot) override {
    for (TableEvents* l : listeners_) l->on_spot(g, card, slot);
  }
  void on_refused(const KenoGame& g, int card, Refusal why, int number) override {
    for (TableEvents* l : listeners_) l->on_refused(g, card, why, number);
  }

 private:
  std::vector<TableEvents*> listeners_;
};

}  // namespace felt::keno
