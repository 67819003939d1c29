// The bot AI. The navigation grid's build on the generated gauntlet and the shared test map,
// against the cost of its rays alone (the build replays every ray it cast, recorded, through the
// same scene): goals under 20 ms and 250 ms, and at most 1.3 × the rays' own cost. One flow field
// per goal on the test map: under 5 ms, at most 3 queue pushes per node. A flow sample: under
// 0.2 µs. One brain tick with nine remote players, sixteen probes and a flow direction: mean under
// 10 µs, 99th percentile under 40 µs, and no allocation once warm (the log at warnings, as the
// report lines are formatted only on report ticks).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "client/app/game_struct.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/bot/bot_brain.hpp"
#include "client/bot/nav_field.hpp"
#include "client/bot/senses.hpp"
#include "client/scenario/test_input.hpp"
#include "game/game_state.hpp"
#include "game/log.hpp"
#include "game/scene_loader.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "varlen-tools/data_set.hpp"

namespace client_bot_bench {

using namespace varlen::client::bot;
using varlen::game::f64;
using varlen::game::u64;

struct LoadedMap {
  torvu::Scene scene = torvu::Scene::make_new();
  varlen::game::LoadedMapHandles handles;
  NavMarkers markers;
  torvu::Handle<torvu::Node> kill_zone() const {
    return handles.kill_zone_colliders.empty() ? torvu::Handle<torvu::Node>()
                                               : handles.kill_zone_colliders.front();
  }
};

// The generated maps, written into a temporary folder and loaded by the game's map loader.
class Maps {
 public:
  Maps()
      : root_(std::filesystem::temp_directory_path() / ("varlen-bot-bench-" + std::to_string(::getpid()))) {
    const varlen::tools::DataPart parts[] = {varlen::tools::DataPart::Maps};
    (void)varlen::tools::write_data_set(root_ / "data", parts);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    manager_ = std::make_unique<torvu::ResourceManager>(std::make_shared<torvu::FsResourceIo>(),
                                                        std::make_shared<torvu::TaskPool>(1));
    torvu::register_model_resources(*manager_);
    manager_->update_or_load_registry();
  }
  ~Maps() {
    maps_.clear();
    manager_.reset();
    std::filesystem::current_path(previous_);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  const std::filesystem::path& root() const { return root_; }

  LoadedMap& get(const std::string& folder) {
    if (auto it = maps_.find(folder); it != maps_.end()) return *it->second;
    const std::string path =
        folder == "yard" ? "data/maps/yard/map_baked.glb" : "data/maps/_tests/" + folder + "/map_baked.glb";
    auto map = std::make_unique<LoadedMap>();
    map->handles = *varlen::game::load_map_into(map->scene, *manager_, path);
    map->scene.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
    if (auto spawns = varlen::game::load_spawns_from_glb(path)) {
      for (const auto& s : spawns->red) map->markers.spawns_red.push_back(s.position);
      for (const auto& s : spawns->blue) map->markers.spawns_blue.push_back(s.position);
    }
    for (const auto node : map->handles.bomb_zone_red_meshes)
      map->markers.bomb_zone_red_positions.push_back(map->scene.graph[node]->world_bounding_box().center());
    for (const auto node : map->handles.bomb_zone_blue_meshes)
      map->markers.bomb_zone_blue_positions.push_back(map->scene.graph[node]->world_bounding_box().center());
    return *maps_.emplace(folder, std::move(map)).first->second;
  }

 private:
  std::filesystem::path root_, previous_;
  std::unique_ptr<torvu::ResourceManager> manager_;
  std::map<std::string, std::unique_ptr<LoadedMap>> maps_;
};

Maps& maps() {
  static Maps m;
  // Another set may have taken the working directory since: this set's files are found in its own.
  std::filesystem::current_path(m.root());
  return m;
}

class QuietLog {
 public:
  QuietLog() { varlen::game::log::set_filter(*varlen::game::log::Filter::parse("warn")); }
  ~QuietLog() { varlen::game::log::set_filter(varlen::game::log::Filter{}); }
};

// Passes every query through and keeps the rays, to replay them alone.
class RecordingScene final : public NavScene {
 public:
  struct Ray {
    glm::vec3 origin, direction;
    f32 max_distance;
    bool kill_zone;
  };
  explicit RecordingScene(const NavScene& inner) : inner_(inner) {}
  std::optional<NavRayHit> cast_ray(glm::vec3 o, glm::vec3 d, f32 m) const override {
    rays.push_back({o, d, m, false});
    return inner_.cast_ray(o, d, m);
  }
  bool has_kill_zone() const override { return inner_.has_kill_zone(); }
  bool ray_hits_kill_zone(glm::vec3 o, glm::vec3 d, f32 m) const override {
    rays.push_back({o, d, m, true});
    return inner_.ray_hits_kill_zone(o, d, m);
  }
  void collect_solid_mesh_boxes(std::vector<torvu::AxisAlignedBoundingBox>& boxes) const override {
    inner_.collect_solid_mesh_boxes(boxes);
  }
  bool ray_hits_collider(torvu::Handle<torvu::Node> c, glm::vec3 o, glm::vec3 d, f32 m) const override {
    rays.push_back({o, d, m, true});
    return inner_.ray_hits_collider(c, o, d, m);
  }
  mutable std::vector<Ray> rays;

