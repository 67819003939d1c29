// Shots resolved by the server against the players' real bodies: rewound against a moving
// target, the hit bone deciding the damage, slowed by the grenades they pass through, and
// refused when the server's own weapon could not have fired.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "game/character/bones.hpp"
#include "game/character/pose_capture.hpp"
#include "game/grenade.hpp"
#include "game/tuning.hpp"
#include "game/weapon/defs.hpp"
#include "server/body_hitbox.hpp"
#include "support/log_lines.hpp"
#include "support/server_harness.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::server {
namespace {

using namespace testing;
using SM = proto::ServerMessage;
using CM = proto::ClientMessage;

class CombatTest : public DataFolderSuite {
 protected:
  void SetUp() override {
    game::reset_tunables_to_defaults();
    h = std::make_unique<Harness>(*folder_);
    shooter = std::make_unique<TestPeer>(h->port());
    target = std::make_unique<TestPeer>(h->port());
    sid = join(*h, *shooter, "Shooter", client_id_of(1));
    tid = join(*h, *target, "Target", client_id_of(2));
    place(sid, {0.0f, 0.0f, -25.0f});
    place(tid, {0.0f, 0.0f, -15.0f});
    for (int i = 0; i < 10; ++i) tick_both({}, {});
  }

  // A glass pane across the line of fire, halfway from the shooter's spawn to the target.
  void add_pane_across_fire(u16 id, f32 half_extent) {
    game::GlassPane pane;
    pane.id = id;
    pane.origin = {0.0f, 1.5f, -20.0f};
    pane.basis_x = {1.0f, 0.0f, 0.0f};
    pane.basis_y = {0.0f, 1.0f, 0.0f};
    pane.normal = {0.0f, 0.0f, 1.0f};
    pane.half_extents = {half_extent, half_extent};
    h->core().glass.panes.push_back(pane);
  }
  void place(game::PlayerId id, glm::vec3 at) {
    auto& p = h->core().players.at(id);
    p.state.position = game::WorldPos(at);
    p.state.velocity = {};
  }
  glm::vec3 feet(game::PlayerId id) { return h->core().players.at(id).state.position.vec(); }

  // One tick: each peer sends the next frame (the target may strafe), then the server ticks.
  void tick_both(std::optional<proto::ShotRequest> shot, bool strafe, u8 weapon = 1, f32 target_pitch = 0.0f) {
    proto::InputFrame s;
    s.client_tick = game::Tick(++shooter_tick);
    s.current_weapon = weapon;
    s.shot = shot;
    // The view of the frame looks where the shot goes, as a client's does.
    if (shot) {
      s.yaw = std::atan2(shot->direction.x, shot->direction.z);
      s.pitch = std::asin(std::clamp(-shot->direction.y, -1.0f, 1.0f));
    }
    shooter->send(CM::InputFrames{{s}, std::nullopt});
    proto::InputFrame t;
    t.client_tick = game::Tick(++target_tick);
    t.right = strafe;
    t.yaw = 3.14159f;
    t.pitch = target_pitch;
    target->send(CM::InputFrames{{t}, std::nullopt});
    h->step();
    target->drain();
    shooter->drain();
    shooter->clear();
  }
  glm::vec3 eye() { return feet(sid) + glm::vec3(0.0f, 1.7f, 0.0f); }
  proto::ShotRequest aim_at(glm::vec3 target_feet, f64 rewind, u8 weapon = 1) {
    return aim_at_point(target_feet + glm::vec3(0.0f, 1.3f, 0.0f), rewind, weapon);
  }
  proto::ShotRequest aim_at_point(glm::vec3 point, f64 rewind, u8 weapon = 1) {
    proto::ShotRequest r;
    r.weapon_id = weapon;
    r.origin = feet(sid);
    r.direction = glm::normalize(point - eye());
    r.shot_seed = 7;
    r.rewind_to_server_tick = game::SecondsF64(rewind);
    return r;
  }
  // Where a bone of the target's body stands as the hit tests see it.
  glm::vec3 bone_of_target(std::string_view bone) {
    ServerCore& core = h->core();
    core.refresh_character_transforms();
    const game::CharacterInstance* c = core.characters->find(tid);
    EXPECT_NE(c, nullptr);
    if (c == nullptr) return {};
    const auto node = game::find_bone(core.scene.graph, c->root, bone);
    EXPECT_TRUE(node) << bone;
    return node ? game::world_position(core.scene.graph, *node).value_or(glm::vec3(0.0f)) : glm::vec3(0.0f);
  }
  std::vector<SM::PlayerDamaged> hits_on_target() {
    std::vector<SM::PlayerDamaged> out;
    for (const auto& d : target->all<SM::PlayerDamaged>())
      if (d.victim_id == tid && d.attacker_id == sid) out.push_back(d);
    target->clear();
    return out;
  }
  void ready_pistol() {
    h->core().players.at(sid).inventory.pistol = game::Weapon::with_ammo(game::WeaponType::Pistol, 12, 48, true);
  }
  void heal_target() {
    h->core().game_state.get_player_mut(tid)->health = 100.0f;
    h->core().players.at(tid).state.health = game::Hp(100.0f);
  }
  usize damage_events() {
    usize n = 0;
    for (const auto& d : target->all<SM::PlayerDamaged>())
      if (d.victim_id == tid && d.attacker_id == sid) ++n;
    target->clear();
    return n;
  }

