// Snapshot handling on the record: what each receiver takes from an older, equal or newer
// snapshot, and each repair of a missed event.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "client/net/game/snapshot_messages.hpp"
#include "client/scenario/test_input.hpp"
#include "game/character/character_instance.hpp"
#include "snapshot_support.hpp"

// The cases name only the snapshot parts they use; the others start empty. (Pushed and popped:
// the unity build puts other files after this one.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace varlen::client::snapshot_test {
namespace {

glm::quat yaw_rotation(f32 yaw) { return glm::angleAxis(yaw, glm::vec3(0, 1, 0)); }

// Fields not set here keep the message's defaults. The type is the raw number sent on the wire, so
// a case can also send one the client does not take as a grenade.
proto::NetworkGrenade net_grenade(u32 id, u8 type, glm::vec3 position, u8 bounces = 0) {
  proto::NetworkGrenade g;
  g.id = id;
  g.grenade_type = type;
  g.position = position;
  g.bounce_count = bounces;
  return g;
}

// Counts the events of one kind recorded so far, not those of the last snapshot. It reads through
// `test_player`, so a test must set that before it calls this.
template <class T>
usize events_of(const Game& g) {
  return std::ranges::count_if(g.harness.test_player->events,
                               [](const TestEvent& e) { return std::holds_alternative<T>(e); });
}

// A first snapshot at tick 100 sets a known state, then a second one changes everything at once.
// Each flag of the case says whether one group of receivers should show the second snapshot's
// values or still the first's.
TEST(HandleGameState, EachReceiverTakesOnlyWhatIsNewToIt) {
  struct Case {
    const char* name;
    u64 tick;
    bool world, local, remote, departures;
  };
  // The equal tick is the telling row: the world and the departures accept a tick they have seen,
  // while the local and remote player states want a strictly newer one.
  const Case cases[] = {
      {"older", 90, false, false, false, false},
      {"equal", 100, true, false, false, true},
      {"newer", 110, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotGame s;
    Game& g = s.g;
    // The second snapshot breaks pane 1, so the registry needs at least two panes.
    g.map_scene.glass_registry.panes.resize(2);
    proto::NetworkDroppedWeapon first_gun{.id = 1};
    s.snapshot(100, {net_player(1), net_player(2, {1, 0, 0}), net_player(3)},
               {.grenades = {net_grenade(5, 10, {0, 0, 0})}, .dropped = {first_gun}});
    ASSERT_EQ(g.grenade.grenades.size(), 1u);

    // Position and acknowledged tick both differ from the first snapshot's, so a reconcile that
    // mixed the two snapshots would show.
    proto::NetworkPlayer me = net_player(1, {9, 9, 9});
    me.acked_client_tick = game::Tick(77);
    proto::NetworkDroppedWeapon second_gun{.id = 2};
    // Player 3 is missing from this list, which is what a departure looks like. The position frame
    // is one tick behind the list, so each leaves a sample of its own in player 2's buffer.
    s.snapshot(c.tick, {me, net_player(2, {2, 0, 0})},
               {.frames = {pos_frame(c.tick - 1, 2, {1.5f, 0, 0})},
                .grenades = {net_grenade(5, 10, {5, 5, 5})},
                .glass = {{1, false}},
                .dropped = {second_gun}});

    EXPECT_FALSE(g.map_scene.glass_registry.panes[1].alive) << "glass follows every snapshot";
    std::vector<u64> ticks;
    for (const PlayerSnapshot& p : g.interp.interp_tracks.at(PlayerId(2)).buffer)
      ticks.push_back(p.server_tick);
    // A binary search needs sorted input, so the buffer has to be in tick order as well as hold
    // the samples: 89 and 90 in the older case.
    EXPECT_TRUE(std::ranges::binary_search(ticks, c.tick - 1)) << "position frames feed every buffer";
    EXPECT_TRUE(std::ranges::binary_search(ticks, c.tick)) << "and so does the player list";
    // An older snapshot must not move this back: 90 after 100 leaves 100.
    EXPECT_EQ(g.interp.latest_server_tick, std::max<u64>(100, c.tick));

    EXPECT_EQ(g.ground.latest_dropped_weapons.at(0).id, c.world ? 2u : 1u);
    EXPECT_EQ(g.grenade.grenades[0].physics.position, c.world ? glm::vec3(5, 5, 5) : glm::vec3(0, 0, 0));
    // The first snapshot has already left a reconcile pending, so the value is there in all three
    // cases and the checks below tell whose it is.
    ASSERT_TRUE(g.correction.pending_reconcile);
    EXPECT_EQ(g.correction.pending_reconcile->position, c.local ? glm::vec3(9, 9, 9) : glm::vec3(0, 0, 0));
    EXPECT_EQ(g.correction.pending_reconcile->acked_tick, game::Tick(c.local ? 77 : 0));
    EXPECT_EQ(g.tallies.my_last_snapshot_tick, c.local ? 110u : 100u);
    EXPECT_EQ(g.remote.remote_players.at(PlayerId(2)).position, c.remote ? glm::vec3(2, 0, 0) : glm::vec3(1, 0, 0));
    EXPECT_EQ(g.remote.remote_players.contains(PlayerId(3)), !c.departures);
    EXPECT_FALSE(g.remote.remote_players.contains(kMe)) << "the local player is not a remote one";
  }
}

// The server's position frames carry every player, the receiver too: its own entries are no
// remote pose, and a track made for them went again at each frame's update, one a frame.
TEST(HandleGameState, TheLocalPlayersOwnPositionFramesMakeNoTrack) {
  SnapshotGame s;
  Game& g = s.g;
  // Each frame is one tick behind its snapshot, so ticks 101 to 108 arrive twice: in one
  // snapshot's list and in the next one's frame. The count of ten below holds only if a repeated
  // tick is kept once.
  for (u64 tick = 100; tick < 110; ++tick) {
    proto::PosFrame frame = pos_frame(tick - 1, 2, {1, 0, 0});
    // The receiver's entry goes into the same frame as player 2's, so the frame cannot be dropped
    // whole: one entry has to be skipped and the other kept.
    frame.players.push_back(pos_frame(tick - 1, 1, {9, 0, 9}).players.front());
    s.snapshot(tick, {net_player(1), net_player(2)}, {.frames = {frame}});
  }
  EXPECT_FALSE(g.interp.interp_tracks.contains(kMe));
  EXPECT_EQ(g.interp.interp_tracks.size(), 1u);
  // Ticks 100 to 109, the frames' and the lists' (the first snapshot's went with the first sighting).
  EXPECT_EQ(g.interp.interp_tracks.at(PlayerId(2)).buffer.size(), 10u) << "a remote player's frames still feed it";
}

// The first count is a baseline, as kills made before it were not missed. After that a rise is the
// number of lost messages, and a fall is a correction to accept without sound or event.
TEST(HandleGameState, MissedKillsAreCountedFromTheSecondSnapshotAndALowerCountIsTakenSilently) {
  SnapshotGame s;
  Game& g = s.g;
  // Gives the recovered kills a place to be recorded; `events_of` reads it below.
  g.harness.test_player = TestInputPlayer{};
  const auto with_kills = [](u8 kills) {
    proto::NetworkPlayer me = net_player(1);
    me.kills = kills;
    me.deaths = 2;
    me.score = 12.5f;
    return me;
  };
  // Three kills at once, yet no sound and no warning, because there was no earlier count to
  // compare with.
  s.snapshot(10, {with_kills(3)});
  EXPECT_EQ(g.tallies.my_kills, 3u);
  EXPECT_TRUE(g.tallies.my_kd_authority_initialized);
  EXPECT_FALSE(g.net_sounds.pending_kill_confirm_sound);
  EXPECT_TRUE(s.warnings().empty());

  // From 3 to 5 makes two events, but one sound flag and one warning that names the number.
  s.snapshot(11, {with_kills(5)});
  EXPECT_EQ(g.tallies.my_kills, 5u);
  EXPECT_TRUE(g.net_sounds.pending_kill_confirm_sound);
  EXPECT_EQ(events_of<KillScored>(g), 2u);
  EXPECT_EQ(s.warnings(),
            std::vector<std::string>{"Recovered 2 missed PlayerDied (killer side) via GameState.kills"});

  // Cleared by hand so that the check after the next snapshot shows whether that one raised it
  // again.
  g.net_sounds.pending_kill_confirm_sound = false;
  s.snapshot(12, {with_kills(4)});
  EXPECT_EQ(g.tallies.my_kills, 4u);
  EXPECT_EQ(g.tallies.my_deaths, 2u);
  EXPECT_FLOAT_EQ(g.tallies.my_score, 12.5f);
  EXPECT_FALSE(g.net_sounds.pending_kill_confirm_sound);
  // The warnings add up over the test, so one means that the drop from 5 to 4 added none.
  EXPECT_EQ(s.warnings().size(), 1u);
}

TEST(HandleGameState, AMissedDeathPutsTheDeathCameraAtTheEyeAndAnObserverKeepsItsLife) {
  struct Case {
    const char* name;
    f32 crouch;
    bool observer;
    f32 eye;
  };
  // The eye height is added to the feet at y = 5: 6.7 standing and 6.1 crouched. The observer's 0
  // is not read, since that case ends before the camera checks.
  const Case cases[] = {
      {"standing", 0.0f, false, 1.7f}, {"crouched", 1.0f, false, 1.1f}, {"observer", 0.0f, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotGame s;
    Game& g = s.g;
    g.harness.test_player = TestInputPlayer{};
    g.spectating.observer = c.observer;
    g.player.state.position = game::WorldPos(2, 5, 3);
    g.player.state.crouch_progress = c.crouch;
    g.player.state.yaw = 0.3f;
    g.player.state.pitch = 0.2f;
    // Zoom, unscope timer, pending sound and a watched player are all set beforehand, so that the
    // death has something to clear. The observer case uses the same values to show that nothing
    // was touched.
    g.local_view.is_zoomed = true;
    g.local_view.sniper_unscope_timer = 0.2f;
    g.tick_sounds.pending_zoom_sound = true;
    g.spectating.spectated_player_id = PlayerId(4);
    s.snapshot(40, {net_player(1, {2, 5, 3}, /*alive=*/false)});
    // The snapshot says dead for an observer too, but that is no missed death: no warning, no life
    // event and no death camera may come of it.
    if (c.observer) {
      EXPECT_TRUE(g.player.state.is_alive);
      EXPECT_TRUE(g.tick_sounds.pending_zoom_sound);
      EXPECT_EQ(g.spectating.spectator_mode, SpectatorMode::None);
      EXPECT_FALSE(g.roster.last_life_event_ticks.contains(kMe));
      EXPECT_TRUE(s.warnings().empty());
      continue;
    }
    EXPECT_FALSE(g.player.state.is_alive);
    EXPECT_FALSE(g.local_view.is_zoomed);
    EXPECT_FALSE(g.tick_sounds.pending_zoom_sound);
    EXPECT_FALSE(g.local_view.sniper_unscope_timer);
    EXPECT_NEAR(g.local_view.death_cam_position.y, 5.0f + c.eye, 1e-5f);
    EXPECT_EQ(g.local_view.death_cam_position.x, 2.0f);
    EXPECT_EQ(g.local_view.death_cam_yaw, 0.3f);
    EXPECT_EQ(g.local_view.death_cam_pitch, 0.2f);
    EXPECT_EQ(g.local_view.death_cam_timer, 1.5f);
    EXPECT_EQ(g.spectating.spectator_mode, SpectatorMode::DeathCam);
    EXPECT_FALSE(g.spectating.spectated_player_id);
    // The death is stamped with the tick of the snapshot that revealed it, as its own message
    // never arrived.
    EXPECT_EQ(g.roster.last_life_event_ticks.at(kMe), game::Tick(40));
    EXPECT_EQ(events_of<Died>(g), 1u);
    EXPECT_EQ(s.warnings(),
              std::vector<std::string>{"Recovered missed PlayerDied via GameState (packet loss)"});
  }
}

// Two repairs from one snapshot, and their order matters: the respawn sets health to 100, then the
// health repair brings it down to the 80 sent. The other way round the player would end at full
// health.
TEST(HandleGameState, AMissedRespawnResetsAtTheSnapshotPoseThenTheHealthIsRepaired) {
  struct Case {
    const char* name;
    bool pistol, primary;
    game::WeaponSlot drawn;
    bool redraw;
  };
  // The primary is drawn before the pistol and the pistol before the knife. With the knife alone,
  // a redraw stays pending.
  const Case cases[] = {
      {"knife only", false, false, game::WeaponSlot::Knife, true},
      {"with a pistol", true, false, game::WeaponSlot::Pistol, false},
      {"with a rifle", true, true, game::WeaponSlot::Primary, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotGame s;
    Game& g = s.g;
    g.player.state.is_alive = false;
    g.player.state.health = game::Hp(0.0f);
    // Leftovers of the old life. The crouch and the wall contact are not corrected by any value
    // this test sends, so the respawn itself has to clear them.
    g.player.state.crouch_progress = 0.7f;
    g.player.state.wall_contact_normals.push_back(game::WorldVec(1, 0, 0));
    game::WeaponInventory& w = g.player.weapons;
    // Emptied first so that the case alone decides whether there is a pistol to draw.
    w.pistol.reset();
    if (c.pistol) w.pistol = game::Weapon::full(WeaponType::Pistol);
    if (c.primary) w.primary = game::Weapon::full(WeaponType::Rifle);
    w.current_slot = game::WeaponSlot::Knife;
    g.spectating.spectator_mode = SpectatorMode::FollowPlayer;
    g.spectating.spectated_player_id = PlayerId(5);

    proto::NetworkPlayer me = net_player(1, {4, 0, 4});
    me.rotation = yaw_rotation(0.5f);
    me.health = 80.0f;
    s.snapshot(50, {me});
    const game::PlayerState& st = g.player.state;
    EXPECT_TRUE(st.is_alive);
    EXPECT_EQ(st.position, game::WorldPos(4, 0, 4));
    EXPECT_NEAR(st.yaw, 0.5f, 1e-5f);
    EXPECT_EQ(st.crouch_progress, 0.0f);
    EXPECT_TRUE(st.wall_contact_normals.empty());
    EXPECT_EQ(w.current_slot, c.drawn);
    EXPECT_EQ(g.local_inventory.respawn_redraw_pending, c.redraw);
    EXPECT_EQ(g.spectating.spectator_mode, SpectatorMode::None);
    EXPECT_FALSE(g.spectating.spectated_player_id);
    EXPECT_EQ(st.health.get(), 80.0f);
    // The second text carries the order: 100.0 is the health the respawn had just given, not the 0
    // the player was dead with.
    EXPECT_EQ(s.warnings(), (std::vector<std::string>{
                                "Recovered missed PlayerRespawned via GameState (packet loss)",
                                "Recovered missed PlayerDamaged via GameState.health (100.0 → 80.0)"}));
  }
}

TEST(HandleGameState, AMissedHitOnlyLowersTheHealthBeyondHalfAPoint) {
  struct Case {
    f32 snapshot_health;
    f32 after;
  };
  // From 100, a loss of 0.4 is ignored and one of 0.6 is taken. 120 is ignored as well, because
  // this repair never raises health, and 0 is taken like any other loss.
  const Case cases[] = {{99.6f, 100.0f}, {99.4f, 99.4f}, {120.0f, 100.0f}, {0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.snapshot_health);
    SnapshotGame s;
    proto::NetworkPlayer me = net_player(1);
    me.health = c.snapshot_health;
    s.snapshot(5, {me});
    EXPECT_EQ(s.g.player.state.health.get(), c.after);
    // A warning is expected exactly when the health changed, so a difference that was ignored must
    // also be silent.
    EXPECT_EQ(s.warnings().size(), c.after == 100.0f ? 0u : 1u);
  }
}

TEST(HandleGameState, AMissedRemoteDeathQueuesARagdollPushedAwayFromUsOrAlongItsFall) {
  struct Case {
    const char* name;
    bool local_alive;
    glm::vec3 victim_position, victim_velocity;
    glm::vec3 direction;
    f32 strength;
  };
  // While we live the push points from us to the victim: (3, 0, 4) is 5 away, which gives (0.6, 0,
  // 0.8). At about 0.07 away there is no usable direction, so there is no push. When we are dead
  // its velocity decides: 0.5 is too slow, 2 gives a direction and half the strength.
  const Case cases[] = {
      {"standing on us", true, {0.05f, 0, 0.05f}, {0, 0, 0}, {0, 0, 0}, 0.0f},
      {"away from us", true, {3, 0, 4}, {0, 0, 0}, {0.6f, 0, 0.8f}, 15.0f},
      {"we are dead, it is slow", false, {3, 0, 4}, {0.5f, 0, 0}, {0, 0, 0}, 0.0f},
      {"we are dead, it falls", false, {3, 0, 4}, {0, 0, 2}, {0, 0, 1}, 7.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SnapshotGame s;
    Game& g = s.g;
    // Set to match what the snapshots say of us. A mismatch would be repaired as our own missed
    // death or respawn, and add a warning to the exact list checked below.
    g.player.state.is_alive = c.local_alive;
    s.snapshot(10, {net_player(1, {0, 0, 0}, c.local_alive), net_player(2, c.victim_position)});
    // The victim has to be seen alive first, and that sighting must queue nothing, so that the one
    // ragdoll found later comes from the change to dead.
    ASSERT_TRUE(g.remote_events.pending_ragdolls.empty());
    proto::NetworkPlayer victim = net_player(2, c.victim_position, /*alive=*/false);
    victim.velocity = c.victim_velocity;
    victim.rotation = yaw_rotation(0.25f);
    s.snapshot(11, {net_player(1, {0, 0, 0}, c.local_alive), victim});

    ASSERT_EQ(g.remote_events.pending_ragdolls.size(), 1u);
    // The names bind by position to the fields of the queued entry, so a change in the order of
    // its fields changes what is checked here.
    const auto& [id, position, heading, direction, strength, velocity] = g.remote_events.pending_ragdolls[0];
    EXPECT_EQ(id, PlayerId(2));
    EXPECT_EQ(position, c.victim_position);
    EXPECT_NEAR(heading, 0.25f, 1e-5f);
    // The length of the difference is compared, which also works where the expected direction is
    // zero.
    EXPECT_NEAR(glm::length(direction - c.direction), 0.0f, 1e-5f);
    EXPECT_EQ(strength, c.strength);
    EXPECT_EQ(velocity, c.victim_velocity);
    EXPECT_FALSE(g.remote.remote_players.at(PlayerId(2)).is_alive);
    EXPECT_EQ(g.roster.last_life_event_ticks.at(PlayerId(2)), game::Tick(11));
    EXPECT_EQ(
        s.warnings(),
        std::vector<std::string>{fmt::format(
            "Recovered missed PlayerDied for remote 2 via GameState (synthesized ragdoll, impulse={:.0f})",
            c.strength)});
  }
}

TEST(HandleGameState, ARemotePlayerSeenAliveAgainStartsItsInterpolationAfresh) {
  SnapshotGame s;
  Game& g = s.g;
  // First seen dead, so this is no respawn and the track stays, with the frame's sample of tick 9
  // and the list's of tick 10.
  s.snapshot(10, {net_player(1), net_player(2, {0, 0, 0}, false)}, {.frames = {pos_frame(9, 2, {0, 0, 0})}});
  // Put there by hand to have something for the respawn to erase.
  g.remote_anims.remote_anim_states[PlayerId(2)] = {};
  ASSERT_EQ(g.interp.interp_tracks.at(PlayerId(2)).buffer.size(), 2u);
  // The player jumps from x = 0 to x = 5 on coming alive. Dropping the track keeps it from being
  // drawn sliding between the two places.
  s.snapshot(11, {net_player(1), net_player(2, {5, 0, 0})}, {.frames = {pos_frame(10, 2, {5, 0, 0})}});
  EXPECT_FALSE(g.interp.interp_tracks.contains(PlayerId(2))) << "this snapshot's samples went with the track";
  EXPECT_FALSE(g.remote_anims.remote_anim_states.contains(PlayerId(2)));
  EXPECT_EQ(g.roster.last_life_event_ticks.at(PlayerId(2)), game::Tick(11));
  EXPECT_TRUE(g.remote_events.pending_ragdolls.empty());

  // Seen for the first time alive counts as a respawn too; a later snapshot starts the track.
  s.snapshot(12, {net_player(1), net_player(2, {6, 0, 0}), net_player(3)});
  // Tick 12 alone: this snapshot has no position frames, and the samples before it went with the
  // respawn.
  EXPECT_EQ(g.interp.interp_tracks.at(PlayerId(2)).buffer.size(), 1u);
  EXPECT_FALSE(g.interp.interp_tracks.contains(PlayerId(3)));
  EXPECT_EQ(g.roster.name_cache.at(PlayerId(3)), "P3");
}

// Entries are matched by id first. One with an unknown id may take over a local grenade of the
// same type that has no id yet; failing that, a new grenade is added.
TEST(HandleGameState, GrenadesAreMovedAdoptedOrAddedAndBouncesQueueTheirSound) {
  SnapshotGame s;
  Game& g = s.g;
  // The player's own throw, shown before the server has named it: it has a mesh and a running
  // fuse, but no id is set. Taking it over must keep both, or the grenade would lose its mesh.
  Grenade own;
  own.grenade_type = WeaponType::Flashbang;
  own.handle = NodeHandle(7, 1);
  own.physics.fuse_timer = 1.2f;
  g.grenade.grenades.push_back(own);

  proto::NetworkGrenade flash = net_grenade(40, 7, {1, 2, 3}, 1);
  // Doubling the quaternion gives it a length of 2, so the check for length 1 shows that a
  // grenade's rotation is normalised on the way in. The bomb's is doubled too, and is expected
  // unchanged.
  flash.rotation = yaw_rotation(0.4f) * 2.0f;
  proto::NetworkGrenade bomb = net_grenade(90, 11, {8, 0, 8});
  bomb.rotation = glm::quat(2.0f, 0.0f, 0.0f, 0.0f);
  // Three entries, one grenade: type 7 matches the flashbang, type 11 becomes the dropped bomb's
  // pose, and type 3 is left out.
  s.snapshot(10, {net_player(1)}, {.grenades = {flash, bomb, net_grenade(60, 3, {0, 0, 0})}});
  ASSERT_EQ(g.grenade.grenades.size(), 1u) << "our flashbang taken over; a type 3 ignored";
  EXPECT_EQ(g.grenade.grenades[0].id, std::optional<u32>(40));
  EXPECT_EQ(g.grenade.grenades[0].handle, NodeHandle(7, 1)) << "keeps its mesh";
  EXPECT_EQ(g.grenade.grenades[0].physics.fuse_timer, 1.2f);
  EXPECT_NEAR(glm::length(g.grenade.grenades[0].rotation), 1.0f, 1e-5f);
  EXPECT_EQ(g.grenade.grenades[0].last_seen_bounce_count, 1);
  // The count of 1 is taken as the starting point on adoption. A sound is queued only for a rise
  // seen after that.
  EXPECT_TRUE(g.net_sounds.pending_grenade_bounces.empty());
  ASSERT_TRUE(g.bomb.dropped_bomb_pose);
  const Point3 bomb_at{8, 0, 8};
  EXPECT_EQ(g.bomb.dropped_bomb_pose->first, bomb_at);
  EXPECT_EQ(g.bomb.dropped_bomb_pose->second, glm::quat(2.0f, 0.0f, 0.0f, 0.0f)) << "the bomb's rotation as sent";

  // The count goes from 1 to 2, so one bounce is queued at the position sent in this same
  // snapshot.
  s.snapshot(11, {net_player(1)}, {.grenades = {net_grenade(40, 7, {1, 1, 3}, 2)}});
  EXPECT_EQ(g.net_sounds.pending_grenade_bounces, std::vector<glm::vec3>{glm::vec3(1, 1, 3)});
  EXPECT_EQ(g.grenade.grenades[0].last_seen_bounce_count, 2);
  EXPECT_FALSE(g.bomb.dropped_bomb_pose) << "no bomb in this snapshot";

  s.snapshot(12, {net_player(1)},
             {.grenades = {net_grenade(40, 7, {1, 0.5f, 3}, 2), net_grenade(41, 7, {4, 4, 4})}});
  EXPECT_EQ(g.net_sounds.pending_grenade_bounces.size(), 1u) << "an unchanged count queues nothing";
  ASSERT_EQ(g.grenade.grenades.size(), 2u);
  EXPECT_EQ(g.grenade.grenades[1].id, std::optional<u32>(41));
  // Grenade 41 found no local one without an id to take over, as 40 already has the first. So it
  // starts with an empty mesh handle and no fuse time.
  EXPECT_EQ(g.grenade.grenades[1].handle, NodeHandle());
  EXPECT_EQ(g.grenade.grenades[1].physics.fuse_timer, 0.0f);
  EXPECT_EQ(g.grenade.grenades[1].grenade_type, WeaponType::Flashbang);
}

// One game runs through all the cases, so each list meets the grenades the lists before it left. A
// lookup that relied on the order, or added an entry on a missed match, would show as a wrong
// position or a second copy.
TEST(HandleGameState, EachKnownGrenadeTakesItsOwnEntryWhateverTheOrderOfTheList) {
  SnapshotGame s;
  Game& g = s.g;
  // The x is the id itself, so a grenade that took another's entry is told by its position.
  const auto at = [](u32 id) { return glm::vec3(static_cast<f32>(id), 1.0f, 0.0f); };
  const auto list = [&](std::vector<u32> ids, f32 lift = 0.0f) {
    std::vector<proto::NetworkGrenade> out;
    for (const u32 id : ids) out.push_back(net_grenade(id, 8, at(id) + glm::vec3(0, lift, 0)));
    return out;
  };
  s.snapshot(10, {net_player(1)}, {.grenades = list({1, 2, 3, 4, 5})});
  struct Case {
    const char* name;
    std::vector<u32> ids;
  };
  const Case cases[] = {
      {"in order", {1, 2, 3, 4, 5}},
      {"reversed", {5, 4, 3, 2, 1}},
      {"one gone, one new between", {1, 2, 9, 4, 5}},
      {"shifted by one", {2, 3, 4, 5, 1}},
      {"one listed twice", {3, 3, 1}},
  };
  u64 tick = 11;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new height for each snapshot: grenade 3 is at y = 12 for tick 11 and y = 13 for tick 12. A
    // position left from the case before cannot pass.
    const f32 lift = static_cast<f32>(tick);
    s.snapshot(tick++, {net_player(1)}, {.grenades = list(c.ids, lift)});
    for (const u32 id : c.ids) {
      const auto found = std::ranges::find(g.grenade.grenades, std::optional<u32>(id), &Grenade::id);
      ASSERT_NE(found, g.grenade.grenades.end()) << id;
      EXPECT_EQ(found->physics.position, at(id) + glm::vec3(0, lift, 0)) << id;
      // In the last case id 3 is listed twice and must still have one grenade.
      EXPECT_EQ(std::ranges::count(g.grenade.grenades, std::optional<u32>(id), &Grenade::id), 1) << id;
    }
  }
  // The last list names just 3 and 1, yet six remain: a grenade missing from a snapshot is not
  // removed here.
  EXPECT_EQ(g.grenade.grenades.size(), 6u) << "five, then the one new";
}

TEST(HandleGameState, GlassPanesFollowTheSnapshotAndALostBreakIsQueuedAgain) {
  SnapshotGame s;
  Game& g = s.g;
  g.map_scene.glass_registry.panes.resize(5);
  g.map_scene.glass_registry.panes[4].alive = false;
  // One entry for each outcome: 3 breaks, 4 comes back, 2 is unchanged, and 9 is past the end of
  // the five panes and must be ignored.
  s.snapshot(3, {}, {.glass = {{3, false}, {4, true}, {2, true}, {9, false}}});
  EXPECT_FALSE(g.map_scene.glass_registry.panes[3].alive);
  EXPECT_TRUE(g.map_scene.glass_registry.panes[4].alive) << "set alive, nothing rebuilt";
  // The snapshot tells that a pane broke but not where it was hit, so the queued break has zeros
  // for the place and the direction.
  const std::vector<PendingGlassBreak> queued = {PendingGlassBreak{{0, 0}, {0, 0, 0}, 3, 3}};
  EXPECT_EQ(g.effects.pending_glass_breaks, queued);
  // Tick 2 is older than 3, and glass is taken from older snapshots too. What prevents a second
  // break is that the pane is no longer alive.
  s.snapshot(2, {}, {.glass = {{3, false}}});
  EXPECT_EQ(g.effects.pending_glass_breaks.size(), 1u) << "a pane broken already is not broken again";
}

TEST(HandleGameState, ACurrentSnapshotWithoutPlayersRemovesEveryoneAndAnOlderOneCannotBringThemBack) {
  SnapshotGame s;
  Game& g = s.g;
  g.harness.test_player = TestInputPlayer{};
  // Seen first at 20, so their tracks start at 21.
  s.snapshot(20, {net_player(1), net_player(2), net_player(3)});
  s.snapshot(21, {net_player(1), net_player(2), net_player(3)});
  // Fills the per-player tables that a leaving player must be removed from, since snapshots alone
  // do not show that they are cleared.
  for (u32 id : {2u, 3u}) {
    g.roster.peer_client_ids[PlayerId(id)] = "c";
    g.roster.peer_ready.insert(PlayerId(id));
    g.roster.peer_short_consent.insert(PlayerId(id));
    g.roster.peer_money[PlayerId(id)] = 800;
  }
  // An empty list at a newer tick is a full statement that nobody is left, not a snapshot without
  // news.
  s.snapshot(22, {});
  EXPECT_TRUE(g.remote.remote_players.empty());
  std::vector<std::string> warnings = s.warnings();
  // Sorted because the order in which the two are removed is no part of the rule.
  std::ranges::sort(warnings);
  EXPECT_EQ(warnings,
            (std::vector<std::string>{
                "Reconciled stale remote player 2 (P2) from snapshot tick 22 (missed PlayerLeft)",
                "Reconciled stale remote player 3 (P3) from snapshot tick 22 (missed PlayerLeft)"}));
  EXPECT_EQ(events_of<RemoteLeft>(g), 2u);
  EXPECT_TRUE(g.roster.peer_client_ids.empty());
  EXPECT_TRUE(g.roster.peer_ready.empty());
  EXPECT_TRUE(g.roster.peer_short_consent.empty());
  EXPECT_TRUE(g.roster.peer_money.empty());
  EXPECT_EQ(g.roster.name_cache.at(PlayerId(2)), "P2") << "late messages still have a name";
  EXPECT_TRUE(g.interp.interp_tracks.contains(PlayerId(2))) << "the frame update drops it";

  // Tick 21 comes after 22 was handled, as a delayed packet would. Its list still names both
  // players, so without the tick check they would return.
  s.snapshot(21, {net_player(1), net_player(2), net_player(3)});
  EXPECT_TRUE(g.remote.remote_players.empty()) << "an older snapshot does not bring them back";
}

// Jitter is how much later a snapshot comes than its tick number predicts from the one before. The
// calls pass their own times, so each gap is exact.
TEST(SnapshotJitter, OnTimeArrivalsGiveNoneALateOneRaisesItByHalfThenItDecaysSlowly) {
  SnapshotGame s;
  Game& g = s.g;
  const Instant t0 = s.clock.fn()();
  // The first arrival has nothing to be compared with; it is stored as the reference.
  snapshot_messages::update_snapshot_jitter(g.interp, g.connection, 100, t0);
  EXPECT_EQ(g.interp.last_snapshot_recv, std::pair(t0, u64{100}));
  EXPECT_EQ(g.connection.snapshot_jitter_secs, 0.0);

  Instant at = t0 + 52'083'333ns;  // 10 ticks
  snapshot_messages::update_snapshot_jitter(g.interp, g.connection, 110, at);
  EXPECT_NEAR(g.connection.snapshot_jitter_secs, 0.0, 1e-6);
  // Ten ticks should take 52.08 ms, and this one takes 30 ms more. The average moves half of the
  // way up at once, and the peak takes all of it.
  at += 52'083'333ns + 30ms;
  snapshot_messages::update_snapshot_jitter(g.interp, g.connection, 120, at);
  EXPECT_NEAR(g.connection.snapshot_jitter_secs, 0.015, 1e-6) << "half of 30 ms at once";
  EXPECT_NEAR(g.connection.snapshot_jitter_peak_secs, 0.030, 1e-6);
  at += 52'083'333ns;
  snapshot_messages::update_snapshot_jitter(g.interp, g.connection, 130, at);
  // Downwards it moves by 1/128 of the gap per snapshot, so an on-time arrival takes 0.015 to
  // about 0.01488. Rising fast and falling slowly keeps one good arrival from hiding a bad
  // stretch.
  EXPECT_NEAR(g.connection.snapshot_jitter_secs, 0.015 - 0.015 / 128.0, 1e-6);
  EXPECT_NEAR(g.connection.snapshot_jitter_peak_secs, 0.030, 1e-6) << "the peak holds for its window";

  // Neither 125 nor a second 130 may replace the stored arrival. If one did, the next gap would be
  // measured from a second later and the expected peak would be wrong.
  snapshot_messages::update_snapshot_jitter(g.interp, g.connection, 125, at + 1s);
  snapshot_messages::update_snapshot_jitter(g.interp, g.connection, 130, at + 1s);
  EXPECT_EQ(g.interp.last_snapshot_recv, std::pair(at, u64{130}))
      << "reordered and repeated snapshots are skipped";
  // Ten ticks on but 3 s after the stored arrival, so it is late by 3 - 0.052, about 2.948 s.
  snapshot_messages::update_snapshot_jitter(g.interp, g.connection, 140, at + 3s);
  EXPECT_NEAR(g.connection.snapshot_jitter_peak_secs, 3.0 - 10.0 / 192.0, 1e-6) << "a new window after 2 s";
}

TEST(RemotePoses, TheRenderClockPosesKnownPlayersAndTheFrameUpdateDropsTheTracksOfThoseWhoLeft) {
  SnapshotGame s;
  Game& g = s.g;
  // The trace line checked further down is written only with this on.
  g.config.net_sim_trace = true;
  snapshot_messages::advance_remote_interpolation(g.interp, g.remote, g.remote_anims, g.connection, s.clock.fn()(), true,
                                                  g.config.net_sim_trace);
  EXPECT_FALSE(g.interp.smoothed_render_clock) << "nothing before the first snapshot";

  proto::NetworkPlayer walker = net_player(2, {0, 0, 0});
  // Standing still on the ground, so that the animation state expected below is Idle.
  walker.velocity = {0, 0, 0};
  walker.is_grounded = true;
  s.snapshot(100, {net_player(1), walker, net_player(3, {}, false)});
  walker.position = {1, 0, 0};
  s.snapshot(110, {net_player(1), walker, net_player(3, {}, false)});
  // Player 9 is in no snapshot, so this track stands for one left behind by a player who has gone.
  g.interp.interp_tracks[PlayerId(9)].buffer.push_back(PlayerSnapshot{});  // a player no longer listed
  // Set after the snapshots, whose samples are already in. The push of tick 150 is below 200 and
  // must be refused, which leaves the single sample of tick 110.
  g.interp.remote_interp_floor_tick = 200;
  g.push_remote_snapshot(PlayerId(2), PlayerSnapshot{.server_tick = 150});
  EXPECT_EQ(g.interp.interp_tracks.at(PlayerId(2)).buffer.size(), 1u) << "below the floor";

  // 4 ticks behind 110 is 106: between the samples of ticks 100 and 110 (the first one went
  // with the respawn of a player seen first alive).
  g.interp.interp_tracks.at(PlayerId(2))
      .buffer.insert(g.interp.interp_tracks.at(PlayerId(2)).buffer.begin(),
                     PlayerSnapshot{.position = {0, 0, 0}, .server_tick = 100});
  snapshot_messages::advance_remote_interpolation(g.interp, g.remote, g.remote_anims, g.connection, s.clock.fn()(), true,
                                                  g.config.net_sim_trace);
  ASSERT_TRUE(g.interp.smoothed_render_clock);
  // The first pose starts the clock directly at its target, 110 - 4, with no easing towards it.
  EXPECT_DOUBLE_EQ(g.interp.smoothed_render_clock->second, 106.0);
  EXPECT_DOUBLE_EQ(g.interp.last_remote_render_tick, 106.0);
  EXPECT_EQ(g.connection.last_interp_instant, s.clock.fn()());
  // 106 is six tenths of the way from 100 to 110. The blend is a smooth curve, not a straight
  // line: 3 * 0.36 - 2 * 0.216 = 0.648, the x that the trace line shows too.
  const f32 t = 0.6f;
  EXPECT_NEAR(g.remote.remote_players.at(PlayerId(2)).position.x, 3 * t * t - 2 * t * t * t, 1e-5f);
  EXPECT_EQ(g.remote_anims.remote_anim_states.at(PlayerId(2)).last_state, game::AnimationState::Idle);
  EXPECT_TRUE(g.remote_anims.remote_anim_states.at(PlayerId(2)).smoothed_grounded);
  EXPECT_FALSE(g.interp.interp_tracks.contains(PlayerId(9)));
  EXPECT_TRUE(s.log.contains("[INTERP] pid=2 render_tick=106.00 pose_tick=100 pos=(0.648,0.000,0.000)"));

  // The hook before drawing keeps the tracks; a dead player's first state is Dead.
  g.interp.interp_tracks[PlayerId(9)].buffer.push_back(PlayerSnapshot{});
  // Time moves on so that a stamp written by the next call would differ from the one already
  // there.
  s.clock.advance(5ms);
  // The flag is false here: the call poses the players but must neither drop the tracks of those
  // who left nor stamp the time.
  snapshot_messages::advance_remote_interpolation(g.interp, g.remote, g.remote_anims, g.connection, s.clock.fn()(), false,
                                                  g.config.net_sim_trace);
  EXPECT_TRUE(g.interp.interp_tracks.contains(PlayerId(9)));
  EXPECT_EQ(g.remote_anims.remote_anim_states.at(PlayerId(3)).last_state, game::AnimationState::Dead);
  EXPECT_EQ(g.connection.last_interp_instant, s.clock.fn()() - 5ms) << "only the frame update stamps it";
}

// A field of the interpolation state set away from its start, and seen back at it.
template <bool Owned, class T>
void fill_if(T& value) {
  // The branches not chosen are discarded at compile time, so each field needs to support just one
  // of them. Maps are tried first, by a key insert; then what can be emplaced without arguments,
  // such as an optional; the rest is built from 1.
  if constexpr (!Owned)
    return;
  else if constexpr (requires { value.try_emplace(PlayerId(7)); })
    value.try_emplace(PlayerId(7));
  else if constexpr (requires { value.emplace(); })
    value.emplace();
  else
    value = T(1);
}

template <bool Owned, class T>
void expect_start_if(const T& value, std::string_view name) {
  // Mirrors the filling: containers must be empty, optionals without a value, and the rest equal
  // to a value-initialised T. A field of the last kind whose start is something else would fail
  // here.
  if constexpr (!Owned)
    return;
  else if constexpr (requires { value.empty(); })
    EXPECT_TRUE(value.empty()) << name;
  else if constexpr (requires { value.has_value(); })
    EXPECT_FALSE(value.has_value()) << name;
  else
    EXPECT_EQ(value, T{}) << name;
}

// The field table is included twice with two meanings of the same macro: first to set each owned
// field away from its start, then, after the reset, to check it. Without the first pass a field
// that the reset forgot would pass unnoticed.
TEST(ConnectionReset, EveryFieldOfTheInterpolationStateStartsAfresh) {
  Game g;
  // Over the rows of the field table the interpolation state owns: a field added to it is
  // covered without a line of its own.
#define VARLEN_GAME_FIELD(number, owner, name, ...) \
  fill_if<std::string_view(#owner) == "interp">(g.VARLEN_GAME_PATH(owner, name));
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  // The animation states are the drawing's, kept with the remote players, and go with the tracks.
  g.remote_anims.remote_anim_states.try_emplace(PlayerId(7));
  // The one call under test; it has to stand between the two passes over the table.
  g.reset_connection_state();
// The owner's name is turned into text and compared at compile time, so rows of other owners
// expand to a call that does nothing. The field's name goes along so that a failure says which one
// was not reset.
#define VARLEN_GAME_FIELD(number, owner, name, ...) \
  expect_start_if<std::string_view(#owner) == "interp">(g.VARLEN_GAME_PATH(owner, name), #name);
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_FIELD
  EXPECT_TRUE(g.remote_anims.remote_anim_states.empty());
}

}  // namespace
}  // namespace varlen::client::snapshot_test

#pragma GCC diagnostic pop
