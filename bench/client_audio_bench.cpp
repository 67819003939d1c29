// The game audio core. Goals: one 2052-frame block of 64 playing sources through the client's
// buses (reverb, limiter), resampled and written as 16-bit at 48 kHz, in at most 4.65 ms (a tenth
// of its 46.5 ms of sound); the resampler and each sample writer at least 200 times real time;
// occlusion on yard at most 0.5 ms in the worst case (every detour blocked, as for a source in a
// closed room) and 0.1 ms typically, shown with the cost of one ray of the same length; a sound
// registered with the tracker at its caps in at most 20 µs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "client/audio/bus_tree.hpp"
#include "client/audio/occlusion.hpp"
#include "client/audio/output_state.hpp"
#include "client/audio/sound_class.hpp"
#include "game/tuning.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-sound/context.hpp"
#include "yard_scene.hpp"

namespace client_audio_bench {

using namespace varlen;
using namespace varlen::client;
using torvu::f32;
using torvu::usize;

torvu::Resource<torvu::sound::SoundBuffer> tone(f32 hz) {
  torvu::sound::GenericBuffer buffer;
  buffer.channel_count = 1;
  buffer.sample_rate = 44100;
  buffer.channel_duration_in_samples = 44100;
  for (usize i = 0; i < 44100; ++i)
    buffer.samples.values.push_back(0.1f * std::sin(6.2831855f * hz * static_cast<f32>(i) / 44100.0f));
  return torvu::Resource<torvu::sound::SoundBuffer>::new_ok(
      torvu::Uuid::new_v4(), torvu::ResourceKind::Embedded, torvu::sound::SoundBuffer(std::move(buffer)));
}

// 64 looping sources around the listener on "Gameplay" with the reverb send of gunshots.
torvu::sound::SoundEngine game_mix() {
  torvu::sound::SoundContext context;
  build_client_bus_tree(context);
  {
    auto state = context.state();
    for (usize i = 0; i < 64; ++i) {
      torvu::sound::SoundSource source;
      (void)source.set_buffer(tone(180.0f + 23.0f * static_cast<f32>(i)));
      source.bus = "Gameplay";
      source.set_looping(true);
      source.set_reverb_send(1.0f);
      source.set_position(
          {10.0f * std::cos(static_cast<f32>(i)), 1.0f, 10.0f * std::sin(static_cast<f32>(i))});
      source.play();
      state->add_source(std::move(source));
    }
  }
  torvu::sound::SoundEngine engine = torvu::sound::SoundEngine::without_device();
  engine.state()->add_context(std::move(context));
  return engine;
}

void BM_OutputBlock(benchmark::State& state) {
  OutputState output(game_mix(), 48000, 2);
  // One engine block's worth of device frames.
  std::vector<torvu::i16> out(2 * (kOutputBlockFrames * 48000 / 44100));
  for (auto _ : state) {
    write_samples(output, std::span(out));
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_OutputBlock)->Unit(benchmark::kMillisecond);

// A second of device frames over a silent engine: the resampler and the writer alone. The
// counter is the multiple of real time.
template <class T>
void BM_ResampleAndWrite(benchmark::State& state) {
  OutputState output(torvu::sound::SoundEngine::without_device(), static_cast<torvu::u32>(state.range(0)), 2);
  std::vector<T> out(2 * 48000);
  for (auto _ : state) {
    write_samples(output, std::span(out));
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["x_realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * 48000.0 / static_cast<double>(state.range(0)),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ResampleAndWrite<f32>)->Arg(48000)->Arg(44100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleAndWrite<torvu::i16>)->Arg(48000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleAndWrite<torvu::u16>)->Arg(48000)->Unit(benchmark::kMillisecond);

glm::vec3 position_of(const torvu::Graph& graph, torvu::Handle<torvu::Node> node) {
  return graph[node].base().global_position();
}

// Listener at the first spawn's head height; sources at the other spawns and the callout areas.
struct Paths {
  glm::vec3 listener{0.0f};
  std::vector<glm::vec3> sources;
  Paths() {
    const auto& y = yard_bench::yard();
    const auto& spawns = y.handles.spawn_nodes;
    listener = position_of(y.scene.graph, spawns.front()) + glm::vec3(0, 1.7f, 0);
    for (usize i = 1; i < spawns.size(); ++i)
      sources.push_back(position_of(y.scene.graph, spawns[i]) + glm::vec3(0, 1.5f, 0));
    for (const auto& [name, box] : y.handles.area_callouts) sources.push_back(box.center());
  }
};

void BM_OcclusionTypical(benchmark::State& state) {
  game::reset_tunables_to_defaults();
  const Paths paths;
  const torvu::Graph& graph = yard_bench::yard().scene.graph;
  usize i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        compute_occlusion_params(graph, paths.listener, paths.sources[i++ % paths.sources.size()], false));
  }
  state.counters["paths"] = static_cast<double>(paths.sources.size());
}
BENCHMARK(BM_OcclusionTypical)->Unit(benchmark::kMicrosecond);

// A source 6 m under the listener's floor: the direct path is blocked and so is every detour.
void BM_OcclusionEnclosed(benchmark::State& state) {
  game::reset_tunables_to_defaults();
  const Paths paths;
  const torvu::Graph& graph = yard_bench::yard().scene.graph;
  const glm::vec3 source = paths.listener + glm::vec3(3, -7.7f, 4);
  for (auto _ : state)
    benchmark::DoNotOptimize(compute_occlusion_params(graph, paths.listener, source, false));
}
BENCHMARK(BM_OcclusionEnclosed)->Unit(benchmark::kMicrosecond);

void BM_OneRay(benchmark::State& state) {
  const Paths paths;
  const torvu::Graph& graph = yard_bench::yard().scene.graph;
  std::vector<torvu::Intersection> hits;
  usize i = 0;
  for (auto _ : state) {
    const glm::vec3 to = paths.sources[i++ % paths.sources.size()];
    torvu::RayCastOptions ray;
    ray.ray_origin = paths.listener;
    ray.ray_direction = to - paths.listener;
    ray.max_len = glm::length(to - paths.listener);
    hits.clear();
    graph.physics.cast_ray(ray, hits);
    benchmark::DoNotOptimize(hits.data());
  }
}
BENCHMARK(BM_OneRay)->Unit(benchmark::kMicrosecond);

// 64 tracked sounds, every class near its cap; each new footstep evicts the farthest one. The
// time includes building the node.
void BM_RegisterAtTheCaps(benchmark::State& state) {
  torvu::Scene scene = torvu::Scene::make_new();
  torvu::Graph& graph = scene.graph;
  SoundTracker tracker;
  const auto buffer = tone(300.0f);
  auto add = [&](SoundClass c, usize i) {
    const glm::vec3 at{static_cast<f32>(i % 17), 0.0f, static_cast<f32>(i % 5)};
    const auto h = torvu::SoundBuilder(torvu::BaseBuilder().with_local_transform(
                                           torvu::TransformBuilder().with_local_position(at).build()))
                       .with_buffer(buffer)
                       .build(graph);
    tracker.register_sound(graph, c, h);
  };
  usize n = 0;
  for (SoundClass c : {SoundClass::RemoteGunshot, SoundClass::Ambience, SoundClass::Gunshot})
    for (usize i = 0; i < sound_class_spec(c).max_live; ++i) add(c, n++);
  for (auto _ : state) add(SoundClass::Footstep, n++);
  state.counters["tracked"] = static_cast<double>(tracker.total());
}
BENCHMARK(BM_RegisterAtTheCaps)->Unit(benchmark::kMicrosecond);

}  // namespace client_audio_bench