  std::unique_ptr<Harness> h;
  std::unique_ptr<TestPeer> shooter, target;
  game::PlayerId sid, tid;
  u64 shooter_tick = 1000, target_tick = 5000;
};

TEST_F(CombatTest, ShotRewindsAMovingTargetToTheTickTheShooterSaw) {
  const u64 seen_tick = h->core().game_state.tick;
  const glm::vec3 seen_at = feet(tid);
  for (int i = 0; i < 60; ++i) tick_both({}, true);
  ASSERT_GT(glm::length(feet(tid) - seen_at), 0.6f) << "the target must have moved away";
  damage_events();

  // Aimed where the target stood 60 ticks ago: a hit only when rewound. (The pistol is cooled
  // down by hand: its own fire rate would refuse shots a tick apart.)
  auto ready = [&] { h->core().players.at(sid).inventory.pistol->fire_cooldown = 0.0f; };
  ready();
  tick_both(aim_at(seen_at, 0.0), false);
  EXPECT_EQ(damage_events(), 0u);
  ready();
  tick_both(aim_at(seen_at, static_cast<f64>(seen_tick)), false);
  EXPECT_EQ(damage_events(), 1u);
  // Out of the window (more than 77 ticks back), current positions are used: a miss.
  for (int i = 0; i < 20; ++i) tick_both({}, false);
  ready();
  tick_both(aim_at(seen_at, static_cast<f64>(seen_tick)), false);
  EXPECT_EQ(damage_events(), 0u);
}

TEST_F(CombatTest, RewoundShotsMeetTheTargetOnlyWhereItStoodThen) {
  // As the server runs by default: the once-a-second bone trace would rewind every body.
  testing::GameLogInfoOff info_off;
  const u64 seen_tick = h->core().game_state.tick;
  const glm::vec3 then = feet(tid);
  // Four metres aside: the ray to where it stands now passes far from where it stood.
  place(tid, then + glm::vec3(4.0f, 0.0f, 0.0f));
  for (int i = 0; i < 10; ++i) tick_both({}, false);
  const glm::vec3 now = feet(tid);
  damage_events();
  ready_pistol();
  tick_both(aim_at(now, static_cast<f64>(seen_tick)), false);
  EXPECT_EQ(damage_events(), 0u) << "rewound, the body was not there";

  // Shots of one tick in a row: each finds the body where its own claim puts it, also right after
  // another shot rewound it and put it back.
  struct Case {
    const char* what;
    bool second_rewound;
    glm::vec3 second_at;
    usize hits;
  };
  const Case cases[] = {
      {"then, then now where it stood", false, then, 1},
      {"then, then now where it stands", false, now, 2},
      {"then, then then again", true, then, 2},
  };
  for (const Case& c : cases) {
    const auto queued = [&](glm::vec3 at, bool rewound) {
      return QueuedShot{aim_at(at, rewound ? static_cast<f64>(seen_tick) : 0.0), sid, 0.0f, 0.0f, std::nullopt};
    };
    heal_target();
    damage_events();
    h->core().resolve_shots({queued(then, true), queued(c.second_at, c.second_rewound)});
    target->drain();
    EXPECT_EQ(damage_events(), c.hits) << c.what;
  }
}

TEST_F(CombatTest, APitchedUpTargetsHeadMovesAndTheRecordedPoseKeepsIt) {
  const glm::vec3 level = bone_of_target("DEF-head");
  for (int i = 0; i < 5; ++i) tick_both({}, false, 1, 1.0f);
  const glm::vec3 pitched = bone_of_target("DEF-head");
  EXPECT_GT(glm::length(pitched - level), 0.03f) << "the look bends spine, neck and head";
  const u64 pitched_tick = h->core().game_state.tick;
  for (int i = 0; i < 5; ++i) tick_both({}, false);
  ASSERT_GT(glm::length(bone_of_target("DEF-head") - pitched), 0.03f) << "level again";
  // Rewound to the pitched tick, the body's head is where it was then.
  ready_pistol();
  hits_on_target();
  tick_both(aim_at_point(pitched, static_cast<f64>(pitched_tick)), false);
  const auto hits = hits_on_target();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].hitbox, proto::Hitbox::Head);
}

