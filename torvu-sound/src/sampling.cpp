/*
 * Fills a source's frame_samples with the requested number of frames, read from its sound buffer
 * at the pace set by pitch and resampling_multiplier. sample_source locks the buffer and hands it
 * to sample_from, which runs passes over the current window until the output is full, and wraps,
 * refills or stops when the window runs out. For a stream the window is one block. A read position
 * below zero then lies between the previous block's last frame, kept in prev_buffer_sample, and
 * the first frame of this one.
 */
#include "torvu-sound/sampling.hpp"

#include <fmt/core.h>

#include <cmath>

#include "buffer_access.hpp"
#include "torvu-core/log.hpp"

namespace torvu::sound {

namespace sampling_cpp {

struct View {
  const f32* s;
  usize channels;
  usize frames;
  // Mono gives its one channel to both sides; beyond two channels only the first two are heard.
  Frame at(usize i) const { return Frame{s[channels * i], s[channels * i + (channels > 1 ? 1 : 0)]}; }
};

View view_of(const GenericBuffer& g) {
  const usize channels = g.channel_count;
  // The integer division drops an incomplete last frame. The caller has already ruled out zero
  // channels.
  return View{g.samples.values.data(), channels, g.samples.values.size() / channels};
}

void exact_pass(SoundSource& source, const View& v, usize n) {
  std::vector<Frame>& out = source.frame_samples;
  if (source.buf_read_pos < 0.0) {
    out.push_back(source.prev_buffer_sample);
    source.buf_read_pos = 0.0;
  }
  const usize start = static_cast<usize>(std::floor(source.buf_read_pos));
  if (start >= v.frames || out.size() >= n) return;
  const usize count = std::min(n - out.size(), v.frames - start);
  for (usize i = 0; i < count; ++i) out.push_back(v.at(start + i));
  source.buf_read_pos += static_cast<f64>(count);
  source.playback_pos += static_cast<f64>(count);
}

void interpolated_pass(SoundSource& source, const View& v, usize n, f64 step) {
  std::vector<Frame>& out = source.frame_samples;
  const Frame prev = source.prev_buffer_sample;
  const Frame first = v.frames > 0 ? v.at(0) : prev;
  while (source.buf_read_pos < 0.0 && out.size() < n) {
    // At -0.25 the weight is 0.75, three quarters of the way from prev to first.
    const f32 w = static_cast<f32>(source.buf_read_pos - std::floor(source.buf_read_pos));
    out.push_back(Frame{prev.left * (1.0f - w) + first.left * w, prev.right * (1.0f - w) + first.right * w});
    source.buf_read_pos += step;
    source.playback_pos += step;
  }
  if (source.buf_read_pos < 0.0) return;
  const f64 whole = std::floor(source.buf_read_pos);
  if (whole >= static_cast<f64>(v.frames)) return;
  const usize base = static_cast<usize>(whole);
  // The loop counts in f32 from the frame at base rather than from the buffer's start, so
  // precision does not fade deep into a long buffer.
  const f32 p_start = static_cast<f32>(source.buf_read_pos - whole);
  const f32 step32 = static_cast<f32>(step);
  const f32 limit = static_cast<f32>(v.frames - base);
  f32 p = p_start;
  while (out.size() < n) {
    if (!(p < limit)) break;
    const usize k = static_cast<usize>(p);
    const usize i = base + k;
    // The last frame has no right neighbour here. With 4 frames and a step of 1.5 the pass gives 0
    // and 1.5 and halts at 3; for a stream, 3 - 4 = -1 then blends that frame into the next block.
    if (i + 1 >= v.frames) break;
    const f32 w = p - static_cast<f32>(k);
    const Frame a = v.at(i);
    const Frame b = v.at(i + 1);
    out.push_back(Frame{a.left * (1.0f - w) + b.left * w, a.right * (1.0f - w) + b.right * w});
    p += step32;
  }
  const f64 advanced = static_cast<f64>(p - p_start);
  source.buf_read_pos += advanced;
  source.playback_pos += advanced;
}

void give_up(SoundSource& source) {
  source.buf_read_pos = 0.0;
  source.playback_pos = 0.0;
  source.status = Status::Stopped;
  Log::warn(fmt::format("Sound source '{}' stopped: its buffer gives no frames to play at this pitch.", source.name));
}

void sample_from(SoundSource& source, SoundBuffer& data, usize n) {
  GenericBuffer& window = data.generic();
  if (window.channel_count == 0) return;
  StreamingBuffer* streaming = data.as_streaming();
  // A producer that had nothing last time may have something now.
  if (streaming != nullptr && window.samples.values.empty()) {
    streaming->streaming_source.read_next_samples_block_into(window.samples.values);
  }
  if (window.samples.values.empty()) return;
  const f64 step = source.pitch * source.resampling_multiplier;
  std::vector<Frame>& out = source.frame_samples;
  usize fruitless_passes = 0;
  while (out.size() < n) {
    const View v = view_of(window);
    const usize before = out.size();
    if (step == 1.0) {
      exact_pass(source, v, n);
    } else {
      interpolated_pass(source, v, n, step);
    }
    if (out.size() >= n) return;
    // Two passes in a row without a frame: the buffer can give nothing, looping or not.
    fruitless_passes = out.size() == before ? fruitless_passes + 1 : 0;
    if (fruitless_passes >= 2) {
      give_up(source);
      return;
    }
    if (streaming == nullptr) {
      source.buf_read_pos = 0.0;
      source.playback_pos = 0.0;
      if (!source.looping) {
        source.status = Status::Stopped;
        return;
      }
      continue;
    }
    std::vector<f32>& samples = window.samples.values;
    const usize channels = window.channel_count;
    const bool full_block = samples.size() == channels * kStreamingBlockFrames;
    // A block that is not full marks the end of the stream, so the next read has to start from the
    // beginning.
    if (!full_block) (void)streaming->streaming_source.rewind();
    // Must be saved before the read below overwrites the block.
    source.prev_buffer_sample = samples.empty() ? Frame{} : View{samples.data(), channels, samples.size() / channels}.at(samples.size() / channels - 1);
    streaming->streaming_source.read_next_samples_block_into(samples);
    if (!full_block) {
      source.buf_read_pos = 0.0;
      source.playback_pos = 0.0;
      if (!source.looping) {
        source.status = Status::Stopped;
        return;
      }
      continue;
    }
    // v.frames is still the length of the block just played, although the vector now holds the
    // next one.
    source.buf_read_pos -= static_cast<f64>(v.frames);
  }
}

}  // namespace sampling_cpp

void sample_source(SoundSource& source, usize frames) {
  std::vector<Frame>& out = source.frame_samples;
  out.clear();
  if (out.capacity() < frames) out.reserve(frames);
  if (const auto& buffer = source.buffer()) {
    auto guard = buffer->untyped.lock();
    if (SoundBuffer* data = loaded_sound_buffer(*guard)) sampling_cpp::sample_from(source, *data, frames);
  }
  // Whatever was not filled, for want of a loaded buffer or because the sound ended, is padded
  // with default frames.
  out.resize(frames);
}

}  // namespace torvu::sound
