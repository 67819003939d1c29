// The record as a whole: its fields in declaration order, as the diagnostic text shows them.
#include "client/app/game_struct.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include "torvu-test/source_dir.hpp"

namespace varlen::client::app_test {
namespace {

// The top-level "name: value" entries of a record text "Name { a: 1, b: X { .. }, c: "t, }" }".
std::vector<std::pair<std::string, std::string>> record_entries(const std::string& text,
                                                                std::string_view name) {
  std::vector<std::pair<std::string, std::string>> entries;
  const std::string head = std::string(name) + " { ";
  // Text of another record gives an empty list, so a caller's comparison or size check fails
  // instead of reading wrong entries.
  if (!text.starts_with(head) || !text.ends_with(" }")) return entries;
  const std::string body = text.substr(head.size(), text.size() - head.size() - 2);
  // A comma separates entries only outside brackets and quotes. `depth` counts open brackets of
  // the three kinds together and `in_text` marks a quoted part, where brackets do not count.
  int depth = 0;
  bool in_text = false;
  usize start = 0;
  // Cuts the entry from `start` up to `end` at its first ": ", so a nested value such as "X { a: 1
  // }" keeps its own colons. An entry without a colon becomes a name with an empty value.
  auto take = [&](usize end) {
    const std::string entry = body.substr(start, end - start);
    const usize colon = entry.find(": ");
    entries.emplace_back(entry.substr(0, colon), colon == std::string::npos ? "" : entry.substr(colon + 2));
  };
  for (usize i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_text) {
      // Steps over the character after a backslash as well, so an escaped quote does not end the
      // text.
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_text = false;
      continue;
    }
    if (c == '"')
      in_text = true;
    else if (c == '{' || c == '[' || c == '(')
      ++depth;
    else if (c == '}' || c == ']' || c == ')')
      --depth;
    else if (c == ',' && depth == 0 && body.compare(i, 2, ", ") == 0) {
      take(i);
      // The next entry begins after both the comma and the space.
      start = i + 2;
    }
  }
  // No separator follows the last entry, so it is taken here.
  take(body.size());
  return entries;
}

// The expected names come from a table with one number and name to a row. The table is checked
// first, then the record's text is compared with it, so a field that is added, removed or moved
// fails until the table agrees.
TEST(GameRecord, TheDiagnosticTextNamesEveryFieldInDeclarationOrder) {
  std::ifstream table(torvu::test::source_dir() / "client/tests/app/data/game_field_names.txt");
  ASSERT_TRUE(table);
  std::vector<std::string> expected;
  std::set<int> numbers;
  std::string line;
  while (std::getline(table, line)) {
    // Blank rows and rows starting with # carry no field.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    int number = 0;
    std::string name;
    row >> number >> name;
    EXPECT_TRUE(numbers.insert(number).second) << "number " << number << " twice";
    // The numbers must run from 1 without gaps. The name is not yet in the list, hence the 1 added
    // to its size.
    EXPECT_EQ(number, static_cast<int>(expected.size()) + 1) << name;
    expected.push_back(name);
  }
  // Ends the test on a wrong count, before the first and last numbers are read from the set.
  ASSERT_EQ(expected.size(), kGameFieldCount);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), static_cast<int>(kGameFieldCount));

  const Game game;
  const auto entries = record_entries(game.debug(), "Game");
  std::vector<std::string> names;
  for (const auto& [name, value] : entries) names.push_back(name);
  // Comparing whole lists checks names, count and order together.
  EXPECT_EQ(names, expected);
}

