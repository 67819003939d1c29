// The member tables of the game state and the player number: the game answers its 18 reflected
// names only, however many members it holds.
#include <gtest/gtest.h>

#include "client/app/game_struct.hpp"
#include "game/player_id_reflect.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-test/field_rows.hpp"

namespace varlen::client::game_member_table_test {
namespace {
using namespace torvu::field_rows;

TEST(GameMemberTables, TheGameAndThePlayerNumberConform) {
  const TypeRow rows[] = {
      {"Game",
       &make<Game>,
       {{"pose_twist_log"},
        {"pose_gun_log"},
        {"last_refund_weapon_input"},
        {"shift_held"},
        {"bomb_beep_elapsed"},
        {"pickup_prompt_text"},
        {"weight_text"},
        {"utility_count_text"},
        {"voice_speakers_text"},
        {"voice_speakers_panel"},
        {"my_assists"},
        {"my_flash_assists"},
        {"my_team_flashes"},
        {"my_enemies_flashed"},
        {"my_score"},
        {"bomb_death_flash_timer"},
        {"probe_sent_at"},
        {"crosshair_visual_dirty"}},
       {},
       // Members of the game that are not reflected.
       {"ambient_sounds", "hdri_probes", "0"}},
      {"PlayerId", &make<varlen::game::PlayerId>, {{"0"}}, {}, {"id", "1", "value"}},
  };
  check_rows(rows);
}

// The game's three keyed maps, reached by name: the two pose logs by player number, the probe
// times by text. Each takes only its own key and value types; what goes in through reflection is
// in the member, a second insertion under the same key hands the first value back, and the walk
// by position finds the entry.
TEST(GameMemberTables, TheGamesKeyedMapsAreReachedByNameAsMaps) {
  using game::PlayerId;
  Game game;
  struct Row {
    std::string_view name;
    std::string_view type_name;
    std::function<torvu::ReflectBox()> key;
    std::function<torvu::ReflectBox()> wrong_key;
    std::function<std::optional<f32>()> held;
  };
  const Row rows[] = {
      {"pose_twist_log", torvu::type_name_v<torvu::KeyedMap<PlayerId, f32>>,
       [] { return torvu::make_reflect_box(PlayerId(7)); }, [] { return torvu::make_reflect_box(u32{7}); },
       [&]() -> std::optional<f32> {
         const auto it = game.figures.pose_twist_log.find(PlayerId(7));
         return it == game.figures.pose_twist_log.end() ? std::nullopt : std::optional(it->second);
       }},
      {"pose_gun_log", torvu::type_name_v<torvu::KeyedMap<PlayerId, f32>>,
       [] { return torvu::make_reflect_box(PlayerId(7)); }, [] { return torvu::make_reflect_box(u32{7}); },
       [&]() -> std::optional<f32> {
         const auto it = game.figures.pose_gun_log.find(PlayerId(7));
         return it == game.figures.pose_gun_log.end() ? std::nullopt : std::optional(it->second);
       }},
      {"probe_sent_at", torvu::type_name_v<torvu::KeyedMap<std::string, f32>>,
       [] { return torvu::make_reflect_box(std::string("probe-3")); },
       [] { return torvu::make_reflect_box(torvu::ImmutableString("probe-3")); },
       [&]() -> std::optional<f32> {
         const auto it = game.menu.probe_sent_at.find("probe-3");
         return it == game.menu.probe_sent_at.end() ? std::nullopt : std::optional(it->second);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool reached = false;
    torvu::ReflectMut::of(game).field_mut(row.name, [&](std::optional<torvu::ReflectMut> field) {
      ASSERT_TRUE(field);
      EXPECT_EQ(field->type_name(), row.type_name);
      field->as_hash_map_mut([&](std::optional<torvu::ReflectHashMapMut> map) {
        ASSERT_TRUE(map);
        EXPECT_FALSE(map->reflect_insert(row.key(), torvu::make_reflect_box(1.5f)));
        // A key or a value of another type leaves the map as it was.
        EXPECT_FALSE(map->reflect_insert(row.wrong_key(), torvu::make_reflect_box(9.0f)));
        EXPECT_FALSE(map->reflect_insert(row.key(), torvu::make_reflect_box(9.0)));
        ASSERT_EQ(map->reflect_len(), 1u);
        std::optional<torvu::ReflectBox> previous = map->reflect_insert(row.key(), torvu::make_reflect_box(2.5f));
        ASSERT_TRUE(previous);
        ASSERT_NE((*previous)->as_any_raw().downcast<f32>(), nullptr);
        EXPECT_EQ(*(*previous)->as_any_raw().downcast<f32>(), 1.5f);
        const auto entry = map->reflect_get_at(0);
        ASSERT_TRUE(entry);
        const torvu::ReflectBox key = row.key();
        EXPECT_EQ(entry->first.type_id(), key->type_id());
        EXPECT_EQ(*entry->second.as_any_raw().downcast<f32>(), 2.5f);
        EXPECT_FALSE(map->reflect_get_at(1));
        reached = true;
      });
    });
    EXPECT_TRUE(reached);
    EXPECT_EQ(row.held(), std::optional<f32>(2.5f));
  }
}

}  // namespace
}  // namespace varlen::client::game_member_table_test
