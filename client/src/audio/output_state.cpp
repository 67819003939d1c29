/*
 * Supplies the audio device with samples in its own rate, format and channel count. write_samples
 * asks for one stereo frame at a time, next_device_sample blends neighbouring engine frames when
 * the rates differ, and pull_one_torvu_sample renders a new engine block whenever the current one
 * is used up. All position is kept in OutputState, so successive buffers join without a gap.
 */
#include "client/audio/output_state.hpp"

#include <algorithm>
#include <cmath>

namespace varlen::client {

using game::f32;
using game::i16;
using game::u16;
using game::usize;
using torvu::sound::Frame;

OutputState::OutputState(torvu::sound::SoundEngine engine_handle, game::u32 rate, usize channel_count)
    : device_rate(rate), engine(std::move(engine_handle)), channels(channel_count) {
  // kOutputBlockCapacity must be at least kOutputBlockFrames, or the first resize would allocate.
  block.reserve(kOutputBlockCapacity);
}

Frame pull_one_torvu_sample(const torvu::sound::SoundEngine& engine, OutputState& state) {
  if (state.block_pos >= state.block.size()) {
    // Within the reserved capacity: no allocation on the audio thread.
    state.block.resize(kOutputBlockFrames);
    engine.state()->render(state.block);
    state.block_pos = 0;
  }
  return state.block[state.block_pos++];
}

// `phase` counts in steps of 1/device_rate, in integers, so no rounding error builds up. From
// phase 0 with a 24000 source and a 48000 device, the blend is 0, then 0.5, then 48000 wraps to 0
// and one new frame is pulled. A source faster than the device can pull several frames per call.
Frame OutputState::next_device_sample() {
  if (device_rate == source_rate) return pull_one_torvu_sample(engine, *this);
  if (!primed) {
    prev_frame = pull_one_torvu_sample(engine, *this);
    next_frame = pull_one_torvu_sample(engine, *this);
    primed = true;
  }
  game::u64 c = phase;
  while (c >= device_rate) {
    c -= device_rate;
    prev_frame = next_frame;
    next_frame = pull_one_torvu_sample(engine, *this);
  }
  phase = c + source_rate;
  const f32 t = static_cast<f32>(c) / static_cast<f32>(device_rate);
  return {t * next_frame.left + (1.0f - t) * prev_frame.left,
          t * next_frame.right + (1.0f - t) * prev_frame.right};
}

// NaN passes through std::clamp and its conversion to an integer is undefined, hence the early
// return. Results run from -32767 to 32767, and fractions are cut towards zero: 0.5 gives 16383.
i16 to_i16_sample(f32 value) {
  if (std::isnan(value)) return 0;
  return static_cast<i16>(std::clamp(value, -1.0f, 1.0f) * 32767.0f);
}

u16 to_u16_sample(f32 value) {
  if (std::isnan(value)) return 32768;
  // Flipping the top bit adds 32768, so -32767 becomes 1, 0 becomes 32768 and 32767 becomes 65535.
  return static_cast<u16>(static_cast<u16>(to_i16_sample(value)) ^ 0x8000u);
}

namespace {

// `mono` and `silence` are the format's one-channel sample and its value for channels past two.
template <class T, class Mono, class Convert>
void write_frames(OutputState& state, std::span<T> out, Mono mono, Convert convert, T silence) {
  const usize channels = std::max<usize>(state.channels, 1);
  // Only whole frames are written. Five samples for two channels give two frames and leave the
  // fifth untouched.
  for (usize at = 0; at + channels <= out.size(); at += channels) {
    const Frame f = state.next_device_sample();
    if (channels == 1) {
      out[at] = mono(f);
      continue;
    }
    out[at] = convert(f.left);
    out[at + 1] = convert(f.right);
    for (usize c = 2; c < channels; ++c) out[at + c] = silence;
  }
}

}  // namespace

void write_samples(OutputState& state, std::span<f32> out) {
  write_frames(
      state, out, [](Frame f) { return (f.left + f.right) * 0.5f; }, [](f32 v) { return v; }, 0.0f);
}

// A one-channel device gets the left channel here, while the float form averages both.
void write_samples(OutputState& state, std::span<i16> out) {
  write_frames(
      state, out, [](Frame f) { return to_i16_sample(f.left); }, to_i16_sample, i16{0});
}

void write_samples(OutputState& state, std::span<u16> out) {
  write_frames(
      state, out, [](Frame f) { return to_u16_sample(f.left); }, to_u16_sample, u16{32768});
}

}  // namespace varlen::client
