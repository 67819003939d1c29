// Frames of the lit yard (the client's own map load and quality settings) with smoke or fire in
// view, next to the same view without, at 640x360 and 1280x720 on llvmpipe through EGL; the
// camera stands west of site B looking at it, within the shadow distance of the site's lamp:
// - BM_SmokeInView/<puffs>/<width>: 20 m away, a full-grown smoke volume on site B as the smoke
//   grenade (720 puffs, radius 6, on the ground) or the bomb (1 500 puffs, radius 12.5, 1.2 m up)
//   builds it, its rotors turning every frame as the effects pass turns them; 0 is the view
//   without. Goals: 720 at most 1.5 times the frame without, 1 500 at most 2 times.
// - BM_FiresInView/<fires>/<width>: 16 m away, 0, 8 or 32 molotov fire zones (the client's cap)
//   burning on the ground ahead, their flames flickering; goal: 32 at most 2 times the frame
//   without.
// Every frame of every case also moves a small cube 40 m behind the camera, out of the view and of
// the lights' shadow maps, so that no case shows a kept picture: each figure is a frame drawn in
// full. The figure is the median frame with the GPU finished; the counters are those of
// `measure_frames` ("share_", "draws_" and "tris_" of each pass), the shadow maps (cascades and
// cube faces) drawn anew per frame, the triangles drawn into them per frame and the fragments of
// a frame that passed the depth test (the overdraw the draw order leaves). A case with smoke or
// fire also draws blocks of frames with its effect shown and hidden, alternately, with the same
// renderer: "ratio_to_without" is the median shown frame over the median hidden one ("without_ms"),
// the goal's ratio free of what sets one run apart from the next (the machine's other work, the
// cores the rasteriser's threads run on). With VARLEN_BENCH_PICTURES set to a folder, each case's
// last frame is written there as a PNG.
#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "client/fx/effect_mesh.hpp"
#include "client/fx/game_grenade_fire.hpp"
#include "client/fx/game_grenade_smoke.hpp"
#include "client/fx/zone_ageing.hpp"
#include "game/scene_util.hpp"
#include "lit_yard.hpp"
#include "renderer_bench_support.hpp"
#include "torvu-graphics/query.hpp"
#include "torvu-impl/physics/cast.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace renderer_smoke_frame_bench {

using namespace varlen;
using lit_yard_bench::LitYard;
using lit_yard_bench::lit_yard;
using NodeHandle = torvu::Handle<torvu::Node>;

constexpr float kFrameStep = 1.0f / 60.0f;
// Smoke frames timed per case, after the warm-up ones: the ratios compare medians, a frame of
// the view without smoke is short enough that the machine's other work swings a median of few,
// and the turning rotors redraw a cascade only every few frames.
constexpr int kSmokeFrames = 41;
constexpr int kWarmUpFrames = 4;
// Fire frames timed per case: the machine's other work swings a median of nine by a third from
// one run to the next, more than the ratio the goal allows.
constexpr int kFireFrames = 25;

struct View {
  glm::vec3 eye;
  glm::vec3 forward;  // level, unit
  glm::vec3 right;
};

// Site B's bomb marker: where the bomb goes off and where a smoke grenade lands on the site.
// The site's lamp (range 12, shadowed within 20 m) stands 12.4 m away, inside the bomb's cloud.
constexpr glm::vec3 kSiteB(-20.0f, 0.0f, -18.0f);
// From the site towards the west wall, north of the balcony and the base wall: the camera stands
// along it, within 20 m of the lamp at both distances.
const glm::vec3 kFromSite = glm::normalize(glm::vec3(-0.95f, 0.0f, 0.31f));

// The camera stands `distance` from site B's marker, looking level at it, until this goes; then
// it is back at the start spawn.
struct CameraOnSite {
  LitYard& yard;
  torvu::Transform& camera;
  glm::vec3 start;
  glm::quat facing;
  View view;

