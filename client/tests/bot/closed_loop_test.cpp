// The brain in closed loop with the shared simulation on the generated maps: the test plays the
// tick loop's part (probes, flow samples, the bomb site), the brain thinks and the player steps,
// until the three gates of the navigation gauntlet are passed in order, or a defender reaches a
// bomb planted below its site's ledge.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bot/support/bot_maps.hpp"
#include "bot/support/contexts.hpp"
#include "client/bot/bot_brain.hpp"
#include "game/game_state.hpp"
#include "game/protocol/defuse_geometry.hpp"
#include "game/scene_util.hpp"
#include "game/simulate.hpp"
#include "game/tuning.hpp"

namespace varlen::client::bot::closed_loop_test {

struct Gate {
  std::string_view label;
  Vec3 pos;
  f32 tolerance;
};

constexpr Gate kGauntletGates[] = {{"through_doorway", {8.0f, 0.0f, 0.4f}, 1.5f},
                                   {"stair_top", {18.0f, 1.26f, 0.4f}, 1.6f},
                                   {"high_platform", {22.5f, 2.2f, 0.0f}, 1.8f}};

// A wall (a steep surface at knee or eye height within 10 m) or a ledge (a drop or a climb of
// more than 0.48 m within 2 m), whichever is nearer.
std::optional<f32> probe(const torvu::Graph& graph, Vec3 feet, f32 eye, Vec3 dir) {
  std::optional<f32> wall;
  for (const f32 height : {feet.y + 1.0f, eye}) {
    const auto hit = game::raycast_scene_and_get_hit_details(graph, {feet.x, height, feet.z}, dir, 10.0f);
    if (hit && hit->normal.y <= 0.5f && (!wall || hit->distance < *wall)) wall = hit->distance;
  }
  f32 floor = feet.y;
  for (const f32 step : {0.4f, 0.8f, 1.2f, 1.6f, 2.0f}) {
    const Vec3 at = feet + dir * step;
    const auto ground = game::raycast_scene_and_get_hit_details(graph, {at.x, floor + 1.0f, at.z},
                                                                {0.0f, -1.0f, 0.0f}, 2.5f);
    const f32 next = ground ? floor + 1.0f - ground->distance : floor;
    if (!ground || std::abs(next - floor) > 0.48f) return wall ? std::min(*wall, step) : step;
    floor = next;
  }
  return wall;
}

// The probes of the tick loop around the bot, and the flow of its goal's field where there is one.
void fill_senses(BotContext& ctx, const torvu::Graph& graph, const NavGrid& grid, const FlowField& field,
                 const game::PlayerState& s) {
  const Vec3 feet = s.position.vec();
  ctx.flow_direction.reset();
  ctx.flow_action.reset();
  if (const auto sample = field.sample(grid, feet)) {
    ctx.flow_direction = sample->first;
    ctx.flow_action = sample->second;
  }
  const f32 eye = feet.y + 1.8f - 0.1f - 0.6f * s.crouch_progress;
  for (usize k = 0; k < kProbeCount; ++k) {
    const f32 theta = static_cast<f32>(k) * 2.0f * std::numbers::pi_v<f32> / 16.0f;
    const Vec3 dir{std::sin(s.yaw - theta), 0.0f, std::cos(s.yaw - theta)};
    ctx.wall_probes[k] = probe(graph, feet, eye, dir);
    // A drop 1.5 m out that way, unless the flow leads over it.
    const bool flow_leads = ctx.flow_action && *ctx.flow_action != FlowAction::Walk && ctx.flow_direction &&
                            dir.x * ctx.flow_direction->x + dir.z * ctx.flow_direction->z > 0.866f;
    const Vec3 out = feet + dir * 1.5f;
    ctx.probe_blocked[k] = !flow_leads && !game::raycast_scene_and_get_hit_details(graph, out + Vec3(0.0f, 0.5f, 0.0f),
                                                                                   {0.0f, -1.0f, 0.0f}, 2.5f);
  }
}

// What the tick loop tells a red bomb carrier alone on the gauntlet.
class GauntletWorld {
 public:
  GauntletWorld()
      : map_(testing::generated_map("_tests/nav_gauntlet")),
        grid_(*NavGrid::build(map_.nav_scene(), map_.markers)),
        fields_(compute_goal_fields(grid_, map_.markers)),
        site_(map_.markers.bomb_zone_blue_positions.at(0)) {}

  const torvu::Graph& graph() const { return *map_.graph; }

  game::PlayerState spawn() const {
    game::PlayerState s;
    s.position = game::WorldPos(map_.spawns.red.at(0).position);
    s.yaw = map_.spawns.red.at(0).yaw;
    s.team = Team::Red;
    return s;
  }

  void fill(BotContext& ctx, const game::PlayerState& s, f32 seconds) const {
    const Vec3 feet = s.position.vec();
    ctx.position = feet;
    ctx.yaw = s.yaw;
    ctx.pitch = s.pitch;
    ctx.is_alive = s.is_alive;
    ctx.is_grounded = s.is_grounded;
    ctx.health = s.health.get();
    ctx.own_team = Team::Red;
    ctx.round_live = true;
    ctx.phase_timer = 115.0f - seconds;
    ctx.has_bomb = true;
    ctx.on_bomb_team = true;
    ctx.bomb_carrier_team = Team::Red;
    ctx.alive_teammates = 1;
    testing::carry_pistol(ctx);
    ctx.goal_position = site_;
    ctx.bomb_zone_points = {site_};
    ctx.in_bomb_zone =
        game::check_if_position_on_zone_collider(graph(), feet, map_.handles.bomb_zone_blue_collider);

    ctx.enemy_path_direction.reset();
    if (const auto sample = fields_.at("blue_spawn").sample(grid_, feet))
      ctx.enemy_path_direction = sample->first;

    fill_senses(ctx, graph(), grid_, fields_.at("bomb_blue_0"), s);
  }

