// The per-frame pass: which stages run in which situation, the spectator and living cameras, the
// first-person weapons, the area overlay and the field of view.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <glm/geometric.hpp>

#include "client/app/game_frame_order.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/scenario/test_input.hpp"
#include "client/state/received/server_rotation.hpp"
#include "client/tick/game/camera.hpp"
#include "client/tick/game/frame_pass.hpp"
#include "client/tick/game/spectator_director.hpp"
#include "client/tick/game/tick_stages.hpp"
#include "game/character/character_instance.hpp"
#include "game/character/character_manager.hpp"
#include "tick_support.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client::tick_test {
namespace frame_pass_test {

using FS = FrameStage;

// Runs a real pass, not a dry run: cameras, weapons and counters change as in play, so two calls
// in a row are two steps. The callback receives the stages as the pass reaches them, which makes
// the vector's order the run order.
std::vector<FrameStage> stages_of(TickGame& t) {
  std::vector<FrameStage> seen;
  auto context = t.e.context();
  run_frame_pass(t.game, context, [&](FrameStage s) { seen.push_back(s); });
  return seen;
}

// Goes through the Game method instead of calling run_frame_pass, for tests that look at results
// and not at stages. The default dt is one step of 1/192 s; tests that check decay or timers pass
// their own so the expected numbers can be worked out.
void pass(TickGame& t, f32 dt = 1.0f / 192.0f) {
  auto context = t.e.context(dt);
  t.game.update_audio_and_vfx(context);
}

// Reads the local transform of the camera node, the pose the pass writes. Comparing it before and
// after a call shows whether a stage moved the camera.
glm::vec3 camera_position(TickGame& t) {
  return t.graph()[t.game.camera].base().local_transform().position().get();
}
glm::quat camera_rotation(TickGame& t) {
  return t.graph()[t.game.camera].base().local_transform().rotation().get();
}
bool visible(TickGame& t, NodeHandle h) { return t.graph()[h].base().visibility(); }

// Walks one game through its situations in sequence, so the state set for one block carries into
// the next unless it is put back. The comparisons are on whole vectors: a stage that is extra,
// absent or out of place fails.
TEST(FramePass, StagesBySituationInTheirOrder) {
  TickGame t(false);
  const std::vector<FrameStage> tail = {FS::FrameTiming, FS::DebugOverlay};
  // Taken before the call because the pass itself raises the counter; the check below wants
  // exactly one more.
  const u32 updates = t.game.frame_stats.update_count;
  EXPECT_EQ(stages_of(t), tail);  // no scene yet: the measurements still count
  EXPECT_EQ(t.game.frame_stats.update_count, updates + 1);

  t.make_scene();
  // These four stages come first in every situation tested here once a scene exists. What varies
  // with the situation is the group between CharacterVisibility and FieldOfView.
  const std::vector<FrameStage> before = {FS::AreaCallout, FS::AreaOverlay, FS::ReverbAndBus,
                                          FS::CharacterVisibility};
  const std::vector<FrameStage> after = {FS::FieldOfView,      FS::GrenadeDetonations, FS::Glass,
                                         FS::Grenades,         FS::Bomb,               FS::GroundGuns,
                                         FS::SmokeBlastAndFire, FS::RemoteCharacters,  FS::ShotEffects,
                                         FS::RemoteShotsAndImpacts, FS::MoverDetail, FS::FrameTiming,
                                         FS::DebugOverlay};
  // Puts the situation's own stages between the fixed head and tail. An empty middle means that no
  // camera or weapon stage runs, as for a dead player who is not spectating.
  const auto expected = [&](std::vector<FrameStage> middle) {
    std::vector<FrameStage> all = before;
    all.insert(all.end(), middle.begin(), middle.end());
    all.insert(all.end(), after.begin(), after.end());
    return all;
  };
  Game& g = t.game;
  g.player.state.is_alive = true;
  EXPECT_EQ(stages_of(t), expected({FS::LivingCamera, FS::ScenarioShowcases, FS::AudioProbe, FS::WeaponSync}));
  // The player is still alive in this loop, so it also shows that a spectator mode wins over the
  // living camera: SpectatorView replaces all four living stages, WeaponSync included.
  for (const SpectatorMode mode : {SpectatorMode::DeathCam, SpectatorMode::FollowPlayer, SpectatorMode::FreeRoam}) {
    g.spectating.spectator_mode = mode;
    // Far longer than one step, so DeathCam does not run out and change the mode during the call.
    g.local_view.death_cam_timer = 10.0f;
    EXPECT_EQ(stages_of(t), expected({FS::SpectatorView}));
  }

  // Dead without spectating: the camera keeps its last pose and the weapon is not shown again.
  g.spectating.spectator_mode = SpectatorMode::None;
  g.player.state.is_alive = false;
  // Hidden by hand first, since the living passes above may have shown it. A pivot that is still
  // hidden afterwards then proves that the pass did not show it.
  g.arms.viewmodel.hide(t.scene().graph);
  const glm::vec3 where = camera_position(t);
  // Moved well away from the camera: if a stage still followed the player, the position compared
  // below would change.
  g.player.state.position = game::WorldPos(50.0f, 0.0f, 50.0f);
  EXPECT_EQ(stages_of(t), expected({}));
  EXPECT_EQ(camera_position(t), where);
  EXPECT_FALSE(visible(t, g.arms.viewmodel.weapon_pivot));

  // Under the main menu's set (a match left with the player alive) nothing moves the camera,
  // changes its lens or shows the guns it hid.
  g.player.state.is_alive = true;
  // The player is alive again here, which would normally bring back LivingCamera and WeaponSync.
  // The flag has to outrank that, and it also takes out FieldOfView, which runs even for a dead
  // player.
  g.menu.menu_scene_built = true;
  std::vector<FrameStage> under_set = expected({});
  std::erase(under_set, FS::FieldOfView);
  EXPECT_EQ(stages_of(t), under_set);
  EXPECT_EQ(camera_position(t), where);
  EXPECT_FALSE(visible(t, g.arms.viewmodel.weapon_pivot));
  g.menu.menu_scene_built = false;
  g.player.state.is_alive = false;

  // The round reset runs between the field of view and the detonations when asked.
  g.effects.pending_clear_round_visuals = true;
  // The request is made before the pass and seen in the same pass. The ASSERT guards the iterator
  // arithmetic below, which would read past the end if FieldOfView had not run.
  const std::vector<FrameStage> seen = stages_of(t);
  const auto fov = std::ranges::find(seen, FS::FieldOfView);
  ASSERT_NE(fov, seen.end());
  EXPECT_EQ(*(fov + 1), FS::RoundVisualReset);
  EXPECT_EQ(*(fov + 2), FS::GrenadeDetonations);
}

// A slow frame runs several steps before it is drawn: the crowd's characters, the weapons on the
// ground and the detail of the crowd's movers, seen only in drawn frames, are passed on the first
// step after each draw, not again on the steps no frame shows.
TEST(FramePass, TheRemoteCharactersArePassedOncePerDrawnFrame) {
  TickGame t(false);
  t.make_scene();
  Game& g = t.game;
  // Each call runs one step, so the order and number of calls below are the test itself. Besides
  // its result it checks that RemoteCharacters, MoverDetail and GroundGuns run together or not at
  // all.
  const auto passes_crowd = [&] {
    const std::vector<FrameStage> seen = stages_of(t);
    // The other stages of the pass run on every step.
    EXPECT_EQ(std::ranges::count(seen, FS::Grenades), 1);
    EXPECT_EQ(std::ranges::count(seen, FS::RemoteCharacters), std::ranges::count(seen, FS::MoverDetail));
    EXPECT_EQ(std::ranges::count(seen, FS::RemoteCharacters), std::ranges::count(seen, FS::GroundGuns));
    return std::ranges::count(seen, FS::RemoteCharacters) == 1;
  };
  // With frames_drawn still at its initial value there is no draw to wait for, so two steps in a
  // row both pass the crowd. A gate that only looked for a change in the counter would fail the
  // second call.
  EXPECT_TRUE(passes_crowd()) << "nothing drawn yet: every step";
  EXPECT_TRUE(passes_crowd());
  for (int frame = 1; frame <= 3; ++frame) {
    // A new value of the counter stands for one finished draw. With it at 1, step 1 passes the
    // crowd and steps 2 to 4 do not; raising it to 2 opens the gate for one step again.
    g.frame_stats.frames_drawn = static_cast<u64>(frame);
    EXPECT_TRUE(passes_crowd()) << "frame " << frame;
    for (int step = 2; step <= 4; ++step) EXPECT_FALSE(passes_crowd()) << "frame " << frame << " step " << step;
  }
}

// Covers the end of the death camera's hold: the timer runs out, then the choice falls on a living
// teammate, else on free roam where the mode allows it, else the camera stays and the choice is
// tried again on later calls.
TEST(DeathCamera, HoldsThenFollowsATeammateOrFreeRoamsOrWaits) {
  // One outcome of the choice. teammate says whether a Red player is added, and line is the exact
  // text expected as the newest Info entry of the match log.
  struct Case {
    std::string_view name;
    game::GameMode mode;
    bool teammate;
    SpectatorMode expected;
    std::string_view line;
  };
  const Case cases[] = {
      {"teammate", game::GameMode::Comp, true, SpectatorMode::FollowPlayer,
       "Spectating teammate (LMB=next, RMB=prev, SPACE=free roam)"},
      {"casual alone", game::GameMode::Casual, false, SpectatorMode::FreeRoam,
       "Free roam spectator mode (WASD to move, mouse to look)"},
      {"comp alone", game::GameMode::Comp, false, SpectatorMode::DeathCam,
       "No teammate to spectate (comp: no free roam)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TickGame t(false);
    t.make_scene();
    Game& g = t.game;
    g.match.mode = c.mode;
    g.player.state.position = game::WorldPos(1.0f, 2.0f, 3.0f);
    g.player.state.yaw = 0.7f;
    if (c.teammate) g.remote.remote_players[PlayerId{4}] = remote_player(4, game::Team::Red, {9, 0, 9});
    // A living Blue player is present in all three cases. The two cases without a Red player must
    // not pick this one, which shows that being alive is not enough to be followed.
    g.remote.remote_players[PlayerId{5}] = remote_player(5, game::Team::Blue, {9, 0, 9});
    g.spectating.spectator_mode = SpectatorMode::DeathCam;
    // Two steps' worth of 0.01 s. The first pass leaves about 0.01 s, so the hold goes on and the
    // camera takes the death pose; the later step of 0.05 s overruns the rest.
    g.local_view.death_cam_timer = 0.02f;
    g.local_view.death_cam_position = glm::vec3(-3.0f, 4.0f, 5.0f);
    g.local_view.death_cam_yaw = 0.4f;
    g.local_view.death_cam_pitch = 0.2f;
    pass(t, 0.01f);
    EXPECT_EQ(camera_position(t), g.local_view.death_cam_position);
    EXPECT_TRUE(same_turn(camera_rotation(t), view_rotation(0.4f, 0.2f)));

    // A step longer than what is left switches in this call without moving the camera.
    g.local_view.death_cam_position = glm::vec3(100.0f);
    pass(t, 0.05f);
    EXPECT_EQ(g.spectating.spectator_mode, c.expected);
    EXPECT_EQ(camera_position(t), glm::vec3(-3.0f, 4.0f, 5.0f));
    EXPECT_EQ(t.log.messages(Level::Info, "client::game_match").back(), c.line);
    if (c.expected == SpectatorMode::FollowPlayer) {
      EXPECT_EQ(g.spectating.spectated_player_id, PlayerId{4});
    }
    if (c.expected == SpectatorMode::FreeRoam) {
      // The free camera starts 5 above the player's own position, (1, 2, 3) becoming (1, 7, 3),
      // and takes the player's yaw of 0.7, not the death camera's 0.4. The pitch is a fixed 0.3,
      // unrelated to the 0.2 held before.
      EXPECT_EQ(g.spectating.free_cam_position, glm::vec3(1.0f, 7.0f, 3.0f));
      EXPECT_EQ(g.spectating.free_cam_yaw, 0.7f);
      EXPECT_EQ(g.spectating.free_cam_pitch, 0.3f);
      EXPECT_EQ(g.spectating.spectated_player_id, std::nullopt);
    }
    if (c.expected == SpectatorMode::DeathCam) {
      // Asked again on every call, said once a second: a frame's worth of calls is one line,
      // and the next second's line counts the rest.
      g.remote.remote_players[PlayerId{6}] = remote_player(6, game::Team::Red, {9, 0, 9}, false);
      // These passes add up to 2.5 s of dt, yet no second line appears: the limit on the log
      // follows t.clock, which has not moved. The line already logged came from the switching call
      // above, so all 50 of these are held back.
      for (int i = 0; i < 50; ++i) pass(t, 0.05f);
      EXPECT_EQ(g.spectating.spectator_mode, SpectatorMode::DeathCam);
      const auto count = [&](const std::string& line) {
        return std::ranges::count(t.log.messages(Level::Info, "client::game_match"), line);
      };
      EXPECT_EQ(count(std::string(c.line)), 1);
      t.clock.advance(std::chrono::seconds(1));
      pass(t, 0.05f);
      // The call that prints the line is not part of its count, hence 50 and not 51. The suffix
      // makes this a different string, so the count of the plain line is not affected.
      EXPECT_EQ(count(std::string(c.line) + " (50 more held back)"), 1);
      g.remote.remote_players[PlayerId{6}].is_alive = true;
      pass(t, 0.05f);
      EXPECT_EQ(g.spectating.spectator_mode, SpectatorMode::FollowPlayer)
          << "a teammate alive again is followed";
      // As with the switch out of the hold, the call that changes the mode does not move the
      // camera; the followed view starts with the next one.
      EXPECT_EQ(camera_position(t), glm::vec3(-3.0f, 4.0f, 5.0f));
    }
  }
}

// Keeps one followed player throughout and changes that player's record between passes, so camera,
// weapon models and choice of target are shown to be read again from the record on later calls.
TEST(FollowCamera, SitsAtTheFollowedEyesWithAUsableRotationAndShowsTheirWeapons) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  Game& g = t.game;
  proto::NetworkPlayer p = remote_player(4, game::Team::Red, {2, 0, 3});
  p.current_weapon = static_cast<u8>(WeaponType::Rifle);
  g.remote.remote_players[p.id] = p;
  g.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  g.spectating.spectated_player_id = p.id;

  // The record's rotation at any length, or none at all, gives a finite unit turn.
  const glm::quat turn = view_rotation(1.1f, 0.2f);
  // given is written to the network record and shown is what the camera must have. glm::quat takes
  // w first, so (1, 0, 0, 0) is no turn at all, the fallback when the length is zero or not a
  // number.
  struct Case {
    glm::quat given;
    glm::quat shown;
  };
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const Case cases[] = {{turn, turn},
                        {turn * 2.0f, turn},
                        {glm::quat(0.0f, 0.0f, 0.0f, 0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)},
                        {glm::quat(nan, 0.0f, 0.0f, 0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)}};
  for (const Case& c : cases) {
    g.remote.remote_players[p.id].rotation = c.given;
    pass(t);
    // The eyes are 1.8 above the feet for a followed player: feet at (2, 0, 3) put the camera at
    // (2, 1.8, 3). The living camera uses 1.7, so the two heights must not be mixed up.
    EXPECT_EQ(camera_position(t), glm::vec3(2.0f, 1.8f, 3.0f));
    const glm::quat q = camera_rotation(t);
    // Compared component by component, so the sign must match too; a negated quaternion would be
    // the same turn but would fail here. A NaN also fails, since EXPECT_NEAR is false for it.
    EXPECT_NEAR(q.x, c.shown.x, 1e-6f);
    EXPECT_NEAR(q.y, c.shown.y, 1e-6f);
    EXPECT_NEAR(q.z, c.shown.z, 1e-6f);
    EXPECT_NEAR(q.w, c.shown.w, 1e-6f);
  }
  EXPECT_EQ(g.arms.viewmodel.current_weapon, WeaponType::Rifle);
  EXPECT_TRUE(visible(t, g.arms.viewmodel.weapon_pivot));
  EXPECT_FALSE(visible(t, g.arms.offhand_viewmodel.weapon_pivot));
  // The remembered type and slot follow the spectated player's weapon as well, not just the local
  // player's own.
  EXPECT_EQ(g.arms.last_weapon_type, WeaponType::Rifle);
  EXPECT_EQ(g.arms.last_weapon_slot, game::WeaponSlot::Primary);

  g.remote.remote_players[p.id].offhand_drawn = true;
  g.remote.remote_players[p.id].offhand_weapon = static_cast<u8>(WeaponType::Pistol);
  // BigPistol belongs to the Pistol slot, so the slot changes from Primary while the off-hand
  // shows a different weapon of its own.
  g.remote.remote_players[p.id].current_weapon = static_cast<u8>(WeaponType::BigPistol);
  pass(t);
  EXPECT_EQ(g.arms.offhand_viewmodel.current_weapon, WeaponType::Pistol);
  EXPECT_TRUE(visible(t, g.arms.offhand_viewmodel.weapon_pivot));
  EXPECT_EQ(g.arms.last_weapon_slot, game::WeaponSlot::Pistol);

  // A weapon id outside the protocol hides both models.
  g.remote.remote_players[p.id].current_weapon = 12;
  pass(t);
  EXPECT_FALSE(visible(t, g.arms.viewmodel.weapon_pivot));
  EXPECT_FALSE(visible(t, g.arms.offhand_viewmodel.weapon_pivot));

  // The followed player dies: the next call moves on to the next candidate.
  g.remote.remote_players[PlayerId{6}] = remote_player(6, game::Team::Red, {7, 0, 7});
  g.remote.remote_players[p.id].is_alive = false;
  pass(t);
  // Losing the target takes one call to pick the next player. The camera is checked after a
  // further call, when player 6 at (7, 0, 7) gives eyes at (7, 1.8, 7).
  EXPECT_EQ(g.spectating.spectated_player_id, PlayerId{6});
  pass(t);
  EXPECT_EQ(camera_position(t), glm::vec3(7.0f, 1.8f, 7.0f));
  (void)scene;
}

// Uses bare pivots as character bodies, because the check needs nothing but the visibility of each
// root. Player 3 is the control: hiding must hit the followed character alone.
TEST(CharacterVisibility, TheFollowedCharacterIsHiddenUntilTheModeLeavesFollowing) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  t.enter_data();
  auto manager = game::CharacterManager::new_headless(t.e.engine.resource_manager);
  ASSERT_TRUE(manager) << manager.error();
  Game& g = t.game;
  g.character_manager = std::move(*manager);
  std::map<PlayerId, NodeHandle> roots;
  for (const u32 id : {3u, 4u}) {
    const NodeHandle root = torvu::PivotBuilder(torvu::BaseBuilder()).build(scene.graph);
    game::CharacterInstance body;
    body.root = root;
    g.character_manager->characters_mut().emplace(PlayerId{id}, std::move(body));
    roots[PlayerId{id}] = root;
    g.remote.remote_players[PlayerId{id}] = remote_player(id, game::Team::Red, {static_cast<f32>(id), 0, 0});
  }
  g.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  g.spectating.spectated_player_id = PlayerId{4};
  pass(t);
  EXPECT_TRUE(visible(t, roots[PlayerId{3}]));
  EXPECT_FALSE(visible(t, roots[PlayerId{4}]));
  // Comp refuses the first toggle and Casual accepts the second. The pass after it must turn the
  // hidden root back on: leaving the mode does not by itself touch the graph.
  toggle_free_cam_mode(g.spectating, spectator_reads(g));  // Comp: refused, still following
  g.match.mode = game::GameMode::Casual;
  toggle_free_cam_mode(g.spectating, spectator_reads(g));
  pass(t);
  EXPECT_TRUE(visible(t, roots[PlayerId{4}]));

