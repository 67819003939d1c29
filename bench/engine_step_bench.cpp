// The engine's fixed step: one step with no plugin and one empty scene, and the script
// processing's per-step scan of a large scene without scripts.
#include <benchmark/benchmark.h>

#include "torvu-impl/engine/executor.hpp"
#include "torvu-impl/scene/pivot.hpp"

namespace engine_step_bench {

using namespace torvu;

// Moves by exactly one step per reading, so that every iteration runs one step.
class StepClock final : public LoopClock {
 public:
  explicit StepClock(f32 dt) : step_(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<f64>(dt))) {}
  TimePoint now() override { return time_ += step_; }
  void sleep_for(std::chrono::nanoseconds) override {}

 private:
  TimePoint time_ = std::chrono::steady_clock::now();
  std::chrono::nanoseconds step_;
};

void fill_scene(Scene& scene, usize count) {
  for (usize i = 1; i < count; ++i) PivotBuilder(BaseBuilder().with_name("Node")).build(scene.graph);
}

EngineInit bench_init() {
  EngineInit init;
  init.task_threads = 1;
  return init;
}

void BM_EngineStep(benchmark::State& state) {
  Engine engine(GraphicsContextParams{}, bench_init());
  Scene scene = Scene::make_new();
  fill_scene(scene, static_cast<usize>(state.range(0)));
  engine.scenes.add(std::move(scene));
  engine.register_scripted_scenes();
  const f32 dt = 1.0f / 192.0f;
  StepClock clock(dt);
  bool running = true;
  LoopState loop{clock.now(), 0.0f, 0, 0};
  for (auto _ : state) {
    game_loop_iteration(engine, LoopController::running_flag(running), clock, loop, LoopTiming{}, dt);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineStep)->Arg(1)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_ScriptScanWithoutScripts(benchmark::State& state) {
  Engine engine(GraphicsContextParams{}, bench_init());
  Scene scene = Scene::make_new();
  fill_scene(scene, static_cast<usize>(state.range(0)));
  engine.scenes.add(std::move(scene));
  engine.register_scripted_scenes();
  engine.handle_scripts(0.0f);
  for (auto _ : state) engine.handle_scripts(1.0f / 192.0f);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScriptScanWithoutScripts)->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace engine_step_bench
