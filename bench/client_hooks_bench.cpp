// The client's plugin hooks on the generated soldier: the post-step posing of 10 bodies (goal: at
// most 0.5 ms), the render preparation with 10 bodies, 10 smoothed remote players and 32
// animated materials (goal: at most 0.25 ms), the crosshair redrawn in place (goal: at most
// 100 µs) and grown (goal: at most 1 ms), and one raw mouse motion (goal: at most 2 µs).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench_headless.hpp"
#include "client/app/game_struct.hpp"
#include "client/map/custom_shaders.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_host.hpp"
#include "soldier_world.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-material/material.hpp"

namespace client_hooks_bench {

using namespace varlen;
using namespace std::chrono_literals;

constexpr std::chrono::nanoseconds kFrame{6'944'444};  // 144 Hz
constexpr game::u32 kBodies = 10;

// A game with a living player, a camera and, in its scene, 10 rifle-holding bodies of remote
// players, each with a nameplate and a track of snapshots; the clock moves as the bench says.
struct HookWorld {
  bench_support::SoldierWorld soldiers;
  bench_support::Headless e;
  std::shared_ptr<client::Instant> now = std::make_shared<client::Instant>(client::Instant{} + 1h);
  client::Game g;
  game::u64 server_tick = 1000;

  HookWorld() {
    e.engine.user_interfaces.spawn(std::make_unique<client::UserInterfaceHost>(glm::vec2(1280, 720)));
    g.initialized = true;
    g.settings = client::GameSettings::make_default();
    g.run_services.monotonic_clock = [now = now] { return *now; };
    if (!soldiers.manager) return;
    g.scene = e.engine.scenes.add(std::move(soldiers.scene));
    g.character_manager.emplace(std::move(*soldiers.manager));
    torvu::Scene& scene = e.engine.scenes.pool.borrow_mut(g.scene);
    g.camera = torvu::CameraBuilder(torvu::BaseBuilder().with_name("Camera")).build(scene.graph);
    g.game_state = client::GameState::Playing;
    g.player.state.is_alive = true;
    g.prediction.last_physics_time = *now;
    for (game::u32 id = 2; id < 2 + kBodies; ++id) {
      game::CharacterUpdate u = soldiers.update(id, glm::vec3(static_cast<game::f32>(id), 0.0f, 0.0f));
      u.weapon = static_cast<game::u8>(game::WeaponType::Rifle);
      g.character_manager->update_player(scene, u);
      g.figures.nameplate_sprites[game::PlayerId(id)] =
          torvu::PivotBuilder(torvu::BaseBuilder().with_name("Nameplate")).build(scene.graph);
      g.remote_anims.remote_anim_states[game::PlayerId(id)] = client::RemoteAnimState{};
    }
    for (int i = 0; i < 8; ++i) receive();
  }
  bool ready() const { return g.character_manager.has_value(); }

