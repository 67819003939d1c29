/*
 * Steers the spectator camera: it picks whom to follow, flies the free camera and lets an
 * automatic director cut between players for an observer. All functions work on one Spectating
 * state, whose mode, followed player, dwell timer and director_auto must fit together.
 * tick_spectator_controls drives it, moving the free camera first and then running the director.
 * Both advance by kTickSeconds per call, so it has to be called once per game tick.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <glm/geometric.hpp>

#include "client/tick/game/spectator_director.hpp"
#include "game/log.hpp"
#include "game/player.hpp"
#include "game/time_units.hpp"

namespace varlen::client {

namespace spectator_director_cpp {

using game::f32;
using game::PlayerId;
using game::usize;
namespace proto = game::protocol;

constexpr std::string_view kDirectorTarget = "client::game_match";
// Seconds the director stays with a player before it looks for another.
constexpr f32 kDirectorDwell = 8.0f;
using game::kTickSeconds;
constexpr f32 kFreeCamSpeed = 15.0f;
constexpr f32 kFreeCamWalkSpeed = 7.0f;
// In radians, just short of straight up or down at about 1.571, where the view direction would
// lose its heading.
constexpr f32 kPitchLimit = 1.5f;
constexpr f32 kFollowedEyeRise = 1.8f;

// Both conditions must hold, so a player still flagged alive with no health left is not followed.
bool living(const proto::NetworkPlayer& p) { return p.is_alive && p.health > 0.0f; }

// The smallest squared distance from `member` to a living player of another team; the largest
// finite value without one.
f32 danger_distance(const SpectatorReads& reads, PlayerId member) {
  // The largest value makes a player without enemies, or one not in the list, the least
  // interesting choice. Squared distances order players just as real ones do: an enemy 3 m and 4 m
  // away along two axes gives 25.
  f32 best = std::numeric_limits<f32>::max();
  const auto found = reads.remote_players.find(member);
  if (found == reads.remote_players.end()) return best;
  const proto::NetworkPlayer& me = found->second;
  for (const auto& [id, other] : reads.remote_players) {
    if (id == member || !living(other) || other.team == me.team) continue;
    const glm::vec3 d = other.position - me.position;
    best = std::min(best, glm::dot(d, d));
  }
  return best;
}

void log_cut(const SpectatorReads& reads, PlayerId target) {
  const auto found = reads.remote_players.find(target);
  if (found == reads.remote_players.end()) return;
  VLOG_INFO(kDirectorTarget, "[DIRECTOR] cut to {} ({})", game::log::escape(found->second.name),
            game::team_name(found->second.team));
}

// Sets the target, mode and timer together, so each cut starts with a full dwell.
void follow(Spectating& spectating, PlayerId target) {
  spectating.spectated_player_id = target;
  spectating.spectator_mode = SpectatorMode::FollowPlayer;
  spectating.director_dwell_timer = kDirectorDwell;
}

// Looking around applies even when no movement key is held, hence the early return comes after the
// angles. Opposite keys cancel out.
void move_free_camera(Spectating& spectating, const game::PlayerInput& input, f32 sensitivity, bool invert_y) {
  spectating.free_cam_yaw -= sensitivity * input.mouse_delta.x;
  const f32 dy = invert_y ? -sensitivity * input.mouse_delta.y : sensitivity * input.mouse_delta.y;
  spectating.free_cam_pitch = std::clamp(spectating.free_cam_pitch + dy, -kPitchLimit, kPitchLimit);
  const f32 along = static_cast<f32>(input.forward) - static_cast<f32>(input.backward);
  const f32 across = static_cast<f32>(input.right) - static_cast<f32>(input.left);
  if (along == 0.0f && across == 0.0f) return;
  const glm::vec3 view = game::forward_vector(spectating.free_cam_yaw, spectating.free_cam_pitch);
  const glm::vec3 strafe = game::right_vector(spectating.free_cam_yaw);
  const glm::vec3 direction = view * along + strafe * across;
  const f32 length = glm::length(direction);
  // Written this way round, the test also rejects a length that is not a number, so the division
  // below cannot spoil the position.
  if (!(length > 0.0f)) return;
  const f32 speed = input.walk ? kFreeCamWalkSpeed : kFreeCamSpeed;
  // Dividing by the length keeps diagonal flight as fast as straight flight. At 15 units per
  // second, each call moves 15 * kTickSeconds.
  spectating.free_cam_position += direction / length * speed * kTickSeconds;
}

}  // namespace spectator_director_cpp

// Switches the director on and follows the best target at once, or roams freely until run_director
// finds one.
void start_directing(Spectating& spectating, const SpectatorReads& reads) {
  using namespace spectator_director_cpp;
  spectating.director_auto = true;
  spectating.director_dwell_timer = kDirectorDwell;
  if (const auto target = director_pick_target(spectating, reads, false)) {
    spectating.spectator_mode = SpectatorMode::FollowPlayer;
    spectating.spectated_player_id = target;
  } else {
    spectating.spectator_mode = SpectatorMode::FreeRoam;
    spectating.spectated_player_id.reset();
  }
}

namespace spectator_director_cpp {

// Advances the director by one tick. It takes over from the None and DeathCam modes, and in free
// roam it looks for a target on each call.
void run_director(Spectating& spectating, const SpectatorReads& reads) {
  switch (spectating.spectator_mode) {
    case SpectatorMode::None:
    case SpectatorMode::DeathCam:
      start_directing(spectating, reads);
      break;
    case SpectatorMode::FollowPlayer: {
      spectating.director_dwell_timer -= kTickSeconds;
      const std::optional<PlayerId> current = spectating.spectated_player_id;
      if (current) {
        const auto found = reads.remote_players.find(*current);
        // Staying needs a listed, living player and dwell time left; losing any of these leads to
        // a new pick in the same tick.
        if (found != reads.remote_players.end() && living(found->second) && spectating.director_dwell_timer > 0.0f)
          break;
      }
      // The current player is left out so that the camera moves on, but comes back when nobody
      // else is available. Then no cut is logged and the dwell simply restarts.
      if (const auto target = director_pick_target(spectating, reads, current.has_value(), current)) {
        if (target != current) log_cut(reads, *target);
        follow(spectating, *target);
      } else {
        spectating.spectator_mode = SpectatorMode::FreeRoam;
        spectating.spectated_player_id.reset();
        spectating.director_dwell_timer = kDirectorDwell;
      }
      break;
    }
    case SpectatorMode::FreeRoam:
      if (const auto target = director_pick_target(spectating, reads, false)) {
        log_cut(reads, *target);
        follow(spectating, *target);
      }
      break;
  }
}

}  // namespace spectator_director_cpp

// Observers may watch both teams, others just their own. Sorting by id gives cycling and
// tie-breaking a stable order that does not depend on the map's.
std::vector<game::PlayerId> director_candidates(const Spectating& spectating, const SpectatorReads& reads) {
  std::vector<game::PlayerId> out;
  for (const auto& [id, p] : reads.remote_players)
    if (spectator_director_cpp::living(p) && (spectating.observer || p.team == reads.local_team)) out.push_back(id);
  std::ranges::sort(out, [](game::PlayerId a, game::PlayerId b) { return a.value < b.value; });
  return out;
}

std::optional<game::PlayerId> director_pick_target(const Spectating& spectating, const SpectatorReads& reads,
                                                   bool exclude_current, std::optional<game::PlayerId> current) {
  using namespace spectator_director_cpp;
  const std::vector<PlayerId> candidates = director_candidates(spectating, reads);
  if (candidates.empty()) return std::nullopt;
  std::vector<PlayerId> pool;
  pool.reserve(candidates.size());
  for (const PlayerId id : candidates)
    if (!exclude_current || !current || id != *current) pool.push_back(id);
  // With the current player as the sole candidate the pool is empty, and staying with them beats
  // having no target.
  if (pool.empty()) pool = candidates;
  if (pool.size() == 1) return pool.front();
  PlayerId best = pool.front();
  f32 best_distance = danger_distance(reads, best);
  for (usize i = 1; i < pool.size(); ++i) {
    const f32 d = danger_distance(reads, pool[i]);
    // The player closest to an enemy wins, and on a tie the lowest id stays: distances 25, 9 and 9
    // for ids 3, 5 and 9 pick 5.
    if (d < best_distance) best = pool[i], best_distance = d;
  }
  return best;
}

// Moves to the next or previous candidate. The mode changes just when there is nobody to follow,
// so a caller that wants to follow must set FollowPlayer beforehand.
void cycle_spectated_player(Spectating& spectating, const SpectatorReads& reads, bool forward) {
  using namespace spectator_director_cpp;
  const std::vector<PlayerId> candidates = director_candidates(spectating, reads);
  if (candidates.empty()) {
    spectating.spectated_player_id.reset();
    spectating.spectator_mode = spectating.observer || reads.mode == game::GameMode::Casual ? SpectatorMode::FreeRoam
                                                                                            : SpectatorMode::DeathCam;
    return;
  }
  // Stays at 0 when nobody was followed or that player is no longer a candidate, so cycling
  // restarts at the lowest id.
  usize index = 0;
  if (spectating.spectated_player_id) {
    const auto at = std::ranges::find(candidates, *spectating.spectated_player_id);
    if (at != candidates.end()) {
      const usize here = static_cast<usize>(at - candidates.begin());
      // Wraps at both ends: among ids 2, 5 and 9, forward from 9 gives 2 and backward from 2 gives
      // 9. The zero case is separate because the index is unsigned.
      index = forward ? (here + 1) % candidates.size() : (here == 0 ? candidates.size() - 1 : here - 1);
    }
  }
  spectating.spectated_player_id = candidates[index];
  if (const auto found = reads.remote_players.find(candidates[index]); found != reads.remote_players.end())
    VLOG_INFO(kDirectorTarget, "Now spectating: {}", game::log::escape(found->second.name));
}

void toggle_free_cam_mode(Spectating& spectating, const SpectatorReads& reads) {
  using namespace spectator_director_cpp;
  if (!spectating.observer && reads.mode != game::GameMode::Casual) return;
  // Must be read before the mode changes below. Leaving a followed player turns the director off,
  // or it would pull the free camera back to a player on the next tick; going back to following
  // turns it on again.
  if (spectating.observer) spectating.director_auto = spectating.spectator_mode != SpectatorMode::FollowPlayer;
  if (spectating.spectator_mode == SpectatorMode::FollowPlayer) {
    if (spectating.spectated_player_id)
      if (const auto found = reads.remote_players.find(*spectating.spectated_player_id);
          found != reads.remote_players.end())
        spectating.free_cam_position = found->second.position + glm::vec3(0.0f, kFollowedEyeRise, 0.0f);
    spectating.spectator_mode = SpectatorMode::FreeRoam;
    VLOG_INFO(kDirectorTarget, "Free roam (press SPACE to follow player)");
  } else if (spectating.spectator_mode == SpectatorMode::FreeRoam) {
    // Set before cycling, because cycling may replace it when there are no candidates.
    spectating.spectator_mode = SpectatorMode::FollowPlayer;
    cycle_spectated_player(spectating, reads, true);
    VLOG_INFO(kDirectorTarget, "Follow player (LMB=next, RMB=prev, SPACE=free roam)");
  }
}

// Takes the pending mode out, so one correction is applied once and cannot undo later changes by
// the user. The old target is dropped, as it may not suit the new mode.
void take_spectator_news(Spectating& spectating, ServerCorrection& correction) {
  const std::optional<SpectatorMode> mode = std::exchange(correction.pending_spectator_mode, std::nullopt);
  if (!mode) return;
  spectating.spectator_mode = *mode;
  spectating.spectated_player_id.reset();
}

void tick_spectator_controls(Spectating& spectating, const SpectatorReads& reads, const game::PlayerInput& input,
                             game::f32 sensitivity, bool invert_y) {
  using namespace spectator_director_cpp;
  // Moving first means that a director cut in the same tick has the last word on the mode.
  if (spectating.spectator_mode == SpectatorMode::FreeRoam) move_free_camera(spectating, input, sensitivity, invert_y);
  if (spectating.observer && spectating.director_auto) run_director(spectating, reads);
}

}  // namespace varlen::client
