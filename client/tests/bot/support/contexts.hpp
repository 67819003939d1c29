#pragma once

// Contexts for the brain's tests: a living red bot at the origin facing +z in a live round with a
// pistol in hand, and remote players placed around it.
#include <cmath>

#include "client/bot/bot_brain.hpp"
#include "game/log.hpp"
#include "game/protocol/records.hpp"

namespace varlen::client::bot::testing {

inline game::protocol::NetworkPlayer player_at(u32 id, Team team, Vec3 position, f32 yaw = 0.0f,
                                               bool alive = true) {
  game::protocol::NetworkPlayer p;
  p.id = PlayerId(id);
  p.team = team;
  p.position = position;
  p.rotation = game::protocol::view_rotation(yaw, 0.0f);
  p.is_alive = alive;
  p.health = alive ? 100.0f : 0.0f;
  return p;
}

// The yaw from `from` that faces `to`.
inline f32 yaw_toward(Vec3 from, Vec3 to) { return std::atan2(to.x - from.x, to.z - from.z); }

// A full pistol in hand.
inline void carry_pistol(BotContext& ctx) {
  ctx.slot_key = kSlotPistol;
  ctx.gun_type = 1;
  ctx.mag_ammo = 12;
  ctx.magazine_size = 12;
  ctx.reserve_ammo = 24;
}

inline BotContext live_context() {
  BotContext ctx;
  ctx.own_team = Team::Red;
  ctx.round_live = true;
  ctx.phase_timer = 100.0f;
  ctx.alive_teammates = 1;
  carry_pistol(ctx);
  return ctx;
}

inline void add_player(BotContext& ctx, const game::protocol::NetworkPlayer& p, bool los) {
  ctx.remote_players[p.id] = p;
  ctx.los_by_player[p.id] = los;
}

// An enemy (blue) with line of sight, looking back at the bot unless told otherwise.
inline void add_enemy(BotContext& ctx, u32 id, Vec3 position, bool los = true,
                      std::optional<f32> yaw = std::nullopt) {
  add_player(ctx, player_at(id, Team::Blue, position, yaw.value_or(yaw_toward(position, ctx.position))), los);
}

// Long runs log a line per decision: they keep the log to warnings while they run.
class QuietLog {
 public:
  QuietLog() { game::log::set_filter(*game::log::Filter::parse("warn")); }
  ~QuietLog() { game::log::set_filter(game::log::Filter{}); }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;
};

}  // namespace varlen::client::bot::testing
