/*
 * Drives a real NetworkClient against a UDP test server on loopback, and tests its helpers for
 * envelopes, sequence numbers and traffic statistics directly. Most tests connect, let the server
 * read the Connect (which also teaches it the client's address), then send in either direction and
 * look at the messages, the counters and the captured log. Time comes from a manual clock or from
 * explicit time points, so timeouts, warning limits and one-second windows move only when a test
 * moves them. Waits on the sockets themselves use real time.
 */
#include "client/net/network_client.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <cctype>
#include <memory>
#include <set>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "game/build_id.hpp"
#include "game/log.hpp"
#include "game/protocol/reliable.hpp"
#include "torvu-core/task_pool.hpp"
#include "net_test_support.hpp"

namespace varlen::client {
namespace network_client_test {

using namespace testing;
using CM = proto::ClientMessage;
using SM = proto::ServerMessage;
using game::log::CaptureSink;
using game::log::Level;

// Narrows captured lines to those of the client, so warnings logged under another target cannot
// change the counts.
constexpr std::string_view kTarget = "client::network_client";

// Dereferences the result unchecked, so it is meant for messages that the encoder accepts.
std::vector<u8> framed(const SM& m) { return *proto::NetworkSocket::serialize_message(m); }

// ---- Connect ------------------------------------------------------------------------------------------

TEST(NetworkClientConnect, SendsOneConnectWithItsSixFieldsAndTheBuildId) {
  // Binding to port 0 makes the system choose a free port, so the client must take the address
  // from the server and not from a constant.
  TestServer server;
  ASSERT_TRUE(server.ok()) << server.error;
  // The quotes inside the name show that it travels as plain data.
  auto client = NetworkClient::connect(server.address(), "Ann \"A\"", game::Team::Blue, "c0ffee",
                                       "02:00:00:00:00:01", true);
  ASSERT_TRUE(client) << client.error().to_string();
  auto m = server.next_message();
  ASSERT_TRUE(m);
  const auto* c = std::get_if<CM::Connect>(&m->value);
  ASSERT_NE(c, nullptr) << m->name();
  // The caller passes no build id; the client adds game::build_id() itself, between the client's
  // id and the hardware address.
  EXPECT_EQ(*c, (CM::Connect{"Ann \"A\"", game::Team::Blue, "c0ffee", std::string(game::build_id()),
                             "02:00:00:00:00:01", true}));
  // Twelve lowercase hexadecimal digits are required, so upper case fails even where the length is
  // right.
  ASSERT_EQ(c->build_id.size(), 12u);
  EXPECT_TRUE(
      std::ranges::all_of(c->build_id, [](char ch) { return std::isxdigit(ch) && !std::isupper(ch); }));
  EXPECT_TRUE(server.drain().empty()) << "one Connect, sent once";
  EXPECT_EQ(client->stats().sent_bytes.size(), 1u);
}

TEST(NetworkClientConnect, AnAddressThatIsNotAnIpLiteralWithAPortIsInvalidInput) {
  // In order: a host name, a missing port, an IPv6 address without brackets, a port above 65535
  // and an empty string. None of them may lead to a name lookup or a default port.
  for (std::string_view address : {"localhost:27015", "127.0.0.1", "::1:27015", "127.0.0.1:99999", ""}) {
    auto client = NetworkClient::connect(address, "Ann", game::Team::Red, "c", "", false);
    ASSERT_FALSE(client) << address;
    EXPECT_EQ(client.error().kind, proto::NetError::Kind::InvalidInput) << address;
  }
}

// The client's socket is aimed at the server; a Connect sent before the server was up comes back
// refused, and the system reports that once, on the next read or send. Neither may fail for it:
// the next datagram still leaves, and nothing is logged.
TEST(NetworkClientConnect, ARefusalFromAServerNotYetUpIsNeitherAFailedReadNorALostSend) {
  // The pending error is delivered to whichever socket call comes next, so both orders are run: a
  // send first, then a read first.
  for (const bool read_first : {false, true}) {
    std::string address;
    {
      // The server lives just for this block. Its destruction frees the port, which leaves an
      // address where nobody listens but which can be bound again below.
      TestServer gone;
      ASSERT_TRUE(gone.ok()) << gone.error;
      address = gone.address();
    }
    CaptureSink log;
    ManualNetClock clock;
    // Succeeds although nobody listens, as UDP has no handshake; the Connect simply leaves.
    auto client = NetworkClient::connect(address, "Ann", game::Team::Red, "c", "", false, {}, clock.fn());
    ASSERT_TRUE(client) << client.error().to_string();
    // No events are asked for, because poll reports POLLERR regardless. Waiting for it makes sure
    // the refusal has arrived before the test goes on.
    pollfd refused{client->native_handle(), 0, 0};
    ASSERT_EQ(::poll(&refused, 1, 2000), 1) << "the refusal came back";
    ASSERT_TRUE(refused.revents & POLLERR);
    // Binds the very address the client is aimed at, so the next datagram can arrive without a new
    // client.
    TestServer server(address);
    ASSERT_TRUE(server.ok()) << server.error;
    if (read_first) {
      EXPECT_TRUE(client->receive_all().empty()) << "read first";
    }
    client->send(CM::SetReady{true});
    // The Connect went to the closed port, so the first thing the new server sees must be
    // SetReady. Had the send been used up by the pending error, nothing would arrive.
    const auto m = server.next_message();
    ASSERT_TRUE(m) << "read first: " << read_first;
    EXPECT_TRUE(std::holds_alternative<CM::SetReady>(m->value)) << m->name();
    EXPECT_TRUE(log.messages(Level::Warn, kTarget).empty()) << "read first: " << read_first;
  }
}

// An IPv6 server is reached from a socket of its own family (an IPv4 socket could never send to it).
TEST(NetworkClientConnect, RoundTripsWithAnIpv6Server) {
  // A machine without an IPv6 loopback cannot bind this address, and the test is then skipped, not
  // failed.
  TestServer server("[::1]:0");
  if (!server.ok()) GTEST_SKIP() << "no IPv6 loopback here: " << server.error;
  ManualNetClock clock;
  auto client =
      NetworkClient::connect(server.address(), "Ann", game::Team::Red, "c", "", false, {}, clock.fn());
  ASSERT_TRUE(client) << client.error().to_string();
  EXPECT_TRUE(client->local_address().is_ipv6());
  // Has to come before server.send, which answers the address of the last datagram received.
  auto connect = server.next_message();
  ASSERT_TRUE(connect);
  EXPECT_TRUE(std::holds_alternative<CM::Connect>(connect->value));
  server.send(SM::TickNotice{game::Tick(7)});
  ASSERT_TRUE(readable(client->native_handle(), 2000ms));
  const auto got = client->receive_all();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], SM(SM::TickNotice{game::Tick(7)}));
}