  // A character whose node went away is passed over.
  scene.graph.remove_node(roots[PlayerId{3}]);
  pass(t);
}

TEST(LivingCamera, LandingDipCappedAndDecayedOnceAndDebugCamerasHideTheWeapons) {
  TickGame t(false);
  t.make_scene();
  Game& g = t.game;
  // With the previous and current positions equal and alpha at 1, interpolation adds nothing, and
  // the camera's height depends on the landing dip alone.
  g.prediction.render_alpha = 1.0f;
  g.player.state.position = game::WorldPos(1.0f, 0.0f, 1.0f);
  g.prediction.prev_player_position = glm::vec3(1.0f, 0.0f, 1.0f);
  const f32 dt = 1.0f / 192.0f;
  const f32 decay = std::exp(-dt / 0.15f);
  // A fall speed of 5 gives 0.045, or 0.009 per unit of speed. At that rate 20 would give 0.18,
  // which is held at 0.08.
  for (const auto& [speed, dip] : {std::pair{5.0f, 0.045f}, std::pair{20.0f, 0.08f}}) {
    // Cleared for each speed so that what is left of the first dip cannot mix with the second.
    g.prediction.camera_land_impulse = 0.0f;
    g.prediction.pending_land_dip_fall_speed = speed;
    pass(t, dt);
    EXPECT_FALSE(g.prediction.pending_land_dip_fall_speed);
    // The dip decays in the same call that starts it, and the camera uses the decayed value. For
    // speed 5 the factor is exp(-(1/192) / 0.15), about 0.966, so the dip is about 0.0435 and the
    // camera's height about 1.6565.
    EXPECT_NEAR(g.prediction.camera_land_impulse, dip * decay, 1e-7f);
    EXPECT_NEAR(camera_position(t).y, 1.7f - dip * decay, 1e-6f);
  }
  pass(t, dt);
  // With the pending speed used up, a second pass only decays: 0.08 times 0.966 twice, about
  // 0.0746. A landing that was not cleared would start the full dip again.
  EXPECT_NEAR(g.prediction.camera_land_impulse, 0.08f * decay * decay, 1e-7f);
  EXPECT_TRUE(visible(t, g.arms.viewmodel.weapon_pivot));

  for (const DebugCamMode mode : {DebugCamMode::Above, DebugCamMode::Behind, DebugCamMode::Side}) {
    g.config.debug_cam = mode;
    g.player.weapons.offhand = game::Weapon::full(WeaponType::Pistol);
    // An off-hand weapon in hand would normally show its model, so finding it hidden means that
    // the debug camera hid it.
    g.player.weapons.offhand_held = true;
    pass(t, dt);
    EXPECT_FALSE(visible(t, g.arms.viewmodel.weapon_pivot));
    EXPECT_FALSE(visible(t, g.arms.offhand_viewmodel.weapon_pivot));
    EXPECT_EQ(camera_position(t), alive_camera_pose(g, 1.0f).position);
  }
}

