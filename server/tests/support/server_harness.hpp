#pragma once

// A real server on loopback for tests: the data set's maps and soldier model written into a
// temporary folder that becomes the working directory, a statistics database in it, a manual
// clock that moves only when a test steps it, and peers that speak the protocol through real UDP sockets.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "game/build_id.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/protocol/server_message.hpp"
#include "server/game_server.hpp"
#include "server_core.hpp"
#include "varlen-tools-test/made_data.hpp"
#include "torvu-test/scratch_folder.hpp"

namespace varlen::server::testing {

namespace proto = game::protocol;

inline const std::string kYard = "data/maps/yard/map_baked.glb";

class DataFolder {
 public:
  static constexpr tools::DataPart kMapsAndCharacters[] = {tools::DataPart::Maps, tools::DataPart::Characters};
  explicit DataFolder(std::span<const tools::DataPart> parts = kMapsAndCharacters) {
    // A set that could not be written (a full disk) would only come back as a server that
    // cannot start, far from its cause: stop here with the writer's reason.
    auto written = tools::test::place_data_set(folder_.path() / "data", parts);
    if (!written) throw std::runtime_error("the test data set was not written: " + written.error());
  }
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  torvu::test::ScratchWorkingFolder folder_{"varlen-server"};
};

inline ServerConfig test_config(const DataFolder& folder) {
  ServerConfig c;
  c.map = kYard;
  c.port = 0;
  c.stats_db_path = (folder.path() / "stats.sqlite").string();
  c.lookups.lan_probe_targets.clear();
  return c;
}

inline std::string client_id_of(int n) { return fmt::format("{:016x}{:016x}", 0xC11E17u + n, n); }

// A suite whose tests share one data folder, made before the first and removed after the last.
class DataFolderSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { folder_ = new DataFolder(); }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static inline DataFolder* folder_ = nullptr;
};

class TestPeer {
 public:
  explicit TestPeer(u16 server_port, std::string_view local = "127.0.0.1:0")
      : socket_(*proto::NetworkSocket::bind(local)),
        server_(*proto::SocketAddress::parse(fmt::format("127.0.0.1:{}", server_port))) {}

  void send(const proto::ClientMessage& m) { ASSERT_TRUE(socket_.send_to(m, server_)); }
  void send_reliable(proto::ClientMessage m) { send(proto::ClientMessage::Reliable{next_seq_++, std::move(m)}); }
  void send_raw(std::span<const u8> bytes) { (void)socket_.send_bytes_to(bytes, server_); }
  void connect(std::string name, std::string client_id, bool observer = false, std::string build = std::string(game::build_id())) {
    send(proto::ClientMessage::Connect{std::move(name), game::Team::Spectator, std::move(client_id), std::move(build), "", observer});
  }

  // Every datagram waiting now: decoded, envelopes opened and repeats dropped (as a client does).
  void drain() {
    while (true) {
      auto got = socket_.recv_bytes();
      if (!got || !*got) return;
      ++datagrams;
      auto bytes = proto::NetworkSocket::decompress_wire_bytes((*got)->bytes);
      if (!bytes) continue;
      auto m = proto::decode_server_message(*bytes);
      if (!m) continue;
      if (auto* env = std::get_if<proto::ServerMessage::Reliable>(&m->value)) {
        ++reliable_datagrams;
        envelope_seqs.push_back(env->seq);
        if (!seen_.insert(env->seq).second) continue;
        received.push_back(std::move(*env->message));
      } else {
        received.push_back(std::move(*m));
      }
    }
  }

  template <class T>
  std::vector<T> all() const {
    std::vector<T> out;
    for (const auto& m : received)
      if (const auto* t = std::get_if<T>(&m.value)) out.push_back(*t);
    return out;
  }
  template <class T>
  std::optional<T> last() const {
    auto v = all<T>();
    if (v.empty()) return std::nullopt;
    return v.back();
  }
  template <class T>
  usize count() const {
    return all<T>().size();
  }
  void clear() { received.clear(); }
  int native_handle() const { return socket_.native_handle(); }
  const proto::SocketAddress& local() const { return local_ = socket_.local_address(), local_; }

  std::vector<proto::ServerMessage> received;
  std::vector<u32> envelope_seqs;
  usize datagrams = 0;
  usize reliable_datagrams = 0;

 private:
  proto::NetworkSocket socket_;
  proto::SocketAddress server_;
  std::set<u32> seen_;
  u32 next_seq_ = 0;
  mutable proto::SocketAddress local_;
};

class Harness {
 public:
  explicit Harness(const DataFolder& folder, std::function<void(ServerConfig&)> adjust = {}) {
    ServerConfig c = test_config(folder);
    if (adjust) adjust(c);
    // A server that did not start ends the test here, with its reason: going on would call
    // through a null server. The test framework reports the throw as the test's failure.
    auto made = GameServer::create(std::move(c), clock.fn());
    if (!made) throw std::runtime_error("the test server did not start: " + made.error());
    server = std::move(*made);
  }
  ServerCore& core() { return live().core(); }
  u16 port() const { return live().port(); }

  // Lets the loopback datagrams land, then one main-loop pass at the current time.
  void pass() {
    pollfd p{core().socket.native_handle(), POLLIN, 0};
    (void)::poll(&p, 1, 0);
    server->run_iteration();
  }
  // Finishes the admissions in flight.
  void settle() {
    pass();
    core().admissions->wait_idle();
    pass();
  }
  // `n` tick periods of simulated time, one pass each.
  void step(int n = 1) {
    for (int i = 0; i < n; ++i) {
      clock.advance(TICK_PERIOD);
      pass();
    }
  }

  ManualClock clock;
  std::unique_ptr<GameServer> server;

 private:
  GameServer& live() const {
    if (!server) throw std::logic_error("the test server was already stopped");
    return *server;
  }
};

// Connects the peer and walks it through the handshake to Playing; returns its player id.
inline game::PlayerId join(Harness& h, TestPeer& peer, std::string name, std::string client_id) {
  peer.connect(std::move(name), std::move(client_id));
  h.settle();
  peer.drain();
  auto accepted = peer.last<proto::ServerMessage::ConnectAccepted>();
  EXPECT_TRUE(accepted.has_value());
  if (!accepted) return {};
  peer.send(proto::ClientMessage::ClientReady{h.core().map_sha256});
  h.pass();
  proto::ClientMessage::InputFrames frames;
  peer.send(frames);
  h.pass();
  peer.drain();
  return accepted->player_id;
}

}  // namespace varlen::server::testing