  CameraOnSite(LitYard& y, float distance)
      : yard(y),
        camera(y.scene().graph.try_get_node_mut(y.game->camera).value()->base_mut().local_transform_mut()),
        start(camera.position().get()),
        facing(camera.rotation().get()) {
    const glm::vec3 forward = -kFromSite;
    view = {kSiteB - distance * forward + glm::vec3(0.0f, 1.7f, 0.0f), forward,
            glm::normalize(glm::cross(forward, glm::vec3(0.0f, 1.0f, 0.0f)))};
    // The camera looks along its +Z.
    place(view.eye, glm::angleAxis(std::atan2(forward.x, forward.z), glm::vec3(0.0f, 1.0f, 0.0f)));
  }
  ~CameraOnSite() { place(start, facing); }
  void place(glm::vec3 position, glm::quat rotation) {
    camera.set_position(position);
    camera.set_rotation(rotation);
    torvu::Graph& graph = yard.scene().graph;
    graph.update_hierarchical_data_for_descendants(yard.game->camera);
    // The view matrix follows the transform in the scene's update, which the frames do not run.
    graph.try_get_as_mut<torvu::Camera>(yard.game->camera)->calculate_matrices({16.0f, 9.0f});
  }
};

// The ground under `p`, or `p` itself where no ground is found.
glm::vec3 ground_under(const torvu::Graph& graph, glm::vec3 p) {
  const glm::vec3 from(p.x, p.y + 3.0f, p.z);
  if (auto hit = client::nearest_ray_hit(graph, from, {0.0f, -1.0f, 0.0f}, 20.0f)) return hit->position;
  return p;
}

void refresh(torvu::Graph& graph, NodeHandle node) {
  if (client::effect_node_lives(graph, node)) graph.update_hierarchical_data_for_descendants(node);
}

// Shows or hides the effect whose nodes are `nodes`.
void set_shown(torvu::Graph& graph, std::span<const NodeHandle> nodes, bool shown) {
  for (const NodeHandle node : nodes) {
    if (!client::effect_node_lives(graph, node)) continue;
    (void)graph.try_get_node_mut(node).value()->base_mut().set_visibility(shown);
    graph.update_hierarchical_data_for_descendants(node);
  }
}

// A small cube that every frame steps 1 cm to and fro 40 m behind the camera, where it changes
// nothing in the view but the picture's key.
struct Marker {
  NodeHandle node;
  glm::vec3 at;
  int frame = 0;

  Marker(torvu::Graph& graph, const View& view) : at(view.eye - 40.0f * view.forward) {
    std::vector<client::EffectPart> parts;
    parts.push_back({client::shared_unit_cube(), client::effect_material(torvu::Color::from_rgba(90, 90, 90, 255))});
    node = client::build_effect_mesh(graph, "BenchMarker", std::move(parts), {at, {1, 0, 0, 0}, glm::vec3(0.2f)});
    graph.update_hierarchical_data_for_descendants(node);
  }
  void step(torvu::Graph& graph) {
    client::set_effect_pose(graph, node, {at + glm::vec3(0.01f * static_cast<float>(++frame % 2), 0, 0),
                                          {1, 0, 0, 0}, glm::vec3(0.2f)});
    graph.update_hierarchical_data_for_descendants(node);
  }
};

void write_picture_if_asked(torvu::renderer_bench::BenchRenderer& bench, const std::string& name, glm::uvec2 size) {
  const char* folder = std::getenv("VARLEN_BENCH_PICTURES");
  if (folder == nullptr || *folder == '\0') return;
  bench.server->finish();
  auto pixels = bench.screen->read_pixels(torvu::ReadTarget::color(0));
  if (!pixels || pixels->size() < static_cast<std::size_t>(size.x) * size.y * 4) return;
  std::vector<unsigned char> flipped(pixels->size());
  const std::size_t row = static_cast<std::size_t>(size.x) * 4;
  for (std::size_t y = 0; y < size.y; ++y)
    std::copy_n(pixels->data() + (size.y - 1 - y) * row, row, flipped.data() + y * row);
  std::filesystem::create_directories(folder);
  const std::string path = (std::filesystem::path(folder) / (name + ".png")).string();
  stbi_write_png(path.c_str(), static_cast<int>(size.x), static_cast<int>(size.y), 4, flipped.data(),
                 static_cast<int>(row));
}

glm::uvec2 frame_size(const benchmark::State& state) {
  const auto width = static_cast<unsigned>(state.range(1));
  return {width, width * 9 / 16};
}