 private:
  const NavScene& inner_;
};

f64 seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<f64>(std::chrono::steady_clock::now() - start).count();
}

void BM_NavGridBuild(benchmark::State& state, const std::string& folder) {
  const QuietLog quiet;
  const LoadedMap& map = maps().get(folder);
  const GraphNavScene scene(map.scene.graph, map.kill_zone());
  RecordingScene recorder(scene);
  (void)NavGrid::build(recorder, map.markers);
  const std::vector<RecordingScene::Ray> rays = recorder.rays;
  f64 build_seconds = 0.0;
  f64 ray_seconds = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto grid = NavGrid::build(scene, map.markers);
    build_seconds += seconds_since(start);
    benchmark::DoNotOptimize(grid);
    state.PauseTiming();
    start = std::chrono::steady_clock::now();
    for (const auto& r : rays) {
      if (r.kill_zone) {
        benchmark::DoNotOptimize(scene.ray_hits_kill_zone(r.origin, r.direction, r.max_distance));
      } else {
        benchmark::DoNotOptimize(scene.cast_ray(r.origin, r.direction, r.max_distance));
      }
    }
    ray_seconds += seconds_since(start);
    state.ResumeTiming();
  }
  state.counters["rays"] = static_cast<f64>(rays.size());
  state.counters["ray_us"] =
      ray_seconds / static_cast<f64>(state.iterations()) / static_cast<f64>(rays.size()) * 1e6;
  state.counters["x_rays"] = build_seconds / ray_seconds;
}
BENCHMARK_CAPTURE(BM_NavGridBuild, nav_gauntlet, std::string("nav_gauntlet"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_NavGridBuild, test_deterministic, std::string("test_deterministic"))
    ->Unit(benchmark::kMillisecond);

// The bot client's whole grid stage on the yard: the build and every goal's field; `fields_share`
// is the fields' part of it.
void BM_YardGridStage(benchmark::State& state) {
  const QuietLog quiet;
  const LoadedMap& map = maps().get("yard");
  const GraphNavScene scene(map.scene.graph, map.kill_zone());
  f64 field_seconds = 0.0, total_seconds = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    auto grid = NavGrid::build(scene, map.markers);
    const auto fields_start = std::chrono::steady_clock::now();
    FlowFieldCache cache = compute_goal_fields(*grid, map.markers);
    field_seconds += seconds_since(fields_start);
    total_seconds += seconds_since(start);
    benchmark::DoNotOptimize(cache);
  }
  state.counters["fields_share"] = field_seconds / total_seconds;
}
BENCHMARK(BM_YardGridStage)->Unit(benchmark::kMillisecond);