// ---- Reliable sends -----------------------------------------------------------------------------------

// The step counts at which the envelope goes out, the first send at step 0: the timer starts at
// 0.10 s, is set to 0.05 s after each resend (the overshoot is not carried), and the entry leaves
// after its 7th resend.
TEST(NetworkClientReliable, ResendScheduleAtEachStep) {
  // A case gives the length of an update and the steps at which a datagram must arrive. With 1/192
  // s, 20 steps make 0.104 s and pass the first 0.10 s; after that 10 steps make 0.052 s and pass
  // 0.05 s. With 0.03 s it takes 4 steps (0.12 s), then 2 each time (0.06 s). Eight sends are the
  // first one and seven resends.
  struct Case {
    f32 dt;
    std::vector<int> sends;
  };
  const Case cases[] = {
      {1.0f / 192.0f, {0, 20, 30, 40, 50, 60, 70, 80}},  // 0.104 s, 0.156 s, ... 0.417 s
      {0.05f, {0, 2, 3, 4, 5, 6, 7, 8}},                 // 0.10, 0.15 ... 0.40 s exactly
      {0.1f, {0, 1, 2, 3, 4, 5, 6, 7}},
      {0.03f, {0, 4, 6, 8, 10, 12, 14, 16}},
      {0.25f, {0, 1, 2, 3, 4, 5, 6, 7}},  // one resend per update, however long
      {0.0f, {0}},                        // no time passes: no resend
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "dt " << c.dt);
    Connected net;
    ASSERT_TRUE(net.client);
    net.client->send_reliable(CM::Chat{"gg", false});
    std::vector<int> sends;
    std::optional<std::vector<u8>> first;
    // Step 0 looks at the first send before any time has passed; later steps advance the resend
    // timers once each.
    for (int step = 0; step <= 100; ++step) {
      if (step > 0) net.client->tick_resends(c.dt);
      const bool expected = std::ranges::find(c.sends, step) != c.sends.end();
      if (expected) {
        // Waits for an expected datagram, as loopback delivery may take a moment; a missing one
        // ends the test here.
        auto d = net.server.next();
        ASSERT_TRUE(d) << "nothing at step " << step;
        sends.push_back(step);
        if (!first) first = d->bytes;
        // The envelope keeps its number across resends, which is how a receiver can recognise the
        // repeat.
        EXPECT_EQ(d->bytes, *first) << "a resend repeats the same bytes";
      }
      for (const auto& extra : net.server.drain()) {
        (void)extra;
        // Notes the step a second time, or at a place where none was expected, so that the
        // comparison of the two lists fails.
        sends.push_back(step);
      }
    }
    EXPECT_EQ(sends, c.sends);
    ASSERT_TRUE(first);
    auto envelope = TestServer::decode(*first);
    ASSERT_TRUE(envelope);
    // The first reliable message of a connection carries number 0.
    EXPECT_EQ(*envelope, CM(CM::Reliable{0, CM(CM::Chat{"gg", false})}));
    // The entry is gone after the seventh resend, whether or not anything answered. With dt 0 its
    // timer does not run and it stays queued.
    EXPECT_EQ(net.client->pending_reliable().size(), c.dt > 0.0f ? 0u : 1u);
    // The manual clock stands still throughout, so no entry leaves the one-second window and the
    // count is the total.
    EXPECT_EQ(net.client->stats().sent_bytes.size(), 1u + c.sends.size()) << "Connect and every transmission";
  }
}

