#include "client/net/network_client.hpp"

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "game/build_id.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/server_message.hpp"
#include "torvu-core/pool_jobs.hpp"

namespace varlen::client {

namespace {

constexpr std::string_view kNetworkClientTarget = "client::network_client";

// Datagrams asked of the socket per read; `recv_many` splits them into system calls itself.
constexpr usize kReadChunk = 64;

// The receive pass's warnings, each gated on its own.
enum ReceiveWarning : usize { kReadFailed, kDecompressFailed, kDecodeFailed, kReceiveWarningCount };

using Decoded = std::expected<proto::ServerMessage, proto::DatagramError>;

// The most pool threads that help decode one read: the renderer's threads want the rest.
constexpr usize kDecodeHelpers = 3;

// The wire bytes of one read, its largest datagram left out, below which its datagrams are decoded
// by the caller alone: waking a thread costs more than a few ordinary snapshots take to decode, and
// one huge datagram beside small ones is no work to share.
constexpr usize kSharedDecodeBytes = usize(32) << 10;

// Decoding is pure work on each datagram's bytes: a read's datagrams are decoded at once, each into
// its own slot, and taken in order afterwards.
template <class BytesOf>
void decode_batch(torvu::TaskPool* pool, usize count, const BytesOf& bytes_of, std::vector<Decoded>& decoded) {
  decoded.clear();
  decoded.resize(count, std::unexpected(proto::DatagramError{}));
  usize bytes = 0, largest = 0;
  for (usize i = 0; i < count; ++i) {
    bytes += bytes_of(i).size();
    largest = std::max(largest, bytes_of(i).size());
  }
  torvu::run_pool_jobs(bytes - largest >= kSharedDecodeBytes ? pool : nullptr, count,
                       [&](usize i) { decoded[i] = proto::decode_server_datagram(bytes_of(i)); }, kDecodeHelpers);
}

}  // namespace

// ---- Traffic windows ---------------------------------------------------------------------------

void NetStats::prune(NetClock::time_point now) {
  const NetClock::time_point cutoff = now - std::chrono::seconds(1);
  while (!sent_bytes.empty() && sent_bytes.front().first < cutoff) sent_bytes.pop_front();
  while (!recv_bytes.empty() && recv_bytes.front().first < cutoff) recv_bytes.pop_front();
  while (!snapshot_arrivals.empty() && snapshot_arrivals.front() < cutoff) snapshot_arrivals.pop_front();
}

NetStatsSnapshot NetStats::snapshot(NetClock::time_point now) {
  prune(now);
  NetStatsSnapshot s;
  u64 sent = 0, received = 0;
  for (const auto& [at, bytes] : sent_bytes) sent += bytes;
  for (const auto& [at, bytes] : recv_bytes) received += bytes;
  s.sent_bytes_per_sec = static_cast<f32>(sent);
  s.recv_bytes_per_sec = static_cast<f32>(received);
  s.sent_packets_per_sec = static_cast<f32>(sent_bytes.size());
  s.recv_packets_per_sec = static_cast<f32>(recv_bytes.size());
  s.snapshots_per_sec = static_cast<f32>(snapshot_arrivals.size());
  if (snapshot_arrivals.size() >= 3) {
    std::vector<f64> intervals_ms;
    intervals_ms.reserve(snapshot_arrivals.size() - 1);
    for (usize i = 1; i < snapshot_arrivals.size(); ++i) {
      const f64 ms =
          std::chrono::duration<f64, std::milli>(snapshot_arrivals[i] - snapshot_arrivals[i - 1]).count();
      intervals_ms.push_back(std::max(ms, 0.0));
    }
    std::ranges::sort(intervals_ms);
    const usize trim = intervals_ms.size() / 10;
    s.snapshot_jitter_ms =
        static_cast<f32>(intervals_ms[intervals_ms.size() - 1 - trim] - intervals_ms[trim]);
  }
  s.snapshot_loss_pct =
      std::clamp(100.0f * (1.0f - s.snapshots_per_sec / kExpectedSnapshotsPerSecond), 0.0f, 100.0f);
  return s;
}

void NetStats::count_sent(NetClock::time_point now, usize wire_bytes) {
  prune(now);
  sent_bytes.emplace_back(now, static_cast<u32>(wire_bytes));
}

void NetStats::count_received(NetClock::time_point now, usize wire_bytes, bool snapshot) {
  prune(now);
  recv_bytes.emplace_back(now, static_cast<u32>(wire_bytes));
  if (snapshot) snapshot_arrivals.push_back(now);
}

// ---- The stall sender ------------------------------------------------------------------------------

class StallKeepAlive {
 public:
  using Clock = std::chrono::steady_clock;

