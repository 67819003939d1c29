#pragma once

// A network conditioner for tests of prediction, reconciliation and the reliable envelopes on
// one machine: received datagrams are dropped by a two-state loss model, delayed by half the
// round trip plus Gaussian jitter, sometimes delayed further (reordered) or delivered twice. All
// randomness comes from one seeded generator: the same seed and traffic behave the same.
#include <chrono>
#include <deque>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/protocol/socket_address.hpp"
#include "game/scalars.hpp"

namespace varlen::game {

struct NetSimProfile {
  std::string name;
  f32 rtt_ms = 0.0f;
  f32 jitter_sigma_ms = 0.0f;
  f32 loss_good = 0.0f;
  f32 loss_bad = 0.0f;
  f32 p_g_to_b = 0.0f;
  f32 p_b_to_g = 1.0f;
  f32 reorder = 0.0f;
  f32 dup = 0.0f;

  // "lan", "internet", "wifi", "mobile", "bad".
  static std::optional<NetSimProfile> named(std::string_view name);
  // The profile the command line asks for: none with neither a name nor an override ("lan" with
  // overrides only); a drop rate makes the loss constant, a one-way latency sets the round trip
  // to twice it. An unknown name is the error "--net-sim: unknown profile '{}'. Valid: lan,
  // internet, wifi, mobile, bad".
  static std::expected<std::optional<NetSimProfile>, std::string> resolve_overrides(
      std::optional<std::string_view> name, std::optional<f32> drop_rate, std::optional<f32> latency_ms);

  friend bool operator==(const NetSimProfile&, const NetSimProfile&) = default;
};

struct NetSimStats {
  u64 ingested = 0;
  u64 dropped = 0;
  u64 duplicated = 0;
  u64 reordered = 0;
  u64 overflowed = 0;  // dropped because the queue was full
  friend bool operator==(const NetSimStats&, const NetSimStats&) = default;
};

using NetSimClock = std::chrono::steady_clock;

struct ScheduledDatagram {
  std::vector<u8> bytes;
  NetSimClock::time_point deliver_at;
  protocol::SocketAddress from;
};

class NetSim {
 public:
  static constexpr u64 kDefaultSeed = 0xC0FFEE12345678ull;
  // Datagrams held at most; beyond it new ones are dropped and counted.
  static constexpr usize kMaxPending = 10'000;

  explicit NetSim(NetSimProfile profile, u64 seed = kDefaultSeed);

  // Decides the datagram's fate: dropped, or scheduled (maybe twice).
  void ingest(std::vector<u8> bytes, const protocol::SocketAddress& from, NetSimClock::time_point now);
  // The earliest scheduled datagram once it is due; call until it answers nothing.
  std::optional<ScheduledDatagram> pop_due(NetSimClock::time_point now);

  NetSimStats stats() const;
  usize pending() const;
  const NetSimProfile& profile() const { return profile_; }

 private:
  f32 next_uniform();
  f32 next_gaussian();
  // Before the first pending datagram due strictly later, so equal times keep arrival order.
  void insert_sorted(ScheduledDatagram datagram);

  mutable std::mutex mutex_;
  NetSimProfile profile_;
  u64 rng_state_;
  std::optional<f32> gaussian_cache_;
  std::deque<ScheduledDatagram> pending_;
  bool in_bad_ = false;
  NetSimStats stats_;
};

}  // namespace varlen::game