TEST(NetworkClientReliable, AMessageThatCannotBeWrappedUsesUpItsNumberAndQueuesNothing) {
  Connected net;
  ASSERT_TRUE(net.client);
  CaptureSink log;
  // An envelope may not contain another, so the encoder refuses this and the client logs it and
  // sends nothing.
  net.client->send_reliable(CM::Reliable{5, CM(CM::SetReady{true})});  // would nest
  EXPECT_TRUE(net.client->pending_reliable().empty());
  // Number 0 is spent on the refused message, so the next good one goes out as 1 and leaves a gap.
  EXPECT_EQ(net.client->next_reliable_seq(), 1u);
  EXPECT_EQ(log.messages(Level::Warn, kTarget).size(), 1u);
  EXPECT_TRUE(log.contains("Failed to serialize reliable message: "));

  net.client->send_reliable(CM::SetReady{true});
  auto m = net.server.next_message();
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, CM(CM::Reliable{1, CM(CM::SetReady{true})}));
  EXPECT_TRUE(net.server.drain().empty()) << "the refused message never went out";
}

TEST(NetworkClientReliable, SequenceNumbersCountUpAndWrapToZero) {
  // Starts two below 2^32, so the third number taken is the one after the wrap.
  ReliableSequence seq(4294967294u);
  EXPECT_EQ(seq.take(), 4294967294u);
  EXPECT_EQ(seq.take(), 4294967295u);
  EXPECT_EQ(seq.take(), 0u);
  EXPECT_EQ(seq.take(), 1u);

  Connected net;
  ASSERT_TRUE(net.client);
  // Three sends in a row are read back in order, which relies on loopback keeping the order of
  // datagrams.
  for (int i = 0; i < 3; ++i) net.client->send_reliable(CM::Chat{std::to_string(i), false});
  for (u32 i = 0; i < 3; ++i) {
    auto m = net.server.next_message();
    ASSERT_TRUE(m);
    const auto* envelope = std::get_if<CM::Reliable>(&m->value);
    ASSERT_NE(envelope, nullptr);
    EXPECT_EQ(envelope->seq, i);
  }
}

// ---- Receiving
// ---------------------------------------------------------------------------------------------

TEST(NetworkClientReceive, ADatagramFromAnotherAddressIsIgnoredAndDoesNotCountAsLife) {
  Connected net;
  ASSERT_TRUE(net.client);
  // The clock stands at the moment of creation, so a fresh client counts as just heard from.
  const NetClock::time_point created = net.client->last_recv();
  // Moves time on, so that a datagram wrongly taken as a sign of life would change last_recv
  // visibly.
  net.clock.advance(3s);

  TestServer stranger;
  // The stranger has received nothing and so knows no client; it is given the address by hand, as
  // send requires one.
  stranger.client = net.server.client;
  stranger.send(SM::TickNotice{game::Tick(1)});
  // The system discards it (the client's socket is aimed at the server) or the client does; had
  // it reached the client, it would also come before the server's datagram below.
  EXPECT_TRUE(net.client->receive_all().empty());
  EXPECT_EQ(net.client->last_recv(), created);
  EXPECT_TRUE(net.client->stats().recv_bytes.empty());

  net.server.send(SM::TickNotice{game::Tick(2)});
  ASSERT_TRUE(net.client_readable());
  const auto got = net.client->receive_all();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], SM(SM::TickNotice{game::Tick(2)}));
  // The datagram from the real server moves last_recv three seconds forward to the current time.
  EXPECT_EQ(net.client->last_recv(), net.clock.now());
}

// The server answers a Ping from any address, also from one it has dropped: a Pong is passed on
// for the round trip but tells nothing of the connection.
TEST(NetworkClientReceive, APongIsPassedOnButIsNoSignOfTheConnection) {
  Connected net;
  ASSERT_TRUE(net.client);
  const NetClock::time_point created = net.client->last_recv();
  net.clock.advance(3s);
  // The Pong comes from the right address and is delivered, so what is tested is the kind of
  // message and not its origin.
  net.server.send(SM::Pong{1, 10, "yard", {}});
  ASSERT_TRUE(net.client_readable());
  const auto got = net.client->receive_all();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<SM::Pong>(got[0].value));
  EXPECT_EQ(net.client->last_recv(), created);

  // Sent together with a notice: both are passed on, and it is the notice that renews last_recv.
  net.server.send(SM::Pong{1, 10, "yard", {}});
  net.server.send(SM::TickNotice{game::Tick(2)});
  ASSERT_TRUE(net.client_readable());
  EXPECT_EQ(net.client->receive_all().size(), 2u);
  EXPECT_EQ(net.client->last_recv(), net.clock.now());
}

