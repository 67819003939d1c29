// A pane broken end to end: two real clients joined to the real server on loopback with the
// generated deterministic map; one shoots the breakable pane, the server breaks it, both clients
// shatter it into the same shards, and the next round start mends it on both.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "fx/game/remote_char_support.hpp"
#include "net/game/join_support.hpp"
#include "server/match/match.hpp"
#include "server_core.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::client::join_test {
namespace {

const std::string kDeterministic = "data/maps/_tests/test_deterministic/map_baked.glb";

using Shards = std::map<std::string, glm::vec3>;

// The shard bodies in a client's scene by name, at their local positions.
Shards shards_of(JoinClient& c) {
  Shards out;
  const torvu::Graph& graph = c.e.engine.scenes.pool.borrow(c.game.scene).graph;
  for (const GlassShard& s : c.game.effects.glass_shards)
    if (const auto node = graph.try_get_node(s.body))
      out[std::string((*node)->name())] = (*node)->base().local_transform().position().get();
  return out;
}

TEST(GlassOnLoopback, APaneShotByOneClientBreaksAlikeForBothAndTheRoundStartMendsIt) {
  JoinFolder data;
  // The weapon, shatter and impact sounds the shot plays.
  std::filesystem::copy(remote_char_test::sounds_and_fonts() / "data", data.path() / "data",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
  Harness h{data.folder(), [](server::ServerConfig& c) { c.map = kDeterministic; }};
  const std::string addr = fmt::format("127.0.0.1:{}", h.port());
  JoinClient a{addr};
  ASSERT_TRUE(a.join_and_play(h));
  JoinClient b{addr};
  b.game.config.player_name = "Other";
  ASSERT_TRUE(b.join_and_play(h));
  ASSERT_FALSE(a.game.map_scene.glass_registry.panes.empty());
  const game::GlassPane pane = a.game.map_scene.glass_registry.panes.front();
  ASSERT_EQ(b.game.map_scene.glass_registry.panes.front().id, pane.id);

  // A stands three metres in front of the pane, its eye level with the centre, looking at it.
  const PlayerId me = *a.game.connection.my_player_id;
  const glm::vec3 eye = pane.origin + 3.0f * pane.normal;
  const glm::vec3 feet = eye - glm::vec3(0.0f, 1.7f, 0.0f);
  const glm::vec3 aim = glm::normalize(pane.origin - eye);
  const auto place = [&] {
    auto& p = h.core().players.at(me);
    p.state.position = game::WorldPos(feet);
    p.state.velocity = {};
    p.inventory.pistol = game::Weapon::with_ammo(WeaponType::Pistol, 12, 48, true);
    p.inventory.current_slot = game::WeaponSlot::Pistol;
    game::PlayerState& s = a.game.player.state;
    s.position = game::WorldPos(feet);
    s.velocity = {};
    s.crouch_progress = 0.0f;
    s.yaw = std::atan2(aim.x, aim.z);
    s.pitch = std::asin(-aim.y);
    a.game.player.weapons.pistol = game::Weapon::with_ammo(WeaponType::Pistol, 12, 48, true);
    a.game.player.weapons.current_slot = game::WeaponSlot::Pistol;
    a.game.player.weapons.offhand.reset();
    a.game.player.weapons.offhand_held = false;
  };
  // Both clients and the server one tick on; each client records its shards the frame they
  // appear, before its scene has stepped them.
  Shards seen_a, seen_b;
  const auto exchange = [&] {
    for (JoinClient* c : {&a, &b}) {
      (void)c->readable(c == &a ? 100ms : 0ms);
      c->step();
      Shards& seen = c == &a ? seen_a : seen_b;
      if (seen.empty()) seen = shards_of(*c);
      c->e.engine.scenes.pool.borrow_mut(c->game.scene).update(glm::vec2(800.0f, 600.0f), 1.0f / 192.0f, {});
    }
    h.pass();
    h.step();
  };
  for (int i = 0; i < 30; ++i) {
    place();
    exchange();
  }
  for (int i = 0; i < 10 && (a.game.controls.fire_release_required || !a.game.arms.last_weapon_slot); ++i) {
    place();
    exchange();
  }
  a.game.controls.input.fire = true;
  for (int i = 0; i < 200 && (seen_a.empty() || seen_b.empty()); ++i) {
    place();
    exchange();
    if (a.game.player.weapons.pistol->ammo < 12) a.game.controls.input.fire = false;
  }
  a.game.controls.input.fire = false;
  ASSERT_FALSE(seen_a.empty()) << "the shooter saw the pane break";
  ASSERT_FALSE(seen_b.empty()) << "the other client saw it break";
  ASSERT_EQ(seen_a.size(), seen_b.size());
  for (const auto& [name, at] : seen_a) {
    EXPECT_TRUE(name.starts_with(fmt::format("GlassShard_{}_", pane.id))) << name;
    ASSERT_TRUE(seen_b.contains(name)) << name;
    EXPECT_EQ(seen_b.at(name), at) << name;
  }
  for (JoinClient* c : {&a, &b}) {
    EXPECT_FALSE(c->game.map_scene.glass_registry.panes.front().alive);
    EXPECT_TRUE(c->game.effects.scene_shattered_pane_ids.contains(pane.id));
  }

  // The next round: the server mends its pane and both clients theirs.
  h.core().match->flow.initialize_new_round_and_spawn_players();
  const auto mended = [&](JoinClient& c) {
    const game::GlassPane& p = c.game.map_scene.glass_registry.panes.front();
    const torvu::Graph& graph = c.e.engine.scenes.pool.borrow(c.game.scene).graph;
    return p.alive && c.game.effects.glass_shards.empty() && graph.try_get_node(p.collider_handle).has_value() &&
           graph[p.mesh_handle].base().visibility();
  };
  for (int i = 0; i < 100 && !(mended(a) && mended(b)); ++i) exchange();
  EXPECT_TRUE(mended(a));
  EXPECT_TRUE(mended(b));
  EXPECT_TRUE(h.core().glass.panes.front().alive);
}

}  // namespace
}  // namespace varlen::client::join_test
