/*
 * Runs the bot's side of the game tick in three steps that hand their results on through shared
 * state. tick_bot_navigation builds the walkable grid and the flow fields for a loaded map,
 * tick_bot_objective picks a goal and samples those fields at the bot's feet, and
 * gather_bot_context packs the result with match state and ray senses into one snapshot for the
 * brain. Each step reads what an earlier one stored in BotNavigation or BotState, so running them
 * out of order makes the bot act on older data. The helpers in bot_tick_cpp mostly translate
 * client state into the bot's own types.
 */
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <expected>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "client/bot/game/bot_tick.hpp"

#include "client/bot/bot_brain.hpp"
#include "client/bot/nav_scene.hpp"
#include "client/bot/objective.hpp"
#include "client/bot/senses.hpp"
#include "client/state/connection/connection_state.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/local/grenade_state.hpp"
#include "client/state/player_controller.hpp"
#include "client/state/received/bomb_tracking.hpp"
#include "client/state/shown/effects_state.hpp"
#include "client/state/shown/screen_flashes.hpp"
#include "game/log.hpp"
#include "game/time_units.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

using game::f32;
using game::f64;
using game::PlayerId;
using game::u32;
using game::u64;
using game::u8;
using game::usize;
using Instant = std::chrono::steady_clock::time_point;
using Point3 = std::array<f32, 3>;