// Junk from the server's address (which anyone can forge) must not hold back the good datagrams
// behind it until later updates.
TEST(NetworkClientReceive, GarbageBetweenGoodDatagramsIsSkippedAndTheGoodOnesArriveInTheSamePass) {
  Connected net;
  ASSERT_TRUE(net.client);
  CaptureSink log;
  // Fails at the first stage, decompression; the two other pieces of junk are framed correctly and
  // fail later, when the message is decoded.
  const std::vector<u8> not_lz4 = {0xFF, 0xFF, 0xFF, 0xFF, 0x10, 'a'};
  const std::vector<u8> bad_variant = proto::NetworkSocket::frame_encoded(std::vector<u8>{0xFF, 0, 0, 0});
  // An envelope inside an envelope, which the encoder refuses to make: the outer index and
  // number, then a complete envelope.
  std::vector<u8> nested = {49, 0, 0, 0, 9, 0, 0, 0};
  const auto inner = *proto::encode_server_message(SM::Reliable{10, SM(SM::TickNotice{game::Tick(1)})});
  nested.insert(nested.end(), inner.begin(), inner.end());

  // Junk lies between good datagrams and in front of the last one, so a reader that stops at the
  // first failure would return fewer than three messages.
  net.server.send(SM::TickNotice{game::Tick(1)});
  net.server.send_raw(not_lz4);
  net.server.send(SM::TickNotice{game::Tick(2)});
  net.server.send_raw(bad_variant);
  net.server.send_raw(proto::NetworkSocket::frame_encoded(nested));
  net.server.send(SM::GameState{});
  ASSERT_TRUE(net.client_readable());

  const auto got = net.client->receive_all();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0], SM(SM::TickNotice{game::Tick(1)}));
  EXPECT_EQ(got[1], SM(SM::TickNotice{game::Tick(2)}));
  EXPECT_TRUE(std::holds_alternative<SM::GameState>(got[2].value));
  EXPECT_EQ(net.client->stats().recv_bytes.size(), 3u) << "only what decoded is counted";
  // Of the three good messages only the GameState is a snapshot; the notices count as traffic but
  // not as snapshot arrivals.
  EXPECT_EQ(net.client->stats().snapshot_arrivals.size(), 1u);
  EXPECT_TRUE(log.contains("Failed to decompress message (6 wire bytes): "));
  EXPECT_TRUE(log.contains("Failed to deserialize message: "));
}

