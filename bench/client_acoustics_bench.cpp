// The acoustic surroundings. Goals: one room probe on yard (26 rays from the hall's centre and
// from the open yard) in at most 0.3 ms; the frame's mix pass between probes, with the yard's
// three ambience zones, two light probes and ten fast remote players' wind loops, in at most
// 0.1 ms; a cached device display name in at most 1 µs. The uncached name through a stub `pactl`
// (one process per call) is reported against nothing.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/app/game_struct.hpp"
#include "client/audio/bus_tree.hpp"
#include "client/audio/game/ambient_load.hpp"
#include "client/audio/game/audio_bus_update.hpp"
#include "client/audio/output_devices.hpp"
#include "client/audio/room_estimator.hpp"
#include "client/ui/ui_host.hpp"
#include "game/scene_loader.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/buffer_loader.hpp"
#include "torvu-sound/context.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/map_description.hpp"
#include "varlen-tools/sounds.hpp"

namespace client_acoustics_bench {

using namespace varlen;
using namespace varlen::client;
using torvu::f32;
using torvu::usize;
namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::vector<torvu::u8>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The yard with its sound data in a temporary working folder, a game on it with the client's
// buses, a camera, the ambience loaded and both light probes.
struct YardGame {
  fs::path previous = fs::current_path();
  fs::path root = fs::temp_directory_path() / ("varlen-acoustics-bench-" + std::to_string(::getpid()));
  std::unique_ptr<torvu::ResourceManager> resources;
  torvu::Scene scene = torvu::Scene::make_new();
  std::unique_ptr<UserInterfaceHost> ui;
  Game game;