TEST(WeaponSync, SwitchesOnChangeOnlyWithSoundMessageUnzoomAndReports) {
  TickGame t(true);
  torvu::Scene& scene = t.make_scene();
  Game& g = t.game;
  g.player = PlayerController::local(800);
  g.player.weapons.primary = game::Weapon::full(WeaponType::Sniper);
  g.player.weapons.switch_to_slot(game::WeaponSlot::Primary);
  // Switch reports are collected in the test player's event list, so one has to exist before the
  // first pass.
  g.harness.test_player = TestInputPlayer{};
  pass(t);
  EXPECT_EQ(g.arms.viewmodel.current_weapon, WeaponType::Sniper);
  EXPECT_EQ(g.arms.last_weapon_slot, game::WeaponSlot::Primary);
  EXPECT_TRUE(g.controls.fire_release_required);
  const auto& events = g.harness.test_player->events;
  // The switch is reported, then the render path of the model it shows.
  const auto last_switch = [&]() -> std::optional<WeaponSwitched> {
    for (auto e = events.rbegin(); e != events.rend(); ++e)
      if (const auto* s = std::get_if<WeaponSwitched>(&*e)) return *s;
    return std::nullopt;
  };
  EXPECT_EQ(last_switch(), (WeaponSwitched{"Sniper", 1}));
  // Counts the messages that arrived since the previous call, so each use below covers just the
  // passes between two counts.
  const auto switch_sounds = [&] {
    usize n = 0;
    for (const auto& m : t.sent())
      if (const auto* s = std::get_if<proto::ClientMessage::PlayerSound>(&m.value))
        n += s->sound == proto::PlayerSoundType::WeaponSwitch;
    return n;
  };
  // The message travels through a real socket, so the test waits up to two seconds for it;
  // counting at once could find nothing yet.
  ASSERT_TRUE(testing::readable(t.server.socket->native_handle(), std::chrono::milliseconds(2000)));
  EXPECT_EQ(switch_sounds(), 1u);

  // The sounds hang under the root; the models are elsewhere and change size with the weapon.
  const auto sound_nodes = [&] {
    usize n = 0;
    for (NodeHandle h : scene.graph.node(scene.graph.root()).base().children())
      n += scene.graph.try_get_as<torvu::Sound>(h) != nullptr;
    return n;
  };
  // Re-selecting what is shown: no sound node, no message, no event.
  g.controls.fire_release_required = false;
  g.local_view.is_zoomed = true;
  const usize nodes = sound_nodes();
  const u32 all_nodes = scene.graph.node_count();
  const usize recorded = events.size();
  pass(t);
  pass(t);
  EXPECT_EQ(scene.graph.node_count(), all_nodes);
  EXPECT_EQ(switch_sounds(), 0u);
  EXPECT_EQ(events.size(), recorded);
  EXPECT_FALSE(g.controls.fire_release_required);
  EXPECT_TRUE(g.local_view.is_zoomed);

  // Off the sniper rifle the zoom ends.
  g.local_view.sniper_unscope_timer = 0.2f;
  g.player.weapons.switch_to_slot(game::WeaponSlot::Knife);
  pass(t);
  EXPECT_FALSE(g.local_view.is_zoomed);
  EXPECT_FALSE(g.local_view.sniper_unscope_timer);
  EXPECT_EQ(sound_nodes(), nodes + 1);  // the deploy sound
  EXPECT_EQ(last_switch(), (WeaponSwitched{"Knife", 3}));

  // Without a connection the switch still happens and sounds.
  g.network.reset();
  g.player.weapons.switch_to_slot(game::WeaponSlot::Pistol);
  pass(t);
  EXPECT_EQ(g.arms.viewmodel.current_weapon, WeaponType::Pistol);
  // The knife's sound node is still in the graph and the pistol adds another, hence two more than
  // the baseline.
  EXPECT_EQ(sound_nodes(), nodes + 2);
}

