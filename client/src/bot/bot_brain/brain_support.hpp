#pragma once

// Small helpers the brain's parts share: log targets, distances, probe readings and the debug
// texts of the log lines.
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "client/bot/bot_brain.hpp"
#include "game/log_gate.hpp"

namespace varlen::client::bot::brain {

inline constexpr const char* kStrategy = "client::bot_brain::strategy";
inline constexpr const char* kExecution = "client::bot_brain::execution";
inline constexpr const char* kPerception = "client::bot_brain::perception";

// An event line of the brain, in a member: its format text is its kind (`event_lines_`).
#define VLOG_BOT_EVENT(target, format, ...) \
  VLOG_INFO_ABOUT(event_lines_.gate, 0, event_line_time(), target, format __VA_OPT__(, ) __VA_ARGS__)

inline constexpr f32 kPi = std::numbers::pi_v<f32>;
inline constexpr f32 kTau = 2.0f * kPi;

inline f32 distance(Vec3 a, Vec3 b) {
  const Vec3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
inline f32 horizontal_distance(Vec3 a, Vec3 b) {
  const f32 dx = a.x - b.x;
  const f32 dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}
// The horizontal unit direction from `from` to `to`; zero when they stand on one spot.
inline Vec3 horizontal_unit(Vec3 from, Vec3 to) {
  const f32 dx = to.x - from.x;
  const f32 dz = to.z - from.z;
  const f32 len = std::sqrt(dx * dx + dz * dz);
  if (!(len > 0.0f)) return Vec3(0.0f);
  return {dx / len, 0.0f, dz / len};
}
inline f32 length_squared(Vec3 v) { return v.x * v.x + v.y * v.y + v.z * v.z; }

// A probe's distance, `kOpenProbe` without a hit.
inline f32 probe_or_open(const BotContext& ctx, usize k) { return ctx.wall_probes[k].value_or(kOpenProbe); }

// One tick off a countdown, floored at 0 (NaN becomes 0).
inline f32 count_down(f32 seconds) {
  const f32 v = seconds - kTickSeconds;
  return v > 0.0f ? v : 0.0f;
}

// Seconds as whole ticks, the way a float becomes an unsigned integer: negative and NaN give 0,
// too large gives the largest value.
inline u64 saturating_ticks(f32 ticks) {
  if (!(ticks > 0.0f)) return 0;
  if (ticks >= 18446744073709551616.0f) return ~u64{0};
  return static_cast<u64>(ticks);
}

inline u64 saturating_sub(u64 a, u64 b) { return a > b ? a - b : 0; }

// Ticks since `observed` at `now`.
inline u64 age_of(u64 now, u64 observed) { return saturating_sub(now, observed); }

// How straight a player looks at a point: its facing against the horizontal direction to it.
f32 facing_dot_toward(const game::protocol::NetworkPlayer& player, Vec3 point);

// A damage source within 30 m horizontally whose direction lies within about 75° of the facing
// (a source on the bot's own spot counts as not in front).
bool damage_source_in_front(const BotContext& ctx, const DamageSource& source);

// The live record of a player, or null when it is missing or dead.
const game::protocol::NetworkPlayer* alive_player(const BotContext& ctx, std::optional<PlayerId> id);

// Debug texts: "1.0", "Some(PlayerId(7))", "Some(Vec3(1.0, 2.0, 3.0))".
std::string f32_debug(f32 value);
std::string player_debug(std::optional<PlayerId> id);
std::string vec3_debug(std::optional<Vec3> v);

}  // namespace varlen::client::bot::brain