// Each player's latest sample holds his own body's pose as the tick left it, not another's: the
// target looks up while the shooter looks ahead, so their bodies differ.
TEST_F(CombatTest, EachPlayersRecordedPoseIsHisOwnBodys) {
  for (int i = 0; i < 5; ++i) tick_both({}, false, 1, 1.0f);
  ServerCore& core = h->core();
  std::vector<game::CapturedPose> recorded;
  for (const game::PlayerId id : {sid, tid}) {
    const auto& history = core.players.at(id).pose_history;
    ASSERT_FALSE(history.empty());
    ASSERT_TRUE(history.back().pose);
    const game::CharacterInstance* c = core.characters->find(id);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(*history.back().pose == *game::capture_bones(core.scene.graph, c->pose_bones)) << id.value;
    recorded.push_back(history.back().pose);
  }
  EXPECT_FALSE(*recorded[0] == *recorded[1]);
}

TEST_F(CombatTest, TheHitBoneTraceIsOneLineASecondWithTheShotsHeldBack) {
  testing::LogLines log;
  const auto traces = [&] {
    std::vector<std::string> out;
    for (std::string& m : log.take())
      if (m.starts_with("[HBBONE SHOT] ")) out.push_back(std::move(m));
    return out;
  };
  const auto shoot = [&] {
    ready_pistol();
    tick_both(aim_at(feet(tid) + glm::vec3(3.0f, 0.0f, 0.0f), 0.0), false);
  };
  shoot();
  // The line names the body, its zone and bone, and where the bone stands, to the millimetre.
  const std::vector<std::string> first = traces();
  ASSERT_EQ(first.size(), 1u) << "one line, not one a bone";
  const std::string& line = first[0];
  const std::string head = "[HBBONE SHOT] player=#" + std::to_string(tid.value) + " hitbox=";
  ASSERT_TRUE(line.starts_with(head)) << line;
  const usize bone_at = line.find(" bone=") + 6;
  const std::string bone = line.substr(bone_at, line.find(' ', bone_at) - bone_at);
  const glm::vec3 at = bone_of_target(bone);
  EXPECT_NE(line.find(fmt::format(" pos=({:.3f},{:.3f},{:.3f})", at.x, at.y, at.z)), std::string::npos) << line;
  // A fire fight repeats it every shot: the next shots within the second write nothing, and the
  // next line says how many were held back.
  for (int i = 0; i < 3; ++i) shoot();
  EXPECT_TRUE(traces().empty());
  h->clock.advance(std::chrono::seconds(1));
  shoot();
  const std::vector<std::string> next = traces();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_TRUE(next[0].ends_with(") (3 more held back)")) << next[0];
}

