// The network client's per-update work: remembering envelope numbers (against a linear scan of
// the last 256, the simplest memory that would do), the resend pass with 64 envelopes pending, and
// a 10-player GameState received over loopback UDP, decompressed, decoded and checked (the same
// snapshot unframed and decoded without the socket and the check is BM_GameStateUnframeDecode;
// BM_GameStateEncodeFrame is the server's end of it, an encode, not like work).
#include <benchmark/benchmark.h>
#include <poll.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "client/net/message_check.hpp"
#include "client/net/network_client.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/protocol/reliable.hpp"
#include "game/protocol/server_message.hpp"
#include "protocol_fixtures.hpp"

namespace client_net_bench {

using namespace varlen;
using namespace varlen::client;
using proto::ClientMessage;
using proto::ServerMessage;

// What a client sees of a server's envelopes: each number new once, then repeated while the
// next ones arrive (8 transmissions each, 7 numbers in flight).
std::vector<u32> envelope_stream(usize count) {
  std::vector<u32> out;
  out.reserve(count);
  for (u32 seq = 0; out.size() < count; ++seq)
    for (u32 back = 0; back < 8 && out.size() < count; ++back)
      if (seq >= back) out.push_back(seq - back);
  return out;
}

void BM_SeenEnvelopesReliableReceiver(benchmark::State& state) {
  const std::vector<u32> stream = envelope_stream(1 << 16);
  proto::ReliableReceiver seen;
  usize i = 0, accepted = 0;
  for (auto _ : state) {
    accepted += seen.accept(stream[i]);
    if (++i == stream.size()) i = 0;
  }
  benchmark::DoNotOptimize(accepted);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SeenEnvelopesReliableReceiver);

void BM_SeenEnvelopesLinearScan256(benchmark::State& state) {
  const std::vector<u32> stream = envelope_stream(1 << 16);
  std::deque<u32> seen;
  usize i = 0, accepted = 0;
  for (auto _ : state) {
    const u32 seq = stream[i];
    if (std::ranges::find(seen, seq) == seen.end()) {
      if (seen.size() >= proto::kReliableMemory) seen.pop_front();
      seen.push_back(seq);
      ++accepted;
    }
    if (++i == stream.size()) i = 0;
  }
  benchmark::DoNotOptimize(accepted);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_SeenEnvelopesLinearScan256);

// A client aimed at a socket that only sinks what it gets.
struct Loopback {
  proto::NetworkSocket server = *proto::NetworkSocket::bind("127.0.0.1:0");
  NetworkClient client = *NetworkClient::connect(server.local_address().to_string(), "Bench", game::Team::Red,
                                                 "bench", "", false);
  proto::SocketAddress client_addr;

  Loopback() {
    pollfd p{server.native_handle(), POLLIN, 0};
    ::poll(&p, 1, 1000);
    if (auto connect = server.recv_bytes(); connect && *connect) client_addr = (*connect)->from;
  }
  void sink() {
    std::vector<proto::Datagram> drained;
    (void)server.recv_many(drained, 1 << 20);
  }
};

// The pass itself: 64 envelopes whose timers run but are not due.
void BM_TickResends64Waiting(benchmark::State& state) {
  Loopback net;
  for (int i = 0; i < 64; ++i) net.client.send_reliable(ClientMessage::Chat{"message", false});
  net.sink();
  for (auto _ : state) net.client.tick_resends(0.0f);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TickResends64Waiting);

// At the real step with 64 envelopes pending at staggered ages: about 5.6 resends a call, each a
// system call.
void BM_TickResends64AtRealStep(benchmark::State& state) {
  Loopback net;
  const ClientMessage chat = ClientMessage::Chat{"message", false};
  u64 calls = 0, resent = 0;
  for (auto _ : state) {
    const usize before = net.client.stats().sent_bytes.size();
    net.client.tick_resends(1.0f / 192.0f);
    state.PauseTiming();
    resent += net.client.stats().sent_bytes.size() - before;
    ++calls;
    if (net.client.pending_reliable().size() < 64) net.client.send_reliable(chat);
    if (calls % 256 == 0) net.sink();
    state.ResumeTiming();
  }
  state.counters["resends_per_call"] =
      static_cast<double>(resent) / static_cast<double>(std::max<u64>(calls, 1));
}
BENCHMARK(BM_TickResends64AtRealStep);

// A batch of snapshots waits in the client's socket; the pass reads, decompresses and decodes
// them, and each is checked as the game would before using it.
void BM_ReceiveCheckGameState10(benchmark::State& state) {
  constexpr int kBatch = 32;
  Loopback net;
  const std::vector<u8> datagram =
      *proto::NetworkSocket::serialize_message(bench_fixtures::ten_player_game_state());
  usize received = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kBatch; ++i) (void)net.server.send_bytes_to(datagram, net.client_addr);
    pollfd p{net.client.native_handle(), POLLIN, 0};
    ::poll(&p, 1, 1000);
    state.ResumeTiming();
    for (ServerMessage& m : net.client.receive_all()) {
      CheckedMessage checked = check_server_message(std::move(m));
      received += checked.message.has_value();
    }
  }
  if (received != static_cast<usize>(state.iterations()) * kBatch) state.SkipWithError("snapshots were lost");
  state.SetItemsProcessed(static_cast<int64_t>(received));
  state.counters["wire_bytes"] = static_cast<double>(datagram.size());
}
BENCHMARK(BM_ReceiveCheckGameState10);

// The check alone, on the decoded snapshot.
void BM_CheckGameState10(benchmark::State& state) {
  const ServerMessage snapshot = bench_fixtures::ten_player_game_state();
  for (auto _ : state) {
    CheckedMessage checked = check_server_message(snapshot);
    benchmark::DoNotOptimize(checked.message);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_CheckGameState10);

}  // namespace client_net_bench
