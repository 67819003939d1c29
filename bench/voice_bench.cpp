// Voice chat. Goals: the capture callback (stereo downmix, 44.1 -> 48 kHz, both filters) at least
// 1000 times real time; one frame's encode at most 0.3 ms and within 1.05x a bare opus_encode; a
// pump of 24 speakers with one block each at most 1.5 ms, level control at most 10 us a block; a
// 4096-sample refill of a speaker's source at most 20 us; a pump after a 1 s stall (50 waiting
// frames x 24 speakers) at most 15 ms, and a pull after a sequence jump independent of its size.
#include <benchmark/benchmark.h>
#include <opus.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "client/config/settings.hpp"
#include "client/voice/voice_capture.hpp"
#include "client/voice/voice_decoder.hpp"
#include "client/voice/voice_encoder.hpp"
#include "client/voice/voice_pcm_source.hpp"
#include "client/voice/voice_playback.hpp"
#include "game/log.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/context.hpp"
#include "torvu-sound/buffer.hpp"
#include "torvu-sound/bus.hpp"
#include "torvu-sound/context.hpp"

namespace voice_bench {

using namespace varlen;
using namespace varlen::client;
using game::f32;
using game::usize;
using Instant = std::chrono::steady_clock::time_point;

// The once-a-second and new-speaker lines would be most of what is measured.
struct QuietVoiceLog {
  QuietVoiceLog() { game::log::set_filter(*game::log::Filter::parse("warn")); }
  ~QuietVoiceLog() { game::log::set_filter(game::log::Filter{}); }
};

std::vector<std::int16_t> tone(usize n, usize rate = 48000, usize channels = 1, usize from = 0) {
  std::vector<std::int16_t> s(n * channels);
  for (usize i = 0; i < n; ++i)
    for (usize c = 0; c < channels; ++c)
      s[i * channels + c] = static_cast<std::int16_t>(
          8000 * std::sin(2 * std::numbers::pi * 440.0 * double(from + i) / double(rate)));
  return s;
}

std::vector<std::vector<game::u8>> packets(usize n) {
  VoiceEncoder e;
  std::vector<std::vector<game::u8>> out;
  for (usize f = 0; f < n; ++f) {
    const auto pcm = tone(960, 48000, 1, f * 960);
    const auto len = e.encode(pcm);
    const auto p = e.packet(static_cast<usize>(len));
    out.emplace_back(p.begin(), p.end());
  }
  return out;
}

void BM_VoiceCaptureCallback(benchmark::State& state) {
  const QuietVoiceLog quiet;
  auto channel = std::make_shared<VoiceFrameChannel>();
  ChannelReceiver<VoiceFrameSamples> frames(channel);
  CaptureState capture(ChannelSender<VoiceFrameSamples>(channel), std::make_shared<std::atomic<bool>>(true),
                       std::make_shared<std::atomic<game::u32>>(1000), 2, 44100);
  const auto block = tone(441, 44100, 2);  // 10 ms of stereo
  for (auto _ : state) {
    capture.on_i16(block);
    frames.drain();
  }
  const double seconds = 0.01 * double(state.iterations());
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VoiceCaptureCallback);

void BM_VoiceEncodeFrame(benchmark::State& state) {
  const QuietVoiceLog quiet;
  VoiceEncoder encoder;
  const auto frame = tone(960);
  for (auto _ : state) benchmark::DoNotOptimize(encoder.encode(frame));
}
BENCHMARK(BM_VoiceEncodeFrame);

// The same frame through opus directly, with the encoder's settings (48 kHz mono, VoIP, 24 kb/s).
void BM_OpusEncodeBare(benchmark::State& state) {
  int error = 0;
  OpusEncoder* e = opus_encoder_create(48000, 1, OPUS_APPLICATION_VOIP, &error);
  opus_encoder_ctl(e, OPUS_SET_BITRATE(24000));
  const auto frame = tone(960);
  std::vector<unsigned char> out(400);
  for (auto _ : state) benchmark::DoNotOptimize(opus_encode(e, frame.data(), 960, out.data(), 400));
  opus_encoder_destroy(e);
}
BENCHMARK(BM_OpusEncodeBare);

void BM_VoiceLevelControl(benchmark::State& state) {
  const QuietVoiceLog quiet;
  VoiceSpeaker speaker;
  const auto block = tone(960);
  std::vector<std::int16_t> work(block);
  const f32 alpha = level_alpha(5.0f);
  for (auto _ : state) {
    work = block;
    speaker.level(work, -24.0f, 5.0f, alpha);
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_VoiceLevelControl);

// The refill as the engine's streaming buffer makes it on the audio thread: one window read.
void BM_VoicePcmSourceRefill4096(benchmark::State& state) {
  const QuietVoiceLog quiet;
  auto [sender, receiver] = bounded_channel<VoicePcmBlock>(12);
  torvu::sound::StreamingSource source;
  source.value = std::unique_ptr<torvu::sound::RawStreamingDataSource>(
      std::make_unique<VoicePcmSource>(std::move(receiver)));
  std::vector<f32> window;
  window.reserve(4096);
  const VoicePcmBlock block = tone(960);
  // The five sends (about 4096 samples' worth) are timed too: pausing the timer costs more here.
  for (auto _ : state) {
    for (int i = 0; i < 5; ++i) (void)sender.send(block);
    source.read_next_samples_block_into(window);
    benchmark::DoNotOptimize(window.data());
  }
}
BENCHMARK(BM_VoicePcmSourceRefill4096);

struct Stage {
  torvu::Scene scene = torvu::Scene::make_new();
  VoiceStreamRegistry registry;
  VoicePlayback playback;
  std::unordered_map<game::PlayerId, std::string> ids;
  VoicePlayback::Overrides overrides;
  std::vector<std::vector<game::u8>> frames = packets(50);
  Stage() {
    auto s = scene.graph.sound_context.native().state();
    s->bus_graph.add_bus(torvu::sound::AudioBus("Gameplay"), s->bus_graph.root);
  }
  void pump(Instant now) {
    playback.pump(scene, registry, true, ids, overrides, 1.0f, 1.0f, -24.0f, 5.0f, 0.02f, now);
  }
};

void BM_VoicePump24SpeakersOneBlock(benchmark::State& state) {
  const QuietVoiceLog quiet;
  Stage s;
  Instant now = std::chrono::steady_clock::now();
  game::u32 seq = 0;
  // The 24 speakers exist after the first pump; their queues are then swapped for ones read
  // here, as the engine would, so that every block is decoded, levelled and queued. The arrivals
  // and the reads are timed too.
  for (game::u32 id = 1; id <= 24; ++id)
    s.registry.push_frame(game::PlayerId(id), {game::VoiceChannel::Team{}}, seq, s.frames[0], now);
  ++seq;
  s.pump(now);
  std::vector<ChannelReceiver<VoicePcmBlock>> readers;
  for (auto& [id, speaker] : s.playback.speakers) {
    auto [sender, receiver] = bounded_channel<VoicePcmBlock>(kVoiceSpeakerChannelCapacity);
    speaker.sender = std::move(sender);
    readers.push_back(std::move(receiver));
  }
  for (auto _ : state) {
    for (game::u32 id = 1; id <= 24; ++id)
      s.registry.push_frame(game::PlayerId(id), {game::VoiceChannel::Team{}}, seq, s.frames[seq % 50], now);
    ++seq;
    now += std::chrono::milliseconds(20);
    s.pump(now);
    for (auto& reader : readers) reader.drain();
  }
}
BENCHMARK(BM_VoicePump24SpeakersOneBlock)->Unit(benchmark::kMicrosecond);

void BM_VoicePumpAfterStall(benchmark::State& state) {
  const QuietVoiceLog quiet;
  for (auto _ : state) {
    state.PauseTiming();
    Stage s;
    const Instant now = std::chrono::steady_clock::now();
    for (game::u32 id = 1; id <= 24; ++id)
      for (game::u32 seq = 0; seq < 50; ++seq)
        s.registry.push_frame(game::PlayerId(id), {game::VoiceChannel::Team{}}, seq, s.frames[seq], now);
    state.ResumeTiming();
    s.pump(now);
    state.PauseTiming();
    s = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_VoicePumpAfterStall)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_VoicePullAfterJump(benchmark::State& state) {
  const QuietVoiceLog quiet;
  const auto frames = packets(2);
  const game::u32 gap = static_cast<game::u32>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    VoiceStreamRegistry registry;
    const Instant now = std::chrono::steady_clock::now();
    registry.push_frame(game::PlayerId(1), {game::VoiceChannel::Team{}}, 0, frames[0], now);
    registry.pull_ready(game::PlayerId(1), now, [](auto) { return true; });
    registry.push_frame(game::PlayerId(1), {game::VoiceChannel::Team{}}, gap, frames[1], now);
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        registry.pull_ready(game::PlayerId(1), now + std::chrono::seconds(1), [](auto) { return true; }));
  }
}
BENCHMARK(BM_VoicePullAfterJump)->Arg(40)->Arg(1000)->Arg(0x7ffffffe)->Unit(benchmark::kMicrosecond);

}  // namespace voice_bench
