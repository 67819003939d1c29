// A frame of the 3D set behind the main menu as the client draws it at 800x600: the client's
// own scene and camera, the set built by the menu (floor, backdrop and wall, three suns, the
// warm point light, the soldier holding still), on llvmpipe through EGL with the client's
// quality settings (soft 2048 shadow maps, FXAA on). Nothing in the set moves between frames,
// as in the menu. The figure is the median whole frame with the GPU finished; the counters
// "share_<pass>" are each pass's part of the frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <numbers>
#include <string>

#include "client/app/game_struct.hpp"
#include "client/app/game_menu_parts.hpp"
#include "game/character/character_manager.hpp"
#include "game/log.hpp"
#include "renderer_bench_support.hpp"
#include "torvu-core/dyn_type.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/serialization_context.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "varlen-tools/data_set.hpp"

namespace renderer_menu_frame_bench {

using namespace varlen;
namespace fs = std::filesystem;

constexpr torvu::u32 kWidth = 800;
constexpr torvu::u32 kHeight = 600;

// The generated characters, weapons and shaders in a temporary folder, the working directory
// while it lives, and the client's scene with the menu's set built on it.
struct MenuSet {
  fs::path previous = fs::current_path();
  fs::path root = fs::temp_directory_path() / ("varlen-menu-frame-bench-" + std::to_string(::getpid()));
  std::unique_ptr<torvu::ResourceManager> manager;
  std::unique_ptr<client::Game> game;
  torvu::SceneContainer scenes;
  std::string error;

  MenuSet() {
    game::log::set_filter(*game::log::Filter::parse("warn"));
    fs::remove_all(root);
    const tools::DataPart parts[] = {tools::DataPart::Characters, tools::DataPart::Weapons, tools::DataPart::Shaders};
    (void)tools::write_data_set(root / "data", parts);
    fs::current_path(root);
    manager = std::make_unique<torvu::ResourceManager>(std::make_shared<torvu::FsResourceIo>(),
                                                       std::make_shared<torvu::TaskPool>(1));
    torvu::register_model_resources(*manager, std::make_shared<torvu::SerializationContext>(),
                                    std::make_shared<torvu::DynTypeConstructorContainer>());
    manager->update_or_load_registry();
    auto characters = game::CharacterManager::new_with_cosmetics(*manager);
    if (!characters) {
      error = characters.error();
      return;
    }
    game = std::make_unique<client::Game>();
    game->remote.character_manager.emplace(std::move(*characters));
    game->scene = scenes.add(torvu::Scene::make_new());
    torvu::Scene& scene = *scenes.try_get(game->scene);
    // The client's camera: 75 degrees, near 0.025 m, far 2048 m.
    game->camera = torvu::CameraBuilder(torvu::BaseBuilder())
                       .with_projection(torvu::Projection::perspective(torvu::PerspectiveProjection{
                           .fov = 75.0f * std::numbers::pi_v<float> / 180.0f, .z_near = 0.025f, .z_far = 2048.0f}))
                       .with_exposure(torvu::Exposure::manual(1.0f))
                       .build(scene.graph);
    game->game_state = client::GameState::MainMenu;
    client::keep_home_menu_scene(*game, scenes);
    if (!game->menu.menu_scene_built) {
      error = "the menu's set was not built";
      return;
    }
    scene.update({static_cast<float>(kWidth), static_cast<float>(kHeight)}, 0.0f, {});
  }
  ~MenuSet() {
    game.reset();
    scenes.pool = {};
    manager.reset();
    fs::current_path(previous);
    std::error_code ec;
    fs::remove_all(root, ec);
    game::log::init_from_env();
  }
};

void BM_RendererMenuFrame800x600(benchmark::State& state) {
  MenuSet set;
  if (!set.error.empty()) {
    state.SkipWithError(set.error.c_str());
    return;
  }
  auto bench = torvu::renderer_bench::make_bench_renderer(state, {kWidth, kHeight});
  if (!bench) return;
  auto& server = bench->server;
  torvu::Renderer& renderer = *bench->renderer;
  if (!renderer.set_quality_settings(client::client_quality_settings(true))) {
    state.SkipWithError("quality settings not taken");
    return;
  }
  auto color = server->create_2d_render_target("Screen", torvu::PixelKind::RGBA8, kWidth, kHeight).value();
  renderer.set_back_buffer(server->create_frame_buffer(std::nullopt, {torvu::Attachment::color(color)}).value());
  // The first frame builds the scene's targets and compiles shaders.
  (void)renderer.render_frame(set.scenes.pool, 0.0f, false);
  server->finish();
  torvu::renderer_bench::measure_frames(state, renderer, *server,
                                        [&] { (void)renderer.render_frame(set.scenes.pool, 0.0f, false); });
}
BENCHMARK(BM_RendererMenuFrame800x600)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace renderer_menu_frame_bench
