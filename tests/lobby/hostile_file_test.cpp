// A hand-edited statistics file must not reach memory outside the game. Every field of a saved
// CRAPS.DAT and KENO.DAT is set in turn to values no game writes (negative, zero, huge,
// fractional, beyond 16 bits ...); each file then goes through the game in this process on the
// headless back end, so the sanitizer build watches every step: start-up, the house panel and a
// few bets through real keys, a roll or a draw, the end question answered Y, and a start-up on
// what the game saved, which must load without error and write the same bytes again.
// The file layer may refuse a value outright (a number beyond its field's kind is "Overflow"):
// that clean run-time error is the only other outcome allowed.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "testing/headless_backend.h"
#include "craps/craps.h"
#include "keno/keno.h"
#include "tests/craps/craps_fixture.h"

namespace felt::test {
namespace {

using craps::test::read_file;
using felt::test::ScratchDirectory;
using craps::test::write_file;

constexpr int kOverflow = 6;
constexpr int kInputPastEnd = 62;

// Where one field of a statistics file lies: a number up to its blank or line end, or a name
// with its quotation marks.
struct Field {
  std::size_t begin;
  std::size_t end;
  bool name;
};

std::vector<Field> fields_of(const std::string& bytes) {
  std::vector<Field> fields;
  std::size_t i = 0;
  const auto blank = [](char c) { return c == ' ' || c == '\r' || c == '\n'; };
  while (i < bytes.size() && bytes[i] != '\x1a') {
    if (blank(bytes[i])) {
      ++i;
    } else if (bytes[i] == '"') {
      const std::size_t close = bytes.find('"', i + 1);
      fields.push_back({i, close + 1, true});
      i = close + 1;
    } else {
      const std::size_t begin = i;
      while (i < bytes.size() && !blank(bytes[i]) && bytes[i] != '\x1a') ++i;
      fields.push_back({begin, i, false});
    }
  }
  return fields;
}

std::string with_field(const std::string& bytes, const Field& f, std::string_view value) {
  const std::string text = f.name ? "\"" + std::string(value) + "\"" : std::string(value);
  return bytes.substr(0, f.begin) + text + bytes.substr(f.end);
}

const char* const kHostileNumbers[] = {
    // negative: indices below the first entry
    "-1", "-114", "-1200", "-32768",
    // zero, just past the tables, the top of 16 bits
    "0", "30", "101", "32767",
    // beyond 16 bits: Overflow in an integer field, a real elsewhere
    "-32769",
    // fractional, also with a whole part a game would take for a spot, a box or a point
    "2.5", "4.5", "-4.5", "6.25",
    // the edges of single precision, and beyond it
    "1E38", "-1E38", "1D300",
};

const char* const kHostileNames[] = {
    "",                                   // nothing
    "A much longer name than any seat",   // past its width
    "\f\a\r\n\t\x1c\x1d\x1e\x1f\b",       // screen controls: clear, bell, new lines, cursor moves
    "\x01\x7f\xff",                       // outside the letters a name is typed with
};

struct Group {
  const char* what;
  int first;  // field numbers, 1-based, as the file counts them
  int last;
};

// Runs `body` with `keys` as the keys typed at each wait; a routine still waiting when the keys
// run out simply stops there.
template <class Body>
void with_keys(HeadlessBackend& backend, const std::vector<KeyEvent>& keys, Body body) {
  for (const KeyEvent& k : keys) backend.script(k);
  try {
    body();
  } catch (const ScriptEnded&) {
  }
}

std::vector<KeyEvent> repeat(KeyEvent k, int n) { return std::vector<KeyEvent>(n, k); }

std::vector<KeyEvent> joined(std::initializer_list<std::vector<KeyEvent>> parts) {
  std::vector<KeyEvent> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One craps bet: the player's letter, the amount, the marker moved by `moves` and placed. A
// locked seat sends the rest to the betting wait, where those keys only beep; Esc leaves a
// marker whose spot is not allowed just now.
std::vector<KeyEvent> craps_bet(char letter, const char* amount, std::vector<KeyEvent> moves) {
  std::vector<KeyEvent> keys{key::ch(letter)};
  for (const char* d = amount; *d; ++d) keys.push_back(key::ch(*d));
  keys.push_back(key::kReturn);
  keys.insert(keys.end(), moves.begin(), moves.end());
  keys.push_back(key::kReturn);
  keys.push_back(key::kEsc);
  return keys;
}

// The house panel, a few bets, a roll, and the end question answered Y. Seats B to E keep what
// the file gave them (a travelled come bet, a hardway, a bet taken down, a box bet), so the roll
// settles what was loaded; A's pass line bet is locked while the point is on, so its entry tests
// the lock; F to H place new bets.
std::vector<KeyEvent> craps_turn() {
  return joined({
      {key::f(1), key::kEsc},
      craps_bet('A', "10", {key::kEnd}),                                       // box cars
      craps_bet('F', "10", {key::kEnd}),                                       // box cars
      craps_bet('G', "5", {key::f(3)}),                                        // come
      craps_bet('H', "100", joined({{key::kEnd}, repeat(key::kLeft, 24)})),    // box 8 to come
      {key::kSpace, key::f(10), key::ch('y')},
  });
}

// One card: its letter, the bet and the spots, Esc to finish.
std::vector<KeyEvent> keno_card(char letter, const char* bet, std::vector<const char*> spots) {
  std::vector<KeyEvent> keys{key::ch(letter)};
  for (const char* d = bet; *d; ++d) keys.push_back(key::ch(*d));
  keys.push_back(key::kReturn);
  for (const char* spot : spots) {
    for (const char* d = spot; *d; ++d) keys.push_back(key::ch(*d));
    keys.push_back(key::kReturn);
  }
  keys.push_back(key::kEsc);
  return keys;
}

std::vector<KeyEvent> keno_turn() {
  return joined({
      {key::f(1), key::kEsc},
      keno_card('a', "5", {"10", "20", "80"}),
      keno_card('o', "20", {}),  // Esc at the first spot keeps the card's spots
      {key::kSpace, key::f(10), key::ch('y')},
  });
}

// What a game needs for the trial: its file, its keys, its start-up and its save.
struct GameRoutines {
  const char* file;
  std::vector<KeyEvent> turn;
  void (*run)(Console&);                 // start-up, then betting waits
  void (*load_and_save)(Console&);       // the file read, then written back
  void (*start_up_and_save)(Console&);  // the same with the table drawn between
};

const GameRoutines kCraps{"CRAPS.DAT", craps_turn(),
                          [](Console& con) {
                            craps::CrapsGame game;
                            craps::run_craps(game, con);
                          },
                          [](Console& con) {
                            craps::CrapsGame game;
                            craps::load_state(game, con);
                            craps::save_state(game, con);
                          },
                          [](Console& con) {
                            craps::CrapsGame game;
                            craps::start_up(game, con);
                            craps::save_state(game, con);
                          }};

const GameRoutines kKeno{"KENO.DAT", keno_turn(),
                         [](Console& con) {
                           keno::KenoGame game;
                           keno::run_keno(game, con);
                         },
                         [](Console& con) {
                           keno::KenoGame game;
                           keno::load_state(game, con);
                           keno::save_state(game, con);
                         },
                         [](Console& con) {
                           keno::KenoGame game;
                           keno::start_up(game, con);
                           keno::save_state(game, con);
                         }};

// The meaningful bytes of a statistics file: up to and including its end-of-file mark.
std::string up_to_end_mark(const std::string& bytes) {
  const std::size_t mark = bytes.find('\x1a');
  return mark == std::string::npos ? bytes : bytes.substr(0, mark + 1);
}

// Runs `routine` on a fresh console with `file` as the statistics file. False after a run-time
// error, which may only be the file layer refusing a number, with the file left as it was.
bool loads(const GameRoutines& g, const std::string& file, void (*routine)(Console&)) {
  write_file(g.file, file);
  HeadlessBackend backend;
  Console con{backend, Pacing{0}};
  try {
    routine(con);
    return true;
  } catch (const RunTimeError& e) {
    EXPECT_TRUE(e.number == kOverflow || e.number == kInputPastEnd)
        << "run-time error " << e.number;
    EXPECT_EQ(read_file(g.file), file) << "the refused file is left alone";
    return false;
  }
}

// One hostile file through one game. The table it loads as is written out first: a table already
// played in this run (most hostile values load as the same table) is not played again, since the
// same table, keys and clock play the same way.
void play_through(const GameRoutines& g, const std::string& file, std::set<std::string>& played) {
  if (!loads(g, file, g.load_and_save)) return;
  if (!played.insert(up_to_end_mark(read_file(g.file))).second) return;

  write_file(g.file, file);
  {
    HeadlessBackend backend;
    Console con{backend, Pacing{0}};
    bool saved = false;
    try {
      with_keys(backend, g.turn, [&] { g.run(con); });
    } catch (const ProgramStarted&) {
      saved = true;
    } catch (const RunTimeError& e) {
      ADD_FAILURE() << "run-time error " << e.number << " while playing";
      return;
    }
    ASSERT_TRUE(saved) << "the turn did not reach the end question";
  }
  const std::string saved = up_to_end_mark(read_file(g.file));
  if (!loads(g, saved, g.start_up_and_save)) {
    ADD_FAILURE() << "the game's own file fails to load";
    return;
  }
  EXPECT_EQ(up_to_end_mark(read_file(g.file)), saved) << "what the game saved loads unchanged";
}

// Thousands of files are written here, each synced to disk as it is closed: a directory in memory,
// where the system has one, keeps that cheap.
std::filesystem::path scratch_base() {
  const std::filesystem::path in_memory = "/dev/shm";
  std::error_code ignored;
  return std::filesystem::is_directory(in_memory, ignored) ? in_memory
                                                           : std::filesystem::temp_directory_path();
}

void every_field(const GameRoutines& g, const char* golden, const Group& group) {
  ScratchDirectory dir("hostile", scratch_base());
  const std::string file = read_file(std::filesystem::path(FELT_TEST_DATA) / golden);
  const std::vector<Field> fields = fields_of(file);
  ASSERT_GE(fields.size(), static_cast<std::size_t>(group.last)) << golden;
  std::set<std::string> played;
  for (int n = group.first; n <= group.last; ++n) {
    const Field& f = fields[static_cast<std::size_t>(n - 1)];
    const auto values = f.name ? std::vector<const char*>(std::begin(kHostileNames),
                                                          std::end(kHostileNames))
                               : std::vector<const char*>(std::begin(kHostileNumbers),
                                                          std::end(kHostileNumbers));
    for (const char* value : values) {
      SCOPED_TRACE(::testing::Message() << g.file << " field " << n << " (" << group.what
                                        << ") = \"" << value << "\"");
      play_through(g, with_field(file, f, value), played);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// The groups follow the files' layout; each is one test so that they run side by side.
struct GroupCase {
  const GameRoutines* game;
  const char* golden;
  Group group;
};

const GroupCase kGroups[] = {
    {&kCraps, "craps_saved_game.dat", {"totals, today and the shooter", 1, 16}},
    {&kCraps, "craps_saved_game.dat", {"player records", 17, 72}},
    {&kCraps, "craps_saved_game.dat", {"roll history", 73, 172}},
    {&kCraps, "craps_saved_game.dat", {"names", 173, 180}},
    {&kKeno, "keno_saved.dat", {"totals and card records", 1, 81}},
    {&kKeno, "keno_saved.dat", {"spots of cards A to G", 82, 186}},
    {&kKeno, "keno_saved.dat", {"spots of cards H to O", 187, 306}},
    {&kKeno, "keno_saved.dat", {"last draw and names", 307, 341}},
};

void PrintTo(const GroupCase& c, std::ostream* os) {
  *os << c.game->file << " fields " << c.group.first << " to " << c.group.last << " ("
      << c.group.what << ")";
}

class HostileField : public ::testing::TestWithParam<GroupCase> {};

TEST_P(HostileField, GamePlaysSavesAndReloads) {
  const GroupCase& c = GetParam();
  every_field(*c.game, c.golden, c.group);
}

INSTANTIATE_TEST_SUITE_P(StatisticsFiles, HostileField, ::testing::ValuesIn(kGroups),
                         [](const ::testing::TestParamInfo<GroupCase>& row) {
                           const GroupCase& c = row.param;
                           return std::string(c.game == &kCraps ? "Craps" : "Keno") + "Fields" +
                                  std::to_string(c.group.first) + "To" +
                                  std::to_string(c.group.last);
                         });

}  // namespace
}  // namespace felt::test
