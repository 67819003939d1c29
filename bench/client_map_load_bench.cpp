// The client's map load on the generated data: the finish step on yard as a whole and its
// shared loader alone (the client's stages are the difference; goals: stages at most half the
// loader, the whole step at most 100 ms), the finish step on the block maps of the import
// benchmark (14 000 meshes at most 5.5 times 2 800), the light re-read against yard's import
// (at most a tenth; only the header and the JSON chunk are read), and the per-frame values of
// 1 000 animated custom-shader materials (at most 200 µs).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "client/app/game_map_stages.hpp"
#include "client/app/game_struct.hpp"
#include "client/map/custom_shaders.hpp"
#include "client/map/game/map_load_finish.hpp"
#include "client/map/glb_lights.hpp"
#include "game/log.hpp"
#include "game/scene_loader.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/import/gltf/pipeline.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "varlen-tools/data_set.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/map_description.hpp"

namespace client_map_load_bench {

using namespace varlen;
using torvu::usize;

constexpr std::string_view kYard = "data/maps/yard/map_baked.glb";

// The generated maps and shaders and the block maps, in one folder for the whole run, with the
// resource manager over it; the folder is the working directory while a benchmark runs.
class Data {
 public:
  static Data& get() {
    static Data data;
    return data;
  }
  struct Here {
    explicit Here(const std::filesystem::path& root) : previous(std::filesystem::current_path()) {
      std::filesystem::current_path(root);
    }
    ~Here() { std::filesystem::current_path(previous); }
    std::filesystem::path previous;
  };
  Here enter() const { return Here(root_); }
  torvu::ResourceManager& manager() { return *manager_; }
  torvu::Resource<torvu::Model> model(std::string_view path) {
    auto model = manager_->request<torvu::Model>(std::string(path));
    (void)torvu::block_on(model.wait());
    return model;
  }
  static std::string block_map(usize blocks) {
    return "data/maps/blocks_" + std::to_string(blocks) + "/map.glb";
  }

 private:
  Data()
      : root_(std::filesystem::temp_directory_path() /
              ("varlen-map-load-bench-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(root_);
    const tools::DataPart parts[] = {tools::DataPart::Maps, tools::DataPart::Shaders};
    (void)tools::write_data_set(root_ / "data", parts);
    const Here here(root_);
    for (usize blocks : {usize{2800}, usize{14000}}) {
      const std::string path = block_map(blocks);
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      (void)tools::write_map_glb_file(tools::make_block_map(blocks), path);
    }
    manager_ = std::make_unique<torvu::ResourceManager>(std::make_shared<torvu::FsResourceIo>(),
                                                        std::make_shared<torvu::TaskPool>(2));
    torvu::register_model_resources(*manager_);
    manager_->update_or_load_registry();
  }
  ~Data() {
    manager_.reset();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::filesystem::path root_;
  std::unique_ptr<torvu::ResourceManager> manager_;
};

// Only warnings and errors: the stages' information lines would be timed too.
struct QuietLog {
  QuietLog() { game::log::set_filter(*game::log::Filter::parse("warn")); }
  ~QuietLog() { game::log::init_from_env(); }
};

void finish_step(benchmark::State& state, std::string_view path) {
  Data& data = Data::get();
  const auto here = data.enter();
  QuietLog quiet;
  const auto model = data.model(path);
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<client::Game>();
    torvu::SceneContainer scenes;
    game->scene = scenes.add(torvu::Scene::make_new());
    game->camera = torvu::CameraBuilder(torvu::BaseBuilder()).build(scenes.try_get(game->scene)->graph);
    game->map_join.pending_map_load = model;
    state.ResumeTiming();
    auto done = client::finish_map_load_for_client(*game, scenes, data.manager(), path);
    if (!done) {
      state.SkipWithError(done.error().message.c_str());
      return;
    }
    state.PauseTiming();
    game.reset();
    scenes.pool = {};
    state.ResumeTiming();
  }
}

void BM_MapLoadFinishStepYard(benchmark::State& state) { finish_step(state, kYard); }
BENCHMARK(BM_MapLoadFinishStepYard)->Unit(benchmark::kMillisecond);

void BM_MapLoadSharedLoaderYard(benchmark::State& state) {
  Data& data = Data::get();
  const auto here = data.enter();
  QuietLog quiet;
  const auto model = data.model(kYard);
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<torvu::Scene>(torvu::Scene::make_new());
    state.ResumeTiming();
    auto loaded = game::finish_map_load(*scene, model, kYard);
    benchmark::DoNotOptimize(loaded);
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MapLoadSharedLoaderYard)->Unit(benchmark::kMillisecond);

void BM_MapLoadFinishStepBlocks(benchmark::State& state) {
  finish_step(state, Data::block_map(static_cast<usize>(state.range(0))));
  state.counters["meshes"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_MapLoadFinishStepBlocks)->Arg(2800)->Arg(14000)->Unit(benchmark::kMillisecond);

void BM_MapLightsReread(benchmark::State& state) {
  Data& data = Data::get();
  const auto here = data.enter();
  QuietLog quiet;
  for (auto _ : state) benchmark::DoNotOptimize(client::glb_lights::read_map_lights(kYard));
}
BENCHMARK(BM_MapLightsReread)->Unit(benchmark::kMicrosecond);

// Yard's import into a fresh graph, textures included, as the client's resource load does it.
void BM_MapImportYard(benchmark::State& state) {
  Data& data = Data::get();
  const auto here = data.enter();
  std::ifstream in(std::string(kYard), std::ios::binary);
  const std::vector<torvu::u8> bytes{std::istreambuf_iterator<char>(in), {}};
  const torvu::SharedResourceIo io = std::make_shared<torvu::FsResourceIo>();
  for (auto _ : state) {
    state.PauseTiming();
    auto graph = std::make_unique<torvu::Graph>();
    state.ResumeTiming();
    torvu::gltf::ImportContext context{std::string(kYard), torvu::ModelImportOptions{}, io, std::nullopt,
                                       false};
    auto imported = torvu::block_on(torvu::gltf::import_from_slice(bytes, std::move(context), *graph));
    if (!imported) {
      state.SkipWithError(imported.error().to_string().c_str());
      return;
    }
    state.PauseTiming();
    graph.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MapImportYard)->Unit(benchmark::kMillisecond);

void BM_CustomShaderPerFrame1000(benchmark::State& state) {
  client::CustomShaderSystem system;
  system.start = client::CustomShaderSystem::Clock::now();
  for (int i = 0; i < 1000; ++i)
    system.animated.emplace_back(
        torvu::UntypedResource::new_embedded(std::make_unique<torvu::Material>(torvu::Material::standard())));
  for (auto _ : state) system.update_per_frame(client::CustomShaderSystem::Clock::now());
}
BENCHMARK(BM_CustomShaderPerFrame1000)->Unit(benchmark::kMicrosecond);

}  // namespace client_map_load_bench