// A read's datagrams decoded on several threads come out as the serial decoder makes them, in
// arrival order, counted in that order, the junk among them warned of and skipped: with no pool,
// with a pool of one thread and with several, straight from the socket and through a conditioner.
TEST(NetworkClientReceive, DatagramsDecodedOnAPoolArriveAsDecodedOneByOneInTheirOrder) {
  // With all its numbers at zero the conditioner must hand everything on in the same receive_all
  // call and in arrival order, because one call is compared with the whole expected list.
  const game::NetSimProfile no_delay{"none", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  std::vector<std::vector<u8>> sent;
  // The branches are tried in this order, so a number that fits two takes the first: 20 is junk,
  // not a Pong. Eight numbers leave 5 when divided by 11 and seven others leave 7 when divided by
  // 13; these 15 are junk, and 90 - 15 = 75 must decode.
  for (u32 i = 0; i < 90; ++i) {
    if (i % 11 == 5) {
      sent.push_back({0xFF, 0xFF, 0xFF, 0xFF, 0x10, static_cast<u8>(i)});
      continue;
    }
    if (i % 13 == 7) {
      sent.push_back(proto::NetworkSocket::frame_encoded(std::vector<u8>{0xFF, 0, 0, static_cast<u8>(i)}));
      continue;
    }
    if (i % 17 == 3) {
      sent.push_back(framed(SM::Pong{static_cast<u8>(i), 10, "yard", {}}));
      continue;
    }
    if (i % 3 != 0) {
      sent.push_back(framed(SM::TickNotice{game::Tick(i)}));
      continue;
    }
    SM::GameState state{.players = {}, .tick = game::Tick(i)};
    // Snapshots grow with i, from 150 players at 0 to 193 at 87, so the pieces of work differ in
    // size and threads may finish them out of order.
    for (u32 p = 0; p < 150 + i / 2; ++p) {
      proto::NetworkPlayer player;
      player.id = game::PlayerId(p + 1);
      player.name = fmt::format("Player{}x{}", p * 7919u % 1000u, i);
      player.position = {0.37f * static_cast<f32>(p), 1.0f, -0.11f * static_cast<f32>(i)};
      player.rotation = glm::normalize(glm::quat(1.0f, 0.1f * static_cast<f32>(p % 7), 0.2f, 0.05f * i));
      state.players.push_back(player);
    }
    sent.push_back(framed(SM(std::move(state))));
  }
  std::vector<SM> expected;
  std::vector<u32> expected_sizes;
  // The serial decoder provides the reference; what it refuses is left out of both lists, so they
  // stay in step.
  for (const auto& bytes : sent)
    if (auto m = proto::decode_server_datagram(bytes)) {
      expected.push_back(std::move(*m));
      // The size on the wire, before decompression, which is what the client is expected to count.
      expected_sizes.push_back(static_cast<u32>(bytes.size()));
    }
  ASSERT_EQ(expected.size(), 75u);
  // Measures the first 64 datagrams without the largest of them. If the made-up traffic became
  // smaller than 32 KiB by that measure, the pool might go unused and the comparison would prove
  // nothing.
  usize first_read_bytes = 0, largest = 0;
  for (usize i = 0; i < 64; ++i) {
    first_read_bytes += sent[i].size();
    largest = std::max(largest, sent[i].size());
  }
  ASSERT_GE(first_read_bytes - largest, usize(32) << 10) << "enough to be decoded on the pool";

  const usize snapshots =
      std::ranges::count_if(expected, [](const SM& m) { return std::holds_alternative<SM::GameState>(m.value); });

  for (const usize threads : {0, 1, 4}) {
    for (const bool conditioned : {false, true}) {
      SCOPED_TRACE(fmt::format("{} pool threads, conditioner {}", threads, conditioned));
      // Declared before the client, so it is destroyed after it. Zero threads means a null
      // pointer, which is the path without a pool.
      const auto pool = threads > 0 ? std::make_unique<torvu::TaskPool>(threads) : nullptr;
      Connected net(conditioned ? std::optional(ConditionerSettings{no_delay, 1}) : std::nullopt);
      ASSERT_TRUE(net.client);
      CaptureSink log;
      // Separates the time of arrival from that of creation; otherwise the check of last_recv
      // would hold even if nothing had set it.
      net.clock.advance(1s);
      for (const auto& bytes : sent) net.server.send_raw(bytes);
      ASSERT_TRUE(net.client_readable());
      const auto got = net.client->receive_all(pool.get());
      EXPECT_EQ(got, expected);
      std::vector<u32> sizes;
      // Reads the sizes in the order they were counted, which must be arrival order and not the
      // order in which threads finished.
      for (const auto& [at, bytes] : net.client->stats().recv_bytes) sizes.push_back(bytes);
      EXPECT_EQ(sizes, expected_sizes);
      EXPECT_EQ(net.client->stats().snapshot_arrivals.size(), snapshots);
      EXPECT_EQ(net.client->last_recv(), net.clock.now());
      // Fifteen pieces of junk give two lines, as the clock stands still and each kind may warn
      // once a second.
      EXPECT_EQ(log.messages(Level::Warn, kTarget).size(), 2u) << "one line each for the two kinds of junk";
    }
  }
}

TEST(NetworkClientReceive, AFloodOfJunkWarnsOnceASecondWithTheCountHeldBack) {
  Connected net;
  ASSERT_TRUE(net.client);
  CaptureSink log;
  const std::vector<u8> junk = {1, 2, 3};
  // Forty equal failures at one instant: the first is logged and 39 are held back, the number
  // expected in the next line.
  for (int i = 0; i < 40; ++i) net.server.send_raw(junk);
  ASSERT_TRUE(net.client_readable());
  EXPECT_TRUE(net.client->receive_all().empty());
  EXPECT_EQ(log.messages(Level::Warn, kTarget).size(), 1u);

  // Exactly one second is enough for the next warning, but a line is written only when there is
  // another failure to report.
  net.clock.advance(1s);
  net.server.send_raw(junk);
  ASSERT_TRUE(net.client_readable());
  (void)net.client->receive_all();
  const auto lines = log.messages(Level::Warn, kTarget);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1],
            "Failed to decompress message (3 wire bytes): LZ4 decompression failed: the datagram ended "
            "before its length prefix (39 more held back)");
}