// Separates two ways of losing the model: an off-hand weapon that is kept but not held merely
// hides it, while one that is gone also takes its node out of the graph.
TEST(WeaponSync, TheOffHandModelFollowsItsWeaponAndGoesWithIt) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  Game& g = t.game;
  g.player = PlayerController::local(800);
  g.player.weapons.offhand = game::Weapon::full(WeaponType::Pistol);
  g.player.weapons.offhand_held = true;
  pass(t);
  EXPECT_EQ(g.arms.offhand_viewmodel.current_weapon, WeaponType::Pistol);
  EXPECT_TRUE(visible(t, g.arms.offhand_viewmodel.weapon_pivot));

  g.player.weapons.offhand_held = false;
  pass(t);
  EXPECT_FALSE(visible(t, g.arms.offhand_viewmodel.weapon_pivot));

  // Dropped: its weapon node goes at the next call.
  g.player.weapons.offhand_held = true;
  pass(t);
  // A plain pivot is linked in and recorded as the weapon model, so that there is a known node
  // whose removal can be checked. After the drop both the node and the stored handle must be gone;
  // a handle left behind would point at nothing.
  const NodeHandle model = torvu::PivotBuilder(torvu::BaseBuilder()).build(scene.graph);
  (void)scene.graph.link_nodes(model, g.arms.offhand_viewmodel.weapon_pivot);
  g.arms.offhand_viewmodel.weapon_model = model;
  g.player.weapons.offhand.reset();
  pass(t);
  EXPECT_FALSE(scene.graph.try_get_node(model));
  EXPECT_TRUE(g.arms.offhand_viewmodel.weapon_model.is_none());
  EXPECT_FALSE(g.arms.offhand_viewmodel.current_weapon);
  EXPECT_FALSE(visible(t, g.arms.offhand_viewmodel.weapon_pivot));
}

