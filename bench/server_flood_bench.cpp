// A hosted match flooded by a crowd of senders: 100 000 datagrams, each from an address of
// its own in 127.1.0.0/16 (set per datagram with IP_PKTINFO on one socket), sent over about a
// second to a server running its own loop on the real clock, while one joined peer plays beside
// it. The goals: the heap and the resident size end within 2 MB of where they began, the log gets
// at most a few lines a second, the server keeps 192 ticks a second and the peer 192 snapshots a
// second. The crowd sends junk, pings (answered at a bounded rate per address), Connects of
// another build (refused, at a bounded rate per address) or Connects of this build (each waiting
// for the statistics store, up to one per address of the 4096 address buckets). Figures are read from the three seconds
// from the flood's start; "datagrams_in_lines" are the flood's datagrams the server's lines name
// or count (for junk, the rest were dropped by the kernel).
// Last measured (a loaded 15-core VM, Checked build): junk, heap +22 to +35 KiB and at most 7
// lines in a second (four senders, the count of the rest, the two diagnostics lines a second),
// 12 to 17 in all, about 95 000 to 99 000 datagrams read; pings and Connects, heap +766 KiB (the
// 4096 address buckets, then full) and at most 6 lines a second; 191 to 192 ticks and snapshots a
// second in all three, resident size +28 KiB. Before the gate had a fixed table, junk made +8.7 MB
// of heap, +6 to 7 MB resident and 64 000 lines in the flood's second; before a full table of
// address buckets was swept at most once a second, pings and Connects held the server to 27 and
// 32 ticks a second. Connects of this build: heap +960 KiB, at most 10 lines a second, 191 to 192
// ticks and snapshots a second; before the admissions waiting were found by address in one
// lookup (not a walk over all of them for every Connect), 58 to 122.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "game/build_id.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/protocol/server_message.hpp"
#include "game/tuning.hpp"
#include "server/game_server.hpp"
#include "server_peer_drain.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/log_enabled.hpp"
#include "varlen-tools/data_set.hpp"

namespace server_flood_bench {

using namespace varlen;
namespace proto = game::protocol;
using CM = proto::ClientMessage;
using Clock = std::chrono::steady_clock;
using game::u64;
using game::usize;

constexpr int kSenders = 100'000;
constexpr auto kFloodLength = std::chrono::milliseconds(1000);
constexpr int kSeconds = 3;

// Every game-log line, counted by the second it was written in; the flood's datagrams that a line
// names or counts are summed.
class CountingSink final : public game::log::Sink {
 public:
  void line(game::log::Level, std::string_view, std::string_view message) override {
    if (!started_) return;
    const auto second = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start_).count();
    if (second >= 0 && second < kSeconds) ++per_second_[static_cast<usize>(second)];
    ++total_;
    if (message.find(" from 127.1.") != std::string_view::npos)
      read_ += 1 + number_before(message, " more held back)");
    if (message.find(" held back for keys the log gate's ") != std::string_view::npos)
      read_ += leading_number(message);
  }
  void start(Clock::time_point at) {
    start_ = at;
    started_ = true;
  }
  u64 max_per_second() const { return *std::ranges::max_element(per_second_); }
  u64 total() const { return total_; }
  u64 read() const { return read_; }

 private:
  static u64 leading_number(std::string_view text) {
    u64 n = 0;
    std::from_chars(text.data(), text.data() + text.size(), n);
    return n;
  }
  static u64 number_before(std::string_view text, std::string_view suffix) {
    if (!text.ends_with(suffix)) return 0;
    const usize open = text.rfind(" (");
    return open == std::string_view::npos ? 0 : leading_number(text.substr(open + 2));
  }
  Clock::time_point start_;
  std::atomic<bool> started_{false};
  std::array<u64, kSeconds> per_second_{};
  u64 total_ = 0;
  u64 read_ = 0;
};

usize heap_in_use() { return mallinfo2().uordblks; }
usize resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  usize pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<usize>(::sysconf(_SC_PAGESIZE));
}

