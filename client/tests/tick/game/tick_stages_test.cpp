// The tick's stages one by one: the held input, the weapon timers, the step's own damage and the
// kill zone, the scripted frames, and the frame's measurements and overlay texts.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/app_test_support.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/net/join_rules.hpp"
#include "client/scenario/test_input.hpp"
#include "client/tick/game/held_bindings.hpp"
#include "client/tick/game/local_tick.hpp"
#include "game/character/character_manager.hpp"
#include "game/simulate.hpp"
#include "tick_support.hpp"

namespace varlen::client::tick_test {
namespace {

// sample_held_input has side effects that these checks lean on: a call uses up the latch, takes
// entries off the wheel queue and can clear raw mouse motion. The order of the calls is therefore
// part of what is checked, and an extra call between two expectations would change the results.
TEST(HeldInput, LatchedTapsOppositeDirectionsTheConsoleAndTheWheel) {
  TickGame t(false);
  Game& g = t.game;
  // A jump pressed and let go between two ticks still jumps, once.
  g.controls.input_press_latch.jump = true;
  // The input itself holds no jump, so this true comes from the latch alone. The call empties the
  // latch, which is why the same call straight after it gives false.
  EXPECT_TRUE(sample_held_input(g).jump);
  EXPECT_FALSE(sample_held_input(g).jump);

  // Both of a pair held: the last one pressed wins, the first of the pair when none is known.
  const auto both = [&](bool game::PlayerInput::*first, bool game::PlayerInput::*second,
                        std::optional<HeldBind> LocalControls::*last,
                        std::initializer_list<std::pair<std::optional<HeldBind>, bool>> cases) {
    // Each case names the key pressed last and whether the first of the pair should win. With
    // Right pressed last, left comes back false and right true. With nothing known, left wins.
    for (const auto& [pressed_last, first_wins] : cases) {
      // The raw input is rebuilt for each case, so no result rests on what an earlier sample left
      // behind.
      g.controls.input = {};
      g.controls.input.*first = g.controls.input.*second = true;
      g.controls.*last = pressed_last;
      const game::PlayerInput in = sample_held_input(g);
      EXPECT_EQ(in.*first, first_wins);
      EXPECT_EQ(in.*second, !first_wins);
    }
  };
  both(&game::PlayerInput::left, &game::PlayerInput::right, &LocalControls::socd_lr_last,
       {{HeldBind::Right, false}, {HeldBind::Left, true}, {std::nullopt, true}});
  both(&game::PlayerInput::forward, &game::PlayerInput::backward, &LocalControls::socd_fb_last,
       {{HeldBind::Backward, false}, {std::nullopt, true}});

  // The console takes the keyboard: nothing held or requested reaches the tick, the latch empties.
  g.controls.input = {};
  // Forward, the slot request, the zoom and the mouse motion each have to vanish from the sample.
  // The latched crouch is set beside them to show that latched presses take a different path from
  // held keys.
  g.controls.input.forward = true;
  g.controls.input.weapon_slot = 2;
  g.controls.input.zoom = true;
  g.controls.input.mouse_delta = glm::vec2(30.0f, 4.0f);
  g.controls.input_press_latch.crouch = true;
  g.console.console_open = true;
  const game::PlayerInput quiet = sample_held_input(g);
  game::PlayerInput crouch_only;
  crouch_only.crouch = true;  // a latched press still counts, as it did before the console opened
  EXPECT_EQ(quiet, crouch_only);
  // The motion is cleared in the controls too, not just left out of the sample. If it stayed
  // there, the movement made while the console was open would reach the view once the console
  // closed.
  EXPECT_EQ(g.controls.input.mouse_delta, glm::vec2(0.0f));
  EXPECT_EQ(g.controls.input_press_latch, PlayerInputPressLatch{});
  g.console.console_open = false;

  // Five wheel steps of one frame land on five ticks, one each.
  g.controls.input = {};
  // The wheel has no held state, so its steps wait in a queue and one sample takes one entry. With
  // five queued, 4 remain after the first sample and 0 after the fifth. Draining the queue at once
  // would merge five jumps into one.
  g.settings.key_jump = "MouseWheelDown";
  for (int i = 0; i < 5; ++i) {
    g.controls.wheel_pulse_queue.push_back({"MouseWheelDown", true});
  }
  for (int i = 0; i < 5; ++i) {
    EXPECT_TRUE(sample_held_input(g).jump) << i;
    EXPECT_EQ(g.controls.wheel_pulse_queue.size(), static_cast<usize>(4 - i));
  }
  // A key name that no binding uses gives nullopt and leaves the input as it was, so a caller can
  // tell an unbound key from one that was applied.
  game::PlayerInput untouched;
  EXPECT_EQ(apply_held_player_input_bind(g.settings, "KeyQ-unbound", true, untouched), std::nullopt);
  EXPECT_EQ(untouched, game::PlayerInput{});
}

TEST(WeaponTimers, CooldownsReloadsAndTheShellByShellResequence) {
  TickGame t(false);
  t.game.player = PlayerController::local(800);
  // The reference points into the player's inventory, so the player has to be assigned before it
  // is taken.
  game::Weapon& pistol = *t.game.player.weapons.pistol;
  pistol.fire_cooldown = 0.1f;
  int ticks = 0;
  // 0.1 s is 19.2 steps of 1/192 s, so 19 steps leave a remainder and the twentieth ends the
  // cooldown. The limit of 100 stops the loop if the timer does not fall.
  while (pistol.fire_cooldown > 0.0f && ticks < 100) {
    tick_weapon_timers(t.game);
    ++ticks;
  }
  EXPECT_EQ(ticks, 20) << "0.1 s in single-precision steps of 1/192";

  game::WeaponInventory& w = t.game.player.weapons;
  w.primary = game::Weapon::with_ammo(WeaponType::Shotgun, 5, 10, true);
  w.switch_to_slot(game::WeaponSlot::Primary);
  game::Weapon& shotgun = *w.primary;
  // The switch cooldown is cleared after the change of slot, so that the reload is the timer under
  // examination.
  shotgun.switch_cooldown = 0.0f;
  shotgun.is_reloading = true;
  // 0.001 s is shorter than one step of about 0.0052 s, so a single call completes the cycle.
  shotgun.reload_timer = 0.001f;
  const u32 before = shotgun.ammo;
  tick_weapon_timers(t.game);
  EXPECT_EQ(shotgun.ammo, before + 1) << "one shell per completed cycle";
  EXPECT_TRUE(shotgun.shell_loaded_this_tick);
  // The next shell's cycle is longer than one step, so this call loads nothing and shows the flag
  // being dropped. A flag left standing would report the same shell again on the following tick.
  tick_weapon_timers(t.game);
  EXPECT_FALSE(shotgun.shell_loaded_this_tick) << "cleared at the start of every timer stage";
}

TEST(WeaponFire, DualWieldFiresTheMainHandFirstAndAChordFiresNothing) {
  TickGame t;
  t.game.player = PlayerController::local(800);
  game::WeaponInventory& w = t.game.player.weapons;
  w.switch_to_slot(game::WeaponSlot::Pistol);
  // A switch cooldown still running would hold the pistol's shot back, and the frame would then
  // lack one of the two shots expected below.
  w.pistol->switch_cooldown = 0.0f;
  w.offhand = game::Weapon::with_ammo(WeaponType::Pistol, 12, 0, true);
  t.game.controls.offhand_modifier_held = true;  // the tick draws the off hand from the modifier
  t.update(0ns);
  t.game.controls.input.fire = true;
  t.game.controls.input.secondary_fire = true;
  t.ticks(1);
  auto batches = t.batches();
  ASSERT_EQ(batches.size(), 1u);
  // The last frame of the batch is the one for the newest tick. Both hands' shots have to travel
  // in that same frame, told apart by their hand number.
  const proto::InputFrame& frame = batches[0].frames.back();
  ASSERT_TRUE(frame.shot && frame.offhand_shot);
  EXPECT_EQ(frame.shot->hand, 0);
  EXPECT_EQ(frame.offhand_shot->hand, 1);
  EXPECT_EQ(t.game.shot_requests.session_shots_fired, 2u);

  // Holding the drop key makes fire a chord: nothing is fired.
  t.game.controls.input.drop_key = true;
  // The release latch and both cooldowns are cleared, so nothing left over from the previous shot
  // can explain why no shot goes out. The chord is then the one cause.
  t.game.controls.fire_release_required = false;
  w.pistol->fire_cooldown = 0.0f;
  w.offhand->fire_cooldown = 0.0f;
  t.ticks(1);
  batches = t.batches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_FALSE(batches[0].frames.back().shot.has_value());
}

// ---- The step's own damage on a map ----

TEST(StepDamage, WallImpactsLandingsJumpsAndTheKillZone) {
  TickGame t;
  t.load_map(kDeterministic);
  Game& g = t.game;
  game::PlayerState& s = g.player.state;
  const auto& graph = t.e.engine.scenes.pool.borrow_mut(g.scene).graph;
  (void)t.sent();
  // A scenario's runner hears the world's damage, a hard landing's as much as a wall's, as
  // collision damage: that is what the fall and wall scenarios judge.
  const TestInputPlayer& runner = g.harness.test_player.emplace();

  // The wall takes the whole speed, since the velocity after the collision is zero, so stop_from
  // is also the speed lost. 12 costs nothing, 16 costs 25 and 20 costs 100. Carrying 11 kg puts 10
  // kg above the free kilogram and raises the 25 by a factor of 1.3 to 32.5.
  struct Wall {
    f32 stop_from;
    f32 carried_kg;  // 0: the knife alone
    f32 damage;
  };
  const Wall walls[] = {
      {12.0f, 0.0f, 0.0f}, {16.0f, 0.0f, 25.0f}, {20.0f, 0.0f, 100.0f}, {16.0f, 11.0f, 32.5f}};
  for (const Wall& c : walls) {
    SCOPED_TRACE(c.stop_from);
    g.player.weapons = {};  // the knife alone: under the free first kilogram
    const f32 knife_kg = g.player.weapons.carried_weight_kg();
    ASSERT_LE(knife_kg, 1.0f);
    if (c.carried_kg > 0.0f) {
      // The weapon keeps a pointer to its definition and stays in the inventory after this block
      // ends, so the definition has to be static. It is a copy, so the shared rifle definition
      // keeps its own weight.
      static game::WeaponDef heavy = game::weapon_def(WeaponType::Rifle);
      // The knife already weighs something, so the rifle gets just the remainder and the total
      // comes to carried_kg.
      heavy.weight_kg = c.carried_kg - knife_kg;
      game::Weapon rifle = game::Weapon::full(WeaponType::Rifle);
      rifle.definition = &heavy;
      g.player.weapons.primary = rifle;
    }
    // Each row starts from a living player at full health. Without this the row that kills at
    // speed 20 would leave the last row with a dead one.
    s.health = game::Hp(100.0f);
    s.is_alive = true;
    s.respawn_timer = 0.0f;
    // Grounded both before and after the step means neither a landing nor a jump is detected, so
    // the damage measured is the wall's alone.
    s.is_grounded = g.prediction.was_grounded_last_frame = true;
    g.prediction.pre_collision_velocity = glm::vec3(c.stop_from, 0.0f, 0.0f);
    s.velocity = game::WorldVec(0.0f, 0.0f, 0.0f);
    g.tick_sounds.pending_impact_sound = false;
    apply_step_damage(g, graph, {}, 0.0f);
    EXPECT_NEAR(100.0f - s.health.get(), c.damage, 1e-3f);
    EXPECT_EQ(g.tick_sounds.pending_impact_sound, c.damage > 0.0f);
    EXPECT_EQ(s.is_alive, s.health.get() > 0.0f);
    if (!s.is_alive) {
      EXPECT_EQ(s.respawn_timer, 3.0f) << "a wall death respawns after 3 s";
    }
  }
  // Three of the four rows hurt, and each of those sends one impact sound to the server. The
  // harmless stop at 12 sends none.
  usize impacts = 0;
  for (const auto& m : t.sent())
    if (const auto* sound = std::get_if<proto::ClientMessage::PlayerSound>(&m.value))
      impacts += sound->sound == proto::PlayerSoundType::Impact;
  EXPECT_EQ(impacts, 3u);

  // Landings: a soft one is silent, a hard one queues its speed; a second within 0.15 s is quiet.
  s.is_alive = true;
  s.health = game::Hp(100.0f);
  struct Landing {
    f32 vy, at;
    std::optional<f32> sound;
  };
  // The first landing is under the 2.5 threshold and stays silent. The second queues its fall
  // speed of 6. The third is just as fast but comes 0.1 s after the last sound, inside the quiet
  // 0.15 s.
  const Landing landings[] = {
      {-2.4f, 10.0f, std::nullopt}, {-6.0f, 20.0f, 6.0f}, {-6.0f, 20.1f, std::nullopt}};
  for (const Landing& c : landings) {
    SCOPED_TRACE(c.vy);
    g.tick_sounds.pending_land_sound.reset();
    g.prediction.pending_land_dip_fall_speed.reset();
    g.prediction.elapsed_time = c.at;
    // A landing is the change from not grounded last frame to grounded now. The step stores the
    // new state itself, so the old one has to be put back for each landing.
    g.prediction.was_grounded_last_frame = false;
    s.is_grounded = true;
    g.prediction.pre_collision_velocity = glm::vec3(0.0f, c.vy, 0.0f);
    s.velocity = game::WorldVec(0.0f, 0.0f, 0.0f);
    apply_step_damage(g, graph, {}, 0.0f);
    EXPECT_EQ(g.tick_sounds.pending_land_sound, c.sound);
    // The quiet time counts from the last sound played, not from the last one queued. No frame
    // pass runs here, so the time is written by hand, and without it the third landing would
    // sound.
    if (c.sound) g.audio.last_land_sound_time = c.at;  // the frame pass plays it
    // The view's dip depends on the fall speed alone, so the third landing still dips although its
    // sound is held back.
    EXPECT_EQ(g.prediction.pending_land_dip_fall_speed.has_value(), c.vy < -2.5f);
  }
  // ...unless the second one hurts.
  g.prediction.was_grounded_last_frame = false;
  // 20.12 is 0.12 s after the sound played at 20.0, still within the quiet time. The 11.8 damage
  // passed to the step is what lets this landing sound.
  g.prediction.elapsed_time = 20.12f;
  g.prediction.pre_collision_velocity = glm::vec3(0.0f, -20.0f, 0.0f);
  g.tick_sounds.pending_land_sound.reset();
  apply_step_damage(g, graph, {}, 11.8f);
  EXPECT_EQ(g.tick_sounds.pending_land_sound, 20.0f);
  // The sum is 169.3: the three wall impacts that hurt and the one hard landing. The harmless
  // stop, the softer landings and the lack of any other damage keep both totals equal.
  EXPECT_NEAR(runner.collision_damage_taken, 25.0f + 100.0f + 32.5f + 11.8f, 1e-3f);
  EXPECT_EQ(runner.total_damage_taken, runner.collision_damage_taken) << "counted once, not twice";

  // Leaving the ground: a ledge is silent, a jump queues its sound.
  for (const f32 vy : {0.0f, 4.0f}) {
    g.tick_sounds.pending_jump_sound = false;
    // The jump is told from the ledge by upward velocity at the moment the ground is left. Each
    // pass of the loop has to restore the grounded flag, because the step clears it.
    g.prediction.was_grounded_last_frame = true;
    s.is_grounded = false;
    g.prediction.pre_collision_velocity = glm::vec3(0.0f);
    s.velocity = game::WorldVec(0.0f, vy, 0.0f);
    apply_step_damage(g, graph, {}, 0.0f);
    EXPECT_EQ(g.tick_sounds.pending_jump_sound, vy > 0.0f);
    EXPECT_FALSE(g.prediction.was_grounded_last_frame);
  }
}

TEST(StepDamage, AWallImpactOnEveryTickIsLoggedOnceASecond) {
  TickGame t(false);
  Game& g = t.game;
  const torvu::Graph& graph = t.make_scene().graph;
  game::PlayerState& s = g.player.state;
  // The clock stands still while these steps run, so however many there are, they fall into the
  // same second for the log's limit. Both velocities are set again for each step to make every one
  // a fresh impact of 4.
  const auto impact_ticks = [&](int n) {
    for (int i = 0; i < n; ++i) {
      g.prediction.pre_collision_velocity = glm::vec3(4.0f, 0.0f, 0.0f);  // too slow to hurt
      s.velocity = game::WorldVec(0.0f, 0.0f, 0.0f);
      apply_step_damage(g, graph, {}, 0.0f);
    }
  };
  const auto lines = [&] {
    std::vector<std::string> out;
    // Other lines share this log target, so the prefix picks out the collision ones.
    for (const std::string& line : t.log.messages(Level::Info, "client::game_tick_loop"))
      if (line.starts_with("Collision: ")) out.push_back(line);
    return out;
  };
  impact_ticks(192);
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_EQ(lines()[0], "Collision: impact=4.0, pre_speed=4.0, post_speed=0.0");
  t.clock.advance(std::chrono::seconds(1));
  // The first of the 192 impacts was written and the other 191 were counted. The first line after
  // the second has passed carries that count, so no impact is lost from the log.
  impact_ticks(1);
  ASSERT_EQ(lines().size(), 2u);
  EXPECT_EQ(lines()[1], "Collision: impact=4.0, pre_speed=4.0, post_speed=0.0 (191 more held back)");
  EXPECT_EQ(s.health.get(), 100.0f);
}

// Once a second the step says where the player is and which keys it holds; a player at rest
// with no key held has nothing to say.
TEST(StepDamage, TheSecondsPositionLineIsWrittenOnlyWhileThePlayerMovesOrHoldsAKey) {
  TickGame t(false);
  Game& g = t.game;
  const torvu::Graph& graph = t.make_scene().graph;
  game::PlayerState& s = g.player.state;
  s.position = game::WorldPos(glm::vec3(1.0f, 0.0f, -2.0f));
  const auto tick_lines = [&] {
    std::vector<std::string> out;
    for (const std::string& line : t.log.messages(Level::Info, "client::game_tick_loop"))
      if (line.starts_with("Tick ")) out.push_back(line);
    return out;
  };
  // The line is due on multiples of 192 ticks, and the ticks used here are 192, 384, 576 and 768.
  // Setting the velocity before the collision equal to the present one keeps wall impacts out of
  // the step.
  const auto at_tick = [&](u64 tick) {
    g.prediction.game_tick = tick;
    g.prediction.pre_collision_velocity = s.velocity.vec();
    apply_step_damage(g, graph, {}, 0.0f);
  };
  s.velocity = game::WorldVec(0.0f, 0.0f, 0.0f);
  at_tick(192);
  EXPECT_TRUE(tick_lines().empty()) << "standing, no key";
  // One condition is tried at a time: a key held while standing still at tick 384, then movement
  // with no key at tick 576. Either one is enough for a line.
  g.controls.input.forward = true;
  at_tick(384);
  g.controls.input.forward = false;
  s.velocity = game::WorldVec(0.0f, 0.0f, 3.0f);
  at_tick(576);
  EXPECT_EQ(tick_lines(), (std::vector<std::string>{
                              "Tick 384: pos=[1.0, 0.0, -2.0] forward=true walk=false crouch=false fire=false",
                              "Tick 576: pos=[1.0, 0.0, -2.0] forward=false walk=false crouch=false fire=false"}));
  // The velocity is still 3, so a shown player would get a line at tick 768. The count staying at
  // 2 is therefore due to this flag.
  g.presents_characters = false;
  at_tick(768);
  EXPECT_EQ(tick_lines().size(), 2u) << "a host's bot: its status line says where it is";
}

// A host's bots share its terminal: what a second of frames nobody sees would report is left out.
TEST(FrameTiming, AHostsBotWritesNoReportOfItsFrames) {
  // Each call builds its own game, so the two runs share no timers or log. The frame of 1500 ms
  // passes the one-second window and makes the reports due.
  const auto report_lines = [](bool shown) {
    TickGame t;
    t.game.presents_characters = shown;
    t.update(0ns);
    t.update(1500ms);
    t.update(0ns);
    std::vector<std::string> out;
    for (const std::string& line : t.log.messages(Level::Info, "client::game_tick"))
      if (line.starts_with("[FPS] ") || line.starts_with("[NETDIAG] client ")) out.push_back(line.substr(0, 9));
    return out;
  };
  EXPECT_EQ(report_lines(true), (std::vector<std::string>{"[NETDIAG]", "[FPS] upd"}));
  EXPECT_EQ(report_lines(false), std::vector<std::string>{});
}

TEST(StepDamage, TheRealKillZoneSensorTakesTheHealthAndLeavesTheLifeToTheServer) {
  TickGame t(false);
  t.load_map(kDeterministic);
  Game& g = t.game;
  auto& graph = t.e.engine.scenes.pool.borrow_mut(g.scene).graph;
  // The collider has to exist in the graph, or the unharmed result below would say nothing about
  // the sensor.
  ASSERT_FALSE(g.map_scene.kill_zone_collider.is_none());
  ASSERT_TRUE(graph.is_valid_handle(g.map_scene.kill_zone_collider));
  // Stand on the pit's zone (its top at y = -9), and beside it first.
  game::PlayerState& s = g.player.state;
  // Both spots have the same height and the same z and differ in x alone, 40 against 59. The first
  // shows that being this low does not kill by itself.
  s.position = game::WorldPos(glm::vec3(40.0f, -8.9f, -54.0f));
  apply_step_damage(g, graph, {}, 0.0f);
  EXPECT_EQ(s.health.get(), 100.0f);
  s.position = game::WorldPos(glm::vec3(59.0f, -8.9f, -54.0f));
  // Zero velocity before and after the collision rules out wall and landing damage, so the whole
  // loss of health is the zone's.
  g.prediction.pre_collision_velocity = glm::vec3(0.0f);
  s.velocity = game::WorldVec(0.0f, 0.0f, 0.0f);
  apply_step_damage(g, graph, {}, 0.0f);
  EXPECT_EQ(s.health.get(), 0.0f);
  // A wall death clears is_alive and starts the respawn timer in the step itself. The zone just
  // empties the health, so the player has 0 health and is still alive until the server decides.
  EXPECT_TRUE(s.is_alive);
  EXPECT_EQ(t.log.messages(Level::Info, "client::game_tick_loop").back(),
            "Player hit kill zone! Instant death.");
}

// ---- Scripted frames ----

TEST(ScenarioPlayback, FramesDriveTheirTicksAndWaitForThePhaseTheyNeed) {
  TickGame t;
  Game& g = t.game;
  g.config.test_scenario = "scripted";
  TestInputPlayer& runner = g.harness.test_player.emplace();
  runner.scenario.emplace().name = "scripted";
  test_input::InputFrame walk;
  walk.input.forward = true;
  // The script runs as index 0 for three ticks, index 1 for one tick once the buy phase is on,
  // then index 2 for the report. An index of 3 is past the end of the list and means the script is
  // over.
  walk.duration_ticks = 3;
  walk.chat = std::pair{std::string("hello"), false};
  test_input::InputFrame wait;
  wait.wait_for_buy_phase = true;
  wait.input.right = true;
  wait.duration_ticks = 1;
  test_input::InputFrame report;
  report.report_first_enemy = proto::ReportReason::Cheating;
  runner.scenario->frames = {walk, wait, report};
  g.match.game_phase = GamePhase::Warmup;
  t.update(0ns);
  t.ticks(3);
  std::vector<bool> forward;
  usize chats = 0, readies = 0;
  for (const auto& m : t.sent()) {
    // Some messages travel inside a Reliable envelope, so the envelope is opened before the kind
    // of message is checked. Looking at the outer value alone would miss those.
    const proto::ClientMessage* inner = &m;
    if (const auto* env = std::get_if<proto::ClientMessage::Reliable>(&m.value)) inner = &*env->message;
    if (const auto* b = std::get_if<proto::ClientMessage::InputFrames>(&inner->value))
      forward.push_back(b->frames.back().forward);
    chats += std::holds_alternative<proto::ClientMessage::Chat>(inner->value);
    readies += std::holds_alternative<proto::ClientMessage::SetReady>(inner->value);
  }
  EXPECT_EQ(forward, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(chats, 1u) << "the chat goes with the frame's first tick only";
  EXPECT_EQ(readies, 0u) << "only a bot readies by itself in the warm-up";
  EXPECT_EQ(runner.frame_index, 1u);

  t.ticks(4);  // still warm-up: waiting, idle, but counted
  EXPECT_EQ(runner.frame_index, 1u);
  // Three ticks of walking and four of waiting make 7. The tick count goes on while the frame
  // index stands still, so waiting is not mistaken for a stopped runner.
  EXPECT_EQ(runner.current_tick, 7u);
  EXPECT_FALSE(g.controls.input.right);
  g.match.game_phase = GamePhase::BuyPhase;
  t.ticks(1);
  EXPECT_EQ(runner.frame_index, 2u);
  EXPECT_TRUE(g.controls.input.right) << "the frame starts on the first tick of the buy phase";

  t.ticks(1);  // the report frame, with nobody else in the game
  EXPECT_EQ(runner.frame_index, 3u);
  // With no one to report, the request is dropped with a warning. Leaving it pending would let it
  // hit the first player to appear later.
  EXPECT_FALSE(g.harness.pending_scripted_report.has_value());
  EXPECT_EQ(t.log.messages(Level::Warn, "client::game_tick_loop"),
            std::vector<std::string>{"[TEST] report_first_enemy: no remote players visible"});
  t.ticks(2);
  EXPECT_EQ(g.controls.input, game::PlayerInput{}) << "after the last frame nothing is held";
}

// A frame's report and kick vote pick the lowest remote id and go out in the frame's first tick.
TEST(ScenarioPlayback, AScriptedReportAndKickVoteGoOutInTheirFramesTick) {
  app_test::Workspace folder;  // the kick mark is saved
  TickGame t;
  Game& g = t.game;
  g.config.test_scenario = "moderation";
  TestInputPlayer& runner = g.harness.test_player.emplace();
  runner.scenario.emplace().name = "moderation";
  test_input::InputFrame frame;
  frame.report_first_enemy = proto::ReportReason::Toxic;
  frame.kick_vote_first_enemy = true;
  runner.scenario->frames = {frame};
  // Indexing creates the two players with default values. The higher id goes in first, so picking
  // 5 shows that the choice is by id and not by order of arrival.
  g.remote.remote_players[PlayerId(9)];
  g.remote.remote_players[PlayerId(5)];
  g.roster.peer_client_ids[PlayerId(5)] = "key-5";
  g.match.game_phase = GamePhase::Playing;
  t.update(0ns);
  // The first update's messages are taken out here, so whatever is found below was sent by the
  // single tick that follows.
  t.sent();
  t.ticks(1);
  std::optional<proto::ClientMessage::ReportPlayer> report;
  std::optional<proto::ClientMessage::KickVote> kick;
  for (const auto& m : t.sent()) {
    const proto::ClientMessage* inner = &m;
    if (const auto* env = std::get_if<proto::ClientMessage::Reliable>(&m.value)) inner = &*env->message;
    if (const auto* r = std::get_if<proto::ClientMessage::ReportPlayer>(&inner->value)) report = *r;
    if (const auto* k = std::get_if<proto::ClientMessage::KickVote>(&inner->value)) kick = *k;
  }
  ASSERT_TRUE(report);
  EXPECT_EQ(report->target, PlayerId(5));
  EXPECT_EQ(report->reason, proto::ReportReason::Toxic);
  ASSERT_TRUE(kick);
  EXPECT_EQ(kick->target, PlayerId(5));
  EXPECT_FALSE(g.harness.pending_scripted_report || g.harness.pending_scripted_kick_vote);
  const auto lines = t.log.messages(Level::Info, "client::game_tick_loop");
  EXPECT_NE(std::ranges::find(lines, "[TEST] Reported 5 for Toxic"), lines.end());
  EXPECT_NE(std::ranges::find(lines, "[TEST] Vote-kicked 5"), lines.end());
}

// A test client samples the other players as it shows them: one whose body is not made yet gives
// no sample, so the facing of 0 he has before his first snapshot never reads as a turn of his.
TEST(ScenarioPlayback, OnlyPlayersWithABodyAreSampledOnceBodiesExist) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  t.enter_data();
  Game& g = t.game;
  g.remote.remote_players[PlayerId(1)].position = {-4.0f, 0.0f, 0.0f};
  g.remote.remote_players[PlayerId(2)].position = {4.0f, 0.0f, 0.0f};
  // A null manager stands for the time before it exists. The samples are sorted by id, so the
  // comparisons do not depend on the order in which the players are kept.
  const auto sampled = [&](const game::CharacterManager* characters) {
    sample_remotes(g.remote_samples, g.remote, g.interp, g.remote_anims, characters, true);
    std::vector<std::pair<u32, f32>> out;  // id, body yaw in degrees
    for (const RemoteSample& s : g.remote_samples.scratch_remote_samples)
      out.emplace_back(std::get<0>(s).value, std::get<4>(s));
    std::ranges::sort(out);
    return out;
  };
  // Before the manager exists every player is sampled, unposed.
  EXPECT_EQ(sampled(nullptr), (std::vector<std::pair<u32, f32>>{{1, 0.0f}, {2, 0.0f}}));

  auto manager = game::CharacterManager::new_headless(t.e.engine.resource_manager);
  ASSERT_TRUE(manager) << manager.error();
  EXPECT_TRUE(sampled(&*manager).empty()) << "no body made yet";
  game::CharacterUpdate u;
  u.player_id = PlayerId(1);
  u.position = {-4.0f, 0.0f, 0.0f};
  // A quarter turn in radians is sampled as 90 degrees. The remote player's own record keeps its
  // default facing, so the 90 has to come from the body made here, and player 2, who has none,
  // stays out.
  u.yaw = std::numbers::pi_v<f32> / 2.0f;
  u.dt = 1.0f / 192.0f;
  manager->update_player(scene, u);
  const auto after = sampled(&*manager);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].first, 1u);
  EXPECT_NEAR(after[0].second, 90.0f, 0.5f);
  // Sampling off keeps nothing.
  sample_remotes(g.remote_samples, g.remote, g.interp, g.remote_anims, &*manager, false);
  // Player 1 has a body by now, so the empty list comes from the switch. The earlier samples are
  // cleared as well, not kept for a later reader.
  EXPECT_TRUE(g.remote_samples.scratch_remote_samples.empty());
}

