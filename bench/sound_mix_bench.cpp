// The sound engine's client-sized mix: one 2052-frame block of 64 looping sources (32 of them
// through HRTF), a bus tree of four buses with the stereo reverb, two filters and the limiter.
// The allocation counter shows that a block in the steady state allocates nothing.
#include <benchmark/benchmark.h>

#include <cmath>

#include "alloc_counter.hpp"
#include "torvu-sound/engine.hpp"

namespace torvu::sound {
namespace sound_mix_bench {

// Makes one second of sound at 44100 Hz, with the same value pushed for each channel of a frame,
// so the samples are interleaved. A whole-number pitch such as 237 Hz completes 237 cycles in the
// buffer, and its loop joins without a jump.
Resource<SoundBuffer> tone(f32 hz, usize channels) {
  GenericBuffer buffer;
  buffer.channel_count = channels;
  buffer.sample_rate = 44100;
  buffer.channel_duration_in_samples = 44100;
  for (usize i = 0; i < 44100; ++i) {
    const f32 v = 0.1f * std::sin(6.2831855f * hz * static_cast<f32>(i) / 44100.0f);
    for (usize c = 0; c < channels; ++c) buffer.samples.values.push_back(v);
  }
  return Resource<SoundBuffer>::new_ok(Uuid::new_v4(), ResourceKind::Embedded, SoundBuffer(std::move(buffer)));
}

// Builds a small closed sphere of responses: six axis points and eight faces, each face joining
// one x, one y and one z point. Adding p to the sample index shifts the phase, so no two points
// share a response, and the decay brings sample 511 down to about e^-10.
HrirSphere octahedron_sphere(usize length) {
  const std::vector<glm::vec3> points{{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const std::vector<usize> indices{0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
  HrirSphere sphere;
  sphere.length = length;
  for (usize p = 0; p < points.size(); ++p) {
    std::vector<f32> left(length), right(length);
    for (usize i = 0; i < length; ++i) {
      left[i] = std::exp(-0.02f * static_cast<f32>(i)) * std::sin(0.3f * static_cast<f32>(i + p));
      right[i] = std::exp(-0.02f * static_cast<f32>(i)) * std::cos(0.2f * static_cast<f32>(i + p));
    }
    sphere.points.push_back(HrirPoint{points[p], left, right});
  }
  for (usize k = 0; k < indices.size(); k += 3) sphere.faces.push_back(Face{indices[k], indices[k + 1], indices[k + 2]});
  return sphere;
}

// Varies the sources by index so that a block mixes different cases: mono and stereo buffers
// alternate, every third source plays at pitch 1.0 and every fourth has a low-pass. Source 4, for
// example, is mono at 348 Hz with pitch 0.79 and a 3400 Hz cutoff.
void add_sources(context::State& state, usize count, const char* bus, f32 spread) {
  for (usize i = 0; i < count; ++i) {
    SoundSource source;
    (void)source.set_buffer(tone(200.0f + 37.0f * static_cast<f32>(i), 1 + i % 2));
    source.bus = bus;
    source.set_looping(true);
    source.set_pitch(i % 3 == 0 ? 1.0 : 0.75 + 0.01 * static_cast<f64>(i));
    source.set_position({spread * std::cos(static_cast<f32>(i)), 0.5f, spread * std::sin(static_cast<f32>(i))});
    source.set_reverb_send(0.3f);
    if (i % 4 == 0) source.set_lowpass_cutoff_hz(3000.0f + 100.0f * static_cast<f32>(i));
    source.play();
    state.add_source(std::move(source));
  }
}

SoundEngine client_mix() {
  SoundEngine engine = SoundEngine::without_device();
  SoundContext flat;
  {
    // The braces end the life of this state before the context is handed to the engine below.
    auto state = flat.state();
    AudioBusGraph& graph = state->bus_graph;
    // The limiter sits on the root, the parent of the three buses added below.
    graph.try_get_bus_mut(graph.root)->effects.push_back(LimiterEffect{});
    graph.add_bus(AudioBus("Gameplay"), graph.root);
    const Handle<AudioBus> reverb = graph.add_bus(AudioBus("Reverb"), graph.root);
    AudioBus* reverb_bus = graph.try_get_bus_mut(reverb);
    reverb_bus->effects.push_back(StereoReverb{});
    reverb_bus->effects.push_back(HighPassFilterEffect(100.0f, 1.0f, 0.5f));
    reverb_bus->effects.push_back(LowPassFilterEffect(6000.0f, 1.0f, 0.5f));
    const Handle<AudioBus> ambient = graph.add_bus(AudioBus("Ambient"), graph.root);
    graph.try_get_bus_mut(ambient)->effects.push_back(LowPassFilterEffect(2000.0f, 1.0f, 0.5f));
    // 24 and 8 sources here and 32 in the spatial context make the 64.
    add_sources(*state, 24, "Gameplay", 8.0f);
    add_sources(*state, 8, "Ambient", 20.0f);
  }
  SoundContext spatial;
  {
    auto state = spatial.state();
    state->set_renderer(Renderer{HrtfRenderer(Resource<HrirSphereResourceData>::new_ok(
        Uuid::new_v4(), ResourceKind::External, HrirSphereResourceData(octahedron_sphere(512))))});
    // This context gets no buses of its own, so its sources do not use the names added to the flat
    // one.
    add_sources(*state, 32, "Primary", 6.0f);
  }
  engine.state()->add_context(flat);
  engine.state()->add_context(spatial);
  return engine;
}

void BM_SoundMixClientBlock(benchmark::State& bench) {
  SoundEngine engine = client_mix();
  std::vector<Frame> output(kHrtfRenderFrames);
  // Four blocks are rendered before the counter is read, so that buffers grown on first use do not
  // count against the steady state.
  for (int warm = 0; warm < 4; ++warm) engine.state()->render(output);
  const unsigned long long before = varlen_bench::allocations();
  u64 blocks = 0;
  for (auto _ : bench) {
    engine.state()->render(output);
    benchmark::DoNotOptimize(output.data());
    ++blocks;
  }
  // Taken before the counters are filled in, since adding those entries can itself allocate.
  const unsigned long long allocations = varlen_bench::allocations() - before;
  bench.counters["allocs_per_block"] = static_cast<double>(allocations) / static_cast<double>(std::max<u64>(blocks, 1));
  // Seconds of sound made per second of measured time. A block holds 2052 / 44100, about 0.0465 s,
  // so a block that takes 1 ms gives a factor near 46.5.
  bench.counters["realtime_factor"] = benchmark::Counter(static_cast<double>(kHrtfRenderFrames) / 44100.0 *
                                                         static_cast<double>(blocks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SoundMixClientBlock)->Unit(benchmark::kMillisecond);

// Times one moving source without the engine around it. The end direction of a block is the start
// direction of the next, as angle is advanced between the two, and history is carried over, so the
// blocks form one continuous movement. At 0.05 radians a block, a full turn takes about 126
// blocks.
void BM_SoundHrtfSourceBlock(benchmark::State& bench) {
  auto processor = HrtfProcessor::create(octahedron_sphere(512), kHrtfInterpolationSteps, kHrtfBlockLen);
  std::vector<Frame> input(kHrtfRenderFrames, Frame{0.1f, 0.1f});
  std::vector<Frame> output(kHrtfRenderFrames);
  std::vector<f32> history;
  f32 angle = 0.0f;
  for (auto _ : bench) {
    const glm::vec3 from{std::cos(angle), 0.2f, std::sin(angle)};
    angle += 0.05f;
    const glm::vec3 to{std::cos(angle), 0.2f, std::sin(angle)};
    processor->process(input, output, from, to, 0.8f, 0.9f, history);
    benchmark::DoNotOptimize(output.data());
  }
}
BENCHMARK(BM_SoundHrtfSourceBlock)->Unit(benchmark::kMicrosecond);

}  // namespace sound_mix_bench
}  // namespace torvu::sound