  // `fd`: a socket aimed at the server, which outlives this object.
  explicit StallKeepAlive(int fd)
      : fd_(fd), last_sent_(Clock::now()), thread_([this](std::stop_token stop) { run(stop); }) {}

  // How long the main thread had been away when it sent this, if its last datagram went out
  // again meanwhile.
  std::optional<Clock::duration> sent(std::span<const u8> datagram, bool input) {
    std::lock_guard lock(mutex_);
    if (input) input_.assign(datagram.begin(), datagram.end());
    const Clock::time_point now = Clock::now();
    const Clock::duration away = now - std::exchange(last_sent_, now);
    if (last_resent_ <= now - away) return std::nullopt;
    return away;
  }
  u64 resent() const { return resent_.load(std::memory_order_relaxed); }
  // The input held so far belongs to a stage of the sign-on that is over: nothing is sent again
  // until the next input.
  void forget_input() {
    std::lock_guard lock(mutex_);
    input_.clear();
  }

 private:
  static constexpr std::chrono::milliseconds kLook{100};

  void run(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      wake_.wait_for(lock, stop, kLook, [] { return false; });
      if (stop.stop_requested()) return;
      const Clock::time_point now = Clock::now();
      const auto quiet = now - last_sent_;
      if (input_.empty() || quiet < kStallQuiet || quiet > kStallGiveUp || now - last_resent_ < kStallQuiet)
        continue;
      // A full buffer or a closed port loses this one; the next follows a second later.
      if (::send(fd_, input_.data(), input_.size(), MSG_DONTWAIT | MSG_NOSIGNAL) >= 0)
        resent_.fetch_add(1, std::memory_order_relaxed);
      last_resent_ = now;
    }
  }

  int fd_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::vector<u8> input_;
  Clock::time_point last_sent_;
  Clock::time_point last_resent_{};
  std::atomic<u64> resent_{0};
  std::jthread thread_;  // last: started once the rest is set up, stopped and joined first
};

// ---- The client ------------------------------------------------------------------------------------

std::expected<NetworkClient, proto::NetError> NetworkClient::connect(
    std::string_view server_addr, std::string_view player_name, game::Team preferred_team,
    std::string_view client_id, std::string_view mac, bool observer,
    std::optional<ConditionerSettings> conditioner, NetClockFn clock) {
  // The address first: its family decides the socket's, so that an IPv6 server is reachable.
  auto address = proto::SocketAddress::parse(server_addr);
  if (!address) return std::unexpected(proto::NetError::invalid_input(address.error()));
  auto socket = proto::NetworkSocket::bind(address->is_ipv6() ? "[::]:0" : "0.0.0.0:0");
  if (!socket) return std::unexpected(std::move(socket.error()));
  std::unique_ptr<game::NetSim> net_sim;
  if (conditioner)
    net_sim =
        std::make_unique<game::NetSim>(std::move(conditioner->profile),
                                       conditioner->seed == 0 ? kDefaultConditionerSeed : conditioner->seed);
  if (!clock) clock = steady_net_clock();
  NetworkClient client(*address, std::move(*socket), std::move(clock), std::move(net_sim));
  client.aimed_ = client.socket_.aim_at(client.server_addr_).has_value();
  if (client.aimed_) client.keep_alive_ = std::make_unique<StallKeepAlive>(client.socket_.native_handle());
  client.send(proto::ClientMessage::Connect{std::string(player_name), preferred_team, std::string(client_id),
                                            std::string(game::build_id()), std::string(mac), observer});
  return client;
}

NetworkClient::NetworkClient(proto::SocketAddress server_addr, proto::NetworkSocket socket, NetClockFn clock,
                             std::unique_ptr<game::NetSim> net_sim)
    : clock_(std::move(clock)),
      server_addr_(server_addr),
      socket_(std::move(socket)),
      last_recv_(clock_()),
      net_sim_(std::move(net_sim)),
      receive_warnings_(kReceiveWarningCount) {}

