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
struct MenuSet : torvu::renderer_bench::ClientSet {
  static constexpr tools::DataPart kParts[] = {tools::DataPart::Characters, tools::DataPart::Weapons,
                                               tools::DataPart::Shaders};

  MenuSet()
      : ClientSet("varlen-menu-frame-bench", kParts, [](torvu::ResourceManager& m) {
          torvu::register_model_resources(m, std::make_shared<torvu::SerializationContext>(),
                                          std::make_shared<torvu::DynTypeConstructorContainer>());
        }) {
    auto characters = game::CharacterManager::new_with_cosmetics(*manager);
    if (!characters) {
      error = characters.error();
      return;
    }
    game->character_manager.emplace(std::move(*characters));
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
};

void BM_RendererMenuFrame800x600(benchmark::State& state) {
  MenuSet set;
  auto bench = torvu::renderer_bench::client_set_renderer(state, set, {kWidth, kHeight});
  if (!bench) return;
  torvu::renderer_bench::measure_frames(state, *bench->renderer, *bench->server,
                                        [&] { (void)bench->renderer->render_frame(set.scenes.pool, 0.0f, false); });
}
BENCHMARK(BM_RendererMenuFrame800x600)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace renderer_menu_frame_bench