// A profile with jitter and reordering, and one seed: the same traffic is delivered at the same
// instants in the same order on every run.
TEST(NetworkClientReceive, ASeededConditionerDelaysAndReordersTheSameWayEveryRun) {
  // The first number, 40, is the round trip in milliseconds; half of it, 20, is the least delay
  // expected of a delivery below.
  const game::NetSimProfile profile{"test", 40.0f, 8.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f};
  auto run = [&](u64 seed) {
    // Each run has its own client, server and clock, so the seed is what distinguishes one run
    // from another.
    Connected net(ConditionerSettings{profile, seed});
    std::vector<std::pair<int, u64>> deliveries;  // (millisecond, tick)
    if (!net.client) return deliveries;
    for (u64 i = 0; i < 30; ++i) net.server.send(SM::TickNotice{game::Tick(i)});
    // Every datagram into the conditioner at one instant.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    // All 30 datagrams must be taken in before the manual clock moves. One that arrived late would
    // be given a later start, and the runs would differ by the machine's speed. The deadline uses
    // real time, so a lost datagram cannot hang the loop.
    while (net.client->net_sim()->stats().ingested < 30 && std::chrono::steady_clock::now() < deadline) {
      readable(net.client->native_handle(), 10ms);
      for (const auto& m : net.client->receive_all())
        deliveries.emplace_back(0, std::get<SM::TickNotice>(m.value).tick.value);
    }
    EXPECT_EQ(net.client->net_sim()->stats().ingested, 30u);
    // Steps of one millisecond record when each message comes out. Three hundred of them must be
    // enough to empty the conditioner, as the caller expects 30 deliveries.
    for (int ms = 1; ms <= 300; ++ms) {
      net.clock.advance(1ms);
      for (const auto& m : net.client->receive_all())
        deliveries.emplace_back(ms, std::get<SM::TickNotice>(m.value).tick.value);
    }
    return deliveries;
  };
  const auto first = run(0);
  // Exactly 30 means that nothing was lost, doubled or still held.
  ASSERT_EQ(first.size(), 30u);
  EXPECT_EQ(run(0), first) << "seed 0 stands for one fixed seed";
  EXPECT_EQ(run(kDefaultConditionerSeed), first);
  EXPECT_GE(first.front().first, 20) << "half the round trip at least";
  // Ticks were sent in rising order, so a list that is not sorted by tick proves that some
  // overtook others.
  EXPECT_FALSE(std::ranges::is_sorted(first, {}, [](const auto& d) { return d.second; })) << "some reordered";
  EXPECT_NE(run(12345), first) << "another seed, another schedule";
}

// ---- Release
// --------------------------------------------------------------------------------------------------

TEST(NetworkClientRelease, ReleasingTheClientSaysDisconnectOnceAndDropsUnsentResends) {
  Connected net;
  ASSERT_TRUE(net.client);
  net.client->send_reliable(CM::Chat{"bye", false});
  // Takes the chat off the socket, so that the next datagram read is the one sent at release.
  ASSERT_TRUE(net.server.next());
  {
    // The moved-from client is destroyed first, by reset, and `moved` at the end of the block. If
    // both spoke, drain below would find a second Disconnect.
    NetworkClient moved = std::move(*net.client);
    net.client.reset();  // the moved-from client says nothing
  }
  auto m = net.server.next_message();
  ASSERT_TRUE(m);
  EXPECT_TRUE(std::holds_alternative<CM::Disconnect>(m->value)) << m->name();
  // Also shows that the chat still waiting for its resends is dropped with the client and not
  // flushed.
  EXPECT_TRUE(net.server.drain().empty());
}

TEST(NetworkClientRelease, AssigningOverAClientReleasesTheOldOne) {
  TestServer old_server, new_server;
  auto client = NetworkClient::connect(old_server.address(), "Ann", game::Team::Red, "c", "", false);
  ASSERT_TRUE(client);
  // Both Connects are read before the assignment, so whatever arrives later was caused by it.
  ASSERT_TRUE(old_server.next());
  auto other = NetworkClient::connect(new_server.address(), "Ann", game::Team::Red, "c", "", false);
  ASSERT_TRUE(other);
  ASSERT_TRUE(new_server.next());
  *client = std::move(*other);
  auto m = old_server.next_message();
  ASSERT_TRUE(m);
  EXPECT_TRUE(std::holds_alternative<CM::Disconnect>(m->value));
  // The connection that was moved in goes on, so its server must hear nothing; a Disconnect here
  // would end the session just taken over.
  EXPECT_TRUE(new_server.drain().empty());
  // Shows that the assigned client really sends through the new connection.
  client->send(CM::SetReady{true});
  m = new_server.next_message();
  ASSERT_TRUE(m);
  EXPECT_TRUE(std::holds_alternative<CM::SetReady>(m->value));
}

// ---- Envelopes
// -----------------------------------------------------------------------------------------------

