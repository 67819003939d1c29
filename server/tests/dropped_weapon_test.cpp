// A gun dropped on open ground comes to rest a short step ahead of its dropper: the body is heavy,
// damped and grippy, and blind to the dropper's own body.
#include <gtest/gtest.h>

#include <numbers>

#include <glm/geometric.hpp>

#include "server/game_server.hpp"
#include "server/match/match.hpp"
#include "server_core.hpp"
#include "support/server_harness.hpp"

namespace varlen::server::dropped_weapon_test {
namespace {

using testing::DataFolder;
using testing::Harness;
using testing::TestPeer;

TEST(DroppedWeapon, AGunTossedOnTheFloorComesToRestAStepAhead) {
  // With the weapon models: a gun's body is the box of its own model.
  const tools::DataPart parts[] = {tools::DataPart::Maps, tools::DataPart::Characters, tools::DataPart::Weapons};
  DataFolder folder(parts);
  Harness h(folder);
  TestPeer peer(h.port());
  const game::PlayerId id = testing::join(h, peer, "Dropper", testing::client_id_of(1));
  ServerCore& core = h.core();
  ASSERT_TRUE(core.players.contains(id));
  // The Red spawn of the yard, looking down the open yard along +x.
  core.players.at(id).state.position = game::WorldPos(-20.0f, 0.0f, -15.0f);
  core.players.at(id).state.yaw = std::numbers::pi_v<f32> / 2.0f;
  // The dropper stands still and looks ahead, so that its body is where the toss starts.
  const auto stand = [&](u64 tick) {
    proto::ClientMessage::InputFrames frames;
    proto::InputFrame frame;
    frame.client_tick = game::Tick(tick);
    frame.yaw = core.players.at(id).state.yaw;
    frame.pitch = 0.87f;
    frame.current_weapon = game::weapon_index(core.players.at(id).inventory.current_weapon().type());
    frames.frames.push_back(frame);
    peer.send(frames);
  };
  for (u64 tick = 1; tick <= 8; ++tick) {
    stand(tick);
    h.step();
  }
  const glm::vec3 feet = core.players.at(id).state.position.vec();
  peer.send_reliable(proto::ClientMessage::DropWeapon{0});
  h.pass();
  ASSERT_EQ(core.match->ground.dropped_weapons.size(), 1u) << "the spawn pistol is dropped";
  // Two seconds: the toss lands and any slide or tumble has stopped.
  for (u64 tick = 9; tick <= 392; ++tick) {
    stand(tick);
    h.step();
  }
  const auto listed = core.match->ground.collect_dropped_weapons();
  ASSERT_EQ(listed.size(), 1u);
  const glm::vec3 at = listed[0].position;
  const f32 ahead = glm::length(glm::vec2(at.x - feet.x, at.z - feet.z));
  EXPECT_GT(ahead, 1.0f) << "thrown forward";
  // About 3 m: the tumbling toss lands and stops; a body without its grip and damping slid 4.9 m.
  // Where it stops spreads over 3.2-3.6 m as the dropper stands a tenth of a millimetre either way.
  EXPECT_LT(ahead, 4.0f) << "a short step ahead, not slid across the floor";
  EXPECT_LT(std::abs(at.y - feet.y), 0.3f) << "on the floor";
}

}  // namespace
}  // namespace varlen::server::dropped_weapon_test