  // One server tick's snapshot of every remote player, walking along +z.
  void receive() {
    ++server_tick;
    for (game::u32 id = 2; id < 2 + kBodies; ++id) {
      client::PlayerSnapshot s;
      s.server_tick = server_tick;
      s.position =
          glm::vec3(static_cast<game::f32>(id), 0.0f, 0.02f * static_cast<game::f32>(server_tick % 4096));
      s.velocity = glm::vec3(0.0f, 0.0f, 3.84f);
      g.push_remote_snapshot(game::PlayerId(id), s);
    }
    g.interp.last_snapshot_recv = std::pair{*now, server_tick};
  }
  void post_update() {
    auto context = e.context();
    benchmark::DoNotOptimize(g.post_update(context));
  }
  void before_rendering() {
    auto context = e.context();
    benchmark::DoNotOptimize(g.before_rendering(context));
  }
  void refresh_crosshair() {
    auto context = e.context();
    g.refresh_crosshair(context);
  }
  // Routes what the crosshair asked of its widgets.
  void settle_ui() {
    client::ui_container::first_mut(e.engine.user_interfaces).update(glm::vec2(1280, 720), 0.0f);
  }
};

void BM_PostUpdate10Bodies(benchmark::State& state) {
  HookWorld w;
  if (!w.ready()) return state.SkipWithError("the soldier did not load");
  for (auto _ : state) {
    *w.now += kFrame;
    w.post_update();
  }
}
BENCHMARK(BM_PostUpdate10Bodies);

void BM_BeforeRendering10Smoothed32Materials(benchmark::State& state) {
  HookWorld w;
  if (!w.ready()) return state.SkipWithError("the soldier did not load");
  client::CustomShaderSystem shaders;
  for (int i = 0; i < 32; ++i)
    shaders.animated.push_back(torvu::Resource<torvu::Material>::new_embedded(torvu::Material::standard()));
  w.g.map_scene.custom_shaders.emplace(std::move(shaders));
  // Two captures of the bodies' bones, so the frame blends between them.
  for (int i = 0; i < 2; ++i) {
    *w.now += kFrame;
    w.post_update();
  }
  w.before_rendering();
  int frame = 0;
  for (auto _ : state) {
    *w.now += kFrame;
    // Three server ticks arrive every two frames at 144 Hz.
    if (++frame % 2 == 0) {
      state.PauseTiming();
      for (int i = 0; i < 3; ++i) w.receive();
      state.ResumeTiming();
    }
    w.before_rendering();
  }
}
BENCHMARK(BM_BeforeRendering10Smoothed32Materials);

// The default look firing: every frame redraws the grown picture in place.
void BM_CrosshairRedrawInPlace(benchmark::State& state) {
  HookWorld w;
  w.g.hud.hud_created = true;
  w.g.settings.crosshair.default_.dynamic = client::DynamicMode::ExpandOnFire;
  w.g.crosshair_view.crosshair_pending_rebuild = true;
  w.g.crosshair_view.crosshair_runtime.fire_pulse = 1.0f;
  w.refresh_crosshair();
  w.settle_ui();
  int frame = 0;
  for (auto _ : state) {
    w.g.crosshair_view.crosshair_runtime.fire_pulse = (++frame % 2 == 0) ? 0.5f : 0.25f;
    w.g.crosshair_view.crosshair_visual_dirty = true;
    w.refresh_crosshair();
  }
  state.counters["side"] = static_cast<double>(w.g.crosshair_view.crosshair.capacity);
}
BENCHMARK(BM_CrosshairRedrawInPlace);

// From the resting picture to the fired one: a bigger texture and the image widget resized.
void BM_CrosshairGrowthRebuild(benchmark::State& state) {
  HookWorld w;
  w.g.hud.hud_created = true;
  w.g.settings.crosshair.default_.dynamic = client::DynamicMode::ExpandOnFire;
  for (auto _ : state) {
    state.PauseTiming();
    w.g.crosshair_view.crosshair_runtime.fire_pulse = 0.0f;
    w.g.crosshair_view.crosshair_pending_rebuild = true;
    w.refresh_crosshair();
    w.settle_ui();
    w.g.crosshair_view.crosshair_runtime.fire_pulse = 1.0f;
    w.g.crosshair_view.crosshair_visual_dirty = true;
    state.ResumeTiming();
    w.refresh_crosshair();
  }
  state.counters["side"] = static_cast<double>(w.g.crosshair_view.crosshair.capacity);
}
BENCHMARK(BM_CrosshairGrowthRebuild);

void BM_RawMouseMotion(benchmark::State& state) {
  HookWorld w;
  const torvu::Event motion = torvu::make_device_event(torvu::device_event::MouseMotion{{2.5, -1.0}});
  w.g.controls.cursor_grabbed = true;
  auto context = w.e.context();
  for (auto _ : state) {
    w.g.on_os_event(motion, context);
    benchmark::DoNotOptimize(w.g.controls.input.mouse_delta);
  }
}
BENCHMARK(BM_RawMouseMotion);

}  // namespace client_hooks_bench