TEST(GameRecord, ValuesPrintInTheRecordNotation) {
  Game game;
  game.game_state = GameState::LoadingMap;
  game.player = PlayerController::local(800);
  // The quotes inside the path must be escaped in the output, and the splitting in
  // `record_entries` must get past them too.
  game.map_scene.current_map_path = "data/maps/a \"b\"/map.glb";
  game.tick_sounds.pending_land_sound = 2.5f;
  // One above what 64 bits can hold, plus 5: a sum cut to 64 bits would print 5.
  game.frame_stats.update_ns_accum = (u128(1) << 64) + 5;
  std::map<std::string, std::string> values;
  for (auto& [name, value] : record_entries(game.debug(), "Game")) values[name] = value;
  EXPECT_EQ(values["game_state"], "LoadingMap");
  EXPECT_EQ(values["current_map_path"], R"(Some("data/maps/a \"b\"/map.glb"))");
  EXPECT_EQ(values["pending_land_sound"], "Some(2.5)");
  // This test does not set the phase timer, the network, the free camera position or the team, so
  // their checks hold the starting values of a new record.
  EXPECT_EQ(values["phase_timer"], "15.0");
  EXPECT_EQ(values["network"], "None");
  EXPECT_EQ(values["update_ns_accum"], "18446744073709551621");
  EXPECT_EQ(values["free_cam_position"], "[0.0, 5.0, 0.0]");
  EXPECT_EQ(values["local_team"], "Spectator");

  const std::string& player = values["player"];
  // The value of one entry is itself a record text, so the same function takes it apart level by
  // level: first the controller, then its state.
  const auto player_fields = record_entries(player, "PlayerController");
  ASSERT_EQ(player_fields.size(), 2u) << player;
  EXPECT_EQ(player_fields[0].first, "state");
  EXPECT_EQ(player_fields[1].first, "weapons");
  const auto state = record_entries(player_fields[0].second, "PlayerState");
  // The count together with the first and last names notices a field added at either end or
  // dropped from the middle.
  ASSERT_EQ(state.size(), 19u) << player_fields[0].second;
  EXPECT_EQ(state[0].first, "position");
  EXPECT_EQ(state[2], (std::pair<std::string, std::string>{"yaw", "3.1415927"}));
  EXPECT_EQ(state[18].first, "air_feet_lift");
  EXPECT_EQ(player_fields[1].second, game.player.weapons.debug());
}

// The named requests the effects and the remote players queue print as the tuples they were,
// so the diagnostic text reads as it always has.
TEST(GameRecord, QueuedRequestsPrintAsTheTuplesOfTheirValues) {
  Game game;
  // An optional request prints as Some(...), while the queues below print as lists in square
  // brackets, even with a single element.
  game.effects.pending_muzzle_flash = MuzzleFlashRequest{{1, 2, 3}, {0, 0, 1}, FlashParams{}};
  game.effects.pending_tracers.push_back({{0, 1, 2}, {3, 4, 5}, 900.0f, WeaponType::Rifle});
  game.effects.pending_blood_vfx.push_back({{0, 1.5f, 0}, {1, 0, 0}, true});
  // The surface prints as its type with a number, SurfaceMaterial(2) for wood, unlike the weapon
  // of the tracer, which prints as a bare name.
  game.effects.pending_impact_particles.push_back({{1, 0, 0}, 0.25f, game::SurfaceMaterial::Wood, {0, 1, 0}});
  game.remote_events.pending_ragdolls.push_back({PlayerId(7), {1, 2, 3}, 0.5f, {0, 0, -1}, 300.0f, {4, 0, 0}});
  std::map<std::string, std::string> values;
  for (auto& [name, value] : record_entries(game.debug(), "Game")) values[name] = value;
  EXPECT_EQ(values["pending_muzzle_flash"], "Some(([1.0, 2.0, 3.0], [0.0, 0.0, 1.0], FlashParams { .. }))");
  EXPECT_EQ(values["pending_tracers"], "[([0.0, 1.0, 2.0], [3.0, 4.0, 5.0], 900.0, Rifle)]");
  EXPECT_EQ(values["pending_blood_vfx"], "[([0.0, 1.5, 0.0], [1.0, 0.0, 0.0], true)]");
  EXPECT_EQ(values["pending_impact_particles"], "[([1.0, 0.0, 0.0], 0.25, SurfaceMaterial(2), [0.0, 1.0, 0.0])]");
  EXPECT_EQ(values["pending_ragdolls"], "[(PlayerId(7), [1.0, 2.0, 3.0], 0.5, [0.0, 0.0, -1.0], 300.0, [4.0, 0.0, 0.0])]");
}

TEST(GameRecord, ScreenStatesPrintTheirNamesInOrder) {
  const std::vector<std::string_view> names = {"MainMenu",      "SettingsMenu", "CrosshairEditor",
                                               "ServerBrowser", "Handshaking",  "LoadingMap",
                                               "JoiningGame",   "Playing"};
  // The index is turned into the state, so the list must follow the values of the enum from 0
  // upward. A state inserted in the middle shifts the later names and fails here.
  for (usize i = 0; i < names.size(); ++i) EXPECT_EQ(game_state_name(static_cast<GameState>(i)), names[i]);
  EXPECT_EQ(sizeof(GameState), 1u);
}

}  // namespace
}  // namespace varlen::client::app_test