TEST(AreaOverlay, OneBeamBoxPerAreaInTheColourOfItsBuilding) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  Game& g = t.game;
  g.area_display.area_overlay_visible = true;
  pass(t);
  EXPECT_TRUE(g.area_display.area_overlay_handles.empty());  // no areas: nothing built, nothing logged
  EXPECT_TRUE(t.log.messages(Level::Info, "client::game_areas").empty());

  // The third member is the box's volume, which decides between nested areas: 400 for the hall, 8
  // for the nook and 0 for the point.
  const auto area = [](std::string callout, glm::vec3 lo, glm::vec3 hi) {
    const glm::vec3 size = hi - lo;
    return Area{torvu::AxisAlignedBoundingBox::from_min_max(lo, hi), size.x * size.y * size.z, std::move(callout)};
  };
  g.map_scene.areas = {area("Hall", {0, 0, 0}, {10, 4, 10}), area("Nook", {2, 0, 2}, {4, 2, 4}),
             area("Point", {20, 1, 20}, {20, 1, 20})};
  g.settings.area_color = {10, 20, 30, 255};
  pass(t);
  ASSERT_EQ(g.area_display.area_overlay_handles.size(), 3u);
  EXPECT_EQ(t.log.messages(Level::Info, "client::game_areas").back(),
            "Area overlay built: 3 wireframe(s) at color [10,20,30,255]");
  // Goes from the node to its first surface's material without checking for null, so it needs the
  // handle of a live mesh that has a diffuseColor property.
  const auto colour_of = [&](NodeHandle h) {
    const auto* mesh = scene.graph.try_get_as<torvu::Mesh>(h);
    const auto material = torvu::Resource<torvu::Material>(mesh->surfaces.get()[0].material.get());
    return *material.data_ref()->property("diffuseColor")->as<torvu::Color>();
  };
  for (const NodeHandle h : g.area_display.area_overlay_handles) {
    const auto* mesh = scene.graph.try_get_as<torvu::Mesh>(h);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(scene.graph[h].name(), "AreaWireframe");
    const auto data = mesh->surfaces.get()[0].data.get().data_ref();
    // A box has 12 edges, and a beam takes 8 vertices and 12 triangles: 12 times 8 is 96, and 12
    // times 12 is 144.
    EXPECT_EQ(data->vertex_buffer.vertex_count, 96u);  // the point too: each beam its cross-section
    EXPECT_EQ(data->geometry_buffer.triangles.size(), 144u);
    for (u32 i = 0; i < 96; ++i) {
      const glm::vec3 normal = data->vertex_buffer.read_vec3(i, torvu::VertexAttributeUsage::Normal).value();
      // The point's beams have no length, and normalising a zero vector would give NaN. The length
      // check catches that, as EXPECT_NEAR fails on NaN.
      EXPECT_NEAR(glm::length(normal), 1.0f, 1e-5f);
    }
    EXPECT_EQ(colour_of(h), torvu::Color::from_rgba(10, 20, 30, 255));
  }
  // The first edge of the hall runs along x at the origin: its beam's corners lie 0.01 off it.
  {
    const auto data = scene.graph.try_get_as<torvu::Mesh>(g.area_display.area_overlay_handles[0])
                          ->surfaces.get()[0].data.get().data_ref();
    const glm::vec3 first = data->vertex_buffer.read_vec3(0, torvu::VertexAttributeUsage::Position).value();
    const glm::vec3 fifth = data->vertex_buffer.read_vec3(4, torvu::VertexAttributeUsage::Position).value();
    // 0.01 off the edge in both y and z makes the distance sqrt(2) times 0.01, about 0.0141.
    // Vertex 4 is at the beam's other end, so its x differs by the hall's full 10.
    EXPECT_NEAR(std::hypot(first.y, first.z), std::sqrt(2.0f) * 0.01f, 1e-6f);
    EXPECT_NEAR(fifth.x - first.x, 10.0f, 1e-5f);
  }

  // A new colour shows only after the overlay is hidden and shown again.
  g.settings.area_color = {200, 0, 0, 255};
  pass(t);
  EXPECT_EQ(colour_of(g.area_display.area_overlay_handles[0]), torvu::Color::from_rgba(10, 20, 30, 255));
  // Copied because tearing the overlay down empties the list; the old handles are needed to see
  // that their nodes left the graph too and were not just forgotten.
  const std::vector<NodeHandle> old = g.area_display.area_overlay_handles;
  g.area_display.area_overlay_visible = false;
  pass(t);
  EXPECT_TRUE(g.area_display.area_overlay_handles.empty());
  for (const NodeHandle h : old) EXPECT_FALSE(scene.graph.try_get_node(h));
  EXPECT_EQ(t.log.messages(Level::Info, "client::game_areas").back(), "Area overlay torn down");
  g.area_display.area_overlay_visible = true;
  pass(t);
  EXPECT_EQ(colour_of(g.area_display.area_overlay_handles[0]), torvu::Color::from_rgba(200, 0, 0, 255));

  // The callout: from 0.9 m above the feet, the smaller of two nested areas.
  g.player.state.position = game::WorldPos(3.0f, 0.0f, 3.0f);
  pass(t);
  // Feet at 0 put the probe at 0.9, inside both the hall and the nook, and the volume of 8 wins
  // over 400. With feet at 1.5 the probe is at 2.4, above the nook's top of 2 but under the hall's
  // 4.
  EXPECT_EQ(g.area_display.current_area, "Nook");
  g.player.state.position = game::WorldPos(3.0f, 1.5f, 3.0f);  // the probe is above the nook
  pass(t);
  EXPECT_EQ(g.area_display.current_area, "Hall");
  g.player.state.position = game::WorldPos(30.0f, 0.0f, 3.0f);
  pass(t);
  EXPECT_EQ(g.area_display.current_area, std::nullopt);
}