// What the crowd sends: junk, pings as a server browser's, Connects of another build, or Connects
// of this build (each costs the statistics store its queries, so thousands wait their answers).
std::vector<char> flood_payload(int kind) {
  if (kind == 0) return {'\xde', '\xad', '\xbe', '\xef', '\x00', '\x01'};
  const CM message = kind == 1 ? CM(CM::Ping{0, 0})
                               : CM(CM::Connect{"Crowd", game::Team::Red, fmt::format("{:032x}", 0xC20D),
                                                kind == 2 ? std::string("another-build") : std::string(game::build_id()),
                                                "", false});
  const std::vector<game::u8> bytes = *proto::NetworkSocket::serialize_message(message);
  return {bytes.begin(), bytes.end()};
}
constexpr std::array<std::string_view, 4> kPayloadNames = {"junk", "pings", "connects of another build",
                                                           "connects of this build"};

// Sends `kSenders` datagrams of `payload` to the server, each from 127.1.a.b of its own, spread
// evenly over `kFloodLength`.
void flood(game::u16 port, const std::vector<char>& payload) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  constexpr int kBatch = 100;
  std::array<mmsghdr, kBatch> messages{};
  std::array<iovec, kBatch> parts{};
  std::array<std::array<char, CMSG_SPACE(sizeof(in_pktinfo))>, kBatch> controls{};
  const auto begin = Clock::now();
  for (int first = 0; first < kSenders; first += kBatch) {
    std::this_thread::sleep_until(begin + kFloodLength * first / kSenders);
    for (int i = 0; i < kBatch; ++i) {
      const int n = first + i;
      parts[i] = {const_cast<char*>(payload.data()), payload.size()};
      msghdr& h = messages[i].msg_hdr;
      h = {};
      h.msg_name = &to;
      h.msg_namelen = sizeof to;
      h.msg_iov = &parts[i];
      h.msg_iovlen = 1;
      h.msg_control = controls[i].data();
      h.msg_controllen = controls[i].size();
      cmsghdr* c = CMSG_FIRSTHDR(&h);
      c->cmsg_level = IPPROTO_IP;
      c->cmsg_type = IP_PKTINFO;
      c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
      in_pktinfo info{};
      info.ipi_spec_dst.s_addr = htonl((127u << 24) | (1u << 16) | static_cast<game::u32>(1 + n));
      std::memcpy(CMSG_DATA(c), &info, sizeof info);
    }
    for (int sent = 0; sent < kBatch;) {
      const int got = ::sendmmsg(fd, messages.data() + sent, static_cast<unsigned>(kBatch - sent), 0);
      if (got <= 0) break;
      sent += got;
    }
  }
  ::close(fd);
}

struct Peer {
  proto::NetworkSocket socket = *proto::NetworkSocket::bind("127.0.0.1:0");
  proto::SocketAddress server;
  std::optional<proto::ServerMessage::ConnectAccepted> accepted;
  std::array<game::u8, 32> sha{};
  bool has_map = false;
  // Snapshots by arrival: when, and the server tick they carry.
  std::vector<std::pair<Clock::time_point, u64>> snapshots;

  void drain() {
    bench_peer::drain_server_messages(socket, [this](proto::ServerMessage& m) {
      if (auto* a = std::get_if<proto::ServerMessage::ConnectAccepted>(&m.value)) accepted = *a;
      if (auto* i = std::get_if<proto::ServerMessage::MapInfo>(&m.value)) {
        sha = i->map_sha256;
        has_map = true;
      }
      if (auto* gs = std::get_if<proto::ServerMessage::GameState>(&m.value))
        snapshots.emplace_back(Clock::now(), gs->tick.value);
    });
  }
  // Plays until `until`: an input datagram every tick, everything received read.
  void play_until(Clock::time_point until, u64& tick) {
    while (Clock::now() < until) {
      proto::InputFrame f;
      f.client_tick = game::Tick(++tick);
      f.current_weapon = 1;
      (void)socket.send_to(CM(CM::InputFrames{{f}, std::nullopt}), server);
      drain();
      std::this_thread::sleep_for(std::chrono::microseconds(5208));
    }
  }
};