namespace bot_tick_cpp {

constexpr std::string_view kLoopTarget = "client::game_tick_loop";
constexpr glm::vec3 kDown(0.0f, -1.0f, 0.0f);
// Added to a remote player's position to get the end point of the sight ray, so a player counts as
// seen by the chest and not by the feet.
constexpr f32 kChestHeight = 1.2f;
// Lifts a smoke cloud's stored position to the centre used for blocking sight: a cloud at y = 0
// blocks around y = 3.
constexpr f32 kSmokeRise = 3.0f;
// Held as f64 so that dividing a tick count by it gives fractional seconds instead of an integer
// quotient.
constexpr auto kTicksPerSecond = static_cast<f64>(game::kTicksPerSecond);

std::vector<glm::vec3> spawn_positions(const std::vector<std::pair<glm::vec3, f32>>& spawns) {
  std::vector<glm::vec3> out;
  out.reserve(spawns.size());
  for (const auto& [position, yaw] : spawns) out.push_back(position);
  return out;
}

// The braces fill NavMarkers by position: red spawns, blue spawns, red zones, blue zones. All four
// are lists of points, so swapping two would still compile and would silently exchange the teams'
// goals.
bot::NavMarkers markers_of(const MapScene& map_scene) {
  return {spawn_positions(map_scene.spawns_red), spawn_positions(map_scene.spawns_blue),
          map_scene.bomb_zone_red_positions, map_scene.bomb_zone_blue_positions};
}

// Averages the spawn points and ignores their yaw; spawns at (0,0,0) and (4,0,2) give (2,0,1). An
// empty list yields nullopt, which avoids a division by zero and lets the caller tell "no spawns"
// from a mean at the origin.
std::optional<glm::vec3> spawn_mean(const std::vector<std::pair<glm::vec3, f32>>& spawns) {
  if (spawns.empty()) return std::nullopt;
  glm::vec3 sum(0.0f);
  for (const auto& [position, yaw] : spawns) sum += position;
  return sum / static_cast<f32>(spawns.size());
}

f64 milliseconds_since(const std::function<Instant()>& clock, Instant start) {
  return std::chrono::duration<f64, std::milli>(clock() - start).count();
}

// Text for the log only: a distance of 12 prints as "Some(12)", a missing one as "None".
std::string optional_distance(std::optional<u32> d) { return d ? fmt::format("Some({})", *d) : "None"; }

// Where a bomb dropped on each marker would land, so that a marker over nothing is found before
// a bomb falls forever.
void check_bomb_markers(const bot::NavScene& scene, const bot::NavGrid& grid, std::string_view name,
                        const std::vector<glm::vec3>& markers) {
  const glm::vec3 lo = grid.bounds.min, hi = grid.bounds.max;
  for (usize i = 0; i < markers.size(); ++i) {
    const glm::vec3 m = markers[i];
    const f32 top = hi.y + 0.5f;
    // The ray starts 0.5 above the grid's top and ends 1.0 below its bottom, so surfaces lying
    // exactly on either bound are still crossed. With y bounds 0 to 10 it starts at 10.5 and runs
    // 11.5 down to -1.0; a hit after 8.0 puts the floor at 2.5, and a marker at y = 3.0 is then
    // logged as 0.50 above it.
    if (const auto hit = scene.cast_ray({m.x, top, m.z}, kDown, (hi.y - lo.y) + 1.5f)) {
      const f32 floor = top - hit->distance;
      VLOG_INFO(kLoopTarget, "{} zone[{}] marker=({:.1f},{:.1f},{:.1f}) floor_y={:.2f} marker_above_floor={:.2f}",
                name, i, m.x, m.y, m.z, floor, m.y - floor);
    } else {
      VLOG_WARN(kLoopTarget,
                "{} zone[{}] marker=({:.1f},{:.1f},{:.1f}) — no floor under XZ; bombs dropped here will fall forever",
                name, i, m.x, m.y, m.z);
    }
  }
}

// Collects everything the objective code decides from. Both tick_bot_objective and
// attack_site_index go through here, so the two reason from the same set of inputs. The roster is
// passed in already sorted.
bot::ObjectiveInputs objective_inputs(const PeerRoster& peers, const ConnectionState& connection,
                                      const MatchStatus& match, const BombTracking& bomb,
                                      const game::WeaponInventory& weapons, const MapScene& map_scene,
                                      const std::vector<PlayerId>& roster) {
  bot::ObjectiveInputs in;
  in.local_team = peers.local_team;
  in.sides_swapped = match.sides_swapped;
  in.round_number = match.round_number;
  in.bomb_planted = bomb.bomb_state.planted;
  in.planted_by_team = bomb.bomb_state.planted_by_team;
  in.bomb_position = bomb.bomb_state.position;
  in.bomb_carrier_team = bomb.bomb_carrier_team;
  in.bomb_carrier = bomb.bomb_carrier;
  in.my_player_id = connection.my_player_id;
  in.roster = roster;
  const auto& utility = weapons.utility;
  // Read from the bot's own inventory, independently of the bomb_carrier fields copied above,
  // which come from bomb tracking.
  in.carries_bomb = std::any_of(utility.begin(), utility.end(),
                                [](const game::Weapon& w) { return w.type() == game::WeaponType::Bomb; });
  in.red_sites = map_scene.bomb_zone_red_positions;
  in.blue_sites = map_scene.bomb_zone_blue_positions;
  return in;
}

// Takes every zone in the list without a lifetime test, unlike the smoke clouds in sense_scene, so
// a fire counts for as long as its entry exists.
std::vector<glm::vec3> fire_centres(const EffectsState& effects) {
  std::vector<glm::vec3> out;
  out.reserve(effects.fire_zones.size());
  for (const FireZone& fire : effects.fire_zones) out.push_back(fire.position);
  return out;
}

u8 slot_key(game::WeaponSlot slot) {
  switch (slot) {
    case game::WeaponSlot::Primary:
      return bot::kSlotPrimary;
    case game::WeaponSlot::Pistol:
      return bot::kSlotPistol;
    case game::WeaponSlot::Knife:
      return bot::kSlotKnife;
    case game::WeaponSlot::Bomb:
      return bot::kSlotBomb;
    case game::WeaponSlot::Flashbang:
      return bot::kSlotFlashbang;
    case game::WeaponSlot::Smoke:
      return bot::kSlotSmoke;
    case game::WeaponSlot::HE:
      return bot::kSlotHe;
    case game::WeaponSlot::Molotov:
      return bot::kSlotMolotov;
  }
  // Reached only by a value that matches no case. A newly added slot would therefore be reported
  // as the knife until it gets a case of its own.
  return bot::kSlotKnife;
}

// The bot's own body and what it carries, as the brain reads them.
void read_own_player(const PlayerController& player, bot::BotContext& ctx) {
  const game::PlayerState& s = player.state;
  const game::WeaponInventory& w = player.weapons;
  ctx.position = s.position.vec();
  ctx.yaw = s.yaw;
  ctx.pitch = s.pitch;
  ctx.health = s.health.get();
  ctx.is_grounded = s.is_grounded;
  ctx.is_alive = s.is_alive;
  ctx.money = w.money;
  // An inventory from the server may wait for its slot to be chosen again: the knife meanwhile.
  const bool selectable = w.can_select(w.current_slot);
  // current_weapon() is called only once can_select has agreed. The weapon and slot_key below fall
  // back together, so ammo, reload state and slot describe the same item.
  const game::Weapon& held = selectable ? w.current_weapon() : w.knife;
  ctx.slot_key = selectable ? slot_key(w.current_slot) : bot::kSlotKnife;
  const u8 type = static_cast<u8>(held.type());
  // Only type values 1 to 6 pass through as guns: 6 stays 6, while 0 or 7 becomes kNoGun.
  ctx.gun_type = type >= 1 && type <= 6 ? type : bot::kNoGun;
  ctx.mag_ammo = held.ammo;
  ctx.reserve_ammo = held.reserve;
  ctx.magazine_size = held.definition->magazine_size;
  ctx.is_reloading = held.is_reloading;
  ctx.is_switching = held.switch_cooldown > 0.0f;
  ctx.has_primary = w.primary.has_value();
  ctx.has_big_pistol = w.pistol && w.pistol->type() == game::WeaponType::BigPistol;
  // The flags are only ever raised here, never cleared, so the function relies on being given a
  // fresh context. Two grenades of one kind simply set the same flag twice.
  for (const game::Weapon& u : w.utility) {
    switch (u.type()) {
      case game::WeaponType::Flashbang:
        ctx.has_flashbang = true;
        break;
      case game::WeaponType::Smoke:
        ctx.has_smoke = true;
        break;
      case game::WeaponType::Molotov:
        ctx.has_molotov = true;
        break;
      case game::WeaponType::HE:
        ctx.has_he = true;
        break;
      case game::WeaponType::Bomb:
        ctx.has_bomb = true;
        break;
      default:
        break;
    }
  }
}

// The round's phase and sides and where the bomb is, as seen from the bot's team.
void read_match_and_bomb(const PeerRoster& peers, const MatchStatus& match, const BombTracking& bomb,
                         bot::BotContext& ctx) {
  ctx.own_team = peers.local_team;
  // Warmup counts as buying time too, so buy_allowed and is_warmup can both be true.
  ctx.buy_allowed = match.game_phase == GamePhase::Warmup || match.game_phase == GamePhase::BuyPhase;
  ctx.is_warmup = match.game_phase == GamePhase::Warmup;
  ctx.round_live = match.game_phase == GamePhase::Playing;
  ctx.phase_timer = match.phase_timer;
  ctx.overtime = match.is_overtime;
  ctx.sides_swapped = match.sides_swapped;
  ctx.bomb_planted = bomb.bomb_state.planted;
  ctx.planted_by_team = bomb.bomb_state.planted_by_team;
  ctx.bomb_carrier_team = bomb.bomb_carrier_team;
  ctx.bomb_position = bomb.bomb_state.position;
  ctx.bomb_timer = bomb.bomb_state.timer;
  // Once the bomb is planted the planter's team decides; before that, the carrier's team does. If
  // the relevant one is unknown the optional is empty, equals no team, and on_bomb_team becomes
  // false.
  const std::optional<game::Team> deciding =
      bomb.bomb_state.planted ? bomb.bomb_state.planted_by_team : bomb.bomb_carrier_team;
  ctx.on_bomb_team = deciding == peers.local_team;
  if (bomb.dropped_bomb_pose) {
    const Point3& p = bomb.dropped_bomb_pose->first;
    ctx.bomb_dropped = true;
    ctx.dropped_bomb_position = glm::vec3(p[0], p[1], p[2]);
  }
}

// The other players, and how many of each side are alive (the bot among its teammates).
void read_other_players(const PlayerController& player, const PeerRoster& peers, const RemotePlayers& remote,
                        bot::BotContext& ctx) {
  // The bot is not counted from the remote list, so it starts the tally itself when alive. A
  // living red bot with two living red peers, three living blue ones and one dead blue gets 3
  // teammates and 3 enemies.
  i32 mates = player.state.is_alive ? 1 : 0, enemies = 0;
  for (const auto& [id, other] : remote.remote_players) {
    // Copied before the filter below, so dead players and spectators still reach the brain; they
    // are left out of the counts only.
    ctx.remote_players.emplace(id, other);
    if (!other.is_alive || other.team == game::Team::Spectator) continue;
    if (other.team == peers.local_team)
      ++mates;
    else
      ++enemies;
  }
  ctx.alive_teammates = mates;
  // For a spectating bot every living player would land in the enemy count, since none shares its
  // team, so the count is forced to zero.
  ctx.alive_enemies = peers.local_team == game::Team::Spectator ? 0 : enemies;
}

// Forgets sounds past the bot's memory; the rest, oldest first, with their ages.
void hear(BotState& bots, u64 now, bot::BotContext& ctx) {
  std::erase_if(bots.bot_recent_sounds, [now](const auto& entry) {
    const u64 tick = std::get<3>(entry);
    // Ticks are unsigned, so the first test must come before the subtraction. With now = 100 and a
    // sound stamped 103, the difference would wrap to a huge age and the sound would be dropped;
    // instead it is kept, and std::min below gives it age 0.
    return now > tick && now - tick > bot::kSoundMemoryTicks;
  });
  for (const auto& [player, kind, position, tick] : bots.bot_recent_sounds)
    ctx.heard_sounds.push_back(
        {player, position, static_cast<f32>(static_cast<f64>(now - std::min(now, tick)) / kTicksPerSecond), kind});
}

// The rays of the tick: walls, ledges and hazards around the bot, sight to every living remote
// player through smoke, and the site sensor under its feet.
void sense_scene(const MapScene& map_scene, const PeerRoster& peers, const MatchStatus& match,
                 const RemotePlayers& remote, const EffectsState& effects, const PlayerController& player,
                 const BotState& bots, const torvu::Graph& graph, const bot::BotBrain& brain,
                 bot::BotContext& ctx, const std::vector<glm::vec3>& fires) {
  const bot::GraphNavScene scene(graph, map_scene.kill_zone_collider);
  const glm::vec3 feet = ctx.position;
  const glm::vec3 eye = bot::eye_point(feet, player.state.crouch_progress);
  // Taken from the objective stored in BotState, so tick_bot_objective has to run first for the
  // hazard probes to know this tick's route.
  const bot::FlowHint flow{bots.bot_objective.goal_flow, bots.bot_objective.goal_step_kind};
  // Probe directions turn with the bot's yaw, so index i means the same bearing relative to the
  // bot in both arrays. The yaw and feet must already have been filled in by read_own_player.
  for (usize i = 0; i < bot::kProbeCount; ++i) {
    const glm::vec3 dir = bot::probe_direction(ctx.yaw, i);
    ctx.wall_probes[i] = bot::probe_wall(scene, feet, eye, dir).distance;
    ctx.probe_blocked[i] = bot::probe_hazard(scene, feet, dir, fires, flow);
  }
  std::vector<glm::vec3> smoke;
  for (const SmokeCloud& cloud : effects.smoke_clouds)
    if (cloud.lifetime > 0.0f) smoke.push_back(cloud.position + glm::vec3(0.0f, kSmokeRise, 0.0f));
  // Inside the loop "remote" names a single player and hides the parameter of the same name; the
  // range expression still refers to the parameter. Teammates get a sight entry as well as
  // enemies.
  for (const auto& [id, remote] : remote.remote_players)
    if (remote.is_alive)
      ctx.los_by_player[id] =
          bot::line_of_sight(scene, eye, remote.position + glm::vec3(0.0f, kChestHeight, 0.0f), smoke);
  // A target that is dead or has left has no sight entry, and target_visible then keeps its
  // default.
  if (brain.target_id)
    if (const auto seen = ctx.los_by_player.find(*brain.target_id); seen != ctx.los_by_player.end())
      ctx.target_visible = seen->second;
  // True for red with sides unswapped and for blue with sides swapped. gather_bot_context picks
  // bomb_zone_points by the same formula; the two must change together, or the bot would walk to
  // one team's sites while this sensor tests the other's.
  const bool blue_list = match.sides_swapped == (peers.local_team == game::Team::Blue);
  ctx.in_bomb_zone = bot::stands_in_site(
      scene, blue_list ? map_scene.bomb_zone_blue_collider : map_scene.bomb_zone_red_collider, feet);
}

}  // namespace bot_tick_cpp

