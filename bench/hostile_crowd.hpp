#pragma once

// The crowd a hostile server sends at the limits, spread over the generated yard as a match
// would spread it: player 1 (the client) at the red start looking east, the other players each
// walking a small circle on a grid over the walled 76 m by 60 m, grenades bobbing in the air over
// the same grid, weapons lying on it. The hostile benchmarks and the window probe send the same.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <glm/ext/quaternion_float.hpp>

#include "game/protocol/records.hpp"
#include "game/protocol/server_message.hpp"
#include "game/weapon/weapon_type.hpp"

namespace bench_support {

struct HostileCrowd {
  using u8 = varlen::game::u8;
  using u32 = varlen::game::u32;
  using u64 = varlen::game::u64;
  using f32 = varlen::game::f32;

  u32 players = 10;
  u32 grenades = 4;
  u32 weapons = 6;
  // Every weapon on the ground of a kind the client does not know, under ids never sent before.
  bool unknown_weapons = false;
  u32 next_fresh_id = 1'000'000;

  static constexpr glm::vec3 kStart{-34.0f, 0.0f, 0.0f};
  static constexpr f32 kStartYaw = 1.5707964f;  // east

  // A spot on the floor for entry `i` of `n`.
  static glm::vec3 spread(u32 i, u32 n, f32 height) {
    const u32 columns =
        std::max<u32>(1, static_cast<u32>(std::ceil(std::sqrt(static_cast<f32>(n) * 76.0f / 60.0f))));
    const u32 rows = std::max<u32>(1, (n + columns - 1) / columns);
    const f32 x = -38.0f + 76.0f * (static_cast<f32>(i % columns) + 0.5f) / static_cast<f32>(columns);
    const f32 z = -30.0f + 60.0f * (static_cast<f32>(i / columns) + 0.5f) / static_cast<f32>(rows);
    return {x, height, z};
  }
  static glm::quat yaw_rotation(f32 yaw) { return glm::quat(std::cos(yaw / 2), 0.0f, std::sin(yaw / 2), 0.0f); }

  std::vector<varlen::game::protocol::NetworkPlayer> player_list(u64 tick) const {
    namespace game = varlen::game;
    std::vector<game::protocol::NetworkPlayer> out;
    out.reserve(players);
    const f32 t = static_cast<f32>(tick) / 192.0f;
    for (u32 i = 0; i < players; ++i) {
      game::protocol::NetworkPlayer p;
      p.id = game::PlayerId(i + 1);
      p.name = i == 0 ? std::string("Probe") : fmt::format("Crowd{}", i + 1);
      p.team = i % 2 == 0 ? game::Team::Red : game::Team::Blue;
      p.health = 100.0f;
      p.is_alive = true;
      p.is_grounded = true;
      p.current_weapon = static_cast<u8>(game::WeaponType::Rifle);
      p.ammo = 30;
      p.reserve = 90;
      p.acked_client_tick = game::Tick(tick);
      if (i == 0) {
        p.position = kStart;
        p.rotation = yaw_rotation(kStartYaw);
      } else {
        const glm::vec3 base = spread(i - 1, players - 1, 0.0f);
        const f32 phase = t * 1.5f + static_cast<f32>(i);
        p.position = base + glm::vec3(0.6f * std::cos(phase), 0.0f, 0.6f * std::sin(phase));
        p.velocity = {-0.9f * std::sin(phase), 0.0f, 0.9f * std::cos(phase)};
        p.rotation = yaw_rotation(phase);
        p.intent_z = 1;
      }
      out.push_back(std::move(p));
    }
    return out;
  }

  std::vector<varlen::game::protocol::NetworkGrenade> grenade_list(u64 tick) const {
    std::vector<varlen::game::protocol::NetworkGrenade> out;
    out.reserve(grenades);
    const f32 t = static_cast<f32>(tick) / 192.0f;
    for (u32 i = 0; i < grenades; ++i) {
      varlen::game::protocol::NetworkGrenade g;
      g.id = 5000 + i;
      g.grenade_type = static_cast<u8>(7 + i % 4);
      const f32 phase = t * 2.0f + static_cast<f32>(i);
      g.position = spread(i, grenades, 1.0f + 0.5f * std::sin(phase));
      g.velocity = {0.0f, std::cos(phase), 0.0f};
      out.push_back(g);
    }
    return out;
  }

  std::vector<varlen::game::protocol::NetworkDroppedWeapon> weapon_list() {
    std::vector<varlen::game::protocol::NetworkDroppedWeapon> out;
    out.reserve(weapons);
    for (u32 i = 0; i < weapons; ++i) {
      varlen::game::protocol::NetworkDroppedWeapon w;
      w.id = unknown_weapons ? next_fresh_id++ : 100 + i;
      w.weapon_type = unknown_weapons ? u8(200) : static_cast<u8>(1 + i % 10);
      w.position = spread(i, weapons, 0.05f);
      w.rotation = yaw_rotation(static_cast<f32>(i));
      w.ammo = 10;
      w.reserve = 20;
      out.push_back(w);
    }
    return out;
  }

  // The snapshot of `tick`, with the poses of `previous` (the last one sent) as its frame.
  varlen::game::protocol::ServerMessage::GameState snapshot(
      u64 tick, const varlen::game::protocol::ServerMessage::GameState* previous) {
    namespace proto = varlen::game::protocol;
    proto::ServerMessage::GameState s;
    s.tick = varlen::game::Tick(tick);
    s.players = player_list(tick);
    if (previous != nullptr) {
      proto::PosFrame frame;
      frame.tick = previous->tick;
      for (const proto::NetworkPlayer& p : previous->players) frame.players.push_back(proto::PosFrameEntry::of(p));
      s.pos_frames.push_back(std::move(frame));
    }
    s.grenades = grenade_list(tick);
    s.dropped_weapons = weapon_list();
    return s;
  }

  varlen::game::protocol::BaselineSnapshot baseline(u64 tick) {
    varlen::game::protocol::BaselineSnapshot b;
    b.tick = varlen::game::Tick(tick);
    b.match_state.round_state = varlen::game::protocol::RoundState::Playing;
    b.match_state.team_size = 127;
    b.players = player_list(tick);
    b.grenades = grenade_list(tick);
    b.dropped_weapons = weapon_list();
    return b;
  }
};

}  // namespace bench_support