// Draws frames of the yard with `step` run before each (the effects' own frame step); `show`
// shows or hides the effect, where there is one.
void measure_yard(benchmark::State& state, LitYard& yard, const View& view, const std::string& picture,
                  const std::function<void()>& step, const std::function<void(bool)>& show = {}) {
  const glm::uvec2 size = frame_size(state);
  torvu::Scene& scene = yard.scene();
  Marker marker(scene.graph, view);
  auto bench = torvu::renderer_bench::client_set_renderer(state, yard, size);
  if (bench) {
    const auto draw = [&] {
      step();
      marker.step(scene.graph);
      (void)bench->renderer->render_frame(yard.scenes.pool, 0.0f, false);
    };
    // The first frames after the set's own draw every map and settle the caches.
    for (int i = 0; i < kWarmUpFrames; ++i) draw();
    bench->server->finish();
    const torvu::u64 redrawn = bench->renderer->redrawn_shadow_maps();
    int frames = 0;
    // What the shadow maps drew over every frame: the few timed pass by pass may miss the frames
    // that redraw a cascade.
    double sun_triangles = 0.0;
    double point_triangles = 0.0;
    torvu::renderer_bench::measure_frames(state, *bench->renderer, *bench->server, [&] {
      draw();
      ++frames;
      const torvu::FramePassTimes& drawn = bench->renderer->pass_times();
      sun_triangles += static_cast<double>(drawn.drawn_by(torvu::FramePass::DirectionalShadow).triangles);
      point_triangles += static_cast<double>(drawn.drawn_by(torvu::FramePass::PointShadow).triangles);
    });
    const double per_frame = 1.0 / std::max(frames, 1);
    state.counters["shadow_maps_redrawn_per_frame"] =
        static_cast<double>(bench->renderer->redrawn_shadow_maps() - redrawn) * per_frame;
    state.counters["sun_shadow_tris_per_frame"] = sun_triangles * per_frame;
    state.counters["point_shadow_tris_per_frame"] = point_triangles * per_frame;
    state.counters["picture_keys"] =
        static_cast<double>(bench->renderer->still_picture_keys_computed());
    // The fragments that passed the depth test over a few more frames (every pass of the frame):
    // what drawing hidden surfaces first costs, free of the machine's other work.
    if (auto query = bench->server->create_query()) {
      constexpr int kCountedFrames = 5;
      double passed = 0.0;
      for (int i = 0; i < kCountedFrames; ++i) {
        (*query)->begin(torvu::QueryKind::SamplesPassed);
        draw();
        (*query)->end();
        bench->server->finish();
        if (const auto result = (*query)->try_get_result())
          if (const auto* samples = std::get_if<torvu::QueryResult::SamplesPassed>(&result->value))
            passed += static_cast<double>(samples->count);
      }
      state.counters["fragments_passed_per_frame"] = passed / kCountedFrames;
    }
    write_picture_if_asked(*bench, picture, size);
    if (show) {
      // A hidden effect's batches go and come back when it shows again: each block's first
      // frames settle that and are not counted. A hidden effect is not stepped either.
      constexpr int kBlocks = 12;
      constexpr int kBlockFrames = 7;
      constexpr int kSettlingFrames = 2;
      std::vector<double> shown, hidden;
      for (int block = 0; block < kBlocks; ++block) {
        const bool on = block % 2 == 1;
        show(on);
        for (int i = 0; i < kBlockFrames; ++i) {
          const auto start = std::chrono::steady_clock::now();
          if (on) step();
          marker.step(scene.graph);
          (void)bench->renderer->render_frame(yard.scenes.pool, 0.0f, false);
          bench->server->finish();
          const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          if (i >= kSettlingFrames) (on ? shown : hidden).push_back(seconds);
        }
      }
      show(true);
      const double without = torvu::renderer_bench::median_of(hidden);
      state.counters["without_ms"] = without * 1e3;
      state.counters["ratio_to_without"] = without > 0.0 ? torvu::renderer_bench::median_of(shown) / without : 0.0;
    }
  }
  client::remove_effect_node(scene.graph, marker.node);
}

