// The join against a raw socket that plays the server: the wire trace of the client's sends, and
// hostile or broken servers, all on the client's manual clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "client/net/join_rules.hpp"
#include "join_support.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-impl/scene/model.hpp"

namespace varlen::client::join_test {
namespace {

namespace CM = proto::client_messages;

// On a failed hash this records a test failure and returns an all-zero hash, so the calling test
// goes on to its own checks instead of stopping here.
Sha256 file_hash(const std::string& path) {
  auto hash = sha256_file(path);
  EXPECT_TRUE(hash) << hash.error();
  return hash.value_or(Sha256{});
}

// A client of a raw socket on loopback in the generated data folder.
struct Scripted {
  // Held by reference, so the folder must outlive this object; the tests declare it first.
  JoinFolder& data;
  testing::TestServer s;
  // Declared after `s` because its initializer reads the socket's address. Members are built in
  // declaration order, and the client is destroyed before the socket.
  JoinClient c{s.address()};
  // Decoded client messages in order of arrival. `connect` and `collect` append to it, and a test
  // clears it to count from a new starting point.
  std::vector<proto::ClientMessage> trace;

  explicit Scripted(JoinFolder& d) : data(d) {}

  // The first step: the connection opens and its Connect reaches the socket.
  void connect() {
    // A failed ASSERT returns from this helper alone, which is why the tests wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    c.step();
    auto first = s.next();
    ASSERT_TRUE(first.has_value());
    if (auto m = testing::TestServer::decode(first->bytes)) trace.push_back(*m);
  }
  // Moves waiting datagrams into `trace`, skipping those that don't decode. The client's sends
  // cross a real socket, so tests pause briefly before calling this; otherwise a message from the
  // last step could be missed.
  void collect() {
    for (const proto::Datagram& d : s.drain())
      if (auto m = testing::TestServer::decode(d.bytes)) trace.push_back(std::move(*m));
  }
  // Sends and lets the client read it in its next step.
  void send(const proto::ServerMessage& m) {
    s.send(m);
    // Waits for arrival, so the next step can't run ahead of the message.
    ASSERT_TRUE(c.readable());
  }
  void accept(const std::string& map, proto::PlayerRanks ranks = {}, bool ranked = false) {
    send(SM::ConnectAccepted{PlayerId(3), game::Team::Red, glm::vec3(1, 2, 3), 0.5f, map, ranks, {}, ranked});
  }
  void map_info(const Sha256& hash) { send(SM::MapInfo{"yard", game::Tick(1), hash}); }
  // Steps with the clock moved, a TickNotice before each so the connection counts as alive.
  void live_for(std::chrono::nanoseconds total, std::chrono::nanoseconds each) {
    // Rounds up to whole steps: 20 s by 4 s is five notices and five steps. Time-outs other than
    // the silence one can then be reached on their own.
    for (std::chrono::nanoseconds done{0}; done < total; done += each) {
      send(SM::TickNotice{game::Tick(9)});
      c.step(each);
    }
  }
  // Accepted on the yard, after a MapInfo when given, with a map load that never ends.
  void accept_loading(const Sha256* hash) {
    // MapInfo goes out ahead of the acceptance, so it reaches a client that is still handshaking.
    // A null hash leaves it out.
    if (hash) map_info(*hash);
    accept(kYard);
    // This one step takes in the acceptance. The stalled load must be put in place before another
    // step, which would begin the real one.
    c.step();
    stall_map_load();
  }
  // A map load that never resolves, in place of the one the next step would begin.
  void stall_map_load() {
    c.game.map_join.pending_map_load = Res<torvu::Model>(
        torvu::UntypedResource::new_pending(torvu::Uuid::new_v4(), torvu::ResourceKind::External));
    // The client's own start of a load is bypassed, so its start time is set here from the same
    // manual clock. The 90 s limit is measured from it.
    c.game.map_join.map_load_started_at = c.clock.fn()();
  }
  // Counts within `trace` as it stands: call `collect` first, and remember that a clear resets the
  // count.
  template <class T>
  usize sent() const {
    return std::ranges::count_if(
        trace, [](const proto::ClientMessage& m) { return std::holds_alternative<T>(m.value); });
  }
};

TEST(JoinWire, ConnectRepeatsKeepAlivesFollowEveryLoadingStepAndClientReadyRepeatsUntilTheBaseline) {
  JoinFolder data;
  Scripted x(data);
  ASSERT_NO_FATAL_FAILURE(x.connect());
  // 0.25 s is 48 steps and a little: every 49th step repeats Connect.
  std::vector<int> connect_steps{0};
  // Repeats fall on steps 49, 98 and 147; the next would be 196, so 150 steps hold exactly three.
  for (int i = 1; i <= 150; ++i) {
    x.c.step();
    // Collecting after every single step ties a repeated Connect to the step that sent it. The
    // sleep is real time for the datagram to arrive and doesn't move the client's clock.
    const usize before = x.sent<CM::Connect>();
    std::this_thread::sleep_for(1ms);
    x.collect();
    if (x.sent<CM::Connect>() > before) connect_steps.push_back(i);
  }
  EXPECT_EQ(connect_steps, (std::vector<int>{0, 49, 98, 147}));

  // An early MapInfo, twice (one reliable envelope resent), is used for the proof and logged once.
  const Sha256 yard = file_hash(kYard);
  x.send(SM::Reliable{7, proto::ServerMessage(SM::MapInfo{"yard", game::Tick(1), yard})});
  // The same envelope number, 7, marks this as a resend, so the count of one log line below shows
  // that the duplicate was discarded.
  x.send(SM::Reliable{7, proto::ServerMessage(SM::MapInfo{"yard", game::Tick(1), yard})});
  x.accept(kYard, proto::PlayerRanks{{7, 100}, {0, 0}}, true);
  x.c.step();
  ASSERT_EQ(x.c.game.game_state, GameState::LoadingMap);
  EXPECT_EQ(x.c.count("MapInfo received during Handshaking"), 1u);
  x.collect();
  // Drops the Connects and whatever the accepting step sent, so the counts below start with the
  // loading loop.
  x.trace.clear();

  int loading_steps = 0;
  // The cap of 4000 rounds at 2 ms, about 8 s of real time, turns a load that never ends into a
  // failure instead of a hang.
  while (x.c.game.game_state == GameState::LoadingMap && loading_steps < 4000) {
    // The clock stands still while the map really loads, so a slow machine can't set off a
    // time-out or a timed repeat.
    x.c.step(0ns);
    ++loading_steps;
    std::this_thread::sleep_for(2ms);
  }
  ASSERT_EQ(x.c.game.game_state, GameState::JoiningGame);
  std::this_thread::sleep_for(5ms);
  x.collect();
  // The step that finishes the load is counted too, so it must also have sent its frame list.
  EXPECT_EQ(x.sent<CM::InputFrames>(), static_cast<usize>(loading_steps)) << "one empty frame list per step";
  for (const auto& m : x.trace)
    if (const auto* frames = std::get_if<CM::InputFrames>(&m.value)) {
      EXPECT_TRUE(frames->frames.empty());
    }
  ASSERT_EQ(x.sent<CM::ClientReady>(), 1u);
  // ClientReady is the last message in the trace, behind the final frame list, and carries the
  // hash of the local file.
  EXPECT_EQ(std::get<CM::ClientReady>(x.trace.back().value).map_sha256, yard);

  x.trace.clear();
  // If 48 steps fall just short of 0.25 s, 96 fall just short of 0.5 s. Repeats come at steps 97
  // and 194, and a third would need 291.
  for (int i = 0; i < 200; ++i) x.c.step();
  std::this_thread::sleep_for(5ms);
  x.collect();
  EXPECT_EQ(x.sent<CM::ClientReady>(), 2u) << "every 0.5 s";
  EXPECT_EQ(x.c.count("ClientReady re-sent; still awaiting BaselineSnapshot"), 2u);

  // The baseline ends the join; what follows it in the same pass is the match's.
  proto::BaselineSnapshot base;
  base.tick = game::Tick(40);
  base.match_state.round_state = proto::RoundState::MatchEnd;
  base.match_state.mode = game::GameMode::Comp;
  base.match_state.round_number = 4;
  base.peer_money = {{PlayerId(5), 1200}};
  // All three messages are queued before the single step below, so the join ends and the match
  // takes over within one pass.
  x.s.send(base);
  x.s.send(SM::PlayerJoined{PlayerId(5), "Bob", "", {}, {}});
  x.send(SM::MoneyUpdate{PlayerId(3), 950, 150, proto::MoneyReason::KillReward});
  x.c.step();
  Game& g = x.c.game;
  ASSERT_EQ(g.game_state, GameState::Playing);
  EXPECT_EQ(g.match.game_phase, GamePhase::RoundEnd) << "the server's match end shows as a round end";
  EXPECT_EQ(g.match.round_number, 4u);
  // The rank line comes from the ranks {7, 100} in the acceptance, yet stands behind Bob's: it is
  // shown once the join is over.
  ASSERT_EQ(g.chat.chat_messages.size(), 2u);
  EXPECT_EQ(std::get<1>(g.chat.chat_messages[0]), "Bob joined the game") << "the match's roster rules";
  EXPECT_EQ(std::get<1>(g.chat.chat_messages[1]), "You are the #7 best player in the world (of 100)");
  EXPECT_EQ(g.roster.name_cache[PlayerId(5)], "Bob") << "the roster behind the baseline is kept";
  // 950 is the new total and 150 the change; the total is what gets stored.
  EXPECT_EQ(g.player.weapons.money, 950u);
  EXPECT_EQ(g.roster.peer_money[PlayerId(5)], 1200u);
}

TEST(JoinHostile, AServerNamedPathOutsideTheMapsIsRefusedWithItsReason) {
  JoinFolder data;
  // Opening a FIFO to read blocks until a writer appears, so the client has to look at the file
  // type before it opens the path. Without that check this case would hang.
  ASSERT_EQ(::mkfifo("data/maps/x.glb", 0600), 0);
  {
    std::ofstream big("data/maps/big.glb", std::ios::binary);
    // Seeking to the last byte and writing it makes a file 629,145,600 bytes long, which takes
    // little disk space where sparse files are supported. The enclosing scope closes it, so the
    // full size is visible to the client.
    big.seekp((600ll << 20) - 1);
    big.put('\0');
  }
  std::ofstream("data/maps/x.txt") << "text";
  struct Case {
    std::string path;
    const char* reason;
  };
  // The absolute path leads to the real yard map, so it is its form that gets refused and not a
  // missing file. The text file exists as well.
  const Case cases[] = {
      {"../x.glb", "not under data/maps/"},        {(data.path() / kYard).string(), "absolute"},
      {"data/maps/x.txt", "does not end in .glb"}, {"data/maps/x.glb", "not a regular file"},
      {"data/maps/big.glb", "more than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Scripted x(data);
    ASSERT_NO_FATAL_FAILURE(x.connect());
    x.accept(c.path);
    x.c.step();
    Game& g = x.c.game;
    EXPECT_EQ(g.game_state, GameState::ServerBrowser);
    EXPECT_FALSE(g.network);
    EXPECT_FALSE(g.map_join.pending_map_path);
    ASSERT_TRUE(g.menu.disconnect_notice);
    EXPECT_NE(g.menu.disconnect_notice->find(c.reason), std::string::npos) << *g.menu.disconnect_notice;
    EXPECT_EQ(x.c.count("Server named a map this client will not load"), 1u);
  }
}

// The name is the server's to choose, 64 KiB of it: every line and the notice show its first
// characters only.
TEST(JoinHostile, AMapPathOf64KiBIsCutInEveryLineAndInTheNotice) {
  JoinFolder data;
  Scripted x(data);
  ASSERT_NO_FATAL_FAILURE(x.connect());
  // The prefix and the ending are valid, so the path is not refused for either of those.
  x.accept("data/maps/" + std::string(64 << 10, 'a') + ".glb");
  x.c.step();
  EXPECT_EQ(x.c.game.game_state, GameState::ServerBrowser);
  EXPECT_EQ(x.c.count("Server named a map this client will not load"), 1u);
  usize longest = 0;
  // Checks the longest of all captured lines, not just the refusal, since another line could print
  // the path too.
  for (const auto& line : x.c.log.lines()) longest = std::max(longest, line.message.size());
  EXPECT_LT(longest, 1024u);
  ASSERT_TRUE(x.c.game.menu.disconnect_notice);
  EXPECT_LT(x.c.game.menu.disconnect_notice->size(), 1024u);
  // The ellipsis directly after the letters shows that the cut is marked.
  EXPECT_NE(x.c.game.menu.disconnect_notice->find("aaaa…"), std::string::npos);
}

TEST(JoinHostile, ABrokenOrMismatchedJoinReturnsAPlayerToTheMenusWithTheReason) {
  JoinFolder data;
  const Sha256 yard = file_hash(kYard);
  Sha256 other = yard;
  // Flipping every bit of the first byte guarantees a different hash, and the difference lies at
  // its start.
  other[0] ^= 0xff;
  struct Case {
    const char* name;
    // Takes a client that has sent its Connect to the point where its join has ended; the shared
    // checks follow in the loop.
    std::function<void(Scripted&)> run;
    GameState state;
    std::string notice;  // the beginning of it
  };
  const Case cases[] = {
      {"hash mismatch",
       [&](Scripted& x) {
         x.map_info(other);
         x.accept(kYard);
         x.c.step();
         x.c.wait_while(GameState::LoadingMap);
       },
       GameState::ServerBrowser,
       fmt::format(
           "FATAL: server reports map sha256 {} but local '{}' has sha256 {}. Pull the latest data/maps/",
           hex_short(other), kYard, hex_short(yard))},
      {"no MapInfo 5 s after the load",
       [&](Scripted& x) {
         x.accept(kYard);
         x.c.step();
         // Loads the real map with the clock held still, so the 5 s wait for MapInfo starts from a
         // known time.
         for (int i = 0; i < 4000 && !x.c.game.map_scene.map_loaded; ++i) {
           x.c.step(0ns);
           std::this_thread::sleep_for(2ms);
         }
         // 4 s is inside the limit and the next 2 s make 6 s. Notices keep arriving, so silence
         // can't be what ends the join.
         x.live_for(4s, 2s);
         EXPECT_EQ(x.c.game.game_state, GameState::LoadingMap) << "5 s are not up yet";
         x.live_for(2s, 2s);
       },
       GameState::ServerBrowser, "FATAL: server never sent MapInfo within 5 s of map-load completion"},
      {"a load past 90 s",
       [&](Scripted& x) {
         x.accept_loading(&yard);
         // 22 steps of 4 s reach 88 s, under the 90 s limit. One more gives 92 s, the figure in
         // the expected notice.
         x.live_for(88s, 4s);
         EXPECT_EQ(x.c.game.game_state, GameState::LoadingMap);
         x.live_for(4s, 4s);
       },
       GameState::ServerBrowser,
       "FATAL: map load 'data/maps/yard/map_baked.glb' still in progress after 92s"},
      {"a server silent after accepting",
       [&](Scripted& x) {
         x.accept_loading(&yard);
         x.live_for(20s, 4s);
         EXPECT_EQ(x.c.game.game_state, GameState::LoadingMap) << "a live server keeps the watchdog quiet";
         // No notice precedes this step, so the silence is counted from the last one `live_for`
         // sent.
         x.c.step(5s);
         EXPECT_EQ(x.c.game.game_state, GameState::LoadingMap) << "exactly 5 s is not yet silence";
         x.c.step(2ms);
       },
       GameState::MainMenu, "CONNECTION LOST\nNo response from 127.0.0.1:"},
      {"a server silent while the client waits for the baseline",
       [&](Scripted& x) {
         x.accept_loading(&yard);
         // Set by hand, because the stalled load would never lead to this state.
         x.c.game.game_state = GameState::JoiningGame;
         x.c.step(5001ms);
       },
       GameState::MainMenu, "CONNECTION LOST\nNo response from 127.0.0.1:"},
      {"a server that never answers the handshake",
       [&](Scripted& x) {
         x.c.step(5s);
         EXPECT_EQ(x.c.game.game_state, GameState::Handshaking) << "exactly 5 s is not yet silence";
         x.c.step(2ms);
         EXPECT_EQ(x.c.count("No packets from server in >5s, returning to main menu"), 1u);
       },
       GameState::MainMenu, "CONNECTION LOST\nNo response from 127.0.0.1:"},
      {"a rejection while handshaking",
       [&](Scripted& x) {
         x.send(SM::ConnectRejected{"Server full"});
         x.c.step();
       },
       GameState::ServerBrowser, "Server full"},
      {"a rejection while loading",
       [&](Scripted& x) {
         // No MapInfo is needed: the rejection ends the join before a hash could be compared.
         // Unlike a rejection while handshaking, it leads to the main menu.
         x.accept_loading(nullptr);
         x.send(SM::ConnectRejected{"You are banned from this server."});
         x.c.step();
       },
       GameState::MainMenu, "You are banned from this server."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted x(data);
    ASSERT_NO_FATAL_FAILURE(x.connect());
    c.run(x);
    Game& g = x.c.game;
    EXPECT_EQ(g.game_state, c.state);
    EXPECT_FALSE(g.network);
    EXPECT_FALSE(g.connection.my_player_id) << "the connection's state went with it";
    ASSERT_TRUE(g.menu.disconnect_notice);
    // Only the beginning is compared, because the rest may vary, such as the port after the
    // address.
    EXPECT_TRUE(g.menu.disconnect_notice->starts_with(c.notice)) << *g.menu.disconnect_notice;
  }
}

// Escape or Backspace on a join screen leaves at once: the server hears the goodbye, the main
// menu shows with no notice.
TEST(JoinHostile, EscapeOrBackspaceOnAJoinScreenLeavesForTheMainMenuAndSaysGoodbye) {
  JoinFolder data;
  const Sha256 yard = file_hash(kYard);
  struct Case {
    const char* name;
    std::function<void(Scripted&)> reach;
    GameState state;
    torvu::KeyCode key;
  };
  const Case cases[] = {
      {"connecting", [](Scripted&) {}, GameState::Handshaking, torvu::KeyCode::Escape},
      {"connecting, Backspace", [](Scripted&) {}, GameState::Handshaking, torvu::KeyCode::Backspace},
      {"loading the map", [&](Scripted& x) { x.accept_loading(&yard); }, GameState::LoadingMap,
       torvu::KeyCode::Escape},
      {"waiting for the baseline",
       [&](Scripted& x) {
         x.accept_loading(&yard);
         x.c.game.game_state = GameState::JoiningGame;
       },
       GameState::JoiningGame, torvu::KeyCode::Escape},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scripted x(data);
    ASSERT_NO_FATAL_FAILURE(x.connect());
    c.reach(x);
    ASSERT_EQ(x.c.game.game_state, c.state);
    x.collect();
    // Removes the earlier Connects, so that the goodbye can be checked as the sole message.
    x.trace.clear();
    auto context = x.c.e.context();
    // The event goes straight to the game and no step follows, so the state checked below is the
    // handler's own work.
    x.c.game.on_os_event(torvu::make_window_event(torvu::window_event::KeyboardInput{
                             torvu::PhysicalKey::named(c.key), torvu::ElementState::Pressed, std::nullopt, false}),
                         context);
    Game& g = x.c.game;
    EXPECT_EQ(g.game_state, GameState::MainMenu) << "at once, in the key's own event";
    EXPECT_EQ(g.menu.main_menu_selection, MainMenuOption::Play);
    EXPECT_FALSE(g.network);
    EXPECT_FALSE(g.connection.my_player_id);
    EXPECT_FALSE(g.map_join.pending_map_load) << "the map load is let go";
    EXPECT_FALSE(g.menu.disconnect_notice) << "the player chose to leave";
    ASSERT_TRUE(testing::readable(x.s.socket->native_handle(), 2000ms));
    // Gives any surplus message time to arrive, without which the count of one would prove little.
    std::this_thread::sleep_for(5ms);
    x.collect();
    ASSERT_EQ(x.trace.size(), 1u) << "the goodbye and nothing else";
    EXPECT_TRUE(std::holds_alternative<CM::Disconnect>(x.trace[0].value));
  }
}

TEST(JoinHostile, ABaselineBeforeTheClientsOwnClientReadyIsDropped) {
  JoinFolder data;
  Scripted x(data);
  ASSERT_NO_FATAL_FAILURE(x.connect());
  // With the load stalled the client can't have sent ClientReady, which is the condition under
  // test.
  x.accept_loading(nullptr);
  proto::BaselineSnapshot base;
  base.tick = game::Tick(12);
  x.send(base);
  x.c.step();
  EXPECT_EQ(x.c.game.game_state, GameState::LoadingMap);
  EXPECT_EQ(x.c.count("BaselineSnapshot (tick 12) before our ClientReady dropped"), 1u);
  EXPECT_EQ(x.c.count("Applying BaselineSnapshot"), 0u);
}

TEST(JoinHostile, AnAcceptanceWithANonFiniteSpawnIsDroppedByTheCheck) {
  JoinFolder data;
  Scripted x(data);
  ASSERT_NO_FATAL_FAILURE(x.connect());
  // Built by hand because `accept` has a fixed, finite spawn. One NaN coordinate is enough to have
  // the whole message dropped.
  x.send(SM::ConnectAccepted{PlayerId(3), game::Team::Red, glm::vec3(NAN, 0, 0), 0.0f, kYard, {}, {}, false});
  x.c.step();
  EXPECT_EQ(x.c.game.game_state, GameState::Handshaking);
  EXPECT_FALSE(x.c.game.connection.my_player_id);
}

TEST(JoinWhilePlaying, ARenewedAcceptanceWithoutAMapSetsAnObserverFreeAndLoadsTheMap) {
  JoinFolder data;
  Scripted x(data);
  ASSERT_NO_FATAL_FAILURE(x.connect());
  Game& g = x.c.game;
  g.spectating.observer = true;
  // Starts as false, so the true expected below must come from the acceptance.
  g.spectating.director_auto = false;
  // Forced without a map ever being loaded, which is why the log line at the end shows `?` as the
  // old map.
  g.game_state = GameState::Playing;
  x.accept(kYard);
  x.c.step();
  EXPECT_TRUE(g.spectating.director_auto);
  EXPECT_FLOAT_EQ(g.spectating.director_dwell_timer, 8.0f);
  EXPECT_EQ(g.spectating.spectator_mode, SpectatorMode::FreeRoam) << "nobody to follow";
  EXPECT_FALSE(g.spectating.spectated_player_id);
  EXPECT_EQ(g.game_state, GameState::LoadingMap);
  // After this one step the path is still pending; the load itself would begin in a later step.
  EXPECT_EQ(g.map_join.pending_map_path, kYard);
  const auto conn = x.c.log.messages(Level::Info, "client::game_net_conn");
  EXPECT_NE(std::ranges::find(conn, "Connected! Player ID: 3, Team: Red, Map: " + kYard + ", Ranked: false"),
            conn.end());
  EXPECT_NE(std::ranges::find(conn, "Server changed map: ? -> " + kYard), conn.end());
}

}  // namespace
}  // namespace varlen::client::join_test