// Lists the bot and its teammates in ascending id order, so the result does not depend on how the
// remote players are stored. Dead teammates stay in, so a death does not shift anyone's place in
// the list. Before the server has given the bot an id, the list holds peers only.
std::vector<PlayerId> team_roster_sorted(const RemotePlayers& remote, const PeerRoster& peers,
                                         const ConnectionState& connection) {
  std::vector<PlayerId> roster;
  for (const auto& [id, peer] : remote.remote_players)
    if (peer.team == peers.local_team) roster.push_back(id);
  if (connection.my_player_id) roster.push_back(*connection.my_player_id);
  std::sort(roster.begin(), roster.end(), [](PlayerId a, PlayerId b) { return a.value < b.value; });
  return roster;
}

// Public entry that rebuilds the roster and inputs from client state and asks the bot library for
// the index; count is handed on unchanged.
u32 attack_site_index(const RemotePlayers& remote, const PeerRoster& peers, const ConnectionState& connection,
                      const MatchStatus& match, const BombTracking& bomb,
                      const game::WeaponInventory& weapons, const MapScene& map_scene, usize count) {
  const std::vector<PlayerId> roster = team_roster_sorted(remote, peers, connection);
  return bot::attack_site_index(
      bot_tick_cpp::objective_inputs(peers, connection, match, bomb, weapons, map_scene, roster), count);
}

