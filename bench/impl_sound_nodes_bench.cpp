// The scene's sound nodes: a graph update over nodes that changed nothing, a steady stream of
// play-once effects as a busy round makes them, and the mix of sources that nodes drive against
// the same sources added to the sound context directly.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-sound/context.hpp"
#include "torvu-sound/engine.hpp"
#include "varlen-tools/sounds.hpp"

namespace impl_sound_nodes_bench {
namespace {

using namespace torvu;

SoundBufferResource generated(std::string_view stem) {
  auto ogg = varlen::tools::build_sound_ogg(stem);
  auto generic = sound::GenericBuffer::create(sound::DataSource::memory(std::move(*ogg)));
  return SoundBufferResource::new_ok(Uuid::new_v4(), ResourceKind::External,
                                     sound::SoundBuffer(std::move(*generic)));
}

const SoundBufferResource& click() {
  static const SoundBufferResource buffer = generated("c4_click");
  return buffer;
}
const SoundBufferResource& loop() {
  static const SoundBufferResource buffer = generated("c4_beep1");
  return buffer;
}

SoundBuilder positional(glm::vec3 at) {
  Transform placed;
  placed.set_position(at);
  return SoundBuilder(BaseBuilder().with_local_transform(std::move(placed)))
      .with_radius(2.0f)
      .with_max_distance(40.0f)
      .with_reverb_send(0.0f)
      .with_status(sound::Status::Playing);
}

void BM_GraphUpdateOverUnchangedSoundNodes(benchmark::State& state) {
  Scene scene = Scene::make_new();
  for (int i = 0; i < 512; ++i)
    positional(glm::vec3(static_cast<f32>(i % 32), 0.0f, static_cast<f32>(i / 32)))
        .with_buffer(loop())
        .with_looping(true)
        .build(scene.graph);
  scene.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
  for (auto _ : state) scene.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
  state.counters["per_node"] =
      benchmark::Counter(512.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GraphUpdateOverUnchangedSoundNodes)->Unit(benchmark::kMicrosecond);

// 200 play-once effects a second for a minute at 60 updates a second, mixed as they play. The
// node pool, the source pool and the heap in use stop growing after the first second. A spawn's
// build and the graph updates over the nodes' lives are timed apart, the mix left out.
void BM_PlayOnceSpawnsForAMinute(benchmark::State& state) {
  (void)click();  // generated and encoded on first use, which is not a spawn's cost
  for (auto _ : state) {
    Scene scene = Scene::make_new();
    sound::SoundEngine engine = sound::SoundEngine::without_device();
    engine.state()->add_context(scene.graph.sound_context.native());
    std::vector<sound::Frame> block(735);
    std::chrono::nanoseconds spawning{0}, updating{0};
    u32 spawned = 0, nodes_after_first = 0, sources_after_first = 0;
    usize heap_after_first = 0;
    for (u32 frame = 0; frame < 60 * 60; ++frame) {
      const u32 due = (frame + 1) * 200 / 60 - frame * 200 / 60;
      const auto started = std::chrono::steady_clock::now();
      for (u32 i = 0; i < due; ++i, ++spawned) {
        const f32 a = 0.37f * static_cast<f32>(spawned);
        positional({8.0f * std::cos(a), 0.0f, 8.0f * std::sin(a)})
            .with_buffer(click())
            .with_play_once(true)
            .build(scene.graph);
      }
      const auto built = std::chrono::steady_clock::now();
      spawning += built - started;
      // Makes the new sources, updates the live nodes and removes the finished ones.
      scene.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
      updating += std::chrono::steady_clock::now() - built;
      engine.state()->render(block);
      if (frame == 59) {
        nodes_after_first = scene.graph.pool().record_count();
        sources_after_first = scene.graph.sound_context.native().state()->sources.record_count();
        heap_after_first = mallinfo2().uordblks;
      }
    }
    state.counters["us_per_spawn"] = static_cast<double>(spawning.count()) / 1e3 / spawned;
    // The graph's share over each node's life, from its source's creation to its removal.
    state.counters["update_us_per_spawn"] = static_cast<double>(updating.count()) / 1e3 / spawned;
    state.counters["node_pool_growth"] =
        static_cast<double>(scene.graph.pool().record_count()) - nodes_after_first;
    state.counters["source_pool_growth"] =
        static_cast<double>(scene.graph.sound_context.native().state()->sources.record_count()) -
        sources_after_first;
    state.counters["heap_growth_kib"] =
        (static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heap_after_first)) / 1024.0;
  }
}
BENCHMARK(BM_PlayOnceSpawnsForAMinute)->Unit(benchmark::kMillisecond)->Iterations(1);

// One 1024-frame mix of 64 positional looping sources: made by nodes, or added by hand.
void mix_64_sources(benchmark::State& state, bool through_nodes) {
  Scene scene = Scene::make_new();
  sound::SoundEngine engine = sound::SoundEngine::without_device();
  engine.state()->add_context(scene.graph.sound_context.native());
  for (int i = 0; i < 64; ++i) {
    const f32 a = 0.1f * static_cast<f32>(i);
    const glm::vec3 at(6.0f * std::cos(a), 0.0f, 6.0f * std::sin(a));
    if (through_nodes) {
      positional(at).with_buffer(loop()).with_looping(true).build(scene.graph);
      continue;
    }
    sound::SoundSourceBuilder builder;
    builder.with_bus("Primary")
        .with_radius(2.0f)
        .with_max_distance(40.0f)
        .with_reverb_send(0.0f)
        .with_looping(true)
        .with_status(sound::Status::Playing)
        .with_position(at)
        .with_buffer(loop());
    scene.graph.sound_context.native().state()->add_source(*builder.build());
  }
  scene.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
  std::vector<sound::Frame> block(1024);
  for (auto _ : state) {
    engine.state()->render(block);
    benchmark::DoNotOptimize(block.data());
  }
}
void BM_MixOf64NodeDrivenSources(benchmark::State& state) { mix_64_sources(state, true); }
void BM_MixOf64SourcesAddedDirectly(benchmark::State& state) { mix_64_sources(state, false); }
BENCHMARK(BM_MixOf64NodeDrivenSources)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixOf64SourcesAddedDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace impl_sound_nodes_bench