TEST_F(CombatTest, EachPelletsHitAndTheGlassItShattersAreLoggedWhenInfoIsOn) {
  const auto add_pane = [&](u16 id) { add_pane_across_fire(id, 2.0f); };
  testing::LogLines log;
  add_pane(5);
  ready_pistol();
  hits_on_target();
  tick_both(aim_at(feet(tid), 0.0), false);
  const auto hits = hits_on_target();
  ASSERT_EQ(hits.size(), 1u);
  const f32 base = game::weapon_def(game::WeaponType::Pistol).damage;
  const std::string hitreg =
      fmt::format("[HITREG] attacker=#{} target=#{} hitbox={} dmg={:.1f} (base={:.1f} × hbmult={:.1f} × range=1.00 × "
                  "pen=1.00 × util=1.00 × body=1.00) dist=",
                  sid.value, tid.value, proto::hitbox_name(hits[0].hitbox), hits[0].damage, base,
                  hitbox_multiplier(hits[0].hitbox));
  const glm::vec3 from = eye();
  const std::string shatter_origin = fmt::format("origin=[{:.2f},{:.2f},{:.2f}]", from.x, from.y, from.z);
  usize hitreg_lines = 0, shatter_lines = 0;
  for (const std::string& text : log.take()) {
    if (text.starts_with("[HITREG]")) {
      ++hitreg_lines;
      EXPECT_TRUE(text.starts_with(hitreg)) << text;
      EXPECT_NE(text.find("m eye=("), std::string::npos) << text;
    }
    if (text.starts_with("GLASS: shatter")) {
      ++shatter_lines;
      EXPECT_TRUE(text.starts_with("GLASS: shatter pane_id=5 t=5.0")) << text;
      EXPECT_NE(text.find(fmt::format(" attacker={} dir=[", sid.value)), std::string::npos) << text;
      EXPECT_TRUE(text.ends_with(shatter_origin)) << text;
    }
  }
  EXPECT_EQ(hitreg_lines, 1u);
  EXPECT_EQ(shatter_lines, 1u);
  EXPECT_FALSE(h->core().glass.panes.back().alive);

  // With Info off the lines are not made, and the shot still shatters and hits.
  {
    testing::GameLogInfoOff info_off;
    add_pane(6);
    heal_target();
    ready_pistol();
    tick_both(aim_at(feet(tid), 0.0), false);
  }
  EXPECT_EQ(hits_on_target().size(), 1u);
  EXPECT_FALSE(h->core().glass.panes.back().alive);
}

