#pragma once

// The monotonic clock of the client's connection: the receive instants, the traffic windows and
// the warning gates read it. Tests pass a clock that moves only when they say, so nothing that
// is timed needs to sleep.
#include <functional>

#include "game/net_sim.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

using game::f32;
using game::f64;
using game::i32;
using game::u16;
using game::u32;
using game::u64;
using game::u8;
using game::usize;

// The conditioner's clock, so that its delivery instants and the client's "now" compare.
using NetClock = game::NetSimClock;
using NetClockFn = std::function<NetClock::time_point()>;

// The system's steady clock.
NetClockFn steady_net_clock();

}  // namespace varlen::client