  YardGame() {
    fs::create_directories(root / "data/maps/yard");
    fs::current_path(root);
    for (const char* stem : {"outdoor_wind", "indoor_room", "forest_birds"})
      write_file(fs::path("data/sounds/ambience") / (std::string(stem) + ".ogg"), *tools::build_sound_ogg(stem));
    write_file("data/sounds/player/fast.ogg", *tools::build_sound_ogg("fast"));
    (void)tools::write_map_glb_file(tools::default_map(), "data/maps/yard/map.glb");
    resources = std::make_unique<torvu::ResourceManager>(std::make_shared<torvu::FsResourceIo>(),
                                                         std::make_shared<torvu::TaskPool>(1));
    torvu::sound::register_sound_resources(*resources);
    torvu::register_model_resources(*resources);
    resources->update_or_load_registry();
    auto loaded = game::load_map_into(scene, *resources, "data/maps/yard/map.glb");
    if (!loaded) torvu::panic("yard: " + loaded.error().message);
    game.map_scene.surface_colliders = {loaded->collider_materials.begin(), loaded->collider_materials.end()};
    build_client_bus_tree(scene.graph.sound_context.native());
    game.camera = torvu::CameraBuilder(torvu::BaseBuilder()).build(scene.graph);
    game.connection.my_player_id = PlayerId(1);
    ui = std::make_unique<UserInterfaceHost>(glm::vec2(1280, 720));
    if (!load_ambient_sounds(game.audio, scene, *resources)) torvu::panic("yard: no ambience");
    // The yard's two light probes, as the map load finds them.
    HdriProbeSystem probes;
    for (auto [name, easing, centre, half] :
         {std::tuple{"hdri_default", Easing::Default, glm::vec3(0), glm::vec3(60, 20, 60)},
          std::tuple{"hdri_medium", Easing::Medium, glm::vec3(0, 1.75f, 0), glm::vec3(6, 1.75f, 6)}}) {
      hdri_probes::Marker m;
      m.raw_name = name;
      m.easing = easing;
      m.aabb = torvu::AxisAlignedBoundingBox::from_min_max(centre - half, centre + half);
      m.probe_index = probes.markers.size();
      probes.markers.push_back(m);
    }
    game.map_scene.hdri_probes = std::move(probes);
    for (torvu::u32 id = 2; id < 12; ++id) {
      auto& p = game.remote.remote_players[PlayerId(id)];
      p.id = PlayerId(id);
      p.position = {f32(id), 8, 0};
      p.velocity = {0, -45, 0};
      p.is_alive = true;
    }
    scene.graph.sound_context.native().state()->listener.position = {-4, 1.7f, 0};
    for (int i = 0; i < 120; ++i) {
      frame();
      scene.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
    }
  }
  ~YardGame() {
    game.audio.ambient_sounds.reset();
    resources.reset();
    fs::current_path(previous);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  void frame() {
    game.update_reverb_and_audio_bus(scene, *ui, *resources, 1.0f / 60.0f);
    game.update_remote_wind_loops(scene, *resources, 1.0f / 60.0f);
  }
};

YardGame& yard_game() {
  static YardGame y;
  // Another set may have taken the working directory since: this set's files are found in its own.
  fs::current_path(y.root);
  return y;
}

// Arg 0: the hall's centre; 1: the open yard west of mid.
void BM_RoomProbeOnYard(benchmark::State& state) {
  YardGame& y = yard_game();
  const glm::vec3 at = state.range(0) == 0 ? glm::vec3(0, 1.7f, 0) : glm::vec3(-16, 1.7f, 0);
  RoomEstimator estimator;
  for (auto _ : state) {
    estimator.update_timer = 0.0f;
    estimator.update(y.scene.graph, y.game.map_scene.surface_colliders, at, {0, 1, 0}, {0, 0, 1}, 1.0f / 60.0f);
    benchmark::DoNotOptimize(estimator.target);
  }
}
BENCHMARK(BM_RoomProbeOnYard)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The pass and the remote wind loops on frames whose probe timer has not run out.
void BM_MixPassWithoutProbe(benchmark::State& state) {
  YardGame& y = yard_game();
  for (auto _ : state) {
    y.game.audio.room_estimator.update_timer = 1.0f;
    y.frame();
  }
  usize winds = 0;
  for (const auto& [id, wind] : y.game.audio.remote_wind_states) winds += y.scene.graph.is_valid_handle(wind.handle);
  state.counters["zones"] = static_cast<double>(y.game.audio.ambient_sounds->zones.size());
  state.counters["wind_loops"] = static_cast<double>(winds);
}
BENCHMARK(BM_MixPassWithoutProbe)->Unit(benchmark::kMicrosecond);

// A `pactl` that prints one sink with a description, first on PATH while it lives.
struct StubPactl {
  fs::path dir = fs::temp_directory_path() / ("varlen-acoustics-pactl-" + std::to_string(::getpid()));
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  StubPactl() {
    fs::create_directories(dir);
    std::ofstream(dir / "pactl") << "#!/bin/sh\nprintf 'Sink #0\\n\\tName: alsa_output.usb\\n"
                                    "\\tDescription: USB Audio Device Analog Stereo\\n'\n";
    ::chmod((dir / "pactl").c_str(), 0755);
    ::setenv("PATH", (dir.string() + ":" + old_path).c_str(), 1);
  }
  ~StubPactl() {
    ::setenv("PATH", old_path.c_str(), 1);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

void BM_DeviceNameCached(benchmark::State& state) {
  StubPactl stub;
  OutputDeviceCatalog catalog;
  const auto now = std::chrono::steady_clock::now();
  (void)catalog.pretty("alsa_output.usb", now);
  for (auto _ : state) benchmark::DoNotOptimize(catalog.pretty("alsa_output.usb", now).size());
}
BENCHMARK(BM_DeviceNameCached)->Unit(benchmark::kNanosecond);

void BM_DeviceNameThroughStubPactl(benchmark::State& state) {
  StubPactl stub;
  for (auto _ : state) benchmark::DoNotOptimize(output_device::resolve_pretty("alsa_output.usb").size());
}
BENCHMARK(BM_DeviceNameThroughStubPactl)->Unit(benchmark::kMillisecond);

}  // namespace client_acoustics_bench