// The client's navigation stage on the yard, as a bot runs it once per map (the scene's
// transforms, the markers, the builder, the bomb-marker checks, the fields and their log lines),
// beside the builder and fields run directly on the same scene: `outside_share` is the stage's
// own part.
void BM_YardBotNavigationStage(benchmark::State& state) {
  const QuietLog quiet;
  LoadedMap& map = maps().get("yard");
  varlen::client::Game g;
  g.map_scene.map_loaded = true;
  varlen::client::TestInputPlayer runner;
  runner.bot_brain.emplace(42);
  g.harness.test_player = std::move(runner);
  g.map_scene.kill_zone_collider = map.kill_zone();
  for (const glm::vec3 p : map.markers.spawns_red) g.map_scene.spawns_red.emplace_back(p, 0.0f);
  for (const glm::vec3 p : map.markers.spawns_blue) g.map_scene.spawns_blue.emplace_back(p, 0.0f);
  g.map_scene.bomb_zone_red_positions = map.markers.bomb_zone_red_positions;
  g.map_scene.bomb_zone_blue_positions = map.markers.bomb_zone_blue_positions;
  const GraphNavScene direct_scene(map.scene.graph, map.kill_zone());
  f64 stage_seconds = 0.0, direct_seconds = 0.0;
  for (auto _ : state) {
    g.bot_nav.nav_grid.reset();
    g.bot_nav.flow_fields.clear();
    const auto stage_start = std::chrono::steady_clock::now();
    varlen::client::tick_bot_navigation(g, &map.scene);
    stage_seconds += seconds_since(stage_start);
    if (!g.bot_nav.nav_grid) {
      state.SkipWithError("the yard's grid was refused");
      return;
    }
    const auto direct_start = std::chrono::steady_clock::now();
    auto grid = NavGrid::build(direct_scene, map.markers);
    FlowFieldCache cache = compute_goal_fields(*grid, map.markers);
    direct_seconds += seconds_since(direct_start);
    benchmark::DoNotOptimize(cache);
  }
  state.counters["stage_ms"] = 1e3 * stage_seconds / static_cast<f64>(state.iterations());
  state.counters["outside_share"] = (stage_seconds - direct_seconds) / stage_seconds;
}
BENCHMARK(BM_YardBotNavigationStage)->Unit(benchmark::kMillisecond);

const NavGrid& deterministic_grid() {
  static const NavGrid grid = [] {
    const QuietLog quiet;
    const LoadedMap& map = maps().get("test_deterministic");
    return *NavGrid::build(GraphNavScene(map.scene.graph, map.kill_zone()), map.markers);
  }();
  return grid;
}

// Each goal of the test map's cache in turn.
void BM_FlowFieldCompute(benchmark::State& state) {
  const NavGrid& grid = deterministic_grid();
  const NavMarkers& markers = maps().get("test_deterministic").markers;
  std::vector<glm::vec3> goals = {marker_centroid(markers.spawns_red), marker_centroid(markers.spawns_blue)};
  for (const auto& p : markers.bomb_zone_red_positions) goals.push_back(p);
  for (const auto& p : markers.bomb_zone_blue_positions) goals.push_back(p);
  usize i = 0;
  usize pushes = 0;
  for (auto _ : state) {
    FlowSearchStats stats;
    FlowField field = FlowField::compute(grid, goals[i++ % goals.size()], &stats);
    pushes += stats.queue_pushes;
    benchmark::DoNotOptimize(field);
  }
  state.counters["pushes_per_node"] = static_cast<f64>(pushes) / static_cast<f64>(state.iterations()) /
                                      static_cast<f64>(grid.stats.walkable_nodes);
}
BENCHMARK(BM_FlowFieldCompute)->Unit(benchmark::kMillisecond);