TEST(ScenarioVerdict, APassExitsTwoSecondsOfGameTimeAfterCompletionAnyOtherEight) {
  // At 192 ticks a second, the pass waits 2 · 192 = 384 ticks and the failure 8 · 192 = 1536. The
  // exit status is 0 for a pass and 1 otherwise.
  struct Case {
    bool pass;
    u64 grace;
    int status;
  };
  for (const Case& c : {Case{true, 384, 0}, Case{false, 1536, 1}}) {
    TickGame t(false);
    Game& g = t.game;
    std::optional<int> exited;
    // The hook records the status in place of ending the process, so the run can go on to the next
    // case.
    g.run_services.end_process = [&](int status) { exited = status; };
    g.config.test_scenario = "judged";
    TestInputPlayer& runner = g.harness.test_player.emplace();
    runner.scenario.emplace().name = "judged";
    // An ammo count of 0 matches the current_ammo set below and passes. No damage is ever dealt
    // here, so the other assertion fails.
    runner.scenario->assertions = {c.pass ? TestAssertion{assertion::AmmoCount{0}}
                                         : TestAssertion{assertion::TookDamage{}}};
    runner.current_ammo = 0;
    t.update(0ns);
    EXPECT_EQ(g.harness.test_complete_tick, std::optional<u64>(0));
    // The game tick is set by hand, so the wait is seen to follow game time and not the clock. One
    // tick short of the limit must not exit, and the limit itself must.
    g.prediction.game_tick = c.grace - 1;
    t.update(0ns);
    EXPECT_FALSE(exited);
    g.prediction.game_tick = c.grace;
    t.update(0ns);
    EXPECT_EQ(exited, c.status);
  }
}

