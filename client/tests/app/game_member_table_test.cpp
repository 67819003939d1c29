// The member tables of the game state and the player number: the game answers its 18 reflected
// names only, however many members it holds.
#include <gtest/gtest.h>

#include "client/app/game_struct.hpp"
#include "game/player_id_reflect.hpp"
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

}  // namespace
}  // namespace varlen::client::game_member_table_test
