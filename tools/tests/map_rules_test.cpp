/*
 * Pins down how a shape's name is turned into a surface tag, a wallbang softness or a mesh role,
 * and which breaches the map checker reports. The name helpers get literal names from tables,
 * while the checker gets map descriptions written as text, which must go through
 * parse_map_description first. Problems are compared as whole vectors, so their number, order,
 * subject and exact wording are fixed, and a reworded message must be changed here as well. The
 * same checker is finally run over the shipped maps.
 */
#include "varlen-tools/map_rules.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "varlen-tools/map_library.hpp"

namespace varlen::tools {
namespace {

TEST(MapRules, SurfaceTagsCopySuffixesAndSoftness) {
  struct TagCase {
    std::string_view name;
    std::optional<std::string_view> tag;
  };
  // The tag is the whole token after a leading material_, whatever its case, and comes back in
  // lower case: MATERIAL_METAL_Rail_02 gives metal. The token ends at an underscore or a copy
  // suffix, so woodfloor and concrete2 match nothing, and neither does material_ further inside
  // the name.
  const TagCase tags[] = {
      {"material_wood_floor", "wood"},       {"Material_Wood.003", "wood"},  {"MATERIAL_METAL_Rail_02", "metal"},
      {"wall_material_wood", std::nullopt},  {"material_woodfloor", std::nullopt}, {"material_", std::nullopt},
      {"material_concrete2", std::nullopt},  {"material_cardboard_b_curtain_wallbang_400", "cardboard"},
  };
  for (const TagCase& c : tags) EXPECT_EQ(surface_tag(c.name), c.tag) << c.name;

  // Only a last dot followed by digits counts as a copy suffix, and only one is taken off:
  // Pillar.1.002 loses .002 and keeps .1.
  EXPECT_EQ(strip_copy_suffix("Pillar.001"), "Pillar");
  EXPECT_EQ(strip_copy_suffix("Pillar.1.002"), "Pillar.1");
  EXPECT_EQ(strip_copy_suffix("Pillar.abc"), "Pillar.abc");
  EXPECT_EQ(strip_copy_suffix("Pillar."), "Pillar.");

  struct SoftCase {
    std::string_view name;
    std::optional<u16> value;
    // Tells two empty results apart: a name without wallbang_ has no value and no error, a
    // malformed number has no value but an error.
    bool error;
  };
  // The number is read as decimal, so 0050 is 50, and a plus sign is allowed. 10000 would fit a
  // u16 and is still refused, so the upper limit lies below what the type can hold. In
  // wallbang_50.abc the ending is no copy suffix, stays in the token and spoils the number.
  const SoftCase softness[] = {
      {"Door_wallbang_50_oak", 50, false}, {"wallbang_15", 15, false},    {"WALLBANG_200.004", 200, false},
      {"wallbang_+50", 50, false},         {"wallbang_0050", 50, false},  {"plain_wall", std::nullopt, false},
      {"Wall_wallbang__50", std::nullopt, true}, {"wallbang_0", std::nullopt, true},
      {"wallbang_10000", std::nullopt, true},    {"wallbang_70000", std::nullopt, true},
      {"wallbang_-5", std::nullopt, true},       {"wallbang_50.abc", std::nullopt, true},
  };
  for (const SoftCase& c : softness) {
    const Softness s = wallbang_softness(c.name);
    EXPECT_EQ(s.value, c.value) << c.name;
    EXPECT_EQ(!s.error.empty(), c.error) << c.name;
  }
}

TEST(MapRules, MeshRolesFollowTheLoadersOrder) {
  struct Case {
    std::string_view name;
    MeshRole role;
  };
  // Several names fit more than one role, and these rows fix which wins: a kill zone beats glass,
  // a shadow blocker beats the glass prefix it starts with, and area_ beats the word spawn. A name
  // that fits no special role, such as Floor.002, is plain collision.
  const Case cases[] = {
      {"Kill_Zone_Glass_Window_Breakable", MeshRole::KillZone},
      {"glass_window_breakable_1", MeshRole::Glass},
      {"glass_window_breakable_shadow_blocker_1", MeshRole::NoCollisionMarker},
      {"bomb_zone_red_B", MeshRole::BombZoneRed},
      {"bomb_zone_blue_A", MeshRole::BombZoneBlue},
      {"bomb_marker_A", MeshRole::BombMarker},
      {"invisible_col_rim", MeshRole::InvisibleCollision},
      {"sky_dome", MeshRole::SkyDome},
      {"Area_Long_A.003", MeshRole::Area},
      {"area_spawn_room", MeshRole::Area},
      {"spawn_red_pad", MeshRole::NoCollisionMarker},
      {"ambience_-10_soft_outdoor_wind", MeshRole::NoCollisionMarker},
      {"hdri_default", MeshRole::NoCollisionMarker},
      {"no_col_lamp_head", MeshRole::VisualOnly},
      {"no_col_shader_bake_water", MeshRole::CustomShaderVisual},
      {"material_wood_crate", MeshRole::Collision},
      {"Floor.002", MeshRole::Collision},
  };
  for (const Case& c : cases) EXPECT_EQ(mesh_role(c.name), c.role) << c.name;
  // Case and copy suffix don't matter, but the name has to begin with spawn. An area with spawn
  // inside its name is refused here, though the checker still restricts where it may stand.
  EXPECT_TRUE(is_spawn_name("Spawn_RED.001"));
  EXPECT_FALSE(is_spawn_name("area_spawn_room"));
}

TEST(MapRules, SpawnYawIsAtan2OfTheTurnedForward) {
  MapShape spawn;
  // The unturned marker must give exactly zero, while a turn about Y returns as the same angle in
  // radians with its sign kept: 90 degrees is about 1.5708.
  EXPECT_EQ(spawn_yaw(spawn), 0.0f);
  spawn.rotation_degrees = {0, 90, 0};
  EXPECT_NEAR(spawn_yaw(spawn), std::numbers::pi_v<f32> / 2, 1e-6f);
  spawn.rotation_degrees = {0, -90, 0};
  EXPECT_NEAR(spawn_yaw(spawn), -std::numbers::pi_v<f32> / 2, 1e-6f);
}

// A small valid map, then one breach at a time.
TEST(MapRules, ReportsEveryBreachOfTheGamesRules) {
  // Both spawns are turned by 90 degrees because a yaw near zero is itself a breach. The final
  // newline matters too, since each case's text is appended straight after it.
  const std::string valid =
      "box material_concrete_floor size 20 1 20 at 0 -0.5 0\n"
      "marker spawn_red_0 at -5 0 0 rot 0 90 0\n"
      "marker spawn_blue_0 at 5 0 0 rot 0 -90 0\n"
      "volume hdri_default size 20 6 20 at 0 3 0\n";
  ASSERT_TRUE(parse_map_description(valid));
  EXPECT_EQ(check_map_rules(*parse_map_description(valid)), std::vector<MapRuleProblem>{});

  struct Case {
    std::string extra;
    // The first field is the shape at fault. It is empty when the breach belongs to the map as a
    // whole, such as a wrong count of markers.
    MapRuleProblem problem;
  };
  // Each row has to break one rule without touching another. The spawn at height 200, the first
  // value outside the half-open range, is therefore turned by 90 degrees to stay clear of the yaw
  // rule.
  const Case cases[] = {
      {"marker spawn_red_1 at 0 0 0", {"spawn_red_1", "spawn yaw within 0.01 of zero: the client would replace it by "
                                                     "its team's default"}},
      {"marker spawn_blue_1 at 0 200 0 rot 0 90 0", {"spawn_blue_1", "spawn height 200 is outside [-50, 200)"}},
      {"box area_Red_Spawn size 2 2 2\nmarker spawn_red_2 at 1 0 1 rot 0 90 0",
       {"area_Red_Spawn", "an area named with 'spawn' is a spawn for the server: it must come after every spawn "
                          "marker"}},
      {"volume hdri_default.001 size 1 1 1", {"", "2 hdri_default markers, exactly one is needed"}},
      {"volume hdri_soft_extra size 1 1 1",
       {"hdri_soft_extra",
        "unexpected extra tokens after easing in 'hdri_soft_extra' (format is hdri_<easing> with optional .NNN)"}},
      {"volume HDRI_soft size 1 1 1", {"HDRI_soft", "missing 'hdri_' tag in 'HDRI_soft'"}},
      {"box hdri_soft size 1 1 1", {"hdri_soft", "probe markers are volumes (their box is their transform)"}},
      {"volume ambience_-81_soft_wind size 1 1 1", {"ambience_-81_soft_wind", "db -81 out of range [-80, 0]"}},
      {"volume ambience_+-5_soft_wind size 1 1 1",
       {"ambience_+-5_soft_wind", "db field '+-5' is not a signed integer"}},
      {"volume ambience_-10_loud_wind size 1 1 1",
       {"ambience_-10_loud_wind", "unknown easing 'loud' (expected: soft | medium | hard | instant | default)"}},
      {"volume ambience_-10_soft_ size 1 1 1", {"ambience_-10_soft_", "empty stem in 'ambience_-10_soft_'"}},
      {"volume ambience_-10_soft size 1 1 1",
       {"ambience_-10_soft", "expected 3+ tokens after 'ambience_' (<db>_<easing>_<stem>), got 2"}},
      {"marker ambience_-10_soft_wind", {"ambience_-10_soft_wind", "ambience markers need a mesh for their bounding box"}},
      {"volume ambience_-10_default_a size 1 1 1\nvolume ambience_-12_default_b size 1 1 1",
       {"", "more than one default ambience marker"}},
      {"box area_.001 size 1 1 1", {"area_.001", "callout area with nothing after 'area_'"}},
      {"box Wall_wallbang__50", {"Wall_wallbang__50", "empty softness token after 'wallbang_'"}},
      {"box glass_window_breakable_1 size 1 1 0.5",
       {"glass_window_breakable_1", "glass pane is not thin enough to read as a pane"}},
      {"box glass_window_breakable_2 size 2 1 0.05 rot 0 45 0",
       {"glass_window_breakable_2", "glass panes are axis-aligned boxes"}},
      {"light directional a\nlight directional b", {"", "more than one directional light"}},
      {"marker shader_bake_water", {"shader_bake_water", "a shader_ prefix is only allowed on meshes"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    auto map = parse_map_description(valid + c.extra + "\n");
    ASSERT_TRUE(map) << map.error().to_string();
    // The list must hold this one problem and nothing else, so a breach that sets off a second
    // message fails as well.
    EXPECT_EQ(check_map_rules(*map), std::vector<MapRuleProblem>{c.problem});
  }
  // The name spawn_pad carries no team, so it satisfies neither spawn rule, and its zero yaw
  // brings no complaint.
  auto bare = parse_map_description("box floor\nbox spawn_pad\n");
  ASSERT_TRUE(bare);
  const std::vector<MapRuleProblem> expected{
      {"", "no red spawn"}, {"", "no blue spawn"}, {"", "0 hdri_default markers, exactly one is needed"}};
  EXPECT_EQ(check_map_rules(*bare), expected);
}

TEST(MapRules, EveryShippedMapKeepsTheRules) {
  for (const ShippedMap& shipped : shipped_maps()) {
    SCOPED_TRACE(std::string(shipped.folder));
    auto map = parse_map_description(shipped.text);
    // An unreadable map ends the test here and leaves the later ones unchecked, whereas a broken
    // rule is recorded and the loop goes on.
    ASSERT_TRUE(map) << map.error().to_string();
    EXPECT_EQ(check_map_rules(*map), std::vector<MapRuleProblem>{});
  }
}

}  // namespace
}  // namespace varlen::tools
