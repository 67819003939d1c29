/*
 * Steers the camera of someone who watches instead of playing: following a player, flying freely,
 * or letting an automatic director cut between players. Each tick, tick_spectator_controls moves
 * the free camera and then, for an observer with director_auto on, runs the director. Clicks and
 * the mode toggle change the same mode, target and director flag, so an observer's manual choice
 * and the director hand control to each other through director_auto. Targets come from
 * director_candidates, sorted by id.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "client/app/game_struct.hpp"
#include "client/tick/game/tick_stages.hpp"
#include "game/log.hpp"
#include "game/player.hpp"
#include "game/time_units.hpp"

namespace varlen::client {

namespace game_match_cpp {

constexpr std::string_view kDirectorTarget = "client::game_match";
constexpr f32 kDirectorDwell = 8.0f;
using game::kTickSeconds;
constexpr f32 kFreeCamSpeed = 15.0f;
constexpr f32 kFreeCamWalkSpeed = 7.0f;
// Just under half of pi (about 1.571), so the free camera stops short of looking straight up or
// down.
constexpr f32 kPitchLimit = 1.5f;
constexpr f32 kFollowedEyeRise = 1.8f;

bool living(const proto::NetworkPlayer& p) { return p.is_alive && p.health > 0.0f; }

// The smallest squared distance from `member` to a living player of another team; the largest
// finite value without one.
f32 danger_distance(const Game& game, PlayerId member) {
  // Squared lengths order the same as real ones, so no root is taken. With enemies offset by (3,
  // 0, 4) and (6, 0, 0) the squares are 25 and 36, and 25 is returned.
  f32 best = std::numeric_limits<f32>::max();
  const auto found = game.remote.remote_players.find(member);
  if (found == game.remote.remote_players.end()) return best;
  const proto::NetworkPlayer& me = found->second;
  for (const auto& [id, other] : game.remote.remote_players) {
    if (id == member || !living(other) || other.team == me.team) continue;
    const glm::vec3 d = other.position - me.position;
    best = std::min(best, glm::dot(d, d));
  }
  return best;
}

void log_cut(const Game& game, PlayerId target) {
  const auto found = game.remote.remote_players.find(target);
  if (found == game.remote.remote_players.end()) return;
  VLOG_INFO(kDirectorTarget, "[DIRECTOR] cut to {} ({})", game::log::escape(found->second.name),
            game::team_name(found->second.team));
}

void follow(Game& game, PlayerId target) {
  game.spectated_player_id = target;
  game.spectator_mode = SpectatorMode::FollowPlayer;
  game.director_dwell_timer = kDirectorDwell;
}

void move_free_camera(Game& game, const game::PlayerInput& input, f32 sensitivity) {
  game.free_cam_yaw -= sensitivity * input.mouse_delta.x;
  const f32 dy = game.settings.invert_y ? -sensitivity * input.mouse_delta.y : sensitivity * input.mouse_delta.y;
  game.free_cam_pitch = std::clamp(game.free_cam_pitch + dy, -kPitchLimit, kPitchLimit);
  const f32 along = static_cast<f32>(input.forward) - static_cast<f32>(input.backward);
  const f32 across = static_cast<f32>(input.right) - static_cast<f32>(input.left);
  if (along == 0.0f && across == 0.0f) return;
  const glm::vec3 view = game::forward_vector(game.free_cam_yaw, game.free_cam_pitch);
  const glm::vec3 strafe = game::right_vector(game.free_cam_yaw);
  // The view vector includes pitch, so moving forward while looking up also climbs. Dividing by
  // the length keeps a diagonal as fast as a straight move.
  const glm::vec3 direction = view * along + strafe * across;
  const f32 length = glm::length(direction);
  if (!(length > 0.0f)) return;
  const f32 speed = input.walk ? kFreeCamWalkSpeed : kFreeCamSpeed;
  game.free_cam_position += direction / length * speed * kTickSeconds;
}

void run_director(Game& game) {
  switch (game.spectator_mode) {
    case SpectatorMode::None:
    case SpectatorMode::DeathCam:
      game.director_auto = true;
      game.director_dwell_timer = kDirectorDwell;
      if (const auto target = game.director_pick_target(false)) {
        game.spectator_mode = SpectatorMode::FollowPlayer;
        game.spectated_player_id = target;
      } else {
        game.spectator_mode = SpectatorMode::FreeRoam;
        game.spectated_player_id.reset();
      }
      break;
    case SpectatorMode::FollowPlayer: {
      // The countdown falls by one fixed tick per call, so a shot lasts its eight seconds only if
      // this runs once per tick. A target that dies or leaves ends it early.
      game.director_dwell_timer -= kTickSeconds;
      const std::optional<PlayerId> current = game.spectated_player_id;
      if (current) {
        const auto found = game.remote.remote_players.find(*current);
        if (found != game.remote.remote_players.end() && living(found->second) && game.director_dwell_timer > 0.0f)
          break;
      }
      if (const auto target = game.director_pick_target(current.has_value(), current)) {
        if (target != current) log_cut(game, *target);
        // When the current player is the sole candidate it is picked again: no cut is logged, but
        // the dwell starts over.
        follow(game, *target);
      } else {
        game.spectator_mode = SpectatorMode::FreeRoam;
        game.spectated_player_id.reset();
        game.director_dwell_timer = kDirectorDwell;
      }
      break;
    }
    case SpectatorMode::FreeRoam:
      if (const auto target = game.director_pick_target(false)) {
        log_cut(game, *target);
        follow(game, *target);
      }
      break;
  }
}

}  // namespace game_match_cpp

std::vector<PlayerId> Game::director_candidates() const {
  std::vector<PlayerId> out;
  for (const auto& [id, p] : remote.remote_players)
    if (game_match_cpp::living(p) && (observer || p.team == roster.local_team)) out.push_back(id);
  // A fixed order lets the cycling step through players predictably whatever order the map yields,
  // and settles ties below in favour of the lowest id.
  std::ranges::sort(out, [](PlayerId a, PlayerId b) { return a.value < b.value; });
  return out;
}

std::optional<PlayerId> Game::director_pick_target(bool exclude_current, std::optional<PlayerId> current) {
  using namespace game_match_cpp;
  const std::vector<PlayerId> candidates = director_candidates();
  if (candidates.empty()) return std::nullopt;
  std::vector<PlayerId> pool;
  pool.reserve(candidates.size());
  // With candidates 2, 5 and 9 and 5 excluded, 2 and 9 are compared; squared distances of 40 and
  // 16 choose 9.
  for (const PlayerId id : candidates)
    if (!exclude_current || !current || id != *current) pool.push_back(id);
  if (pool.empty()) pool = candidates;
  if (pool.size() == 1) return pool.front();
  PlayerId best = pool.front();
  f32 best_distance = danger_distance(*this, best);
  for (usize i = 1; i < pool.size(); ++i) {
    const f32 d = danger_distance(*this, pool[i]);
    if (d < best_distance) best = pool[i], best_distance = d;
  }
  return best;
}

void Game::cycle_spectated_player(bool forward) {
  using namespace game_match_cpp;
  const std::vector<PlayerId> candidates = director_candidates();
  if (candidates.empty()) {
    spectated_player_id.reset();
    // Outside Casual, a player with no one left to watch is held on the death camera and can't
    // roam.
    spectator_mode =
        observer || match.mode == game::GameMode::Casual ? SpectatorMode::FreeRoam : SpectatorMode::DeathCam;
    return;
  }
  usize index = 0;
  if (spectated_player_id) {
    const auto at = std::ranges::find(candidates, *spectated_player_id);
    if (at != candidates.end()) {
      const usize here = static_cast<usize>(at - candidates.begin());
      // With three candidates, forward from index 2 gives 0 and back from 0 gives 2. The zero case
      // is separate because the unsigned index can't go below it.
      index = forward ? (here + 1) % candidates.size() : (here == 0 ? candidates.size() - 1 : here - 1);
    }
  }
  spectated_player_id = candidates[index];
  if (const auto found = remote.remote_players.find(candidates[index]); found != remote.remote_players.end())
    VLOG_INFO(kDirectorTarget, "Now spectating: {}", game::log::escape(found->second.name));
}

void Game::toggle_free_cam_mode() {
  using namespace game_match_cpp;
  if (!observer && match.mode != game::GameMode::Casual) return;
  // In free roam the director would cut back to a player on the next tick, so it is switched off
  // on the way there and on again on the way to following.
  if (observer) director_auto = spectator_mode != SpectatorMode::FollowPlayer;
  if (spectator_mode == SpectatorMode::FollowPlayer) {
    if (spectated_player_id)
      if (const auto found = remote.remote_players.find(*spectated_player_id); found != remote.remote_players.end())
        free_cam_position = found->second.position + glm::vec3(0.0f, kFollowedEyeRise, 0.0f);
    spectator_mode = SpectatorMode::FreeRoam;
    VLOG_INFO(kDirectorTarget, "Free roam (press SPACE to follow player)");
  } else if (spectator_mode == SpectatorMode::FreeRoam) {
    // The mode is set before cycling because cycling overwrites it when there is nobody to follow.
    spectator_mode = SpectatorMode::FollowPlayer;
    cycle_spectated_player(true);
    VLOG_INFO(kDirectorTarget, "Follow player (LMB=next, RMB=prev, SPACE=free roam)");
  }
}

void tick_spectator_controls(Game& game, const game::PlayerInput& input, f32 sensitivity) {
  using namespace game_match_cpp;
  if (game.spectator_mode == SpectatorMode::FreeRoam) move_free_camera(game, input, sensitivity);
  if (game.observer && game.director_auto) run_director(game);
}

}  // namespace varlen::client
