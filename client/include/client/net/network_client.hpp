#pragma once

// The client's end of the game protocol: one non-blocking UDP socket aimed at the server, an
// unreliable send, a reliable send with blind timed resends, a receive pass that turns every
// waiting datagram into a decoded server message, an optional conditioner for incoming
// datagrams, and the one-second traffic windows of the performance overlay.
//
// Main thread only, but for the stall sender's thread. The client is move-only; releasing it
// says `Disconnect` to the server once (so the others see the player leave at once, not after the
// time-out) and discards unsent resends.
#include <chrono>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "client/net/net_clock.hpp"
#include "client/net/net_stats_snapshot.hpp"
#include "client/net/warning_gate.hpp"
#include "game/net_sim.hpp"
#include "game/protocol/datagram_error.hpp"
#include "game/protocol/net_error.hpp"
#include "game/protocol/network_socket.hpp"
#include "game/protocol/reliable.hpp"
#include "game/protocol/socket_address.hpp"
#include "game/team.hpp"
#include "game/time_units.hpp"
#include "game/vec_deque.hpp"

namespace torvu {
class TaskPool;
}  // namespace torvu

namespace varlen::game::protocol {
struct ClientMessage;
struct ServerMessage;
}  // namespace varlen::game::protocol

namespace varlen::client {

namespace proto = game::protocol;

// The client's resend schedule: the first resend after 0.10 s of update time, then every 0.05 s,
// 7 resends in all (8 transmissions). The server spaces its own repeats differently.
inline constexpr f32 kReliableFirstResend = 0.1f;
inline constexpr f32 kReliableResendSpacing = 0.05f;
inline constexpr u8 kReliableResends = 7;
// The most datagrams one receive pass reads, so that a flood cannot hold the main thread.
inline constexpr usize kMaxDatagramsPerPass = 4096;
// The conditioner's seed when the configured one is 0.
inline constexpr u64 kDefaultConditionerSeed = 0xdeadbeefcafebabeull;
// One snapshot per server tick is what a full window holds.
inline constexpr f32 kExpectedSnapshotsPerSecond = static_cast<f32>(game::kTicksPerSecond);

// The last second of traffic: (instant, wire size) of every datagram sent and received, in order,
// and the instants at which a `GameState` snapshot arrived.
struct NetStats {
  game::VecDeque<std::pair<NetClock::time_point, u32>> sent_bytes;
  game::VecDeque<std::pair<NetClock::time_point, u32>> recv_bytes;
  game::VecDeque<NetClock::time_point> snapshot_arrivals;

  // Drops the entries strictly older than one second before `now`.
  void prune(NetClock::time_point now);
  // Rates of the window at `now` (pruned first). The jitter is the spread of the intervals
  // between snapshot arrivals with the lowest and highest tenth left out (0 below 3 arrivals);
  // the loss is measured against 192 snapshots a second.
  NetStatsSnapshot snapshot(NetClock::time_point now);

  void count_sent(NetClock::time_point now, usize wire_bytes);
  void count_received(NetClock::time_point now, usize wire_bytes, bool snapshot);
};

// A reliable datagram (the whole framed envelope) waiting for its resends.
struct PendingReliable {
  std::vector<u8> datagram;
  f32 timer = kReliableFirstResend;  // seconds of update time until the next resend
  u8 remaining = kReliableResends;   // resends still due
};

// The conditioner for incoming datagrams and the seed of its randomness (0: the default seed).
struct ConditionerSettings {
  game::NetSimProfile profile;
  u64 seed = 0;
};

// The next reliable sequence number: from 0, wrapping after 4294967295.
class ReliableSequence {
 public:
  explicit ReliableSequence(u32 first = 0) : next_(first) {}
  u32 take() { return next_++; }
  u32 peek() const { return next_; }

 private:
  u32 next_;
};

// Feeds the server while the main thread is held up in one long update (a first frame compiling
// its shaders on a software renderer, a map finishing its load): the server drops a playing client
// it has not heard from for 5 s, and a client that is only busy is not a gone one. Once nothing
// has been sent for `kStallQuiet`, a thread of its own sends the last input datagram again every
// `kStallQuiet` (the server skips the frames it already took); a main thread held for longer than
// `kStallGiveUp` is left to the server's time-out. Real time, whatever clock the client runs on.
inline constexpr std::chrono::milliseconds kStallQuiet{1000};
inline constexpr std::chrono::seconds kStallGiveUp{30};

class StallKeepAlive;

class NetworkClient {
 public:
  // Binds a socket of the server address's family on an ephemeral port, then sends one
  // `Connect` unreliably. `server_addr` is an IP literal with a port ("127.0.0.1:27015",
  // "[::1]:27015"); a text that does not parse is an InvalidInput error with the parse error.
  static std::expected<NetworkClient, proto::NetError> connect(
      std::string_view server_addr, std::string_view player_name, game::Team preferred_team,
      std::string_view client_id, std::string_view mac, bool observer,
      std::optional<ConditionerSettings> conditioner = {}, NetClockFn clock = steady_net_clock());