 private:
  const testing::LoadedMap& map_;
  NavGrid grid_;
  FlowFieldCache fields_;
  Vec3 site_;
};

bool finite(const PlayerInput& in) {
  return std::isfinite(in.mouse_delta.x) && std::isfinite(in.mouse_delta.y);
}
bool within_mouse_limit(const PlayerInput& in) {
  return std::abs(in.mouse_delta.x) <= kMaxMouseDelta && std::abs(in.mouse_delta.y) <= kMaxMouseDelta;
}

TEST(BotClosedLoop, RunsTheGauntletThroughItsGatesInOrder) {
  const testing::QuietLog quiet;
  game::reset_tunables_to_defaults();
  const GauntletWorld world;
  for (const u64 seed : {u64{42}, u64{1'700'000'000'123'456'789ull}, u64{7}}) {
    BotBrain brain(seed);
    game::PlayerState state = world.spawn();
    BotContext ctx;
    usize gate = 0;
    u64 ticks = 0;
    bool inputs_sound = true;
    std::vector<std::string> passed;
    constexpr u64 kLimit = 60 * 192;
    for (; ticks < kLimit && gate < std::size(kGauntletGates); ++ticks) {
      world.fill(ctx, state, static_cast<f32>(ticks) / 192.0f);
      const PlayerInput input = brain.think(ctx);
      inputs_sound = inputs_sound && finite(input) && within_mouse_limit(input);
      (void)game::execute_player_simulation_tick(state, input, world.graph(), false, std::nullopt,
                                                 kMouseRadians, 1.0f);
      const Gate& g = kGauntletGates[gate];
      const Vec3 p = state.position.vec();
      if (glm::length(p - g.pos) <= g.tolerance) {
        passed.push_back(fmt::format("{} at tick {}", g.label, ticks));
        ++gate;
      }
    }
    EXPECT_EQ(gate, std::size(kGauntletGates))
        << "seed " << seed << " passed " << fmt::format("{}", fmt::join(passed, ", ")) << "; ended at "
        << state.position.debug();
    EXPECT_TRUE(inputs_sound) << "seed " << seed;
  }
}

// A blue defender alone on the shared test map, from its spawn on the blue platform, with the
// bomb the red planter leaves 4 m beyond the platform's riser (0.65 m, higher than a step): the
// flow field of the blue site ends at the site's centre on the riser, short of the bomb.
TEST(BotClosedLoop, ADefenderReachesABombPlantedBelowItsSiteLedge) {
  const testing::QuietLog quiet;
  game::reset_tunables_to_defaults();
  const testing::LoadedMap& map = testing::generated_map("_tests/test_deterministic");
  const NavGrid grid = *NavGrid::build(map.nav_scene(), map.markers);
  const FlowFieldCache fields = compute_goal_fields(grid, map.markers);
  const Vec3 site = map.markers.bomb_zone_blue_positions.at(0);
  const Vec3 bomb{25.6f, 0.0f, -15.1f};
  for (const u64 seed : {u64{42}, u64{7}, u64{1'700'000'000'123'456'789ull}}) {
    BotBrain brain(seed);
    game::PlayerState state;
    state.position = game::WorldPos(map.spawns.blue.at(0).position);
    state.yaw = map.spawns.blue.at(0).yaw;
    state.team = Team::Blue;
    BotContext ctx;
    u64 defusing = 0, ticks = 0;
    constexpr u64 kLimit = 20 * 192;
    for (; ticks < kLimit && defusing < 192; ++ticks) {
      const Vec3 feet = state.position.vec();
      ctx.position = feet;
      ctx.yaw = state.yaw;
      ctx.pitch = state.pitch;
      ctx.is_grounded = state.is_grounded;
      ctx.health = state.health.get();
      ctx.own_team = Team::Blue;
      ctx.round_live = true;
      ctx.phase_timer = 100.0f;
      ctx.bomb_planted = true;
      ctx.planted_by_team = Team::Red;
      ctx.bomb_position = bomb;
      ctx.bomb_timer = 30.0f - static_cast<f32>(ticks) / 192.0f;
      ctx.alive_teammates = 1;
      testing::carry_pistol(ctx);
      ctx.goal_position = site;
      fill_senses(ctx, *map.graph, grid, fields.at("bomb_blue_0"), state);
      const PlayerInput input = brain.think(ctx);
      (void)game::execute_player_simulation_tick(state, input, *map.graph, false, std::nullopt, kMouseRadians, 1.0f);
      // The defuse runs while fire is held within reach of the bomb.
      const bool on_it = input.fire && game::protocol::is_within_defuse_geometry(state.position.vec(), bomb, state.yaw);
      defusing = on_it ? defusing + 1 : 0;
    }
    EXPECT_EQ(defusing, 192u) << "seed " << seed << ": ended at " << state.position.debug() << " after " << ticks
                              << " ticks, " << bot_action_name(brain.current_action);
  }
}

}  // namespace varlen::client::bot::closed_loop_test
