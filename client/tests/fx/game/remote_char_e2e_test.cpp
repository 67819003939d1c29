// Remote characters end to end: a peer walks on the real server over loopback and the joined
// client shows its character walking; when another peer kills it, its ragdoll falls, sounds a
// bounded number of impacts and is gone six seconds later with its nameplate and outline.
#include <gtest/gtest.h>

#include "client/fx/ragdoll.hpp"
#include "client/net/game/snapshot_messages.hpp"
#include "game/character/character_manager.hpp"
#include "net/game/join_support.hpp"
#include "server_core.hpp"
#include "varlen-tools-test/made_data.hpp"

namespace varlen::client::join_test {
namespace remote_char_e2e {

namespace CM = proto::client_messages;

// Joins one full client and two bare peers to a real server, then drives them all in lockstep from
// a single thread. Walking input from one peer travels through the server to the client, whose log
// and figure maps are checked for the walk, the outline and the nameplate. The kill is made on the
// server, so the client learns of it only over the network.
TEST(RemoteCharactersOnLoopback, AWalkingPeerAnimatesAndItsDeathBecomesARagdollThatGoes) {
  JoinFolder data;
  const tools::DataPart parts[] = {tools::DataPart::Sounds, tools::DataPart::Fonts, tools::DataPart::Characters};
  ASSERT_TRUE(tools::test::place_data_set(data.path() / "data", parts));
  Harness h{data.folder()};
  JoinClient c{fmt::format("127.0.0.1:{}", h.port())};
  c.e.load_registry();
  c.step();
  h.settle();
  ASSERT_TRUE(c.readable());
  c.step();
  ASSERT_TRUE(c.wait_while(GameState::LoadingMap, [&] { h.pass(); }));
  ASSERT_TRUE(c.wait_while(GameState::JoiningGame, [&] { h.pass(); }));
  ASSERT_EQ(c.game.game_state, GameState::Playing);
  Game& g = c.game;
  // The checks below call find on the manager, so one must exist even if joining left none.
  if (!g.character_manager) {
    auto manager = game::CharacterManager::new_headless(c.e.engine.resource_manager);
    ASSERT_TRUE(manager) << manager.error();
    g.character_manager.emplace(std::move(*manager));
  }
  g.network->send(proto::ClientMessage::InputFrames{});

  server::testing::TestPeer walker(h.port()), killer(h.port());
  const PlayerId id = server::testing::join(h, walker, "Walker", server::testing::client_id_of(7));
  const PlayerId shooter = server::testing::join(h, killer, "Killer", server::testing::client_id_of(8));
  torvu::Scene& scene = c.e.engine.scenes.pool.borrow_mut(g.scene);
  const f32 dt = std::chrono::duration<f32>(kStep).count();
  u64 client_tick = 0;
  // One frame for everybody, and the order matters: the input reaches the server before it steps,
  // the client then reads the result, and only after that are positions interpolated, characters
  // updated and the graph moved on. The tick is raised before use, so the first input carries tick
  // 1.
  const auto frame = [&](bool walking) {
    proto::InputFrame f;
    f.client_tick = game::Tick(++client_tick);
    f.forward = walking;
    walker.send(CM::InputFrames{{f}, std::nullopt});
    h.step();
    // Only the client's view is tested, so whatever the server sent the two peers is thrown away
    // each frame.
    walker.drain(), walker.clear(), killer.drain(), killer.clear();
    ASSERT_TRUE(c.readable());
    c.step();
    snapshot_messages::advance_remote_interpolation(g.interp, g.remote, g.remote_anims, g.connection, c.clock.fn()(), false,
                                                    g.config.net_sim_trace);
    g.update_remote_characters(scene, c.e.engine.resource_manager, dt);
    scene.graph.update(glm::vec2(1.0f), dt, {});
  };
  // The player id is part of the searched text, so another character's transition cannot satisfy
  // the check.
  const auto transitions = [&] { return c.count("[ANIMSTATE] pid=" + std::to_string(id.value) + " Idle->Walking"); };
  // Stops at the first transition and gives up after 384 frames, so a broken walk fails the test
  // instead of hanging it.
  for (int t = 0; t < 2 * 192 && transitions() == 0; ++t) frame(true);
  ASSERT_NE(g.character_manager->find(id), nullptr);
  EXPECT_GE(transitions(), 1u) << "the walking peer's character went from Idle to Walking";
  EXPECT_TRUE(g.figures.player_outlines.contains(id));
  EXPECT_TRUE(g.figures.nameplate_sprites.contains(id));

  h.core().kill_player(id, shooter, proto::KillType{proto::KillType::Weapon{game::weapon_index(game::WeaponType::Rifle), false}});
  for (int t = 0; t < 96 && !g.figures.ragdolls.contains(id); ++t) frame(false);
  ASSERT_TRUE(g.figures.ragdolls.contains(id));
  EXPECT_EQ(g.figures.ragdolls.at(id).bodies.size(), 11u);
  EXPECT_FALSE(g.figures.player_outlines.contains(id));
  EXPECT_FALSE(g.figures.nameplate_sprites.contains(id));
  EXPECT_EQ(g.character_manager->find(id), nullptr);
  // Counted once the ragdoll exists, so the limit below covers only impacts logged from here on.
  const usize impacts_before = c.count("Ragdoll impact: bank=");
  // Six seconds at 192 frames each is 1152; the 8 extra leave room for the removal to land a
  // little late.
  for (int t = 0; t < 6 * 192 + 8 && g.figures.ragdolls.contains(id); ++t) frame(false);
  EXPECT_FALSE(g.figures.ragdolls.contains(id)) << "gone after six seconds";
  // The limit equals the ragdoll's 11 bodies, an average of one impact line per body.
  EXPECT_LE(c.count("Ragdoll impact: bank=") - impacts_before, 11u);
}

}  // namespace remote_char_e2e
}  // namespace varlen::client::join_test
