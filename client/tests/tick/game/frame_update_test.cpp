// The frame update's schedule and watchdog, the input datagrams of the tick, and the prediction
// history with its reconciliation, on a client whose server is a raw loopback socket.
#include <cmath>

#include "app/hook_ui_support.hpp"
#include "client/app/game_join.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/net/message_check.hpp"
#include "client/scenario/test_input.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_host.hpp"
#include "game/protocol/server_message.hpp"
#include "game/simulate.hpp"
#include "tick_support.hpp"

namespace varlen::client::tick_test {
namespace {

TEST(FrameSchedule, TicksFollowTheClockInWholeTicksAndABacklogPast20IsDropped) {
  // The updates share one clock, so the order matters: each step starts from the remainder that
  // the step before it left behind.
  TickGame t(false);
  t.update(0ns);
  EXPECT_EQ(t.game.prediction.game_tick, 0u) << "the first call only starts the clock";
  EXPECT_EQ(t.game.prediction.render_alpha, 0.0f);
  // Readable only after the first update, which fills the optional; the later marks are measured
  // from this instant.
  const Instant start = *t.game.prediction.last_physics_time;

  // 30 ms hold 5.76 ticks of 1/192 s. Five run, and the mark moves by five whole ticks instead of
  // to the present, so the leftover 0.76 of a tick is kept for the next update and appears as
  // render_alpha.
  t.update(30ms);
  EXPECT_EQ(t.game.prediction.game_tick, 5u);
  EXPECT_EQ(t.game.frame_stats.perf_physics_ticks, 5u);
  EXPECT_EQ(*t.game.prediction.last_physics_time, start + 5 * kTickDuration);
  EXPECT_EQ(*t.clock.now - *t.game.prediction.last_physics_time, 30ms - 5 * kTickDuration)
      << "3.96 ms left on the clock";
  EXPECT_NEAR(t.game.prediction.render_alpha, 0.76f, 0.001f);

  // The 3.96 ms carried over and these 200 ms make 39 whole ticks. The update stops after 20,
  // giving 5 + 20 = 25, and the mark goes to the present so the other 19 are not owed to a later
  // frame.
  t.update(200ms);
  EXPECT_EQ(t.game.prediction.game_tick, 25u);
  EXPECT_EQ(t.game.frame_stats.perf_physics_ticks, 20u);
  EXPECT_EQ(*t.game.prediction.last_physics_time, *t.clock.now) << "the rest of the backlog is dropped";
  EXPECT_EQ(t.game.prediction.render_alpha, 0.0f);
}

// The once-a-second diagnostics of a full match: the client's line and one remote's (the one whose
// animation changed most), never a line for each of the players the server lists.
TEST(FrameDiagnostics, AFullMatchGetsTwoLinesASecondNamingTheBusiestRemote) {
  TickGame t(false);
  t.update(0ns);
  // Ids 2 to 256 make 255 remotes. Number 77 has 9 transitions and the other 254 have one each,
  // which is the total of 263 expected at the end of the second line.
  for (u32 id = 2; id < 2 + 255; ++id) {
    proto::NetworkPlayer p = remote_player(id, game::Team::Blue, {0, 0, 0});
    // The name carries an escape byte and is far over the length limit, so the log line has to
    // both escape and cut it.
    p.name = id == 77 ? "Busy\x1b[2J" + std::string(300, 'y') : "P" + std::to_string(id);
    t.game.remote.remote_players[PlayerId(id)] = p;
    RemoteAnimState anim;
    anim.transitions_this_window = id == 77 ? 9 : 1;
    t.game.remote_anims.remote_anim_states[PlayerId(id)] = anim;
  }
  // The log is never cleared in this test, so the result covers all seconds so far and the later
  // checks compare running totals: 2, then 3, then still 3.
  const auto netdiag = [&t] {
    std::vector<std::string> out;
    for (const std::string& m : t.log.messages(Level::Info, "client::game_tick"))
      if (m.starts_with("[NETDIAG]")) out.push_back(m);
    return out;
  };
  t.update(1s);
  const std::vector<std::string> lines = netdiag();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("[NETDIAG] client remotes=255 ")) << lines[0];
  // The limit counts characters of the raw name: "Busy", the escape byte and "[2J" are 4 + 1 + 3 =
  // 8, which leaves kMaxNameChars - 8 for the y's. The longer escaped spelling does not use up the
  // limit, and the ellipsis comes on top of it.
  const std::string shown = "Busy\\u{1b}[2J" + std::string(message_bounds::kMaxNameChars - 8, 'y') + "…";
  EXPECT_TRUE(lines[1].starts_with("[NETDIAG] pid=77 name=" + shown + " state=Idle transitions=9 ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(" (of 255 remotes; 263 transitions in all)")) << lines[1];
  // Writing the lines also zeroes the counters of the remotes that were not named; otherwise the
  // next second would report old transitions again.
  for (const auto& [id, anim] : t.game.remote_anims.remote_anim_states) EXPECT_EQ(anim.transitions_this_window, 0u);

  // A second in which no remote's animation changed: the client's line alone.
  t.update(1s);
  ASSERT_EQ(netdiag().size(), 3u);
  EXPECT_TRUE(netdiag()[2].starts_with("[NETDIAG] client ")) << netdiag()[2];

  // A host's bots animate no character and receive over the loopback from their own host: no
  // line, whatever changed.
  t.game.remote_anims.remote_anim_states[PlayerId(5)].transitions_this_window = 2;
  t.game.presents_characters = false;
  t.update(1s);
  EXPECT_EQ(netdiag().size(), 3u) << netdiag().back();
}

TEST(FrameSchedule, DueTicksAreTruncatedAsThirtyTwoBitFloats) {
  struct Case {
    f32 seconds;
    u32 due;
  };
  // 0.0052083 s times 192 falls just short of 1 and gives 0, while the slightly larger
  // 0.0052083335 reaches it. 0.03 s is 5.76 and gives 5. Negative and NaN input give 0 and a huge
  // one the largest u32, results a bare C++ cast would not guarantee. The limit of 20 is not
  // applied here: 0.2 s still gives 38.
  const Case cases[] = {{-1.0f, 0}, {NAN, 0},   {0.0052083f, 0}, {0.0052083335f, 1},
                        {0.03f, 5}, {0.2f, 38}, {1e12f, ~u32(0)}};
  for (const Case& c : cases) EXPECT_EQ(due_ticks(c.seconds), c.due) << c.seconds;
}

TEST(FrameWatchdog, FiveSecondsOfSilenceAreToleratedAndAMillisecondMoreEndsTheGame) {
  struct Case {
    std::chrono::nanoseconds silence;
    bool scenario, trips;
    bool spoke_meanwhile = false;  // the server sent a datagram the held-up client has not read
  };
  // The limit itself is tolerated, so the comparison is strict. Near 5 a 32-bit float steps by
  // about 0.48 µs, so 200 ns more rounds back to 5.0, whereas 5.001 s is clearly above it.
  const Case cases[] = {
      {5s, false, false},
      {5s + 200ns, false, false},  // still 5.0 as a 32-bit float
      {5001ms, false, true},
      {60s, true, false},  // a scenario's client never gives up
      {8s, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.silence.count());
    TickGame t;
    if (c.scenario) t.game.config.test_scenario = "shoot_target";
    // The datagram waits in the socket through the 8 s. The case passes only if the update reads
    // the network before it judges the silence.
    if (c.spoke_meanwhile) t.deliver(proto::ServerMessage::TickNotice{game::Tick(7)});
    // A held key and a latched press are set so that the checks below can tell whether giving up
    // clears both; default values would pass unnoticed.
    t.game.controls.input.forward = true;
    t.game.controls.input_press_latch.jump = true;
    // With the clock already started, the single update below has ticks due. Left unset, that
    // update would only start the clock and the tick counts would prove nothing.
    t.game.prediction.last_physics_time = *t.clock.now;
    t.update(c.silence);
    EXPECT_EQ(t.game.network == nullptr, c.trips);
    if (!c.trips) {
      EXPECT_GT(t.game.prediction.game_tick, 0u);
      // EXPECT does not end the test, so the pointer is tested again before it is used.
      if (c.spoke_meanwhile && t.game.network) {
        EXPECT_EQ(t.game.network->last_recv(), *t.clock.now) << "read in the same update";
      }
      continue;
    }
    // The silence is judged before the ticks run: several seconds were due, yet the counter is
    // still 0 and the connection is already gone.
    EXPECT_EQ(t.game.prediction.game_tick, 0u) << "no tick in the call that fired";
    EXPECT_EQ(t.game.game_state, GameState::MainMenu);
    EXPECT_EQ(t.game.menu.main_menu_selection, MainMenuOption::Play);
    EXPECT_EQ(t.game.menu.disconnect_notice,
              "CONNECTION LOST\nNo response from " + t.server.address() + " for 5s");
    EXPECT_EQ(t.game.controls.input, game::PlayerInput{});
    EXPECT_EQ(t.game.controls.input_press_latch, PlayerInputPressLatch{});
    EXPECT_EQ(t.log.messages(Level::Warn, "client::game_net_conn"),
              std::vector<std::string>{"No packets from server in >5s, returning to main menu"});
  }
}

TEST(FrameHud, AResizedWindowRebuildsTheHudOnceAtItsNewSize) {
  TickGame t(false);
  app_test::RecordingWindow& window = t.e.with_window({800, 600});
  // The host has to exist before the first update, which builds the HUD widgets in its user
  // interface.
  t.e.engine.user_interfaces.spawn(std::make_unique<UserInterfaceHost>(glm::vec2(800, 600)));
  torvu::UserInterface& ui = ui_container::first_mut(t.e.engine.user_interfaces).user_interface();
  t.update(0ns);
  ASSERT_TRUE(t.game.hud.hud_created);
  const std::vector<WidgetHandle> first = t.game.hud.hud_handles;
  ASSERT_GT(first.size(), 500u) << "every line with its outline";
  t.update(0ns);
  EXPECT_EQ(t.game.hud.hud_handles, first) << "the same size keeps the HUD";
  window.size = {1024, 768};
  t.update(0ns);
  EXPECT_EQ(ui_container::first(t.e.engine.user_interfaces).screen_size(), glm::vec2(1024, 768));
  // An equal number of handles with different values shows a full rebuild of the same layout,
  // neither a second HUD added to the first nor the old widgets moved.
  ASSERT_EQ(t.game.hud.hud_handles.size(), first.size());
  EXPECT_NE(t.game.hud.hud_handles, first);
  app_test::settle_ui(ui);
  for (const WidgetHandle old : first) EXPECT_FALSE(app_test::widget_alive(ui, old)) << old.debug();
  for (const WidgetHandle now : t.game.hud.hud_handles) EXPECT_TRUE(app_test::widget_alive(ui, now)) << now.debug();
  // One HUD has 41 entries here. If the rebuild left those of the old handles in place, the count
  // would be higher.
  EXPECT_EQ(t.game.hud.hud_text_shadows.size(), 41u) << "the old lines' copies are forgotten";
  const std::vector<WidgetHandle> second = t.game.hud.hud_handles;
  t.update(0ns);
  EXPECT_EQ(t.game.hud.hud_handles, second) << "rebuilt once";
}

TEST(TickDatagrams, EveryTickSendsItsFrameWithTheFifteenBeforeItOldestFirst) {
  // The default construction connects the game to the test's loopback server, whose received
  // datagrams are read back below; the tests that pass false do without that traffic.
  TickGame t;
  t.update(0ns);
  t.ticks(2);
  // Set after two ticks, so it is the third tick that takes the shot.
  t.game.shot_requests.pending_shot = proto::ShotRequest{.weapon_id = 1};
  t.ticks(15);
  const auto batches = t.batches();
  ASSERT_EQ(batches.size(), 17u);
  const auto ticks_of = [](const proto::ClientMessage::InputFrames& b) {
    std::vector<u64> out;
    for (const auto& f : b.frames) out.push_back(f.client_tick.value);
    return out;
  };
  EXPECT_EQ(ticks_of(batches[0]), std::vector<u64>{1});
  std::vector<u64> first16(16), next16(16);
  // A datagram holds at most 16 frames. The 16th carries ticks 1 to 16 and the 17th carries 2 to
  // 17, so a lost datagram is made good by the ones after it.
  for (u64 i = 0; i < 16; ++i) first16[i] = i + 1, next16[i] = i + 2;
  EXPECT_EQ(ticks_of(batches[15]), first16);
  EXPECT_EQ(ticks_of(batches[16]), next16) << "tick 1 is gone from the 17th datagram";
  // The shot belongs to the frame of tick 3 and travels again with each datagram that repeats this
  // frame, the 3rd to the 17th; no other frame may carry it, or one request would look like
  // several.
  for (const auto& batch : batches)
    for (const auto& f : batch.frames)
      EXPECT_EQ(f.shot.has_value(), f.client_tick.value == 3) << f.client_tick.value;
  EXPECT_FALSE(t.game.shot_requests.pending_shot.has_value());
  // The prediction history is not cut at 16 as the datagrams are: nothing has been acknowledged,
  // so all 17 ticks stay available for a replay.
  EXPECT_EQ(t.game.prediction.predicted_states.size(), 17u);
  EXPECT_EQ(t.game.prediction.predicted_states.front().client_tick, game::Tick(1));
}

TEST(TickDatagrams, TheBuyPhaseFreezesMovementButTheViewTurnsAndAnObserverSendsOnlyItsView) {
  {
    TickGame t;
    t.update(0ns);
    // The phase is set after the first update and before the tick, so the one frame sent is built
    // under the freeze.
    t.game.match.game_phase = GamePhase::BuyPhase;
    t.game.controls.input.forward = true;
    t.game.controls.input.mouse_delta = glm::vec2(200.0f, 0.0f);
    const f32 yaw = t.game.player.state.yaw;
    const glm::vec3 at = t.game.player.state.position.vec();
    t.ticks(1);
    const auto batches = t.batches();
    ASSERT_EQ(batches.size(), 1u);
    // The key is removed from the frame that is sent as well as from the local movement; otherwise
    // the server would be told of a step the client did not predict.
    EXPECT_FALSE(batches[0].frames.back().forward);
    EXPECT_NE(batches[0].frames.back().yaw, yaw);
    // Height is not compared, so this case says nothing about falling.
    EXPECT_EQ(t.game.player.state.position.x, at.x);
    EXPECT_EQ(t.game.player.state.position.z, at.z);
  }
  {
    TickGame t;
    t.game.spectating.observer = true;
    t.game.spectating.spectator_mode = SpectatorMode::FollowPlayer;
    t.game.spectating.spectated_player_id = PlayerId(7);
    // Alive, or the frame pass moves the view on to the next player.
    t.game.remote.remote_players[PlayerId(7)] = remote_player(7, game::Team::Red, glm::vec3(0.0f));
    t.update(0ns);
    t.ticks(3);
    const auto batches = t.batches();
    ASSERT_EQ(batches.size(), 3u);
    for (const auto& b : batches) {
      // An observer still sends one datagram a tick, but without input frames; the view takes
      // their place.
      EXPECT_TRUE(b.frames.empty());
      EXPECT_EQ(b.spectator_view, proto::SpectatorView{proto::SpectatorView::FollowPlayer{PlayerId(7)}});
    }
  }
}

// ---- Reconciliation on the netcode map ----

// The local player as a snapshot has it, alive at full health, answering `acked`.
proto::NetworkPlayer local_player(glm::vec3 position, glm::vec3 velocity, u64 acked) {
  proto::NetworkPlayer me;
  // The id has to be the client's own, or the snapshot handler would not take this entry as an
  // answer to the local prediction.
  me.id = kMe;
  me.name = "Tester";
  me.team = game::Team::Red;
  me.is_alive = true;
  me.health = 100.0f;
  me.position = position;
  me.velocity = velocity;
  me.acked_client_tick = game::Tick(acked);
  return me;
}

// The reconciliation as the frame update runs it, over the game's prediction and player.
void reconcile_prediction(Game& game, const torvu::Graph* scene) {
  // The warning passes through the game's own gate, so a test that expects a second warning must
  // let the clock advance first.
  client::reconcile_prediction(
      game.prediction, game.correction, game.player.state, scene,
      [&game](u32& held) { return join::pass_server_warning(game, ServerWarning::ReconcileState, held); });
}

// Each test begins with ticks 1 to 40 predicted and none acknowledged. The usual step is to answer
// one of these ticks with a state a known distance off and look at the player, the remaining
// history and the counters.
class Reconcile : public ::testing::Test {
 protected:
  void SetUp() override {
    t = std::make_unique<TickGame>(false);
    t->load_map(kNetcode);
    // This update only starts the clock, so that the 40 ticks below are numbered from 1.
    t->update(0ns);
    t->ticks(40);  // standing still on the spawn
    ASSERT_EQ(t->game.prediction.predicted_states.size(), 40u);
    // Both are copies, because a reconciliation rewrites the player as well as the history.
    start_state = t->game.player.state;
    start_history = t->game.prediction.predicted_states;
  }
  // Back to the state after the 40 ticks, for the next case.
  void restore() {
    // The clock, the log and the correction requests are not put back. A case must therefore have
    // its own pending answer consumed, and must count warnings from where the log stands.
    t->game.player.state = start_state;
    t->game.prediction.predicted_states = start_history;
    t->game.prediction.reconcile_snap_count = 0;
    t->game.prediction.reconcile_max_correction_m = 0.0f;
    t->game.prediction.local_render_error = glm::vec3(0.0f);
  }
  game::PlayerState start_state;
  game::VecDeque<PredictedTick> start_history;
  torvu::Graph& graph() { return t->e.engine.scenes.pool.borrow_mut(t->game.scene).graph; }
  // The reference points into the history, where a reconciliation drops and rewrites entries, so
  // look the tick up again afterwards. A tick that is missing fails the test and yields the oldest
  // entry, which requires a history that is not empty.
  const PredictedTick& entry(u64 tick) {
    for (const PredictedTick& p : t->game.prediction.predicted_states)
      if (p.client_tick.value == tick) return p;
    ADD_FAILURE() << "no tick " << tick;
    return t->game.prediction.predicted_states.front();
  }
  // The server's answer for `tick`: the predicted state moved by the offsets.
  void answer(u64 tick, glm::vec3 position_offset, glm::vec3 velocity_offset = glm::vec3(0.0f)) {
    // The offsets are added to what was predicted for that same tick, not to the player's present
    // state, so they are exactly the error that the reconciliation measures.
    const PredictedTick& e = entry(tick);
    t->game.correction.pending_reconcile =
        PendingReconcile{game::Tick(tick), e.state_after.position.vec() + position_offset,
                         e.state_after.velocity.vec() + velocity_offset};
    reconcile_prediction(t->game, &graph());
  }
  std::unique_ptr<TickGame> t;
};

TEST_F(Reconcile, SmallErrorsAreAcceptedAndLargerOnesCorrectAndReplayTheUnacknowledgedTicks) {
  struct Case {
    const char* name;
    u64 acked;
    glm::vec3 dp, dv;
    u32 snaps;
    usize history_after;
    bool moved;
  };
  // Position and velocity are judged separately: 0.6 m/s corrects although 0.1 m alone would be
  // accepted, and it is not counted as a snap. Acknowledging tick 10 leaves 40 - 10 = 30 entries
  // even when nothing is corrected; acknowledging tick 40 leaves none.
  const Case cases[] = {
      {"0.149 m and 0.49 m/s are accepted", 10, {0.149f, 0, 0}, {0, 0, 0.49f}, 0, 30, false},
      {"0.1 m with 0.6 m/s corrects uncounted", 10, {0, 0, 0.1f}, {0, 0, 0.6f}, 0, 30, true},
      {"a metre is a counted snap", 10, {0, 0, 1.0f}, {}, 1, 30, true},
      {"the newest acked replays nothing", 40, {0, 0, 1.0f}, {}, 1, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restore();
    const glm::vec3 before = t->game.player.state.position.vec();
    answer(c.acked, c.dp, c.dv);
    EXPECT_EQ(t->game.prediction.reconcile_snap_count, c.snaps);
    ASSERT_EQ(t->game.prediction.predicted_states.size(), c.history_after);
    if (c.history_after > 0) {
      EXPECT_EQ(t->game.prediction.predicted_states.front().client_tick.value, c.acked + 1);
      EXPECT_EQ(t->game.prediction.predicted_states.back().client_tick.value, 40u);
      // After a replay the newest entry and the player must agree, or the next answer would be
      // compared with a state the player was never in.
      EXPECT_EQ(t->game.prediction.predicted_states.back().state_after.position,
                t->game.player.state.position);
    }
    EXPECT_EQ(t->game.player.state.position.vec() != before, c.moved);
    EXPECT_FALSE(t->game.correction.pending_reconcile.has_value());
  }
}

// A respawn's placement (asked for by the message pass) forgets the ticks predicted before it
// before the answer that came with it is compared: a history of the old place would snap.
TEST_F(Reconcile, APlacementAnewForgetsThePredictedTicksBeforeTheAnswerIsCompared) {
  for (const bool placed : {false, true}) {
    SCOPED_TRACE(placed ? "placed anew" : "not placed");
    restore();
    const glm::vec3 before = t->game.player.state.position.vec();
    // This only leaves a request behind; the history is emptied by the next reconciliation. It
    // comes before the new answer is stored, in the order in which the message pass would do it.
    if (placed) reset_prediction(t->game.correction);
    EXPECT_FALSE(t->game.correction.pending_reconcile.has_value());
    // The answer is 3 m off for tick 20. Compared with the old history it is a counted snap that
    // keeps ticks 21 to 40; after a placement there is no entry to compare it with, and the player
    // stays put.
    t->game.correction.pending_reconcile =
        PendingReconcile{game::Tick(20), entry(20).state_after.position.vec() + glm::vec3(0, 0, 3.0f), {}};
    reconcile_prediction(t->game, &graph());
    EXPECT_FALSE(t->game.correction.forget_predicted_ticks);
    EXPECT_FALSE(t->game.correction.pending_reconcile.has_value());
    EXPECT_EQ(t->game.prediction.predicted_states.size(), placed ? 0u : 20u);
    EXPECT_EQ(t->game.prediction.reconcile_snap_count, placed ? 0u : 1u);
    EXPECT_EQ(t->game.player.state.position.vec() == before, placed);
  }
}

TEST_F(Reconcile, SpawnFallDriftIsIgnoredAboveTwentyFiveMetresAndBigCorrectionsKeepTheMaximum) {
  // Predicted 14 m above a server in the void at −12: ignored, counted, not moved.
  const_cast<PredictedTick&>(entry(10)).state_after.position.y = 14.0f;
  const glm::vec3 before = t->game.player.state.position.vec();
  // The x and z are the predicted ones, so the error is purely vertical: 14 - (-12) = 26 m, just
  // over the limit of 25.
  t->game.correction.pending_reconcile = PendingReconcile{
      game::Tick(10), {entry(10).state_after.position.x, -12.0f, entry(10).state_after.position.z}, {}};
  reconcile_prediction(t->game, &graph());
  EXPECT_EQ(t->game.prediction.reconcile_snap_count, 1u);
  EXPECT_EQ(t->game.player.state.position.vec(), before);
  // The ignored answer still acknowledges its tick, so entries 1 to 10 are gone.
  EXPECT_EQ(t->game.prediction.predicted_states.size(), 30u);
  ASSERT_EQ(t->log.messages(Level::Warn, "client::game_net").size(), 1u);
  EXPECT_TRUE(t->log.messages(Level::Warn, "client::game_net")[0].starts_with(
      "reconcile: ignoring spawn-fall drift 26.0m (server in void at y=-12.0) at tick 10"));

  // 24 m is corrected; neither it nor 7 m counts as the largest correction below 5 m.
  const_cast<PredictedTick&>(entry(20)).state_after.position.y = 12.0f;
  // This error is 12 - (-12) = 24 m and is corrected. The player restarts from -12 and replays 20
  // ticks, about a tenth of a second, so he must still be far below the floor.
  t->game.correction.pending_reconcile = PendingReconcile{
      game::Tick(20), {entry(20).state_after.position.x, -12.0f, entry(20).state_after.position.z}, {}};
  reconcile_prediction(t->game, &graph());
  EXPECT_EQ(t->game.prediction.reconcile_snap_count, 2u);
  EXPECT_LT(t->game.player.state.position.y, -5.0f);
  // Tick 30 has been replayed from the void by now, so the 7 m are measured from that new
  // prediction. It is counted as the third snap, but the recorded maximum stays 0.
  answer(30, {0, 0, 7.0f});
  EXPECT_EQ(t->game.prediction.reconcile_snap_count, 3u);
  EXPECT_EQ(t->game.prediction.reconcile_max_correction_m, 0.0f);
}

TEST_F(Reconcile, TwoMetreCorrectionsInOneDirectionDropTheVisualOffset) {
  // The player jumps by a metre at once while the drawn position keeps the difference as an
  // offset, so the correction is not seen as a jump.
  answer(10, {0, 0, 1.0f});
  EXPECT_NEAR(glm::length(t->game.prediction.local_render_error), 1.0f, 0.02f);
  EXPECT_NEAR(t->game.prediction.reconcile_max_correction_m, 1.0f, 1e-4f);
  // The previous position is moved along with the player; otherwise the drawing between two ticks
  // would sweep across the corrected distance.
  EXPECT_EQ(t->game.prediction.prev_player_position, t->game.player.state.position.vec());
  // The replay has already shifted tick 20 by the first metre, so this answer adds another in the
  // same direction. The offset would come to 2 m and is dropped to zero.
  answer(20, {0, 0, 1.0f});
  EXPECT_EQ(t->game.prediction.local_render_error, glm::vec3(0.0f)) << "2 m of offset is shown as a jump";
}

TEST_F(Reconcile, ACorrectionMovesThePlayerButKeepsHealthLifeAndTeam) {
  // The ticks were predicted at 35 health; a round start heals to 100 before the server's answer.
  for (auto& p : t->game.prediction.predicted_states) p.state_after.health = game::Hp(35.0f);
  game::PlayerState& s = t->game.player.state;
  // Health and team now differ from what the predicted entries hold. Copying a whole replayed
  // state into the player would bring back the 35.
  s.health = game::Hp(100.0f);
  s.team = game::Team::Blue;
  answer(10, {0, 0, 1.0f});
  EXPECT_EQ(t->game.prediction.reconcile_snap_count, 1u);
  EXPECT_EQ(s.health.get(), 100.0f);
  EXPECT_TRUE(s.is_alive);
  EXPECT_EQ(s.team, game::Team::Blue);
}

// The replayed ticks must be the server's own run of the same frames from its answer, bit for
// bit: running, turning and jumping, through landings and past walls.
TEST_F(Reconcile, AReplayIsTheSimulationsOwnRunFromTheServersAnswer) {
  t->game.controls.input.forward = true;
  // These are ticks 41 to 100, tick 41 + i for each i. Jumps fall on 41, 66 and 91 and the left
  // key is held from 71, so a replay from tick 50 contains two jumps and the change of direction.
  for (int i = 0; i < 60; ++i) {
    t->game.controls.input.left = i >= 30;
    t->game.controls.input.jump = i % 25 == 0;
    t->game.controls.input.mouse_delta = {12.0f, 0.0f};
    t->ticks(1);
  }
  ASSERT_EQ(t->game.prediction.predicted_states.back().client_tick.value, 100u);
  // The server's run: from its answer for tick 50 (the prediction 1 m off), ticks 51 to 100.
  game::PlayerState server = entry(50).state_after;
  server.position = game::WorldPos(server.position.vec() + glm::vec3(0.0f, 0.0f, 1.0f));
  std::vector<game::PlayerState> expected;
  // The expected run is computed before the answer is given, because the reconciliation drops
  // these entries up to tick 50 and overwrites the rest. Each tick uses the input and settings
  // recorded with it, not the current ones.
  for (const PredictedTick& p : t->game.prediction.predicted_states) {
    if (p.client_tick.value <= 50) continue;
    (void)game::execute_player_simulation_tick(server, p.input_used, graph(), p.invert_y, std::nullopt,
                                               p.effective_sensitivity, p.weight_mult);
    expected.push_back(server);
  }
  answer(50, {0, 0, 1.0f});
  ASSERT_EQ(t->game.prediction.predicted_states.size(), expected.size());
  // Comparing tick by tick names the first one that diverges. The comparison is exact, as even a
  // tiny difference would grow over the following ticks and lead to new corrections.
  for (usize k = 0; k < expected.size(); ++k) {
    const game::PlayerState& replayed = t->game.prediction.predicted_states[k].state_after;
    SCOPED_TRACE(::testing::Message() << "tick " << t->game.prediction.predicted_states[k].client_tick.value);
    EXPECT_EQ(replayed.position, expected[k].position);
    EXPECT_EQ(replayed.velocity, expected[k].velocity);
    EXPECT_EQ(replayed.yaw, expected[k].yaw);
    EXPECT_EQ(replayed.is_grounded, expected[k].is_grounded);
    EXPECT_EQ(replayed.time_since_last_jump, expected[k].time_since_last_jump);
    EXPECT_EQ(replayed.wall_contact_normals, expected[k].wall_contact_normals);
  }
  EXPECT_EQ(t->game.player.state.position, expected.back().position);
}

TEST_F(Reconcile, AReplayedLandingDoesNotTakeItsFallDamageTwice) {
  // The server had the player 2 m up and falling fast at tick 10: the replay lands hard.
  const f32 health = t->game.player.state.health.get();
  // At 20 m/s the 2 m are covered in about 0.1 s, well within the 30 replayed ticks of about 0.16
  // s, so the landing happens during the replay.
  answer(10, {0, 2.0f, 0}, {0, -20.0f, 0});
  // Proves that the landing took place; without it the unchanged health would say nothing.
  EXPECT_TRUE(t->game.player.state.is_grounded);
  EXPECT_EQ(t->game.player.state.health.get(), health);
}

TEST_F(Reconcile, ANonFiniteServerStateIsDroppedWithTheHistoryUnchanged) {
  // The codec and the boundary check keep such values out of datagrams; a direct caller of the
  // snapshot handling is not checked.
  for (const auto& [position, velocity] : {std::pair{glm::vec3(NAN, 0, 0), glm::vec3(0.0f)},
                                           std::pair{glm::vec3(0.0f), glm::vec3(0, INFINITY, 0)}}) {
    restore();
    t->clock.advance(1s);  // the warning's gate lets one a second through
    const usize warned = t->log.messages(Level::Warn, "client::game_net").size();
    const proto::NetworkPlayer me = local_player(position, velocity, 10);
    // Both cases send a snapshot of the same tick, 500 + 40 = 540, so the record of the last one
    // is put back first to keep the second from looking old.
    t->game.tallies.my_last_snapshot_tick = 0;
    t->game.handle_game_state({me}, game::Tick(500 + t->game.prediction.game_tick), {}, {}, {}, {});
    // The handler passes the bad state on unfiltered, so it is the reconciliation that has to drop
    // it.
    ASSERT_TRUE(t->game.correction.pending_reconcile.has_value());
    const glm::vec3 before = t->game.player.state.position.vec();
    reconcile_prediction(t->game, &graph());
    // Unlike an accepted answer, a dropped one acknowledges nothing: ticks 1 to 10 are still
    // there.
    EXPECT_TRUE(t->game.prediction.predicted_states == start_history);
    EXPECT_EQ(t->game.player.state.position.vec(), before);
    EXPECT_EQ(t->game.prediction.reconcile_snap_count, 0u);
    const auto warnings = t->log.messages(Level::Warn, "client::game_net");
    ASSERT_EQ(warnings.size(), warned + 1);
    EXPECT_EQ(warnings.back(), "reconcile: dropping non-finite server state at tick 10");
  }
}

// ---- The server's resets reach the prediction through real datagrams ----

TEST(PredictionReset, ARoundStartOrOwnRespawnForgetsTicksPredictedAtTheOldPlace) {
  const auto round_start = [] {
    SM::RoundStart m;
    m.round_number = 2;
    m.tick = game::Tick(900);
    return proto::ServerMessage{m};
  };
  // A respawn counts for a dead player only; it puts the player back where it stands here.
  const auto respawned = [](const game::PlayerState& s) {
    SM::PlayerRespawned m;
    m.player_id = kMe;
    m.tick = game::Tick(900);
    m.position = s.position.vec();
    m.yaw = s.yaw;
    return proto::ServerMessage{m};
  };
  // Both kinds of reset arrive the same way, followed by a snapshot that would be a counted 4 m
  // snap if any tick from before the reset were still compared.
  for (const bool respawn : {false, true}) {
    SCOPED_TRACE(respawn ? "PlayerRespawned" : "RoundStart");
    TickGame t;
    t.load_map(kNetcode);
    t.update(0ns);
    t.ticks(30);
    (void)t.sent();
    // The player must be dead before the message is read, or the respawn would be ignored and the
    // history kept.
    if (respawn) t.game.player.state.is_alive = false;
    const proto::ServerMessage reset = respawn ? respawned(t.game.player.state) : round_start();
    // The server's answer to tick 10 says metres off: predicted at the old place.
    const proto::NetworkPlayer me =
        local_player(t.game.player.state.position.vec() + glm::vec3(0.0f, 0.0f, 4.0f), glm::vec3(0.0f), 10);
    SM::GameState state;
    state.players = {me};
    // One tick after the reset's 900, so the snapshot is the newer of the two.
    state.tick = game::Tick(901);
    // The reset goes out ahead of the snapshot, and one update then handles both before it
    // reconciles.
    t.server.send(reset);
    t.deliver(proto::ServerMessage{state});
    const glm::vec3 at = t.game.player.state.position.vec();
    // No time passes, so no tick runs: a new tick would add an entry and the history could not be
    // found empty.
    t.update(0ns);
    EXPECT_EQ(t.game.prediction.reconcile_snap_count, 0u) << "no entry of before the reset is compared";
    EXPECT_EQ(t.game.player.state.position.vec(), at);
    EXPECT_TRUE(t.game.prediction.predicted_states.empty());
    EXPECT_FALSE(t.game.correction.pending_reconcile.has_value());
  }
}

}  // namespace
}  // namespace varlen::client::tick_test