void BM_FlowFieldSample(benchmark::State& state) {
  const NavGrid& grid = deterministic_grid();
  const FlowField field =
      FlowField::compute(grid, marker_centroid(maps().get("test_deterministic").markers.spawns_blue));
  // Points along the long lane and across the map, at floor height.
  std::vector<glm::vec3> points;
  for (int i = 0; i < 1024; ++i)
    points.push_back({-45.0f + static_cast<f32>(i % 97), 0.0f, -60.0f + static_cast<f32>((i * 37) % 80)});
  usize i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(field.sample(grid, points[i++ & 1023]));
}
BENCHMARK(BM_FlowFieldSample);

// One tick of a bot's senses on the yard with nine other players around it: sixteen wall and
// ledge probes, sixteen hazard probes, nine sight lines through two smoke clouds and the site
// sensor. `rays` is the tick's ray count, `x_rays` its time over that many single rays.
void one_tick_of_senses(const NavScene& scene, const LoadedMap& map, glm::vec3 feet,
                        const std::vector<glm::vec3>& others, const std::vector<glm::vec3>& smoke) {
  const glm::vec3 eye = eye_point(feet, 0.0f);
  const FlowHint flow{glm::vec3(0.0f, 0.0f, 1.0f), 0};
  const std::vector<glm::vec3> fires = {feet + glm::vec3(6.0f, 0.0f, 0.0f)};
  for (usize i = 0; i < kProbeCount; ++i) {
    const glm::vec3 dir = probe_direction(0.3f, i);
    benchmark::DoNotOptimize(probe_wall(scene, feet, eye, dir));
    benchmark::DoNotOptimize(probe_hazard(scene, feet, dir, fires, flow));
  }
  for (const glm::vec3& p : others)
    benchmark::DoNotOptimize(line_of_sight(scene, eye, p + glm::vec3(0.0f, 1.2f, 0.0f), smoke));
  benchmark::DoNotOptimize(hazard_push(feet, fires, {}));
  benchmark::DoNotOptimize(stands_in_site(scene, map.handles.bomb_zone_blue_collider, feet));
}

void BM_BotSensesYard(benchmark::State& state) {
  const QuietLog quiet;
  const LoadedMap& map = maps().get("yard");
  const GraphNavScene scene(map.scene.graph, map.kill_zone());
  const glm::vec3 feet = map.markers.spawns_red.empty() ? glm::vec3(0.0f) : map.markers.spawns_red.front();
  std::vector<glm::vec3> others;
  for (int i = 0; i < 9; ++i)
    others.push_back(feet + glm::vec3(6.0f * std::cos(static_cast<f32>(i)), 0.0f, 6.0f * std::sin(static_cast<f32>(i)) + 10.0f));
  const std::vector<glm::vec3> smoke = {feet + glm::vec3(20.0f, 3.0f, 20.0f), feet + glm::vec3(-30.0f, 3.0f, 5.0f)};
  RecordingScene recorder(scene);
  one_tick_of_senses(recorder, map, feet, others, smoke);
  const std::vector<RecordingScene::Ray> rays = recorder.rays;
  f64 tick_seconds = 0.0, ray_seconds = 0.0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    one_tick_of_senses(scene, map, feet, others, smoke);
    tick_seconds += seconds_since(start);
    state.PauseTiming();
    start = std::chrono::steady_clock::now();
    for (const auto& r : rays) benchmark::DoNotOptimize(scene.cast_ray(r.origin, r.direction, r.max_distance));
    ray_seconds += seconds_since(start);
    state.ResumeTiming();
  }
  state.counters["rays"] = static_cast<f64>(rays.size());
  state.counters["x_rays"] = tick_seconds / ray_seconds;
}
BENCHMARK(BM_BotSensesYard)->Unit(benchmark::kMicrosecond);