// ---- Measurements and overlay ----

TEST(FrameTiming, LowsWindowsAndThePing) {
  // One percent of 150 samples is 1.5 and a tenth of a percent is less than one, yet both lows
  // still use one sample. The slowest, 0.05 s, gives 1 / 0.05 = 20.
  std::vector<f32> times(150, 0.01f);
  times[40] = 0.05f;
  auto lows = frame_time_lows(times);
  ASSERT_TRUE(lows);
  EXPECT_FLOAT_EQ(lows->first, 20.0f) << "150 samples: the single slowest";
  EXPECT_FLOAT_EQ(lows->second, 20.0f);
  EXPECT_FALSE(frame_time_lows(std::vector<f32>(9, 0.01f)));
  std::vector<f32> full(500, 0.01f);
  // The slow frames sit at indices 0, 7, 14, 21 and 28, away from the end, so they have to be
  // found by their length. One percent of 500 is five samples, whose mean of 0.04 s gives 25,
  // while the single slowest gives about 16.7.
  for (int i = 0; i < 5; ++i) full[i * 7] = 0.02f + 0.01f * static_cast<f32>(i);  // 0.02 … 0.06
  lows = frame_time_lows(full);
  EXPECT_FLOAT_EQ(lows->first, 1.0f / 0.04f);
  EXPECT_FLOAT_EQ(lows->second, 1.0f / 0.06f);
  // The value stops at the largest 16-bit number. Plain narrowing would wrap 70000 round to 4464
  // and show a terrible ping as a merely bad one.
  EXPECT_EQ(saturate_ping_ms(70'000), 65535);

  TickGame t;
  t.game.run_services.wall_clock = [] {
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(1'700'000'000'123));
  };
  t.game.connection.current_ping_ms = 70'000;
  t.update(0ns);
  // Three frames over the 1.5 s window give 3 / 1.5 = 2. Dividing by a fixed second would give 3.
  t.game.frame_stats.fps_frame_count = 3;
  t.update(1500ms);  // a frame that took 1.5 s ends the window
  EXPECT_FLOAT_EQ(t.game.frame_stats.current_fps, 2.0f);
  EXPECT_EQ(t.game.frame_stats.fps_frame_count, 0u);
  std::vector<proto::ClientMessage::Ping> pings;
  // The count starts at 2 for the two updates already made, so at the ping it equals all updates
  // so far. The limit of 400 ends the loop if no ping is sent.
  int steps = 2;
  for (; steps < 400 && pings.empty(); ++steps) {
    t.update(0ns);
    for (const auto& m : t.sent())
      if (const auto* p = std::get_if<proto::ClientMessage::Ping>(&m.value)) pings.push_back(*p);
  }
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_NEAR(steps, 192, 1) << "one ping a second of steps";
  EXPECT_EQ(pings[0].client_time, 1'700'000'000'123u);
  EXPECT_EQ(pings[0].ping_ms, 65535);
}

TEST(DebugOverlay, TheSixViewsAsText) {
  TickGame t(false);
  Game& g = t.game;
  const Instant now = *t.clock.now;
  EXPECT_EQ(debug_overlay_text(g, DebugOverlay::Net, now),
            "NET ──────────────────────────────\n not connected");

  // 19 ticks and 200 textures are the highest values shown without a warning. One more of each,
  // below, brings up LATCHED and HIGH. A single frame time is too few for the lows, so they read
  // 0.
  g.frame_stats.perf_physics_ticks = 19;
  g.frame_stats.perf_texture_cache = 200;
  g.frame_stats.frame_times = {0.016f};
  g.frame_stats.current_fps = 60.0f;
  EXPECT_EQ(
      debug_overlay_text(g, DebugOverlay::Perf, now),
      "PERF ─────────────────────────────\n FPS: 60 1%: 0 0.1%: 0\n Frame time: 16.0ms var: 0.0ms\n phys "
      "ticks/frame: 19\n draws: 0 tris: 0\n tex cache: 200 geo: 0 shd: 0\n ");
  g.frame_stats.perf_physics_ticks = 20;
  g.frame_stats.perf_texture_cache = 201;
  const std::string perf = debug_overlay_text(g, DebugOverlay::Perf, now);
  EXPECT_NE(perf.find("phys ticks/frame: 20 LATCHED!\n"), std::string::npos);
  EXPECT_NE(perf.find("tex cache: 201 HIGH! geo"), std::string::npos);

  g.config.server_addr = "10.0.0.2:27015";
  g.match.game_phase = GamePhase::BuyPhase;
  g.match.round_number = 3;
  g.prediction.game_tick = 77;
  // Part seconds are cut off and not rounded, so 75.9 reads 1:15. A negative or NaN timer reads
  // 0:00, which keeps a bad value from being turned into a whole number.
  for (const auto& [timer, shown] : {std::pair{75.9f, "1:15"}, {-3.0f, "0:00"}, {NAN, "0:00"}}) {
    g.match.phase_timer = timer;
    EXPECT_EQ(debug_overlay_text(g, DebugOverlay::Server, now),
              std::string(
                  "SERVER ───────────────────────────\n addr: 10.0.0.2:27015\n tickrate: 192 snaprate: 192\n "
                  "players: 1\n phase: BUY PHASE round: 3\n time: ") +
                  shown + "\n client tick: 77");
  }

  g.controls.input = {};
  EXPECT_EQ(debug_overlay_text(g, DebugOverlay::Input, now),
            "INPUT ────────────────────────────\n keys: none\n mouse Δ: (0.0, 0.0)\n fire: OFF reload: OFF");
  // Fire is held as well but must not appear in the key list, since the view gives it a field of
  // its own. The line break after [D] in the expected text checks that.
  g.controls.input.forward = g.controls.input.right = g.controls.input.fire = true;
  EXPECT_NE(debug_overlay_text(g, DebugOverlay::Input, now).find("keys: [W] [D]\n"), std::string::npos);

  g.player.state.position = game::WorldPos(glm::vec3(1.0f, 2.0f, 3.0f));
  // The speed is the length of the velocity, √(9 + 16) = 5. The player is both moving and
  // crouched, and the state shown is the crouch.
  g.player.state.velocity = game::WorldVec(3.0f, 0.0f, 4.0f);
  g.player.state.is_grounded = true;
  g.player.state.is_crouching = true;
  EXPECT_EQ(
      debug_overlay_text(g, DebugOverlay::Player, now),
      "PLAYER ───────────────────────────\n pos: (1.0, 2.0, 3.0)\n vel: (3.0, 0.0, 4.0)\n speed: 5.0\n yaw: "
      "0.0° pitch: 0.0°\n state: CROUCHED");

  // Accuracy is hits over shots, 2 / 4, but the headshot share is headshots over hits, 1 / 2.
  // Taken over shots it would read 25%.
  g.shot_requests.session_shots_fired = 4;
  g.tallies.session_shots_hit = 2;
  g.tallies.session_headshots = 1;
  g.tallies.my_damage = 150.0f;
  // Ten events are logged and the view lists the newest eight, latest first, so it opens with
  // 9.0s. The line break in the name is removed, as it would otherwise split one event over two
  // lines.
  for (int i = 0; i < 10; ++i)
    g.tallies.combat_log.push_back(
        CombatEvent{static_cast<f32>(i), CombatEventType::Hit, "Bad\nName", "Rifle", 27.0f, "HEAD"});
  const std::string combat = debug_overlay_text(g, DebugOverlay::Combat, now);
  EXPECT_TRUE(combat.starts_with(
      "COMBAT ───────────────────────────\n Session: DMG 150 ACC 50% HS 50%\n K/D 0/0 Shots: "
      "4\n ─── Recent ───\n [9.0s] HIT  BadName Rifle 27 HEAD"));
  usize lines = 0;
  // A line break, a space and an opening bracket begin an event line and none of the heading
  // lines, so this counts events alone.
  for (usize at = combat.find("\n ["); at != std::string::npos; at = combat.find("\n [", at + 1)) ++lines;
  EXPECT_EQ(lines, 8u);
}

}  // namespace
}  // namespace varlen::client::tick_test