// Can be called every tick: it does its costly work once, then returns early as soon as either a
// grid or a refusal is stored. To build for another map, both must have been reset elsewhere.
void tick_bot_navigation(BotNavigation& nav, const MapScene& map_scene, const bot::BotBrain* brain,
                         const std::function<Instant()>& clock, torvu::Scene* scene) {
  if (!map_scene.map_loaded || nav.nav_grid || nav.nav_build_refusal || brain == nullptr || scene == nullptr)
    return;
  torvu::Graph& graph = scene->graph;
  // Refreshes the whole graph from its root before the view casts rays through it, so the grid is
  // not measured against outdated node data.
  graph.update_hierarchical_data_for_descendants(graph.root());
  const bot::GraphNavScene view(graph, map_scene.kill_zone_collider);
  const bot::NavMarkers markers = bot_tick_cpp::markers_of(map_scene);
  const Instant grid_start = clock();
  std::expected<bot::NavGrid, bot::NavBuildError> built = bot::NavGrid::build(view, markers);
  if (!built) {
    // The builder has said why; the map stays without a grid until the next one loads.
    nav.nav_build_refusal = built.error();
    return;
  }
  bot::NavGrid& grid = *built;
  const glm::vec3 lo = grid.bounds.min, hi = grid.bounds.max;
  VLOG_INFO(bot_tick_cpp::kLoopTarget,
            "Nav grid built in {:.0f} ms: {}×{} cells, {} walkable, AABB xz=[{:.1f},{:.1f}]–[{:.1f},{:.1f}] "
            "y=[{:.1f},{:.1f}]",
            bot_tick_cpp::milliseconds_since(clock, grid_start), grid.cols, grid.rows,
            grid.stats.walkable_nodes, lo.x, lo.z, hi.x, hi.z, lo.y, hi.y);
  bot_tick_cpp::check_bomb_markers(view, grid, "bomb_red", map_scene.bomb_zone_red_positions);
  bot_tick_cpp::check_bomb_markers(view, grid, "bomb_blue", map_scene.bomb_zone_blue_positions);

  // Started after the marker checks, so their rays are not counted in the time logged for the
  // fields.
  const Instant fields_start = clock();
  // Has to come before the move below, because grid refers into the local build result and is
  // moved from afterwards. From then on the code uses kept.
  nav.flow_fields = bot::compute_goal_fields(grid, markers);
  nav.nav_grid = std::move(grid);
  const bot::NavGrid& kept = *nav.nav_grid;
  // The views point at keys inside nav.flow_fields, so the map must stay unchanged until they have
  // been logged.
  std::vector<std::string_view> keys;
  for (const auto& [key, field] : nav.flow_fields) keys.push_back(key);
  VLOG_INFO(bot_tick_cpp::kLoopTarget, "Flow fields built in {:.0f} ms ({} fields): {}",
            bot_tick_cpp::milliseconds_since(clock, fields_start), nav.flow_fields.size(),
            fmt::join(keys, ", "));
  const glm::vec3 red = bot::marker_centroid(markers.spawns_red);
  const glm::vec3 blue = bot::marker_centroid(markers.spawns_blue);
  // Logs how far each goal lies from the middle of both spawns; "None" shows a field that gives no
  // distance there.
  for (const auto& [key, field] : nav.flow_fields)
    VLOG_INFO(bot_tick_cpp::kLoopTarget, "Flow[{}]: distance@red_centroid={} distance@blue_centroid={}", key,
              bot_tick_cpp::optional_distance(field.distance_at(kept, red)), bot_tick_cpp::optional_distance(field.distance_at(kept, blue)));
}