// A client that draws few pictures sends its ticks' frames in batches, and the server plays a
// batch before it resolves the shots in it: the shot still leaves from where the shooter stood,
// and spreads by how fast it moved, on the tick that fired it.
TEST_F(CombatTest, AShotSpreadsAndLeavesAsItsOwnFrameLeftTheShooterHoweverItsFramesAreBatched) {
  struct Seen {
    f32 spread = -1.0f;
    std::string origin;
    glm::vec3 feet_after{0.0f};
  };
  // The shooter runs sideways at 6 m/s and stops pressing keys on the tick it fires straight
  // ahead, through a pane that logs where the shot left from; `later` frames follow in the batch.
  const auto fire_in_batch = [&](usize later) {
    add_pane_across_fire(static_cast<u16>(40 + later), 4.0f);
    place(sid, {0.0f, 0.0f, -25.0f});
    h->core().players.at(sid).state.velocity = game::WorldVec(glm::vec3(6.0f, 0.0f, 0.0f));
    ready_pistol();
    target->clear();
    std::vector<proto::InputFrame> frames(later + 1);
    for (proto::InputFrame& f : frames) {
      f.client_tick = game::Tick(++shooter_tick);
      f.current_weapon = 1;
    }
    proto::ShotRequest shot;
    shot.weapon_id = 1;
    shot.origin = feet(sid);
    shot.direction = {0.0f, 0.0f, 1.0f};
    shot.shot_seed = 7;
    frames.front().shot = shot;
    testing::LogLines log;
    shooter->send(CM::InputFrames{std::move(frames), std::nullopt});
    h->step();
    target->drain();
    shooter->drain();
    shooter->clear();
    Seen seen;
    for (const auto& fired : target->all<SM::ShotFired>()) seen.spread = fired.spread;
    for (const std::string& text : log.take())
      if (text.starts_with("GLASS: shatter")) seen.origin = text.substr(text.find("origin="));
    seen.feet_after = feet(sid);
    target->clear();
    return seen;
  };
  const Seen alone = fire_in_batch(0);
  ASSERT_GT(alone.spread, 0.0f) << "still over the pistol's accurate speed on the tick it fires";
  ASSERT_FALSE(alone.origin.empty());
  for (const usize later : {usize{5}, usize{19}}) {
    const Seen batched = fire_in_batch(later);
    ASSERT_GT(batched.feet_after.x - alone.feet_after.x, 0.05f) << later << " frames slid the shooter on";
    EXPECT_FLOAT_EQ(batched.spread, alone.spread) << later << " frames after the shot";
    EXPECT_EQ(batched.origin, alone.origin) << later << " frames after the shot";
  }
}

TEST_F(CombatTest, TheHitBoneOfTheBodyDecidesTheZoneAndItsDamage) {
  const f32 base = game::weapon_def(game::WeaponType::Pistol).damage;
  struct Case {
    const char* from;
    const char* to;  // aimed halfway between the two bones
    proto::Hitbox zone;
  };
  // The head shot last: it kills, and the body goes with its player.
  const Case cases[] = {
      {"DEF-spine.002", "DEF-spine.003", proto::Hitbox::Chest},
      // The top of the chest, on the shoulder line: not yet the neck.
      {"DEF-upper_arm.L", "DEF-upper_arm.R", proto::Hitbox::Chest},
      {"DEF-shin.L", "DEF-foot.L", proto::Hitbox::LowerLeg},
      {"DEF-head", "DEF-head", proto::Hitbox::Head},
  };
  // Beside the body, within its broad capsule: a miss.
  ready_pistol();
  tick_both(aim_at_point(bone_of_target("DEF-spine.002") + glm::vec3(0.9f, 0.0f, 0.0f), 0.0), false);
  EXPECT_TRUE(hits_on_target().empty());
  for (const Case& c : cases) {
    heal_target();
    ready_pistol();
    hits_on_target();
    const glm::vec3 point = 0.5f * (bone_of_target(c.from) + bone_of_target(c.to));
    tick_both(aim_at_point(point, 0.0), false);
    const auto hits = hits_on_target();
    ASSERT_EQ(hits.size(), 1u) << c.from;
    EXPECT_EQ(hits[0].hitbox, c.zone) << c.from;
    EXPECT_FLOAT_EQ(hits[0].damage, base * hitbox_multiplier(c.zone)) << c.from;
  }
}