void BM_ServerFloodedByACrowdOfAddresses(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path previous = fs::current_path();
  const fs::path root = fs::temp_directory_path() / ("varlen-flood-bench-" + std::to_string(::getpid()));
  const tools::DataPart parts[] = {tools::DataPart::Maps, tools::DataPart::Characters};
  (void)tools::write_data_set(root / "data", parts);
  fs::current_path(root);
  game::reset_tunables_to_defaults();
  const bool info = torvu::log::enabled(torvu::LogLevel::Info);
  torvu::Log::set_level_enabled(torvu::LogLevel::Info, false);
  CountingSink sink;
  game::log::Sink* const before_sink = game::log::set_sink(&sink);
  {
    server::ServerConfig config;
    config.map = "data/maps/yard/map_baked.glb";
    config.stats_db_path = (root / "stats.sqlite").string();
    config.lookups.lan_probe_targets.clear();
    auto made = server::GameServer::create(config);
    if (!made) {
      state.SkipWithError(made.error().c_str());
      return;
    }
    std::unique_ptr<server::GameServer> server = std::move(*made);
    const game::u16 port = server->port();
    std::jthread loop([&server](std::stop_token stop) { server->run(stop); });

    Peer peer;
    peer.server = *proto::SocketAddress::parse(fmt::format("127.0.0.1:{}", port));
    (void)peer.socket.send_to(CM(CM::Connect{"Player", game::Team::Red, fmt::format("{:032x}", 0xF100D),
                                             std::string(game::build_id()), "", false}),
                              peer.server);
    const auto give_up = Clock::now() + std::chrono::seconds(20);
    while ((!peer.accepted || !peer.has_map) && Clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      peer.drain();
    }
    (void)peer.socket.send_to(CM(CM::ClientReady{peer.sha}), peer.server);
    u64 tick = 0;
    // A second of play before the baseline: the match's tables and the log have settled.
    peer.play_until(Clock::now() + std::chrono::seconds(1), tick);

    const std::vector<char> payload = flood_payload(static_cast<int>(state.range(0)));
    state.SetLabel(std::string(kPayloadNames[static_cast<usize>(state.range(0))]));
    u64 heap_before = 0, heap_after = 0, rss_before = 0, rss_after = 0;
    Clock::time_point flood_start;
    for (auto _ : state) {
      heap_before = heap_in_use();
      rss_before = resident_bytes();
      peer.snapshots.clear();
      flood_start = Clock::now();
      sink.start(flood_start);
      std::jthread flooder([port, &payload] { flood(port, payload); });
      peer.play_until(flood_start + std::chrono::seconds(kSeconds), tick);
      flooder.join();
      heap_after = heap_in_use();
      rss_after = resident_bytes();
    }
    loop.request_stop();
    loop.join();

    // Snapshots and server ticks in each whole second from the flood's start.
    double fewest_snapshots = 1e9, fewest_ticks = 1e9;
    for (int s = 0; s < kSeconds; ++s) {
      const auto from = flood_start + std::chrono::seconds(s), to = from + std::chrono::seconds(1);
      usize count = 0;
      std::optional<u64> first, last;
      for (const auto& [at, t] : peer.snapshots) {
        if (at < from || at >= to) continue;
        ++count;
        if (!first) first = t;
        last = t;
      }
      fewest_snapshots = std::min(fewest_snapshots, static_cast<double>(count));
      fewest_ticks = std::min(fewest_ticks, first ? static_cast<double>(*last - *first + 1) : 0.0);
    }
    const auto delta_kib = [](u64 after, u64 before) {
      return (static_cast<double>(after) - static_cast<double>(before)) / 1024.0;
    };
    state.counters["heap_delta_KiB"] = delta_kib(heap_after, heap_before);
    state.counters["rss_delta_KiB"] = delta_kib(rss_after, rss_before);
    state.counters["lines_max_per_s"] = static_cast<double>(sink.max_per_second());
    state.counters["lines"] = static_cast<double>(sink.total());
    state.counters["datagrams_in_lines"] = static_cast<double>(sink.read());
    state.counters["server_ticks_min_per_s"] = fewest_ticks;
    state.counters["snapshots_min_per_s"] = fewest_snapshots;
  }
  game::log::set_sink(before_sink);
  torvu::Log::set_level_enabled(torvu::LogLevel::Info, info);
  fs::current_path(previous);
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_ServerFloodedByACrowdOfAddresses)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->DenseRange(0, 3);

}  // namespace server_flood_bench