TEST(FieldOfView, SmoothsTowardZoomWidensWithSpeedAndFollowsTheWindow) {
  TickGame t(false);
  t.make_scene();
  Game& g = t.game;
  const f32 dt = 1.0f / 192.0f;
  const auto vertical = [&] {
    const auto* camera = t.graph().try_get_as<torvu::Camera>(g.camera);
    return camera->projection.get().as_perspective()->fov;
  };
  // Turns a horizontal angle in degrees into the vertical one in radians that the projection
  // holds. For 90 degrees, tan(45) is 1, so an aspect of 2 gives 2 * atan(0.5), about 0.927 rad or
  // 53.1 degrees.
  const auto expected = [](f32 h, f32 aspect) { return 2.0f * std::atan(std::tan(h * 0.017453292f / 2.0f) / aspect); };

  pass(t, dt);  // the knife drawn first: a switch onto it would end the zoom
  g.local_view.current_h_fov = 90.0f;
  g.local_view.is_zoomed = true;
  pass(t, dt);
  const f32 step = 1.0f - std::exp(-dt / 0.033f);
  // One step covers 1 - exp(-(1/192) / 0.033), about 0.146, of the way from 90 to 25, which leaves
  // about 80.5. The 192 passes below make one second, some 30 time constants, so the rest is
  // negligible.
  EXPECT_NEAR(g.local_view.current_h_fov, 90.0f + (25.0f - 90.0f) * step, 1e-4f);
  EXPECT_GT(g.local_view.current_h_fov, 80.0f);                                        // not in one step
  EXPECT_NEAR(vertical(), expected(g.local_view.current_h_fov, 16.0f / 9.0f), 1e-6f);  // no window: 16:9
  for (int i = 0; i < 192; ++i) pass(t, dt);
  EXPECT_NEAR(g.local_view.current_h_fov, 25.0f, 1e-3f);

  // Running at 10 m/s widens by about 1.39 degrees; zoomed or spectating it decays back.
  g.local_view.is_zoomed = false;
  g.local_view.current_h_fov = 90.0f;
  // Only the horizontal part counts: 6 and 8 make 10. With the fall of 3 included the speed would
  // be about 10.44 and the pulse about 1.63, outside the tolerance below.
  g.player.state.velocity = game::WorldVec(6.0f, -3.0f, 8.0f);
  for (int i = 0; i < 192 * 3; ++i) pass(t, dt);
  // The speed over 6, less 1, divided by 1.4 gives about 0.476. The smoothstep of that is about
  // 0.464, and times the 3-degree maximum it is about 1.39.
  const f32 tt = (10.0f / 6.0f - 1.0f) / 1.4f;
  EXPECT_NEAR(g.local_view.current_speed_fov_pulse, 3.0f * tt * tt * (3.0f - 2.0f * tt), 1e-3f);
  EXPECT_NEAR(g.local_view.current_speed_fov_pulse, 1.39f, 0.01f);
  // The unary plus turns both lambdas into plain function pointers; without it they have different
  // types and the list could not be deduced.
  for (const auto stop : {+[](Game& x) { x.local_view.is_zoomed = true; },
                          +[](Game& x) { x.spectating.spectator_mode = SpectatorMode::FreeRoam; }}) {
    g.local_view.is_zoomed = false;
    g.spectating.spectator_mode = SpectatorMode::None;
    g.local_view.current_speed_fov_pulse = 1.0f;
    stop(g);
    pass(t, dt);
    // The velocity is still 10 m/s, so the decay comes from the zoom or the mode and not from
    // slowing down. One step multiplies the pulse by about 0.957.
    EXPECT_NEAR(g.local_view.current_speed_fov_pulse, 1.0f * std::exp(-dt / 0.12f), 1e-6f);
  }

  // The window's aspect; a minimised window (a zero side) keeps the last one.
  g.local_view.is_zoomed = false;
  g.spectating.spectator_mode = SpectatorMode::None;
  // Standing still with no pulse and the angle already at its unzoomed 90 leaves nothing to
  // smooth, so the vertical angle below can change through the aspect alone.
  g.player.state.velocity = game::WorldVec(0.0f, 0.0f, 0.0f);
  g.local_view.current_speed_fov_pulse = 0.0f;
  g.local_view.current_h_fov = 90.0f;
  app_test::RecordingWindow& window = t.e.with_window({0, 0});
  pass(t, dt);  // no size seen yet: 16:9
  EXPECT_NEAR(vertical(), expected(90.0f, 16.0f / 9.0f), 1e-6f);
  window.size = {1000, 500};
  pass(t, dt);
  EXPECT_NEAR(vertical(), expected(90.0f, 2.0f), 1e-6f);
  // Tries both sides at zero and each one alone: a zero height would divide by zero in the aspect,
  // and a zero width would make the aspect itself zero, which the vertical angle divides by.
  for (const glm::uvec2 size : {glm::uvec2(0, 0), glm::uvec2(800, 0), glm::uvec2(0, 600)}) {
    window.size = size;
    pass(t, dt);
    EXPECT_NEAR(vertical(), expected(90.0f, 2.0f), 1e-6f);
  }

  // An orthographic camera keeps its projection; a camera handle that is no camera is skipped.
  t.graph()[g.camera].cast<torvu::Camera>()->projection.get_mut() =
      torvu::Projection::orthographic(torvu::OrthographicProjection{});
  pass(t, dt);
  EXPECT_NE(t.graph().try_get_as<torvu::Camera>(g.camera)->projection.get().as_orthographic(), nullptr);
}

