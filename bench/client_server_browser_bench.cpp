// The server browser's status work on loopback: reading a full update's 64 answers (goal: at
// most 0.2 ms) and a probe pass over 30 addresses (goal: at most 0.1 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "client/config/settings.hpp"
#include "client/menu/server_browser.hpp"
#include "game/protocol/server_message.hpp"

namespace client_server_browser_bench {

using namespace varlen;
namespace proto = game::protocol;
namespace sb = client::server_browser;

// Port 0 lets the system pick a free port, so sockets bound one after another never clash and
// callers read the real port back from local_address().
proto::NetworkSocket bound() { return std::move(*proto::NetworkSocket::bind("127.0.0.1:0")); }

// One probe pass runs untimed with the server as the sole favorite, then every iteration has that
// server send 64 datagrams and times only the read. The probe pass and the reads share sent_at and
// status.
void BM_ReadSixtyFourAnswers(benchmark::State& state) {
  const proto::NetworkSocket probe = bound(), server = bound();
  const std::string at = server.local_address().to_string();
  std::vector<client::ServerEntry> favorites{{at, std::nullopt}}, recents;
  sb::ProbeTimes sent_at;
  sb::StatusMap status;
  sb::probe_pass(probe, recents, favorites, {}, 0.0f, sent_at, status);
  // Serialized once before the loop, so encoding the answer never counts towards the reading time.
  const auto pong = *proto::NetworkSocket::serialize_message(
      proto::ServerMessage{proto::server_messages::Pong{3, 10, "Yard", {}}});
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 64; ++i) (void)server.send_bytes_to(pong, probe.local_address());
    // Sending is paused out of the timing, and this wait gives the datagrams time to reach the
    // probe's socket before the timed read begins.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    state.ResumeTiming();
    benchmark::DoNotOptimize(sb::read_answers(probe, 1.0f, sent_at, status, favorites, recents));
  }
}
BENCHMARK(BM_ReadSixtyFourAnswers)->Unit(benchmark::kMicrosecond);

void BM_ProbePassThirtyAddresses(benchmark::State& state) {
  const proto::NetworkSocket probe = bound(), sink = bound();
  const game::u16 port = sink.local_address().port();
  std::vector<client::ServerEntry> favorites, recents;
  std::vector<std::string> officials;
  // Ten rounds over three lists make 30 addresses, with a different third octet for each list so
  // that none repeats.
  for (int i = 0; i < 10; ++i) {
    favorites.push_back({fmt::format("127.0.1.{}:{}", i, port), std::nullopt});
    recents.push_back({fmt::format("127.0.2.{}:{}", i, port), std::nullopt});
    officials.push_back(fmt::format("127.0.3.{}:{}", i, port));
  }
  sb::ProbeTimes sent_at;
  sb::StatusMap status;
  for (auto _ : state) sb::probe_pass(probe, recents, favorites, officials, 1.0f, sent_at, status);
}
BENCHMARK(BM_ProbePassThirtyAddresses)->Unit(benchmark::kMicrosecond);

}  // namespace client_server_browser_bench
