#pragma once

// The lit yard as the playing client draws it: the generated maps, shaders and sounds in a
// temporary folder (the working directory while it lives) and the client's own map load on it
// (the map's sun and lights, its materials and shaders), the camera at the start spawn. One per
// run of the benchmark binary; benchmarks that add nodes remove them again.
#include <filesystem>
#include <string>
#include <string_view>

#include "client/app/game_map_stages.hpp"
#include "client/app/game_struct.hpp"
#include "client/map/game/map_load_finish.hpp"
#include "renderer_bench_support.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-sound/buffer_loader.hpp"
#include "varlen-tools/data_set.hpp"

namespace varlen::lit_yard_bench {

inline constexpr std::string_view kYard = "data/maps/yard/map_baked.glb";

struct LitYard : torvu::renderer_bench::ClientSet {
  static constexpr tools::DataPart kParts[] = {tools::DataPart::Maps, tools::DataPart::Shaders,
                                               tools::DataPart::Sounds};

  LitYard()
      : ClientSet("varlen-yard-frame-bench", kParts, [](torvu::ResourceManager& m) {
          torvu::register_model_resources(m);
          torvu::sound::register_sound_resources(m);
        }) {
    game->scene = scenes.add(torvu::Scene::make_new());
    game->camera = torvu::CameraBuilder(torvu::BaseBuilder()).build(scenes.try_get(game->scene)->graph);
    auto model = manager->request<torvu::Model>(std::string(kYard));
    (void)torvu::block_on(model.wait());
    game->map_join.pending_map_load = model;
    if (auto done = client::finish_map_load_for_client(*game, scenes, *manager, kYard); !done) {
      error = done.error().message;
      return;
    }
    scene().update({640.0f, 360.0f}, 0.0f, {});
  }
  ~LitYard() {
    game->audio.preloaded_sound_buffers.clear();
    game->audio.bomb_beep_track.reset();
  }
  torvu::Scene& scene() { return *scenes.try_get(game->scene); }
};

inline LitYard& lit_yard() {
  static LitYard yard;
  // Another set may have taken the working directory since: this set's files are found in its own.
  std::filesystem::current_path(yard.root);
  return yard;
}

}  // namespace varlen::lit_yard_bench
