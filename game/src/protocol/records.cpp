/*
 * Builds view rotations and pose entries, prints the bomb state, and detects grenade bounces and
 * impacts from successive velocities. The two counters must observe once per tick, since each call
 * takes one tick off the cooldown and compares with the velocity kept from the call before.
 */
#include "game/protocol/records.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "float_text.hpp"

namespace varlen::game::protocol {

// Yaw about Y times pitch about X, in glm's w, x, y, z order; the product of two unit quaternions
// needs no normalising.
glm::quat view_rotation(f32 yaw, f32 pitch) {
  const f32 cy = std::cos(yaw * 0.5f), sy = std::sin(yaw * 0.5f);
  const f32 cp = std::cos(pitch * 0.5f), sp = std::sin(pitch * 0.5f);
  return glm::quat(cy * cp, cy * sp, sy * cp, -sy * sp);
}

PosFrameEntry PosFrameEntry::of(const NetworkPlayer& p) {
  return {p.id, p.position, p.rotation, p.velocity, p.intent_x, p.intent_z};
}

std::string BombState::debug() const {
  auto team = [](const std::optional<Team>& t) {
    return t ? fmt::format("Some({})", team_name(*t)) : std::string("None");
  };
  auto player = [](const std::optional<PlayerId>& id) {
    return id ? "Some(" + id->debug() + ")" : std::string("None");
  };
  return fmt::format(
      "BombState {{ planted: {}, position: [{}, {}, {}], planted_by_team: {}, timer: {}, plant_progress: {}, "
      "defuse_progress: {}, planter_id: {}, defuser_id: {} }}",
      planted, text::debug(position.x), text::debug(position.y), text::debug(position.z),
      team(planted_by_team), text::debug(timer), text::debug(plant_progress), text::debug(defuse_progress),
      player(planter_id), player(defuser_id));
}

namespace {
constexpr f32 kCountCooldown = 0.15f;
}

void BounceCounter::observe(const glm::vec3& velocity) {
  const f32 kept_speed = glm::length(last_velocity);
  const f32 new_speed = glm::length(velocity);
  bool bounce = false;
  // The speed floors also keep the division away from zero. A cosine below 0.5 means a turn of
  // more than 60 degrees.
  if (kept_speed > 4.0f && new_speed > 0.1f) {
    const f32 cosine = glm::dot(last_velocity, velocity) / (kept_speed * new_speed);
    bounce = cosine < 0.5f;
  }
  // Read before the countdown, so the tick on which the cooldown runs out cannot count yet;
  // ImpactCounter counts down first and can.
  const bool was_ready = cooldown == 0.0f;
  cooldown = std::max(cooldown - kTickSeconds, 0.0f);
  if (bounce && was_ready) {
    ++count;
    cooldown = kCountCooldown;
  }
  last_velocity = velocity;
}

void ImpactCounter::observe(const glm::vec3& velocity) {
  cooldown = std::max(cooldown - kTickSeconds, 0.0f);
  if (cooldown == 0.0f && last_velocity.y < -2.5f && velocity.y > -1.0f) {
    ++count;
    cooldown = kCountCooldown;
  }
  last_velocity = velocity;
}

bool BounceHearing::heard(u32 grenade_id, u8 bounce_count) {
  // A grenade's first sighting only sets the baseline; afterwards any changed count, even a lower
  // one, is heard once.
  const auto [it, inserted] = seen_.try_emplace(grenade_id, bounce_count);
  if (inserted) return false;
  if (it->second == bounce_count) return false;
  it->second = bounce_count;
  return true;
}

}  // namespace varlen::game::protocol
