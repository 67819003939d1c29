// Ten peers play 30 simulated seconds on the default map while a stranger floods the port with
// malformed and random datagrams and a joined hostile player sends forged fields at full rate:
// everyone stays, sees the others move and the hits land, and the hostile player hurts no one.
#include <gtest/gtest.h>

#include <random>

#include <glm/geometric.hpp>

#include "game/tuning.hpp"
#include "support/server_harness.hpp"

namespace varlen::server {
namespace {

using namespace testing;
using SM = proto::ServerMessage;
using CM = proto::ClientMessage;

// What one scripted player has learned from its own snapshots; positions, teams and ammo are never
// copied from the server's state.
struct ScriptedPeer {
  std::unique_ptr<TestPeer> peer;
  game::PlayerId id;
  u64 client_tick = 0;
  std::map<game::PlayerId, glm::vec3> first_seen, last_seen;
  std::map<game::PlayerId, game::Team> teams;
  // Starting value until a snapshot lists this player; it gates both the shots and the reload
  // request.
  u16 ammo = 12;
  usize snapshots = 0;
  usize hits_seen = 0;
};

TEST(TenPeers, ThirtySecondsOfPlayUnderAFlood) {
  game::reset_tunables_to_defaults();
  DataFolder folder;
  // Room for an eleventh player; loopback is not the host here, so tunables stay closed.
  Harness h(folder, [](ServerConfig& c) {
    c.team_size = 6;
    c.loopback_is_host = false;
  });
  std::vector<ScriptedPeer> peers(10);
  for (usize i = 0; i < peers.size(); ++i) {
    peers[i].peer = std::make_unique<TestPeer>(h.port());
    peers[i].id = join(h, *peers[i].peer, fmt::format("P{}", i), client_id_of(static_cast<int>(i) + 1));
    // Put straight into the server's inventory, ahead of the ThrowGrenade that peer i sends once,
    // at t = 2000 + 50 * i.
    h.core().players.at(peers[i].id).inventory.utility.push_back(game::Weapon::full(game::WeaponType::HE));
  }
  ASSERT_EQ(h.core().clients.size(), 10u);
  TestPeer mallory(h.port());
  const game::PlayerId mallory_id = join(h, mallory, "Mallory", client_id_of(66));
  u64 mallory_tick = 0;
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  // Forged fields from an admitted player: each frame or request breaks one rule.
  auto forged_frames = [&](int t) {
    CM::InputFrames m;
    for (int k = 0; k < 40; ++k) {
      proto::InputFrame f;
      // The first frame claims a tick near the top of u64, the other 39 count on normally: t = 0
      // sends 2^64 - 1 and then 1 to 39, t = 1 sends 2^64 - 2 and then 40 to 78.
      f.client_tick = game::Tick(k == 0 ? ~u64(0) - static_cast<u64>(t) : ++mallory_tick);
      // The periods 3 and 5 mix the bad angles: k = 0, 15 and 30 carry both, other frames one or
      // none.
      f.yaw = k % 3 == 0 ? nan : 0.5f;
      f.pitch = k % 5 == 0 ? 1e30f : 0.0f;
      f.current_weapon = static_cast<u8>(k % 2 == 0 ? 200 : 6);
      proto::ShotRequest r;
      r.weapon_id = static_cast<u8>(k % 4 == 0 ? 6 : 1);  // a sniper it does not hold, or its pistol
      // Only k % 4 == 1 has a finite direction, and that one is three units long; its rewind time
      // is still negative, so no shot of the batch is well formed.
      r.direction = k % 4 == 1 ? glm::vec3(3.0f, 0.0f, 0.0f) : glm::vec3(nan, 0.0f, 1.0f);
      r.rewind_to_server_tick = game::SecondsF64(k % 4 == 2 ? 1e15 : -5.0);
      r.hand = static_cast<u8>(k % 4 == 3 ? 9 : 0);
      f.shot = r;
      m.frames.push_back(f);
    }
    return m;
  };
  TestPeer hostile(h.port());
  // A fixed seed makes the flood the same in each run.
  std::mt19937 rng(1234);
  auto valid_frames = [] {
    CM::InputFrames m;
    proto::InputFrame f;
    // The message is serialised properly, so its faults are the infinite yaw and a sender that
    // never connected, not the framing; `cut` below reuses its first half.
    f.yaw = std::numeric_limits<f32>::infinity();
    m.frames.push_back(f);
    return proto::NetworkSocket::serialize_message(CM(m)).value();
  }();

  // 5760 passes, each one tick period of the manual clock.
  const int kTicks = 30 * 192;
  usize hurt_by_mallory = 0;
  const std::vector<std::string> tunables_before = game::tunable_listing();
  for (int t = 0; t < kTicks; ++t) {
    for (usize i = 0; i < peers.size(); ++i) {
      ScriptedPeer& sp = peers[i];
      proto::InputFrame f;
      f.client_tick = game::Tick(++sp.client_tick);
      // The offset i spreads the peers over the four phases, which change every 192 ticks: peer 3
      // at t = 400 has (2 + 3) % 4 = 1 and runs forward and left.
      const int phase = (t / 192 + static_cast<int>(i)) % 4;
      f.forward = phase == 0 || phase == 1;
      f.left = phase == 1;
      f.backward = phase == 2;
      f.right = phase == 3;
      f.jump = t % 150 == static_cast<int>(i);
      f.yaw = 0.003f * static_cast<f32>(t) + static_cast<f32>(i);
      f.current_weapon = 1;
      // Every half second, shoot at the nearest enemy of the last snapshot.
      if (t % 96 == static_cast<int>(i * 7) && sp.last_seen.contains(sp.id)) {
        // Positions date from the drain at the end of the previous pass. The largest offset, 9 * 7
        // = 63, is below 96, so each peer gets its turn.
        const glm::vec3 me = sp.last_seen[sp.id];
        std::optional<glm::vec3> aim;
        f32 best = 1e9f;
        for (const auto& [pid, pos] : sp.last_seen) {
          if (pid == sp.id || sp.teams[pid] == sp.teams[sp.id]) continue;
          const f32 d = glm::length(pos - me);
          if (d < best) best = d, aim = pos;
        }
        if (aim && sp.ammo > 0) {
          proto::ShotRequest r;
          r.weapon_id = 1;
          r.origin = me;
          // Aims from 1.7 m above the shooter's position to 1.3 m above the target's: on level
          // ground 10 m apart, the line drops 0.4 m.
          r.direction = glm::normalize(*aim + glm::vec3(0.0f, 1.3f, 0.0f) - (me + glm::vec3(0.0f, 1.7f, 0.0f)));
          r.shot_seed = static_cast<u32>(t);
          r.rewind_to_server_tick = game::SecondsF64(static_cast<f64>(h.core().game_state.tick));
          f.shot = r;
        }
      }
      sp.peer->send(CM::InputFrames{{f}, std::nullopt});
      if (sp.ammo == 0 && t % 200 == 0) sp.peer->send_reliable(CM::StartReload{1, 0});
      if (t == 2000 + static_cast<int>(i) * 50) sp.peer->send_reliable(CM::ThrowGrenade{10, 0.8f, 1, 0});
    }
    // The flood: random bytes, truncated frames and refused input from an unknown address.
    for (int k = 0; k < 6; ++k) {
      // The length runs from 0 to 299, so an empty datagram can occur too.
      std::vector<u8> junk(rng() % 300);
      for (u8& b : junk) b = static_cast<u8>(rng());
      if (k == 1 && junk.size() >= 4) junk[0] = 200, junk[1] = junk[2] = junk[3] = 0;
      hostile.send_raw(junk);
    }
    hostile.send_raw(valid_frames);
    mallory.send(forged_frames(t));
    mallory.send(CM::ThrowGrenade{static_cast<u8>(t % 2 == 0 ? 10 : 99), t % 2 == 0 ? nan : 5.0f,
                                  static_cast<u32>(t), static_cast<u8>(t % 7)});
    mallory.send_reliable(CM::SetCvar{"movement_jump_force", 40.0f});
    // Sequence number 0 was already used by the first SetCvar above, so each of these is a repeat
    // to a receiver that drops known numbers.
    mallory.send(CM::Reliable{0, CM(CM::ChangeTeam{game::Team::Red})});
    mallory.send(CM::Chat{std::string(5000, 'x'), false});
    std::vector<u8> cut(valid_frames.begin(), valid_frames.begin() + static_cast<long>(valid_frames.size() / 2));
    hostile.send_raw(cut);
    // Runs after all sends, so one pass meets the honest and the forged traffic together.
    h.step();
    for (ScriptedPeer& sp : peers) {
      sp.peer->drain();
      for (const auto& m : sp.peer->received) {
        if (const auto* gs = std::get_if<SM::GameState>(&m.value)) {
          ++sp.snapshots;
          for (const auto& np : gs->players) {
            // try_emplace keeps the first position while the next line overwrites the latest; the
            // final check measures the distance between the two.
            sp.first_seen.try_emplace(np.id, np.position);
            sp.last_seen[np.id] = np.position;
            sp.teams[np.id] = np.team;
            if (np.id == sp.id) sp.ammo = np.ammo;
          }
        } else if (const auto* d = std::get_if<SM::PlayerDamaged>(&m.value)) {
          ++sp.hits_seen;
          if (d->attacker_id == mallory_id) ++hurt_by_mallory;
        }
      }
      // Without this the next pass would count the same snapshots and hits again.
      sp.peer->clear();
    }
  }
  hostile.drain();
  EXPECT_TRUE(hostile.received.empty()) << "the hostile peer is never answered";
  for (const ScriptedPeer& sp : peers) EXPECT_TRUE(h.core().clients.contains(sp.id)) << sp.id.value;
  EXPECT_EQ(hurt_by_mallory, 0u) << "no forged shot lands";
  EXPECT_EQ(game::tunable_listing(), tunables_before) << "no tunable changed";
  mallory.drain();
  usize total_hits = 0;
  for (const ScriptedPeer& sp : peers) {
    // More than 5184 of the 5760 passes must have brought a snapshot.
    EXPECT_GT(sp.snapshots, static_cast<usize>(kTicks) * 9 / 10);
    // Ten peers and Mallory, the receiver itself included.
    EXPECT_EQ(sp.last_seen.size(), 11u);
    for (const auto& [pid, pos] : sp.last_seen) {
      if (pid == sp.id || pid == mallory_id) continue;
      EXPECT_GT(glm::length(pos - sp.first_seen.at(pid)), 1.0f) << "player " << pid.value;
    }
    total_hits += sp.hits_seen;
  }
  // With the next check this asks for at least two hits: one hit heard by ten peers totals 10,
  // which is not enough, and two total 20.
  EXPECT_GT(total_hits, 10u) << "every peer hears of every hit";
  EXPECT_EQ(total_hits % 10, 0u) << "each hit reaches all ten peers once";
}

}  // namespace
}  // namespace varlen::server