TEST_F(CombatTest, ABulletThroughAGrenadeInFlightSetsItOffAndLosesHalfItsDamage) {
  ready_pistol();
  tick_both(aim_at(feet(tid), 0.0), false);
  const auto clean = hits_on_target();
  ASSERT_EQ(clean.size(), 1u);
  heal_target();

  // A smoke grenade hangs in the line of fire, 4 m out: the shot passes through it.
  ServerCore& core = h->core();
  const proto::ShotRequest shot = aim_at(feet(tid), 0.0);
  match::ServerGrenade g;
  g.id = 77;
  g.grenade_type = game::WeaponType::Smoke;
  g.thrower = tid;
  g.fuse = 30.0f;
  g.body = core.services->spawn_grenade_body(g.grenade_type, eye() + shot.direction * 4.0f, glm::vec3(0.0f));
  core.scene.graph.update_hierarchical_data_for_descendants(*core.services->body_node(g.body));
  core.match->ordnance.grenades.push_back(g);
  ready_pistol();
  tick_both(shot, false);
  bool detonated = false;
  for (const auto& d : target->all<SM::GrenadeDetonated>()) detonated |= d.grenade_id == 77 && d.thrower_id == sid;
  EXPECT_TRUE(detonated) << "set off, credited to the shooter";
  EXPECT_TRUE(std::ranges::none_of(core.match->ordnance.grenades, [](const match::ServerGrenade& x) { return x.id == 77; }));
  const auto slowed = hits_on_target();
  ASSERT_EQ(slowed.size(), 1u);
  EXPECT_FLOAT_EQ(slowed[0].damage, 0.5f * clean[0].damage);
}

TEST_F(CombatTest, ShotsTheServerWeaponCouldNotFireDealNothing) {
  struct Case {
    const char* what;
    std::function<void(ServerPlayer&, proto::ShotRequest&)> setup;
  };
  const Case cases[] = {
      {"claims a rifle while holding a pistol", [](ServerPlayer&, proto::ShotRequest& r) { r.weapon_id = 5; }},
      {"empty magazine", [](ServerPlayer& p, proto::ShotRequest&) { p.inventory.pistol->ammo = 0; }},
      {"still cooling down", [](ServerPlayer& p, proto::ShotRequest&) { p.inventory.pistol->fire_cooldown = 1.0f; }},
      {"direction not normalised", [](ServerPlayer&, proto::ShotRequest& r) { r.direction *= 3.0f; }},
      {"off hand while not dual-wielding", [](ServerPlayer&, proto::ShotRequest& r) { r.hand = 1; }},
  };
  for (const Case& c : cases) {
    proto::ShotRequest r = aim_at(feet(tid), 0.0);
    ServerPlayer& p = h->core().players.at(sid);
    p.inventory.pistol = game::Weapon::with_ammo(game::WeaponType::Pistol, 12, 48, true);
    c.setup(p, r);
    damage_events();
    tick_both(r, false);
    EXPECT_EQ(damage_events(), 0u) << c.what;
  }
  // The same shot from a ready pistol lands and spends a round.
  h->core().players.at(sid).inventory.pistol = game::Weapon::with_ammo(game::WeaponType::Pistol, 12, 48, true);
  tick_both(aim_at(feet(tid), 0.0), false);
  EXPECT_EQ(damage_events(), 1u);
  EXPECT_EQ(h->core().players.at(sid).inventory.pistol->ammo, 11u);
}

TEST_F(CombatTest, KillsAreAnnouncedAndWarmupRespawnsTheVictim) {
  auto& victim = *h->core().game_state.get_player_mut(tid);
  victim.health = 1.0f;
  h->core().players.at(tid).state.health = game::Hp(1.0f);
  tick_both(aim_at(feet(tid), 0.0), false);
  const auto died = target->last<SM::PlayerDied>();
  ASSERT_TRUE(died);
  EXPECT_EQ(died->killer_id, sid);
  EXPECT_EQ(h->core().game_state.get_player(sid)->kills, 1);
  EXPECT_EQ(h->core().game_state.get_player(tid)->last_killer_id, sid);
  for (int i = 0; i < 300; ++i) tick_both({}, false);
  EXPECT_TRUE(target->last<SM::PlayerRespawned>());
  EXPECT_TRUE(h->core().game_state.get_player(tid)->is_alive);
}

}  // namespace
}  // namespace varlen::server
