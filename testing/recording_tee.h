// A table listener for tests that play a table headless with the journal on: every event goes on
// to the real recorder, and each roll or game is also handed to the test, which keeps what the
// game itself reported to check the journal against.
#pragma once

#include <functional>

#include "craps/table_events.h"
#include "journal/craps_recorder.h"
#include "journal/keno_recorder.h"
#include "keno/table_events.h"

namespace felt::journal::test {

struct CrapsTee : craps::TableEvents {
  using Seen = std::function<void(const craps::CrapsGame&, const craps::RollOutcome&)>;
  CrapsTee(CrapsRecorder& r, Seen s) : recorder(r), seen(std::move(s)) {}
  void on_start(const craps::CrapsGame& g, Int16 seed) override { recorder.on_start(g, seed); }
  void on_bet(const craps::CrapsGame& g, int p) override { recorder.on_bet(g, p); }
  void on_name(const craps::CrapsGame& g, int p) override { recorder.on_name(g, p); }
  void on_cancel(const craps::CrapsGame& g, int p) override { recorder.on_cancel(g, p); }
  void on_roll(const craps::CrapsGame& g, const craps::RollOutcome& roll) override {
    seen(g, roll);
    recorder.on_roll(g, roll);
  }
  void on_end(const craps::CrapsGame& g, craps::TableEnd how) override { recorder.on_end(g, how); }
  void on_saved(const craps::CrapsGame& g) override { recorder.on_saved(g); }
  CrapsRecorder& recorder;
  Seen seen;
};

struct KenoTee : keno::TableEvents {
  using Seen = std::function<void(const keno::KenoGame&, const keno::DrawOutcome&)>;
  KenoTee(KenoRecorder& r, Seen s) : recorder(r), seen(std::move(s)) {}
  void on_start(const keno::KenoGame& g, Int16 seed) override { recorder.on_start(g, seed); }
  void on_bet(const keno::KenoGame& g, int c) override { recorder.on_bet(g, c); }
  void on_name(const keno::KenoGame& g, int c) override { recorder.on_name(g, c); }
  void on_cancel(const keno::KenoGame& g, int c) override { recorder.on_cancel(g, c); }
  void on_draw(const keno::KenoGame& g, const keno::DrawOutcome& draw) override {
    seen(g, draw);
    recorder.on_draw(g, draw);
  }
  void on_end(const keno::KenoGame& g, keno::TableEnd how) override { recorder.on_end(g, how); }
  void on_saved(const keno::KenoGame& g) override { recorder.on_saved(g); }
  KenoRecorder& recorder;
  Seen seen;
};

}  // namespace felt::journal::test
