#pragma once

// The traffic the protocol benchmarks measure: the per-tick GameState snapshot of a 10-player
// match, as the server encodes it and a client receives it.
#include <cmath>
#include <string>

#include "game/protocol/server_message.hpp"

namespace bench_fixtures {

using namespace varlen::game;
using namespace varlen::game::protocol;

inline NetworkPlayer snapshot_player(u32 i) {
  NetworkPlayer p;
  p.id = PlayerId(i + 1);
  p.name = "Player_" + std::to_string(i + 1);
  p.team = i % 2 ? Team::Red : Team::Blue;
  const f32 a = static_cast<f32>(i) * 0.7f;
  p.position = {20.0f * std::cos(a), 0.0f, 20.0f * std::sin(a)};
  p.rotation = view_rotation(a, 0.1f * static_cast<f32>(i % 3));
  p.velocity = {4.5f * std::sin(a), 0.0f, 4.5f * std::cos(a)};
  p.intent_z = 1;
  p.health = 100.0f - 7.0f * static_cast<f32>(i);
  p.is_alive = true;
  p.is_grounded = true;
  p.current_weapon = 5;
  p.ammo = 24;
  p.reserve = 90;
  p.kills = static_cast<u8>(i);
  p.score = 1.5f * static_cast<f32>(i);
  p.acked_client_tick = Tick(100'000 + i);
  p.ping_ms = static_cast<u16>(20 + i);
  p.ranks = {{i + 1, 500}, {i + 3, 900}};
  p.last_kill_type = KillType{KillType::Weapon{5, i % 4 == 0}};
  return p;
}

inline ServerMessage ten_player_game_state() {
  ServerMessage::GameState s;
  s.tick = Tick(123'456);
  PosFrame frame{Tick(123'455), {}};
  for (u32 i = 0; i < 10; ++i) {
    s.players.push_back(snapshot_player(i));
    frame.players.push_back(PosFrameEntry::of(s.players.back()));
  }
  s.pos_frames = {frame};
  s.grenades = {NetworkGrenade{1, 10, {1, 1.5f, 2}, glm::quat(1, 0, 0, 0), {3, 2, 9}, 1}};
  for (u16 i = 0; i < 6; ++i) s.glass_panes.push_back({i, i % 2 == 0});
  s.dropped_weapons = {NetworkDroppedWeapon{7, 6, {5, 0.05f, -3}, glm::quat(1, 0, 0, 0), 5, 20, 2}};
  return s;
}

}  // namespace bench_fixtures