// Builds a whole new objective each time and then replaces the stored one, so nothing from the
// last tick lingers. Without a brain the objective is the default one, and losing a goal that way
// is logged as a change to "none".
void tick_bot_objective(BotState& bots, const BotNavigation& nav, const bot::BotBrain* brain,
                        const MapScene& map_scene, const PeerRoster& peers, const ConnectionState& connection,
                        const RemotePlayers& remote, const MatchStatus& match, const BombTracking& bomb,
                        const PlayerController& player, const EffectsState& effects) {
  bot::BotObjective out;
  if (brain != nullptr) {
    const std::vector<PlayerId> roster = team_roster_sorted(remote, peers, connection);
    const bot::ObjectiveInputs in =
        bot_tick_cpp::objective_inputs(peers, connection, match, bomb, player.weapons, map_scene, roster);
    // The choice is made against the fields that exist, which may be none before the grid is
    // built. An empty key means no goal, and the goal flow below is skipped.
    out.goal_key = bot::choose_goal_key(in, nav.flow_fields);
    out.position =
        bot::objective_position(out.goal_key, bot_tick_cpp::spawn_mean(map_scene.spawns_red),
                                bot_tick_cpp::spawn_mean(map_scene.spawns_blue),
                                map_scene.bomb_zone_red_positions, map_scene.bomb_zone_blue_positions);
    out.attended_site = bot::attended_site_index(in);
    const glm::vec3 feet = player.state.position.vec();
    const std::optional<bool> side = bot::team_side(peers.local_team, match.sides_swapped);
    // Without a grid the key, position and attended site are still set; only the two flows stay
    // empty.
    if (nav.nav_grid && !nav.flow_fields.empty()) {
      const bot::NavGrid& grid = *nav.nav_grid;
      // This second flow follows the first key of the bot's side and does not depend on the chosen
      // goal. gather_bot_context hands it on as the direction of the enemy's path. A team without
      // a side gets none.
      if (side)
        if (const auto field = nav.flow_fields.find(bot::spawn_keys(*side).first); field != nav.flow_fields.end())
          if (const auto sample = field->second.sample(grid, feet)) {
            const glm::vec3 d = sample->first;
            // Height is dropped and the rest scaled to length 1: (3, 5, 4) gives 25 and becomes
            // (0.6, 0.8). Samples shorter than about 0.001 are discarded, since dividing by their
            // length would yield noise or NaN.
            const f32 len2 = d.x * d.x + d.z * d.z;
            if (len2 > 1e-6f) out.spawn_flow = glm::vec2(d.x, d.z) / std::sqrt(len2);
          }
      if (!out.goal_key.empty())
        if (const auto field = nav.flow_fields.find(out.goal_key); field != nav.flow_fields.end())
          if (const auto sample = field->second.sample(grid, feet)) {
            // Set together with goal_step_kind, so a present goal_flow tells readers that the step
            // kind belongs to it. The sampled direction is bent away from fires before it is
            // stored.
            out.goal_flow =
                bot::bend_away_from_fire(sample->first, feet, bot_tick_cpp::fire_centres(effects));
            out.goal_step_kind = static_cast<u8>(sample->second);
          }
    }
  }
  // Logs only when the key changes, so a steady goal does not fill the log every tick. It must run
  // before last_bot_goal_key is overwritten.
  if (out.goal_key != bots.last_bot_goal_key) {
    const auto shown = [](const std::string& key) { return key.empty() ? std::string_view("none") : std::string_view(key); };
    VLOG_INFO(bot_tick_cpp::kLoopTarget, "[BOT] objective: {} -> {} (round {}, team {})",
              shown(bots.last_bot_goal_key), shown(out.goal_key), match.round_number,
              game::team_name(peers.local_team));
  }
  // Copied before the move on the next line, which leaves the strings in out with unspecified
  // contents.
  bots.last_bot_goal_key = out.goal_key;
  bots.bot_objective = std::move(out);
}