  NetworkClient(NetworkClient&& other) noexcept;
  NetworkClient& operator=(NetworkClient&& other) noexcept;
  NetworkClient(const NetworkClient&) = delete;
  NetworkClient& operator=(const NetworkClient&) = delete;
  ~NetworkClient();

  // Encodes and sends once; failures are logged.
  void send(const proto::ClientMessage& message);
  // Wraps a copy in the next envelope, sends it once and queues it for its resends. A message
  // that cannot be wrapped (an envelope) is logged, queues nothing and uses up its number.
  void send_reliable(const proto::ClientMessage& message);
  // Advances the resend timers by one update's step and sends what is due.
  void tick_resends(f32 dt);
  // Every datagram waiting from the server, decoded, in arrival order (envelopes still wrapped).
  // Datagrams from other addresses are discarded unseen; one that does not decompress or decode
  // is logged (at most once a second) and skipped. One pass reads at most
  // `kMaxDatagramsPerPass` datagrams. Several datagrams of one read are decoded at once by
  // threads of `decode_pool` beside the caller (none: the caller alone); what comes of them is
  // taken in arrival order as if decoded one by one.
  std::vector<proto::ServerMessage> receive_all(torvu::TaskPool* decode_pool = nullptr);

  // When the last datagram came from the server (the creation time until then).
  NetClock::time_point last_recv() const { return last_recv_; }
  // Whether the next datagram waiting to be read is the server's: a main thread held up longer
  // than the silence limit finds the server's datagrams waiting, not a silent server.
  bool server_datagram_waiting() const;
  const NetStats& stats() const { return stats_; }
  // The overlay's rates at the clock's now.
  NetStatsSnapshot stats_snapshot() { return stats_.snapshot(clock_()); }
  const proto::SocketAddress& server_addr() const { return server_addr_; }
  proto::SocketAddress local_address() const { return socket_.local_address(); }
  // The socket's descriptor, for waiting on it (poll); -1 in a moved-from client.
  int native_handle() const { return socket_.native_handle(); }
  u32 next_reliable_seq() const { return next_reliable_seq_.peek(); }
  const std::deque<PendingReliable>& pending_reliable() const { return pending_reliable_; }
  // The conditioner, when one was configured.
  const game::NetSim* net_sim() const { return net_sim_.get(); }
  // Datagrams the stall sender sent for a held-up main thread (none where the socket could not
  // be aimed: it then has no stall sender).
  u64 stall_resends() const;

 private:
  NetworkClient(proto::SocketAddress server_addr, proto::NetworkSocket socket, NetClockFn clock,
                std::unique_ptr<game::NetSim> net_sim);

  // Counts and sends one datagram; a failure is logged with `failure` ("Failed to send message").
  void transmit(const std::vector<u8>& datagram, std::string_view failure);
  struct ReadResult {
    usize count = 0;    // datagrams taken from the socket, the discarded ones included
    bool more = false;  // the budget was used up without an error: more may be waiting
  };
  // Reads up to `budget` waiting datagrams and keeps in `out` those from the server; a read error
  // is logged.
  ReadResult read_waiting(std::vector<proto::Datagram>& out, usize budget);
  // Counts one decoded datagram of `wire_bytes` and moves its message into `out`; one that did not
  // decode is logged through the gate and skipped.
  void take_decoded(usize wire_bytes, std::expected<proto::ServerMessage, proto::DatagramError>& message,
                    NetClock::time_point now, std::vector<proto::ServerMessage>& out);
  void say_disconnect();

  NetClockFn clock_;
  proto::SocketAddress server_addr_;
  proto::NetworkSocket socket_;
  // The socket is aimed at the server (sends need no address); where the system refused, every
  // send names the address.
  bool aimed_ = false;
  NetClock::time_point last_recv_;
  NetStats stats_;
  ReliableSequence next_reliable_seq_;
  std::deque<PendingReliable> pending_reliable_;
  std::unique_ptr<game::NetSim> net_sim_;
  WarningGate receive_warnings_;
  std::vector<proto::Datagram> read_buffer_;
  // Reused by every unreliable send (the input frames of each tick).
  std::vector<u8> encode_buffer_;
  std::vector<u8> datagram_buffer_;
  // After the socket: stopped before it closes.
  std::unique_ptr<StallKeepAlive> keep_alive_;
};

// The envelope rule every consumer of `receive_all` applies before dispatch: a message that is
// not an envelope passes as it is; an envelope whose number `seen_event_ids` remembers is
// dropped; otherwise the number is remembered (the oldest of 256 forgotten) and the inner
// message takes the envelope's place. An envelope inside an envelope is dropped (the decoder
// already refuses one).
std::optional<proto::ServerMessage> open_envelope(proto::ServerMessage message,
                                                  proto::ReliableReceiver& seen_event_ids);

}  // namespace varlen::client
