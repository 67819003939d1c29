/*
 * Imitates an imperfect network link for received datagrams. ingest decides by chance whether each
 * one is lost, delayed, held up further or duplicated, and queues the survivors by delivery time;
 * pop_due hands them out once their time has come. Losses come in bursts because the link switches
 * between a good and a bad state. All chance comes from one seeded generator, so the same seed,
 * profile and sequence of arrivals give the same result. A mutex guards the state.
 */
#include "game/net_sim.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>
#include <numbers>

#include <fmt/format.h>

namespace varlen::game {

std::optional<NetSimProfile> NetSimProfile::named(std::string_view name) {
  //                          rtt  jitter loss_good loss_bad g_to_b b_to_g reorder dup
  if (name == "lan") return NetSimProfile{"lan", 2, 0.2f, 0, 0, 0, 1, 0, 0};
  // With these odds the bad state lasts 4 datagrams on average (1 / 0.25) and covers about 1.2% of
  // them (0.003 / 0.253).
  if (name == "internet") return NetSimProfile{"internet", 40, 3, 0.001f, 0.15f, 0.003f, 0.25f, 0.002f, 0};
  if (name == "wifi") return NetSimProfile{"wifi", 70, 12, 0.003f, 0.25f, 0.008f, 0.22f, 0.008f, 0.001f};
  if (name == "mobile") return NetSimProfile{"mobile", 90, 30, 0.01f, 0.4f, 0.015f, 0.18f, 0.015f, 0.002f};
  if (name == "bad") return NetSimProfile{"bad", 140, 50, 0.03f, 0.5f, 0.04f, 0.15f, 0.02f, 0.003f};
  return std::nullopt;
}

// Gives an empty optional when nothing is set, meaning no simulation, and an error for an unknown
// name. The two numbers override the profile's own values.
std::expected<std::optional<NetSimProfile>, std::string> NetSimProfile::resolve_overrides(
    std::optional<std::string_view> name, std::optional<f32> drop_rate, std::optional<f32> latency_ms) {
  if (!name && !drop_rate && !latency_ms) return std::optional<NetSimProfile>();
  // A bare drop rate or latency builds on "lan". That name always resolves, so the error below can
  // rely on `name` being set.
  std::optional<NetSimProfile> profile = named(name ? *name : "lan");
  if (!profile)
    return std::unexpected(
        fmt::format("--net-sim: unknown profile '{}'. Valid: lan, internet, wifi, mobile, bad", *name));
  if (drop_rate) {
    // Both states get the same loss, so drops become independent of each other instead of coming
    // in bursts.
    profile->loss_good = profile->loss_bad = *drop_rate;
    profile->p_g_to_b = 0.0f;
    profile->p_b_to_g = 1.0f;
  }
  // The override is one way and ingest halves the round trip: 50 ms is stored as 100 and delays by
  // 50 again.
  if (latency_ms) profile->rtt_ms = 2.0f * *latency_ms;
  return profile;
}

NetSim::NetSim(NetSimProfile profile, u64 seed) : profile_(std::move(profile)), rng_state_(seed) {}

// SplitMix64 without its last xor-shift, which leaves the top 24 bits alone.
f32 NetSim::next_uniform() {
  rng_state_ += 0x9E3779B97F4A7C15ull;
  u64 z = rng_state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  // Keeps 24 bits, as many as an f32 holds exactly, so the result is in [0, 1) and never rounds up
  // to 1.
  return static_cast<f32>(z >> 40) / 16777216.0f;
}

// Box-Muller: two uniform numbers make two normal ones, and the second is kept for the next call.
// Zero is redrawn because its logarithm is infinite.
f32 NetSim::next_gaussian() {
  if (gaussian_cache_) {
    const f32 g = *gaussian_cache_;
    gaussian_cache_.reset();
    return g;
  }
  f32 u = next_uniform();
  while (u == 0.0f) u = next_uniform();
  const f32 v = next_uniform();
  const f32 r = std::sqrt(-2.0f * std::log(u));
  const f32 angle = 2.0f * std::numbers::pi_v<f32> * v;
  gaussian_cache_ = r * std::cos(angle);
  return r * std::sin(angle);
}

void NetSim::insert_sorted(ScheduledDatagram datagram) {
  // A full queue refuses the new datagram and keeps those already waiting.
  if (pending_.size() >= kMaxPending) {
    ++stats_.overflowed;
    return;
  }
  // Before the first one due strictly later: after the last one due no later, searched from the
  // back, where new datagrams almost always belong.
  auto at = pending_.end();
  while (at != pending_.begin() && std::prev(at)->deliver_at > datagram.deliver_at) --at;
  pending_.insert(at, std::move(datagram));
}

namespace {
NetSimClock::duration milliseconds(f32 ms) {
  return std::chrono::duration_cast<NetSimClock::duration>(
      std::chrono::duration<f64>(static_cast<f64>(ms * 0.001f)));
}
}  // namespace

void NetSim::ingest(std::vector<u8> bytes, const protocol::SocketAddress& from, NetSimClock::time_point now) {
  std::lock_guard lock(mutex_);
  ++stats_.ingested;
  // Both numbers are drawn before anything is decided, and `loss` is read before the state may
  // flip, so a change of state first affects the next datagram.
  const f32 a = next_uniform();
  const f32 b = next_uniform();
  const f32 loss = in_bad_ ? profile_.loss_bad : profile_.loss_good;
  if (b < (in_bad_ ? profile_.p_b_to_g : profile_.p_g_to_b)) in_bad_ = !in_bad_;
  if (a < loss) {
    ++stats_.dropped;
    return;
  }
  // For "wifi" the base is 70 / 2 = 35 ms. A normal draw of 0.5 or -0.5 adds 6 ms, since jitter
  // can only delay.
  f32 delay = std::max(profile_.rtt_ms / 2.0f, 0.0f) + std::fabs(next_gaussian() * profile_.jitter_sigma_ms);
  if (next_uniform() < profile_.reorder) {
    // The extra delay lets datagrams that arrive later overtake this one.
    delay += std::fabs(2.0f * next_gaussian() * profile_.jitter_sigma_ms);
    ++stats_.reordered;
  }
  const NetSimClock::time_point deliver_at = now + milliseconds(delay);
  if (next_uniform() < profile_.dup) {
    const f32 extra = std::fabs(next_gaussian() * profile_.jitter_sigma_ms);
    // The copy is never due before the original. It takes its own copy of the bytes, which the
    // last line moves away.
    insert_sorted(ScheduledDatagram{bytes, deliver_at + milliseconds(extra), from});
    ++stats_.duplicated;
  }
  insert_sorted(ScheduledDatagram{std::move(bytes), deliver_at, from});
}

// The queue is sorted, so if the first is not due, none is. Returns one datagram per call; call it
// until it returns nothing.
std::optional<ScheduledDatagram> NetSim::pop_due(NetSimClock::time_point now) {
  std::lock_guard lock(mutex_);
  if (pending_.empty() || pending_.front().deliver_at > now) return std::nullopt;
  ScheduledDatagram d = std::move(pending_.front());
  pending_.pop_front();
  return d;
}

NetSimStats NetSim::stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

usize NetSim::pending() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace varlen::game
