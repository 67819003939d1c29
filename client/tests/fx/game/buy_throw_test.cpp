// Buying, refunds and the reload's sound steps; grenade throws with the predicted grenade; the
// bomb throw: what the client queues and what its loopback test server receives.
#include <gtest/gtest.h>

#include <cmath>

#include "client/app/game_frame_order.hpp"
#include "client/scenario/test_input.hpp"
#include "fx/game/fx_game_support.hpp"
#include "game/tuning.hpp"

namespace varlen::client::fx_test {
namespace {

using proto::PlayerSoundType;

TEST(BuyAndRefund, SlotsOutsideTheMenuAreIgnoredAndBuysGoReliablyEveryTime) {
  TickGame t;
  for (const u8 slot : {u8(1), u8(11)}) {
    t.game.buy_weapon(slot);
    // The slot is marked refundable so that the range check alone can stop the refund. Otherwise
    // the refusal for slots that are not refundable would answer first, and its log line would
    // break the empty log expected below.
    t.game.local_inventory.my_refundable_slots = {slot};
    t.game.refund_weapon(slot);
  }
  EXPECT_TRUE(t.log.lines().empty());
  EXPECT_TRUE(t.sent().empty());

  // The modifier is read at the moment of the buy: it is released before the next two, and only
  // the first request asks for the off hand.
  t.game.controls.offhand_modifier_held = true;
  t.game.buy_weapon(3);
  t.game.controls.offhand_modifier_held = false;
  t.game.buy_weapon(4);
  t.game.buy_weapon(4);
  EXPECT_EQ(t.log.messages(Level::Info, "client::game_combat"),
            (std::vector<std::string>{"Requesting buy for slot 3 -> OFFHAND (awaiting server)",
                                      "Requesting buy for slot 4 (awaiting server)",
                                      "Requesting buy for slot 4 (awaiting server)"}));
  const auto sent = t.sent();
  std::vector<u32> seqs;
  // std::get throws when a message holds another alternative, so this line also checks that the
  // buys went out in the reliable wrapper.
  for (const proto::ClientMessage& m : sent) seqs.push_back(std::get<proto::ClientMessage::Reliable>(m.value).seq);
  EXPECT_EQ(seqs.size(), 3u);
  // The last two requests are for the same slot. A shared sequence number would let the second
  // press pass for a resend of the first.
  EXPECT_NE(seqs[1], seqs[2]) << "two presses, two requests: the server decides";
  EXPECT_EQ(of_kind<proto::ClientMessage::BuyWeapon>(opened(sent)),
            (std::vector<proto::ClientMessage::BuyWeapon>{{3, true}, {4, false}, {4, false}}));
}

TEST(BuyAndRefund, OnlyRefundableSlotsAreAskedForAndThatUnreliably) {
  TickGame t;
  t.game.local_inventory.my_refundable_slots = {4, 7};
  t.game.refund_weapon(5);
  t.game.refund_weapon(7);
  EXPECT_EQ(t.log.messages(Level::Info, "client::game_combat"),
            (std::vector<std::string>{"Refund for slot 5 ignored (not refundable)",
                                      "Requesting refund for slot 7 (awaiting server)"}));
  // Matched without opened(), unlike the buys, so the refund has to arrive as a bare message
  // outside the reliable wrapper.
  EXPECT_EQ(of_kind<proto::ClientMessage::RefundWeapon>(t.sent()),
            std::vector<proto::ClientMessage::RefundWeapon>{{7}});

  TickGame offline(false);
  // Offline, a slot that is not refundable still logs its refusal, so that check comes before the
  // one for a connection. The refund and the buy after it then end silently, without claiming to
  // wait for a server.
  offline.game.refund_weapon(6);
  offline.game.local_inventory.my_refundable_slots = {6};
  offline.game.refund_weapon(6);
  offline.game.buy_weapon(6);
  EXPECT_EQ(offline.log.messages(Level::Info, "client::game_combat"),
            std::vector<std::string>{"Refund for slot 6 ignored (not refundable)"});
}

TEST(ReloadSounds, EachFirearmQueuesItsStepsAndTellsTheOthersOnce) {
  struct Case {
    WeaponType weapon;
    std::vector<f32> delays;
    bool relayed;
  };
  const Case cases[] = {{WeaponType::Rifle, {0.0f, 1.0f, 1.7f}, true},
                        {WeaponType::Shotgun, {0.0f, 0.3f}, true},
                        {WeaponType::Knife, {}, false},
                        {WeaponType::HE, {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(game::weapon_type_name(c.weapon));
    TickGame t;
    // The started reload is recorded as an event of the test player, so one has to exist before
    // the sequence is queued.
    t.game.harness.test_player.emplace();
    t.game.queue_reload_sequence(c.weapon, 0, std::nullopt);
    std::vector<f32> delays;
    for (const auto& [delay, path, value] : t.game.tick_sounds.delayed_2d) {
      delays.push_back(delay);
      EXPECT_EQ(value, SoundClass::Reload);
    }
    EXPECT_EQ(delays, c.delays);
    // The message to the others stands for the whole sequence: a rifle queues three local steps
    // but sends a single Reload.
    EXPECT_EQ(player_sounds(t.sent()),
              c.relayed ? std::vector<PlayerSoundType>{PlayerSoundType::Reload} : std::vector<PlayerSoundType>{});
    // The event is recorded for the knife and the HE grenade too, though they queue no sound and
    // send nothing.
    EXPECT_EQ(std::get<ReloadStarted>(t.game.harness.test_player->events.back()).weapon, game::weapon_type_name(c.weapon));
  }
}

TEST(ReloadSounds, AShotgunLoadingThreeShellsIsHeardThreeTimes) {
  TickGame t;
  t.game.prediction.last_physics_time = *t.clock.now;
  game::Weapon& shotgun = hold(t.game, WeaponType::Shotgun);
  shotgun.ammo = 5;
  shotgun.reserve = 3;
  // The reload's start queues the first pair; the tick queues one after each shell while it goes on.
  shotgun.is_reloading = true;
  shotgun.reload_timer = shotgun.def().reload_time;
  t.game.queue_reload_sequence(WeaponType::Shotgun, 0, std::nullopt);
  // Long enough for the reload to finish, as the next line checks: 5 loaded and 3 in reserve end
  // as 8.
  t.ticks(600);
  EXPECT_FALSE(t.game.player.weapons.primary->is_reloading);
  EXPECT_EQ(t.game.player.weapons.primary->ammo, 8u);
  // One pair comes from the start and one after each shell that leaves the reload running, the
  // first and the second: 1 + 2 = 3. A pair queued after the last shell as well would make 4.
  usize inserts = 0, pumps = 0;
  for (const auto& [delay, path, value] : t.game.tick_sounds.delayed_2d) {
    inserts += path == "data/sounds/weapons/m3_insertshell.ogg" ? 1 : 0;
    pumps += path == "data/sounds/weapons/m3_pump.ogg" ? 1 : 0;
  }
  EXPECT_EQ(inserts, 3u);
  EXPECT_EQ(pumps, 3u);
}

// The tunables are shared by the whole process, so they are reset on entry and again in the
// destructor, which runs even when an ASSERT leaves the test early. A changed bias therefore
// cannot reach the next test.
struct Throw {
  TickGame t;
  explicit Throw(bool connected = true) : t(connected) {
    game::reset_tunables_to_defaults();
    stand_at_origin(t.game);
  }
  ~Throw() { game::reset_tunables_to_defaults(); }
  const Grenade& last() { return t.game.grenade.grenades.back(); }
};

// The wobble the throw number gives, measured on a level throw without the upward bias.
glm::vec2 jitter_of(const Grenade& g) {
  // Dividing by z cancels both the speed and the normalising: a direction made from (-0.002,
  // 0.003, 1) gives back 0.003 up and 0.002 right. This holds only for a throw along +z by a
  // player who stands still.
  const glm::vec3 d = glm::normalize(g.physics.velocity);
  return {d.y / d.z, -d.x / d.z};  // up (right × forward) and right, before normalising
}

TEST(GrenadeThrow, AThrowSendsItsRequestAndFliesAPredictedGrenadeAtOnce) {
  Throw th;
  Game& g = th.t.game;
  g.player.state.velocity = game::WorldVec(glm::vec3(2.0f, 4.0f, 0.0f));
  g.execute_grenade_throw(WeaponType::HE, 1.0f, {0.0f, 1.7f, 0.0f}, {0.0f, 0.0f, 1.0f}, false, 2.5f);
  ASSERT_EQ(g.grenade.grenades.size(), 1u);
  const Grenade& gr = th.last();
  // The predicted grenade has no id at this point; it flies before any answer from the server.
  EXPECT_FALSE(gr.id);
  EXPECT_EQ(gr.grenade_type, WeaponType::HE);
  EXPECT_EQ(gr.physics.fuse_timer, 2.5f);
  EXPECT_NEAR(gr.physics.position.x, -0.18f, 1e-6f) << "right of the eye: yaw 0 looks along +z, right is -x";
  // The aim is (0, 0.25, 1) with the upward bias, of length sqrt(1.0625), so 15 m/s gives about
  // 3.64 upward. Half of the player's own 4 adds 2, about 5.64 in total.
  EXPECT_NEAR(gr.physics.velocity.y, 15.0f * 0.25f / std::sqrt(1.0625f) + 2.0f, 0.02f);
  EXPECT_EQ(g.held_grenades.grenade_throw_seq, 1u);
  EXPECT_EQ(of_kind<proto::ClientMessage::ThrowGrenade>(th.t.sent()),
            (std::vector<proto::ClientMessage::ThrowGrenade>{{10, 1.0f, 0, 0}}));
  const auto lines = th.t.log.messages(Level::Info, "client::game_grenade");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Throwing HE with strength 100% (fuse 2.50s remaining)");
  EXPECT_EQ(lines[1], " Eye position: (0.00, 1.70, 0.00)");
  EXPECT_EQ(lines[4], " Player yaw: 0.00 rad (0 deg)");
  EXPECT_EQ(lines[5], "Threw HE Grenade!");

  // The left hand throws from the other side.
  g.execute_grenade_throw(WeaponType::Flashbang, 0.54f, {0.0f, 1.7f, 0.0f}, {0.0f, 0.0f, 1.0f}, true, 1.0f);
  EXPECT_NEAR(th.last().physics.position.x, 0.18f, 1e-6f);
  // sent() hands over only what has come since its last call, so index 0 is the left-hand throw
  // and not the HE before it.
  EXPECT_EQ(of_kind<proto::ClientMessage::ThrowGrenade>(th.t.sent()).at(0).hand, 1);
}

TEST(GrenadeThrow, ACookOffDropsFromTheHandWithoutSpeed) {
  Throw th;
  Game& g = th.t.game;
  g.player.state.velocity = game::WorldVec(glm::vec3(6.0f, -3.0f, 2.0f));
  g.execute_grenade_throw(WeaponType::Molotov, 0.0f, {1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}, false, 0.0f);
  // Exactly zero although the player is moving: at strength 0 the player's own velocity is not
  // passed on either.
  EXPECT_EQ(th.last().physics.velocity, glm::vec3(0.0f));
  EXPECT_EQ(th.last().physics.fuse_timer, 0.0f);
}

TEST(GrenadeThrow, TheWobbleIsSmallDifferentPerThrowAndTheSameForTheSameThrow) {
  Throw th;
  // Both fixtures are built before the bias is changed, because the constructor resets the
  // tunables. Built later, this one would undo the zero bias that jitter_of depends on.
  Throw again;
  game::client_apply("grenade_throw_upward_bias", 0.0f);
  Game& g = th.t.game;
  std::vector<glm::vec2> jitters;
  for (int i = 0; i < 40; ++i) {
    // The arguments stay the same through the loop, so the spread can only come from state that
    // moves on with each throw, the throw number.
    g.execute_grenade_throw(WeaponType::Smoke, 1.0f, {0.0f, 1.7f, 0.0f}, {0.0f, 0.0f, 1.0f}, false, 1.5f);
    const glm::vec2 j = jitter_of(th.last());
    EXPECT_LE(std::abs(j.x), 0.0038f + 1e-6f);
    EXPECT_LE(std::abs(j.y), 0.0038f + 1e-6f);
    jitters.push_back(j);
  }
  EXPECT_NE(jitters[0], jitters[1]) << "two throws in a row";
  // Another client of the same player from the same throw number aims the same way.
  again.t.game.execute_grenade_throw(WeaponType::Smoke, 1.0f, {0.0f, 1.7f, 0.0f}, {0.0f, 0.0f, 1.0f}, false, 1.5f);
  EXPECT_EQ(jitter_of(again.last()), jitters[0]);
  game::client_apply("grenade_throw_upward_bias", 0.25f);
}

TEST(GrenadeThrow, OfflineTheGrenadeStillFlies) {
  Throw th(false);
  // Without a player id the throw has to manage without that part of its input as well as without
  // a connection.
  th.t.game.connection.my_player_id.reset();
  th.t.game.execute_grenade_throw(WeaponType::Smoke, 0.72f, {0.0f, 1.7f, 0.0f}, {0.0f, 0.0f, 1.0f}, false, 1.5f);
  EXPECT_EQ(th.t.game.grenade.grenades.size(), 1u);
}

TEST(GrenadeThrow, ATypeThatIsNoGrenadeMakesNoGrenadeOnlineOrOffline) {
  for (const bool online : {true, false}) {
    Throw th(online);
    // 200 matches no enumerator, so a choice by type needs a way out for values outside the enum,
    // not only for the named weapons that are no grenades.
    for (const WeaponType type : {WeaponType::Bomb, WeaponType::Rifle, static_cast<WeaponType>(200)})
      th.t.game.execute_grenade_throw(type, 1.0f, {0.0f, 1.7f, 0.0f}, {0.0f, 0.0f, 1.0f}, false, 1.5f);
    EXPECT_TRUE(th.t.game.grenade.grenades.empty()) << online;
    EXPECT_TRUE(of_kind<proto::ClientMessage::ThrowGrenade>(th.t.sent()).empty()) << online;
    // The frame that would have made their models goes on.
    torvu::Scene scene = torvu::Scene::make_new();
    update_grenades(th.t.game, scene, 1.0f / 60.0f);
  }
}

TEST(BombThrow, FiveRequestsOneSoundAndTheNextWeaponDrawn) {
  for (const bool primary : {true, false}) {
    TickGame t;
    game::WeaponInventory& w = t.game.player.weapons;
    if (primary) w.primary = game::Weapon::full(WeaponType::Rifle);
    // With the pistol gone, the choice after the bomb is between the primary and the knife. The
    // smoke that remains in the utility list must not be drawn.
    w.pistol.reset();
    // The bomb is the second entry, so removing the first one or clearing the list would show in
    // the checks below.
    w.utility = {game::Weapon::full(WeaponType::Smoke), game::Weapon::full(WeaponType::Bomb)};
    w.current_slot = game::WeaponSlot::Bomb;
    t.game.execute_bomb_throw();
    const auto sent = t.sent();
    // The request is repeated five times outside the reliable wrapper, while the sound and the
    // removal from the inventory happen once. Putting the whole throw in the loop would break
    // those.
    EXPECT_EQ(of_kind<proto::ClientMessage::ThrowBomb>(sent).size(), 5u);
    EXPECT_EQ(player_sounds(sent), std::vector<PlayerSoundType>{PlayerSoundType::GrenadeThrow});
    ASSERT_EQ(t.game.fx_sounds.delayed_2d.size(), 1u);
    EXPECT_EQ(std::get<1>(t.game.fx_sounds.delayed_2d[0]), "data/sounds/grenades/throw.ogg");
    ASSERT_EQ(w.utility.size(), 1u);
    EXPECT_EQ(w.utility[0].type(), WeaponType::Smoke);
    EXPECT_EQ(w.current_slot, primary ? game::WeaponSlot::Primary : game::WeaponSlot::Knife);
  }
}

}  // namespace
}  // namespace varlen::client::fx_test