void BM_SmokeInView(benchmark::State& state) {
  LitYard& yard = lit_yard();
  if (!yard.error.empty()) return state.SkipWithError(yard.error.c_str());
  torvu::Graph& graph = yard.scene().graph;
  const auto puffs = static_cast<game::usize>(state.range(0));
  const bool bomb = puffs > 720;
  const CameraOnSite camera(yard, 20.0f);
  client::SmokeCloud cloud;
  if (puffs > 0) {
    client::SmokeVolume volume =
        bomb ? client::build_smoke_volume(graph, kSiteB + glm::vec3(0.0f, 1.2f, 0.0f), 0x2D3237u, 0x1A1C1Eu, puffs, 12.5f)
             : client::build_smoke_volume(graph, kSiteB, 0x00CDC8C8u, 0x009B9696u, puffs, 6.0f);
    cloud.lifetime = 1e9f;
    cloud.nodes = std::move(volume.nodes);
    cloud.rotors = std::move(volume.rotors);
    for (const NodeHandle node : cloud.nodes) refresh(graph, node);
  }
  const auto step = [&] {
    if (cloud.rotors.empty()) return;
    (void)client::step_smoke_cloud(graph, cloud, kFrameStep);
    for (const client::SmokeRotor& rotor : cloud.rotors) refresh(graph, rotor.handle);
  };
  std::vector<NodeHandle> nodes = cloud.nodes;
  for (const client::SmokeRotor& rotor : cloud.rotors) nodes.push_back(rotor.handle);
  const auto show = [&](bool shown) { set_shown(graph, nodes, shown); };
  measure_yard(state, yard, camera.view, fmt::format("smoke_{}_{}", puffs, state.range(1)), step,
               puffs > 0 ? std::function<void(bool)>(show) : std::function<void(bool)>());
  client::remove_smoke_cloud_nodes(graph, cloud);
}
BENCHMARK(BM_SmokeInView)
    ->ArgsProduct({{0, 720, 1500}, {640, 1280}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kSmokeFrames);

void BM_FiresInView(benchmark::State& state) {
  LitYard& yard = lit_yard();
  if (!yard.error.empty()) return state.SkipWithError(yard.error.c_str());
  torvu::Graph& graph = yard.scene().graph;
  const CameraOnSite camera(yard, 16.0f);
  const View& view = camera.view;
  const auto fires = static_cast<int>(state.range(0));
  std::vector<client::FireZone> zones;
  // Eight to a row, 3 m apart, the rows 8 to 21.5 m ahead.
  for (int i = 0; i < fires; ++i) {
    const float across = (static_cast<float>(i % 8) - 3.5f) * 3.0f;
    const float ahead = 8.0f + 4.5f * static_cast<float>(i / 8);
    const glm::vec3 point = ground_under(graph, view.eye + ahead * view.forward + across * view.right);
    client::FireZone zone = client::build_fire_zone(graph, point, game::compute_molotov_fire_tiles(graph, point));
    // Grown and burning, well before the fade.
    zone.age = 1.0f;
    zone.lifetime = 1e9f;
    zones.push_back(std::move(zone));
  }
  const auto step = [&] {
    for (client::FireZone& zone : zones) {
      (void)client::step_fire_zone(graph, zone, kFrameStep, std::nullopt);
      // Burning, never fading: the age stays within the grown part.
      if (zone.age > 6.0f) zone.age = 1.0f;
      for (const client::FireTile& tile : zone.tiles) refresh(graph, tile.handle);
      for (const client::FlameBatch& flame : zone.flame_batches) refresh(graph, flame.handle);
    }
  };
  std::vector<NodeHandle> nodes;
  for (const client::FireZone& zone : zones) {
    for (const client::FireTile& tile : zone.tiles) nodes.push_back(tile.handle);
    for (const client::FlameBatch& flame : zone.flame_batches) nodes.push_back(flame.handle);
  }
  const auto show = [&](bool shown) { set_shown(graph, nodes, shown); };
  step();
  measure_yard(state, yard, view, fmt::format("fires_{}_{}", fires, state.range(1)), step,
               fires > 0 ? std::function<void(bool)>(show) : std::function<void(bool)>());
  for (client::FireZone& zone : zones) client::remove_fire_zone_nodes(graph, zone);
}
BENCHMARK(BM_FiresInView)
    ->ArgsProduct({{0, 8, 32}, {640, 1280}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kFireFrames);

}  // namespace renderer_smoke_frame_bench