NetworkClient::NetworkClient(NetworkClient&& other) noexcept = default;

NetworkClient& NetworkClient::operator=(NetworkClient&& other) noexcept {
  if (this != &other) {
    say_disconnect();
    // The stall sender goes before the socket it writes to.
    keep_alive_ = std::move(other.keep_alive_);
    clock_ = std::move(other.clock_);
    server_addr_ = other.server_addr_;
    socket_ = std::move(other.socket_);
    aimed_ = other.aimed_;
    last_recv_ = other.last_recv_;
    stats_ = std::move(other.stats_);
    next_reliable_seq_ = other.next_reliable_seq_;
    pending_reliable_ = std::move(other.pending_reliable_);
    net_sim_ = std::move(other.net_sim_);
    receive_warnings_ = std::move(other.receive_warnings_);
    read_buffer_ = std::move(other.read_buffer_);
  }
  return *this;
}

NetworkClient::~NetworkClient() { say_disconnect(); }

u64 NetworkClient::stall_resends() const { return keep_alive_ ? keep_alive_->resent() : 0; }

void NetworkClient::say_disconnect() {
  // A moved-from client has no socket and says nothing.
  if (socket_.native_handle() < 0) return;
  send(proto::ClientMessage::Disconnect{});
}

void NetworkClient::transmit(const std::vector<u8>& datagram, std::string_view failure) {
  stats_.count_sent(clock_(), datagram.size());
  if (auto sent = aimed_ ? socket_.send_bytes(datagram) : socket_.send_bytes_to(datagram, server_addr_);
      !sent)
    VLOG_WARN(kNetworkClientTarget, "{}: {}", failure, sent.error().to_string());
}

void NetworkClient::send(const proto::ClientMessage& message) {
  if (auto framed = proto::NetworkSocket::serialize_message_into(message, encode_buffer_, datagram_buffer_);
      !framed) {
    VLOG_WARN(kNetworkClientTarget, "Failed to serialize message: {}", framed.error().to_string());
    return;
  }
  // The loading screen's inputs only keep the connection open: sent again after the ClientReady
  // they would be the first input of play, and the server would start the round while this
  // client has not yet taken its baseline. Forgotten before the ClientReady goes out, so that
  // none can follow it.
  if (keep_alive_ && std::holds_alternative<proto::ClientMessage::ClientReady>(message.value))
    keep_alive_->forget_input();
  transmit(datagram_buffer_, "Failed to send message");
  if (!keep_alive_) return;
  if (const auto away = keep_alive_->sent(
          datagram_buffer_, std::holds_alternative<proto::ClientMessage::InputFrames>(message.value)))
    VLOG_INFO(kNetworkClientTarget, "Held up for {:.1f}s; the last input went out again meanwhile",
              std::chrono::duration<f64>(*away).count());
}

void NetworkClient::send_reliable(const proto::ClientMessage& message) {
  const u32 seq = next_reliable_seq_.take();
  auto datagram = proto::NetworkSocket::serialize_message(proto::ClientMessage::Reliable{seq, message});
  if (!datagram) {
    VLOG_WARN(kNetworkClientTarget, "Failed to serialize reliable message: {}", datagram.error().to_string());
    return;
  }
  transmit(*datagram, "Failed to send reliable message");
  if (keep_alive_) (void)keep_alive_->sent({}, false);
  pending_reliable_.push_back(PendingReliable{std::move(*datagram)});
}

void NetworkClient::tick_resends(f32 dt) {
  for (auto it = pending_reliable_.begin(); it != pending_reliable_.end();) {
    it->timer -= dt;
    if (it->timer > 0.0f) {
      ++it;
      continue;
    }
    transmit(it->datagram, "Failed to resend reliable message");
    it->timer = kReliableResendSpacing;
    if (--it->remaining == 0)
      it = pending_reliable_.erase(it);
    else
      ++it;
  }
}