TEST(OpenEnvelope, EachNumberOnceWithin256AndPlainMessagesAlways) {
  const SM notice = SM::TickNotice{game::Tick(3)};
  // The same inner message under any number, so a refusal can come from the number alone.
  auto envelope = [&](u32 seq) { return SM(SM::Reliable{seq, notice}); };
  struct Case {
    std::string_view what;
    std::vector<SM> received;
    usize dispatched;
  };
  // Number 1, then 256 others (100 to 355), then 1 again. By then it has been forgotten, so it is
  // dispatched once more: 1 + 256 + 1 = 258.
  std::vector<SM> twice_apart = {envelope(1)};
  for (u32 i = 0; i < 256; ++i) twice_apart.push_back(envelope(100 + i));
  twice_apart.push_back(envelope(1));
  // One number fewer in between, so 1 is still remembered and its repeat is refused: 1 + 255 =
  // 256.
  std::vector<SM> within = {envelope(1)};
  for (u32 i = 0; i < 255; ++i) within.push_back(envelope(100 + i));
  within.push_back(envelope(1));
  const Case cases[] = {
      {"twice", {envelope(1), envelope(1)}, 1},
      {"255 others between", within, 256},
      {"256 others between", twice_apart, 258},
      {"plain message twice", {notice, notice}, 2},
      {"nested envelope", {SM(SM::Reliable{1, envelope(2)})}, 0},
  };
  for (const Case& c : cases) {
    // A new receiver per case, as the numbers seen in one case would refuse those of the next.
    proto::ReliableReceiver seen;
    usize dispatched = 0;
    for (const SM& m : c.received) {
      auto opened = open_envelope(m, seen);
      // Nothing is returned for a repeat or for a nested envelope, and neither counts as
      // dispatched.
      if (!opened) continue;
      ++dispatched;
      EXPECT_EQ(*opened, notice) << c.what << ": the inner message takes the envelope's place";
    }
    EXPECT_EQ(dispatched, c.dispatched) << c.what;
  }
}

// ---- Traffic windows
// ----------------------------------------------------------------------------------------

