/*
 * Drives a network simulator with invented time points and checks which datagrams come out, when
 * and in what order. The caller passes the time to both ingest and pop_due, so a run needs no real
 * clock or socket and depends only on the profile, the seed and the input. The larger tests share
 * one simulated run that returns statistics and deliveries together, while the smaller ones step a
 * simulator by hand to reach exact due times and the queue limit.
 */
#include "game/net_sim.hpp"

#include <gtest/gtest.h>

namespace varlen::game::net_sim_test {

using namespace std::chrono_literals;

const protocol::SocketAddress kPeer = *protocol::SocketAddress::parse("127.0.0.1:9000");

// Everything a run produced, in a form that two runs can be compared by.
struct Trace {
  NetSimStats stats;
  // The time is the due time counted from the start of the run, so equal lists mean equal
  // schedules.
  std::vector<std::pair<u8, NetSimClock::duration>> deliveries;  // payload, delay
};

// 2000 one-byte datagrams, 5 ms apart, drained every millisecond.
Trace simulate(const NetSimProfile& profile, u64 seed) {
  NetSim sim(profile, seed);
  const NetSimClock::time_point start{};
  Trace out;
  std::vector<NetSimClock::time_point> sent(2000);
  // The last datagram goes in at 1999 × 5 = 9995 ms and the loop ends after 11999 ms, which leaves
  // about two seconds for late deliveries to drain.
  for (int ms = 0; ms < 2000 * 5 + 2000; ++ms) {
    const NetSimClock::time_point now = start + std::chrono::milliseconds(ms);
    if (ms % 5 == 0 && ms / 5 < 2000) {
      sent[static_cast<usize>(ms / 5)] = now;
      // The payload is the sequence number modulo 256, so datagram 300 carries 44.
      sim.ingest({static_cast<u8>(ms / 5 % 256)}, kPeer, now);
    }
    while (auto d = sim.pop_due(now)) out.deliveries.emplace_back(d->bytes[0], d->deliver_at - start);
  }
  out.stats = sim.stats();
  return out;
}

TEST(NetSimProfile, ResolvingTheCommandLine) {
  // There are two layers: the outer result reports a bad profile name, the inner optional is empty
  // when no option asked for simulation.
  EXPECT_EQ(*NetSimProfile::resolve_overrides(std::nullopt, std::nullopt, std::nullopt), std::nullopt);
  // A latency alone starts from the "lan" profile. It is a one-way figure, so 50 ms becomes a
  // round trip of 100 ms, and the jitter stays as it was.
  auto latency = *NetSimProfile::resolve_overrides(std::nullopt, std::nullopt, 50.0f);
  ASSERT_TRUE(latency);
  EXPECT_EQ(latency->name, "lan");
  EXPECT_EQ(latency->rtt_ms, 100.0f);
  EXPECT_EQ(latency->jitter_sigma_ms, 0.2f);
  // A drop rate of zero clears the loss in both states and the chance of entering the bad one, but
  // keeps the profile's latency.
  auto lossy = *NetSimProfile::resolve_overrides("bad", 0.0f, std::nullopt);
  EXPECT_EQ(lossy->loss_good, 0.0f);
  EXPECT_EQ(lossy->loss_bad, 0.0f);
  EXPECT_EQ(lossy->p_g_to_b, 0.0f);
  EXPECT_EQ(lossy->rtt_ms, 140.0f);
  EXPECT_EQ(NetSimProfile::resolve_overrides("lan2", std::nullopt, std::nullopt).error(),
            "--net-sim: unknown profile 'lan2'. Valid: lan, internet, wifi, mobile, bad");
}

TEST(NetSim, LanDeliversEverythingAboutAMillisecondLate) {
  const Trace r = simulate(*NetSimProfile::named("lan"), NetSim::kDefaultSeed);
  EXPECT_EQ(r.stats.ingested, 2000u);
  EXPECT_EQ(r.stats.dropped + r.stats.duplicated + r.stats.reordered, 0u);
  ASSERT_EQ(r.deliveries.size(), 2000u);
  // Jitter of 0.2 ms is small beside the 5 ms spacing, so payloads must come out in sending order.
  for (usize i = 0; i < r.deliveries.size(); ++i) EXPECT_EQ(r.deliveries[i].first, static_cast<u8>(i % 256));
}

TEST(NetSim, DropRatesAndTheLossModel) {
  const Trace all = simulate(**NetSimProfile::resolve_overrides("wifi", 1.0f, std::nullopt), 1);
  EXPECT_EQ(all.stats.dropped, 2000u);
  EXPECT_TRUE(all.deliveries.empty());
  // Turning loss off leaves duplication on, so more than 2000 deliveries are possible.
  const Trace none = simulate(**NetSimProfile::resolve_overrides("bad", 0.0f, std::nullopt), 1);
  EXPECT_EQ(none.stats.dropped, 0u);
  EXPECT_EQ(none.deliveries.size(), 2000u + none.stats.duplicated);
  // The "bad" profile on a fixed seed: bursts of loss, some reordering and duplicates, the same
  // every run.
  const Trace bad = simulate(*NetSimProfile::named("bad"), 42);
  const Trace again = simulate(*NetSimProfile::named("bad"), 42);
  EXPECT_EQ(bad.stats, again.stats);
  EXPECT_EQ(bad.deliveries, again.deliveries);
  // The bounds are loose, 2% and 30% of the 2000 sent; exact repetition is checked by comparing
  // the two runs.
  EXPECT_GT(bad.stats.dropped, 40u);
  EXPECT_LT(bad.stats.dropped, 600u);
  EXPECT_GT(bad.stats.reordered, 10u);
  // A dropped datagram yields no copy either: each survivor counts once, plus once for its
  // duplicate.
  EXPECT_EQ(bad.deliveries.size(), 2000u - bad.stats.dropped + bad.stats.duplicated);
  EXPECT_NE(simulate(*NetSimProfile::named("bad"), 43).deliveries, bad.deliveries);
}

TEST(NetSim, OrderAndDueTimes) {
  NetSimProfile fixed = *NetSimProfile::named("lan");
  // Without jitter the delay is the same for both datagrams: they are held at 999 µs and released
  // at exactly 1 ms.
  fixed.jitter_sigma_ms = 0.0f;
  NetSim sim(fixed);
  const NetSimClock::time_point t{};
  sim.ingest({1}, kPeer, t);
  sim.ingest({2}, kPeer, t);
  EXPECT_FALSE(sim.pop_due(t));
  EXPECT_FALSE(sim.pop_due(t + 999us));
  EXPECT_EQ(sim.pending(), 2u);
  auto first = sim.pop_due(t + 1ms);
  auto second = sim.pop_due(t + 1ms);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->bytes[0], 1);  // equal times keep their arrival order
  EXPECT_EQ(second->bytes[0], 2);
  EXPECT_EQ(first->from, kPeer);
  // A duplicate never arrives before the datagram it copies.
  NetSimProfile twice = fixed;
  twice.dup = 1.0f;
  // Jitter is wide enough here to shift due times noticeably; popping at 1 s is late enough to get
  // both copies.
  twice.jitter_sigma_ms = 3.0f;
  NetSim dup(twice, 9);
  dup.ingest({7}, kPeer, t);
  EXPECT_EQ(dup.stats().duplicated, 1u);
  auto a = dup.pop_due(t + 1s);
  auto b = dup.pop_due(t + 1s);
  ASSERT_TRUE(a && b);
  EXPECT_LE(a->deliver_at, b->deliver_at);
}

TEST(NetSim, TheQueueIsBounded) {
  NetSimProfile slow = *NetSimProfile::named("lan");
  // Half of this round trip is 50 s, and time never advances, so the queue can only grow.
  slow.rtt_ms = 100'000.0f;
  NetSim sim(slow);
  for (usize i = 0; i < NetSim::kMaxPending + 50; ++i) sim.ingest({0}, kPeer, NetSimClock::time_point{});
  EXPECT_EQ(sim.pending(), NetSim::kMaxPending);
  // Datagrams beyond the limit are counted as overflowed while the queue stays at its maximum.
  EXPECT_EQ(sim.stats().overflowed, 50u);
}

}  // namespace varlen::game::net_sim_test
