#pragma once

// The state of one output stream's callback: the sound engine's mix pulled in blocks of 2052
// frames at 44 100 Hz, resampled linearly to the device's rate and written in its format and
// channel layout. Owned by the stream's callback alone.
#include <span>
#include <vector>

#include "game/scalars.hpp"
#include "torvu-sound/engine.hpp"
#include "torvu-sound/frame.hpp"

namespace varlen::client {

inline constexpr game::usize kOutputBlockFrames = 2052;
inline constexpr game::usize kOutputBlockCapacity = 8192;

struct OutputState {
  std::vector<torvu::sound::Frame> block;
  game::u64 block_pos = 0;
  game::u64 phase = 0;
  torvu::sound::Frame prev_frame;
  torvu::sound::Frame next_frame;
  game::u32 source_rate = static_cast<game::u32>(torvu::sound::kMixingRate);
  game::u32 device_rate = 0;
  bool primed = false;
  torvu::sound::SoundEngine engine;
  game::usize channels = 2;

  OutputState(torvu::sound::SoundEngine engine, game::u32 device_rate, game::usize channels);

  // The next output frame at the device rate.
  torvu::sound::Frame next_device_sample();
};

// The next engine frame at 44 100 Hz; renders a new block under the engine's lock when the
// current one is used up.
torvu::sound::Frame pull_one_torvu_sample(const torvu::sound::SoundEngine& engine, OutputState& state);

// The data callbacks: fill an interleaved buffer device frame by device frame.
void write_samples(OutputState& state, std::span<game::f32> out);
void write_samples(OutputState& state, std::span<game::i16> out);
void write_samples(OutputState& state, std::span<game::u16> out);

// One sample in each format: limited and truncated to 16 bits, NaN silent.
game::i16 to_i16_sample(game::f32 value);
game::u16 to_u16_sample(game::f32 value);

}  // namespace varlen::client