TEST(NetStats, SnapshotRatesJitterAndLoss) {
  // A case lists gaps, so n gaps stand for n + 1 arrivals. Loss is measured against 192 snapshots
  // a second: 96 arrivals give 50 %, and 250 give 0 and not a negative figure. Jitter is the
  // longest gap minus the shortest after a tenth of the gaps, rounded down, is taken off each end.
  struct Case {
    std::string_view what;
    std::vector<f64> intervals_ms;  // between consecutive snapshot arrivals
    f32 jitter_ms;
    f32 loss_pct;
  };
  auto even = [](usize n, f64 ms) { return std::vector<f64>(n, ms); };
  // Takes the vector by value, so the case's base list is changed in a copy. With ten gaps one is
  // trimmed at each end: 1 and 30 go, and if a 2 is present the rest runs from 2 to 5, a jitter of
  // 3.
  auto with = [](std::vector<f64> v, std::initializer_list<std::pair<usize, f64>> set) {
    for (auto [i, ms] : set) v[i] = ms;
    return v;
  };
  // Puts n low gaps in front and n high ones behind. For 191 gaps, 19 are trimmed at each end but
  // 20 are set, so one 4 and one 7 remain and give 3.
  auto ends = [](std::vector<f64> v, usize n, f64 low, f64 high) {
    std::fill_n(v.begin(), n, low);
    std::fill_n(v.end() - static_cast<std::ptrdiff_t>(n), n, high);
    return v;
  };
  const Case cases[] = {
      {"2 arrivals", {30.0}, 0.0f, 100.0f * (1.0f - 2.0f / 192.0f)},
      {"3 arrivals, nothing trimmed", {5.0, 9.0}, 4.0f, 100.0f * (1.0f - 3.0f / 192.0f)},
      {"11 arrivals, the extremes trimmed", with(even(10, 5.0), {{3, 1.0}, {7, 30.0}}), 0.0f,
       100.0f * (1.0f - 11.0f / 192.0f)},
      {"11 arrivals, the next ones kept", with(even(10, 5.0), {{3, 1.0}, {4, 2.0}, {7, 30.0}}), 3.0f,
       100.0f * (1.0f - 11.0f / 192.0f)},
      {"96 arrivals", even(95, 10.0), 0.0f, 50.0f},
      {"192 arrivals, 19 trimmed at each end", ends(even(191, 5.0), 20, 4.0, 7.0), 3.0f, 0.0f},
      {"250 arrivals", even(249, 4.0), 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    NetStats stats;
    NetClock::time_point t = NetClock::time_point{} + 1h;
    // The first arrival has no gap before it and is counted before the loop.
    stats.count_received(t, 100, true);
    for (f64 ms : c.intervals_ms) {
      t += std::chrono::duration_cast<NetClock::duration>(std::chrono::duration<f64, std::milli>(ms));
      stats.count_received(t, 100, true);
    }
    // Taken at the last arrival. The longest case spans 249 × 4 = 996 ms, less than the window, so
    // no arrival has aged out of a rate.
    const NetStatsSnapshot s = stats.snapshot(t);
    const f32 n = static_cast<f32>(c.intervals_ms.size() + 1);
    EXPECT_EQ(s.snapshots_per_sec, n) << c.what;
    EXPECT_EQ(s.recv_packets_per_sec, n) << c.what;
    EXPECT_EQ(s.recv_bytes_per_sec, 100.0f * n) << c.what;
    EXPECT_NEAR(s.snapshot_jitter_ms, c.jitter_ms, 1e-3) << c.what;
    EXPECT_NEAR(s.snapshot_loss_pct, c.loss_pct, 1e-3) << c.what;
  }
}

TEST(NetStats, KeepsExactlyOneSecond) {
  NetStats stats;
  const NetClock::time_point t0 = NetClock::time_point{} + 1h;
  // Pairs of entries one nanosecond apart straddle the edge of the window, so the two snapshots
  // below differ by exactly one of each.
  stats.count_sent(t0, 10);
  stats.count_sent(t0 + 1ns, 20);
  stats.count_received(t0, 30, true);
  stats.count_received(t0 + 1ns, 40, false);

  NetStatsSnapshot s = stats.snapshot(t0 + 1s);
  EXPECT_EQ(s.sent_packets_per_sec, 2.0f) << "an entry exactly one second old stays";
  EXPECT_EQ(s.sent_bytes_per_sec, 30.0f);
  EXPECT_EQ(s.recv_packets_per_sec, 2.0f);
  EXPECT_EQ(s.snapshots_per_sec, 1.0f);

  // The entries at t0 are now older than a second: of 10 + 20 bytes sent 20 remain, and of the
  // received ones just the 40.
  s = stats.snapshot(t0 + 1s + 1ns);
  EXPECT_EQ(s.sent_packets_per_sec, 1.0f) << "an older one goes";
  EXPECT_EQ(s.sent_bytes_per_sec, 20.0f);
  EXPECT_EQ(s.recv_bytes_per_sec, 40.0f);
  EXPECT_EQ(s.snapshots_per_sec, 0.0f);
  // The entry left is not a snapshot, so none of the expected ones arrived and the loss is
  // complete.
  EXPECT_EQ(s.snapshot_loss_pct, 100.0f);
}

// A window sliding at 192 sends a second, with a burst that doubles it for a while: every second's
// rates stay those of the datagrams of that second, and once the burst has passed the window's
// storage has the room it needs and no longer grows.
TEST(NetStats, ASlidingWindowKeepsItsEntriesAndStopsGrowing) {
  NetStats stats;
  // A plain model of the window, trimmed by the same rule as the statistics: an entry exactly one
  // second old stays.
  std::deque<std::pair<NetClock::time_point, u32>> expected;
  const NetClock::time_point t0 = NetClock::time_point{} + 1h;
  // A 192nd of a second, rounded down. 192 ticks make 999,999,936 ns, just under a second, so the
  // window holds 193 ticks, which is the 193 in the last line.
  const auto tick = std::chrono::nanoseconds(5'208'333);
  usize settled_capacity = 0;
  for (u32 i = 0; i < 192 * 12; ++i) {
    const NetClock::time_point t = t0 + i * tick;
    // Two sends per tick from second 3 up to second 5, so at its fullest the window holds 2 × 193
    // = 386 entries.
    const u32 sends = i >= 192 * 3 && i < 192 * 5 ? 2 : 1;
    for (u32 k = 0; k < sends; ++k) {
      stats.count_sent(t, 100 + (i + k) % 7);
      expected.emplace_back(t, 100 + (i + k) % 7);
    }
    while (expected.front().first < t - 1s) expected.pop_front();
    // Compares at intervals of 61 ticks, which fall at changing places within a second and both
    // inside and outside the burst.
    if (i % 61 == 0) {
      const NetStatsSnapshot s = stats.snapshot(t);
      u64 bytes = 0;
      for (const auto& [at, n] : expected) bytes += n;
      ASSERT_EQ(s.sent_packets_per_sec, static_cast<f32>(expected.size())) << "tick " << i;
      ASSERT_EQ(s.sent_bytes_per_sec, static_cast<f32>(bytes)) << "tick " << i;
      // Checks the stored entries themselves and their order, as equal sums could hide a wrong
      // one.
      ASSERT_TRUE(std::ranges::equal(stats.sent_bytes, expected)) << "tick " << i;
    }
    // Taken at tick 1344. The burst ended at 960 and has left the window by about 1152, so the
    // capacity here is what steady traffic leaves; five more seconds must not change it.
    if (i == 192 * 7) settled_capacity = stats.sent_bytes.capacity();
  }
  EXPECT_EQ(stats.sent_bytes.capacity(), settled_capacity);
  // The limit is 1544 entries, four times the fullest window. The run makes 2304 + 384 = 2688
  // sends, so storage that kept them all would exceed it.
  EXPECT_LE(stats.sent_bytes.capacity(), 4u * 2u * 193u) << "room for the burst, not for every send";
}

}  // namespace network_client_test
}  // namespace varlen::client