// A round in progress: the bot walks the test map's lane with its flow field, among four
// teammates and five enemies who move, come into and out of sight and shoot now and then.
std::vector<BotContext> round_contexts(usize count) {
  const NavGrid& grid = deterministic_grid();
  const FlowField field =
      FlowField::compute(grid, maps().get("test_deterministic").markers.bomb_zone_blue_positions.at(0));
  std::vector<BotContext> contexts(count);
  for (usize t = 0; t < count; ++t) {
    BotContext& c = contexts[t];
    const f32 s = static_cast<f32>(t) / 192.0f;
    c.position = {-20.0f + std::fmod(s * 4.0f, 40.0f), 0.0f, -15.0f + std::sin(s) * 2.0f};
    c.yaw = 1.5707964f + 0.3f * std::sin(s * 0.7f);
    c.own_team = varlen::game::Team::Red;
    c.round_live = true;
    c.phase_timer = 90.0f;
    c.health = 80.0f;
    c.slot_key = kSlotPrimary;
    c.gun_type = 5;
    c.has_primary = true;
    c.mag_ammo = 20;
    c.magazine_size = 30;
    c.reserve_ammo = 60;
    c.alive_teammates = 5;
    c.alive_enemies = 5;
    for (usize k = 0; k < kProbeCount; ++k)
      if ((t / 40 + k) % 4 != 0) c.wall_probes[k] = 2.0f + static_cast<f32>((t + 13 * k) % 80) / 10.0f;
    if (const auto flow = field.sample(grid, c.position)) {
      c.flow_direction = flow->first;
      c.flow_action = flow->second;
    }
    for (u32 p = 0; p < 9; ++p) {
      varlen::game::protocol::NetworkPlayer np;
      np.id = varlen::game::PlayerId(10 + p);
      np.name = "Bot_" + std::to_string(p);
      np.team = p < 4 ? varlen::game::Team::Red : varlen::game::Team::Blue;
      const f32 a = s * 0.4f + static_cast<f32>(p);
      np.position = c.position + glm::vec3(12.0f * std::sin(a), 0.0f, 8.0f + 12.0f * std::cos(a));
      np.rotation = varlen::game::protocol::view_rotation(a + 3.1f, 0.0f);
      np.is_alive = (t / 500 + p) % 7 != 0;
      c.remote_players[np.id] = np;
      c.los_by_player[np.id] = (t / 60 + p) % 3 == 0;
    }
    if (t % 96 < 3)
      c.heard_sounds.push_back({varlen::game::PlayerId(15), c.position + glm::vec3(5.0f, 0.0f, 5.0f), 0.1f,
                                SoundEventKind::Gunshot});
    c.target_visible = (t / 60) % 3 == 0;
  }
  return contexts;
}

void BM_BrainThink(benchmark::State& state) {
  const QuietLog quiet;
  const std::vector<BotContext> contexts = round_contexts(4096);
  BotBrain brain(42);
  for (usize t = 0; t < 2000; ++t)
    benchmark::DoNotOptimize(brain.think(contexts[t % contexts.size()]));  // warm-up
  std::vector<f64> samples;
  samples.reserve(1 << 20);
  usize t = 0;
  const auto allocations_before = varlen_bench::allocations();
  usize timed = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(brain.think(contexts[t++ % contexts.size()]));
    const f64 took = seconds_since(start);
    if (samples.size() < samples.capacity()) samples.push_back(took);
    ++timed;
  }
  const auto allocations = varlen_bench::allocations() - allocations_before;
  std::sort(samples.begin(), samples.end());
  f64 sum = 0.0;
  for (const f64 v : samples) sum += v;
  state.counters["mean_us"] = sum / static_cast<f64>(samples.size()) * 1e6;
  state.counters["p99_us"] = samples[samples.size() * 99 / 100] * 1e6;
  state.counters["allocs_per_tick"] = static_cast<f64>(allocations) / static_cast<f64>(timed);
}
BENCHMARK(BM_BrainThink);

}  // namespace client_bot_bench