// Fills a fresh context in a fixed order: the bot's own pose comes first because the hazard push
// and the rays start from it. BotState is taken mutable because hearing also prunes the stored
// sounds.
bot::BotContext gather_bot_context(BotState& bots, const bot::BotBrain* brain, const MapScene& map_scene,
                                   const PeerRoster& peers, const RemotePlayers& remote,
                                   const MatchStatus& match, const BombTracking& bomb,
                                   const PlayerController& player, const ScreenFlashes& flashes,
                                   const EffectsState& effects, const GrenadeState& grenade, u64 game_tick,
                                   const torvu::Scene* scene) {
  bot::BotContext ctx;
  bot_tick_cpp::read_own_player(player, ctx);
  bot_tick_cpp::read_match_and_bomb(peers, match, bomb, ctx);
  // Published by the HUD refresh of the previous step.
  ctx.flash_intensity = flashes.flash_effect ? flashes.flash_effect->intensity : 0.0f;
  bot_tick_cpp::read_other_players(player, peers, remote, ctx);
  const bot::BotObjective& goal = bots.bot_objective;
  ctx.flow_direction = goal.goal_flow;
  // The step kind means something only alongside a flow, so without one flow_action keeps its
  // default.
  if (goal.goal_flow) ctx.flow_action = static_cast<bot::FlowAction>(goal.goal_step_kind);
  // The stored 2D vector holds world x and z, so its y goes back into z; hazard_escape below is
  // unpacked in the same way.
  if (goal.spawn_flow) ctx.enemy_path_direction = glm::vec3(goal.spawn_flow->x, 0.0f, goal.spawn_flow->y);
  // Only bomb goals pass on a position; for other goals the brain has just the flow to follow.
  if (goal.goal_key.starts_with("bomb_")) ctx.goal_position = goal.position;
  const bool blue_list = match.sides_swapped == (peers.local_team == game::Team::Blue);
  ctx.bomb_zone_points = blue_list ? map_scene.bomb_zone_blue_positions : map_scene.bomb_zone_red_positions;

  const std::vector<glm::vec3> fires = bot_tick_cpp::fire_centres(effects);
  // Only HE grenades push the bot away; other kinds in the list are ignored here, and fires enter
  // through their own list.
  std::vector<glm::vec3> he;
  for (const Grenade& g : grenade.grenades)
    if (g.grenade_type == game::WeaponType::HE) he.push_back(g.physics.position);
  const bot::HazardPush push = bot::hazard_push(ctx.position, fires, he);
  ctx.hazard_flee = push.valid;
  if (push.valid) ctx.hazard_escape = glm::vec3(push.push.x, 0.0f, push.push.y);
  bot_tick_cpp::hear(bots, game_tick, ctx);
  // Without a scene or a brain no rays are cast, and the probes, sight entries and site sensor
  // keep their default values.
  if (scene != nullptr && brain != nullptr)
    bot_tick_cpp::sense_scene(map_scene, peers, match, remote, effects, player, bots, scene->graph, *brain,
                              ctx, fires);
  return ctx;
}

}  // namespace varlen::client