// Angles the living camera would stop on never reach it: the boundary check drops them.
TEST(FramePass, NonFiniteServerAnglesAreDroppedBeforeTheCameraAndFramesGoOn) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  std::vector<std::pair<std::string, proto::ServerMessage>> messages;
  {
    SM::ConnectAccepted m;
    m.player_id = kMe;
    m.team = game::Team::Red;
    m.yaw = nan;
    m.map_name = kDeterministic;
    messages.emplace_back("ConnectAccepted", proto::ServerMessage{m});
  }
  {
    SM::PlayerRespawned m;
    m.player_id = kMe;
    m.tick = game::Tick(900);
    m.yaw = nan;
    messages.emplace_back("PlayerRespawned", proto::ServerMessage{m});
  }
  {
    SM::RoundStart m;
    m.tick = game::Tick(900);
    m.round_number = 2;
    // The spawn's position is finite and just its yaw is not, so a check that looked at positions
    // alone would let this message through.
    m.spawns = {{kMe, glm::vec3(1.0f, 0.0f, 1.0f), nan}};
    messages.emplace_back("RoundStart", proto::ServerMessage{m});
  }
  {
    // Alive again in a snapshot while dead here: the repair would take its yaw from a rotation
    // of no length.
    SM::GameState m;
    proto::NetworkPlayer me;
    me.id = kMe;
    me.team = game::Team::Red;
    me.is_alive = true;
    me.health = 100.0f;
    me.rotation = glm::quat(0.0f, 0.0f, 0.0f, 0.0f);
    m.players = {me};
    m.tick = game::Tick(950);
    messages.emplace_back("GameState", proto::ServerMessage{m});
  }
  for (auto& [name, message] : messages) {
    SCOPED_TRACE(name);
    // A fresh game for each message, so an angle that slipped in through one cannot spoil or hide
    // the result of the next.
    TickGame t;
    t.make_scene();
    t.update(0ns);
    // A respawn, and a snapshot that says the player lives, matter to a player who is dead here;
    // the other two messages start from a living one.
    t.game.player.state.is_alive = name != "PlayerRespawned" && name != "GameState";
    t.deliver(message);
    // Several steps after the delivery, because a bad angle would reach the camera in a later pass
    // and not while the message is handled.
    for (int i = 0; i < 3; ++i) t.ticks(1);
    EXPECT_EQ(t.game.game_state, GameState::Playing);
    const game::PlayerState& s = t.game.player.state;
    EXPECT_TRUE(std::isfinite(s.yaw) && std::isfinite(s.pitch)) << s.yaw;
    const glm::quat q = camera_rotation(t);
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w));
    // The position is checked just where the living camera sets it; the rotation above must be
    // finite in every case.
    if (s.is_alive && t.game.spectating.spectator_mode == SpectatorMode::None) {
      const glm::vec3 p = camera_position(t);
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    }
  }
}

}  // namespace frame_pass_test
}  // namespace varlen::client::tick_test