NetworkClient::ReadResult NetworkClient::read_waiting(std::vector<proto::Datagram>& out, usize budget) {
  out.clear();
  auto read = socket_.recv_many(out, budget);
  const ReadResult result{out.size(), out.size() == budget && read.has_value()};
  // Only the server's datagrams go on, to the conditioner or the decoder; the rest are not even
  // counted.
  std::erase_if(out, [&](const proto::Datagram& d) { return !(d.from == server_addr_); });
  if (!read) {
    if (auto held = receive_warnings_.pass(kReadFailed, clock_()))
      VLOG_WARN(kNetworkClientTarget, "Failed to receive message: {}{}", read.error().to_string(),
                held_back_note(*held));
  }
  return result;
}

bool NetworkClient::server_datagram_waiting() const {
  const std::optional<proto::SocketAddress> sender = socket_.peek_sender();
  return sender && *sender == server_addr_;
}

std::vector<proto::ServerMessage> NetworkClient::receive_all(torvu::TaskPool* decode_pool) {
  std::vector<proto::ServerMessage> out;
  std::vector<Decoded> decoded;
  usize budget = kMaxDatagramsPerPass;
  if (!net_sim_) {
    while (budget > 0) {
      const ReadResult read = read_waiting(read_buffer_, std::min(budget, kReadChunk));
      budget -= read.count;
      const NetClock::time_point now = clock_();
      decode_batch(decode_pool, read_buffer_.size(),
                   [&](usize i) -> std::span<const u8> { return read_buffer_[i].bytes; }, decoded);
      for (usize i = 0; i < decoded.size(); ++i) take_decoded(read_buffer_[i].bytes.size(), decoded[i], now, out);
      if (!read.more) break;
    }
    return out;
  }
  // Everything waiting goes into the conditioner at one instant; what it has due by then comes out.
  const NetClock::time_point now = clock_();
  while (budget > 0) {
    const ReadResult read = read_waiting(read_buffer_, std::min(budget, kReadChunk));
    budget -= read.count;
    for (proto::Datagram& d : read_buffer_) net_sim_->ingest(std::move(d.bytes), d.from, now);
    if (!read.more) break;
  }
  std::vector<std::vector<u8>> due;
  for (usize n = 0; n < kMaxDatagramsPerPass; ++n) {
    auto next = net_sim_->pop_due(now);
    if (!next) break;
    due.push_back(std::move(next->bytes));
  }
  decode_batch(decode_pool, due.size(), [&](usize i) -> std::span<const u8> { return due[i]; }, decoded);
  for (usize i = 0; i < decoded.size(); ++i) take_decoded(due[i].size(), decoded[i], now, out);
  return out;
}

void NetworkClient::take_decoded(usize wire_bytes, Decoded& message, NetClock::time_point now,
                                 std::vector<proto::ServerMessage>& out) {
  const NetClock::time_point heard_before = last_recv_;
  last_recv_ = now;
  // Junk from the server's address is skipped, not allowed to end the pass: the datagrams behind
  // it arrive now, not one per update.
  if (!message) {
    const bool unpacking = message.error().stage == proto::DatagramError::Stage::Unpack;
    if (auto held = receive_warnings_.pass(unpacking ? kDecompressFailed : kDecodeFailed, now)) {
      if (unpacking)
        VLOG_WARN(kNetworkClientTarget, "Failed to decompress message ({} wire bytes): {}{}", wire_bytes,
                  message.error().text, held_back_note(*held));
      else
        VLOG_WARN(kNetworkClientTarget, "Failed to deserialize message: {}{}", message.error().text,
                  held_back_note(*held));
    }
    return;
  }
  stats_.count_received(now, wire_bytes, std::holds_alternative<proto::ServerMessage::GameState>(message->value));
  // The server answers a Ping from any address, one it dropped too: a Pong proves no connection.
  if (std::holds_alternative<proto::ServerMessage::Pong>(message->value)) last_recv_ = heard_before;
  out.push_back(std::move(*message));
}

// ---- Envelopes ---------------------------------------------------------------------------------------

std::optional<proto::ServerMessage> open_envelope(proto::ServerMessage message,
                                                  proto::ReliableReceiver& seen_event_ids) {
  auto* envelope = std::get_if<proto::ServerMessage::Reliable>(&message.value);
  if (!envelope) return message;
  if (!seen_event_ids.accept(envelope->seq)) return std::nullopt;
  proto::ServerMessage inner = std::move(*envelope->message);
  if (std::holds_alternative<proto::ServerMessage::Reliable>(inner.value)) return std::nullopt;
  return inner;
}

}  // namespace varlen::client
