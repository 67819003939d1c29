#include <glm/ext/matrix_float4x4.hpp>

#include "client/app/game_struct.hpp"
#include "client/map/custom_shaders.hpp"
#include "client/map/game/map_resources.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client {

namespace debug_chrome_ball_cpp {

constexpr std::string_view kTarget = "client::game_misc";
constexpr glm::vec3 kBallOffset{0.0f, 0.0f, 1.0f};

// The mirror: map_default, roughness 0 and metalness 1, a flat normal, no baked light.
torvu::Resource<torvu::Material> chrome_material(const Game& game) {
  auto shader = load_shader_resource("map_default");
  if (!shader) torvu::panic(shader.error().to_string());
  torvu::Material material = torvu::Material::from_shader(std::move(*shader));
  material.bind("metallicRoughnessTexture", single_texel_texture(128, 0, 255, 255));
  material.bind("normalTexture", single_texel_texture(128, 128, 255, 255));
  material.bind("lightmapTexture", single_texel_texture(0, 0, 0, 255));
  material.set_property("diffuseColor", torvu::MaterialProperty(torvu::Color::from_rgba(255, 255, 255, 255)));
  material.set_property("iblIntensity", torvu::MaterialProperty(3.33f));
  material.set_property("sunDirection", torvu::MaterialProperty(-game.map_scene.sun_dir));
  material.set_property("sunColor", torvu::MaterialProperty(game.map_scene.sun_color_linear));
  material.set_property("specStrength", torvu::MaterialProperty(1.0f));
  return torvu::Resource<torvu::Material>::new_embedded(std::move(material));
}

}  // namespace debug_chrome_ball_cpp

void Game::spawn_debug_chrome_ball(torvu::PluginContext& context) {
  using namespace debug_chrome_ball_cpp;
  const auto wait = [&](u8 line, std::string_view text) {
    if (frame_stats.frame_count % 120 != 0) return;
    const std::pair<u8, u64> at{line, frame_stats.frame_count};
    if (debug_ibl_last_wait == at) return;
    debug_ibl_last_wait = at;
    VLOG_INFO(kTarget, "{}", text);
  };
  if (scene.is_none()) return wait(0, "DEBUG_IBL: waiting for scene to come up...");
  if (camera.is_none()) return wait(1, "DEBUG_IBL: scene up but camera handle is NONE...");
  torvu::Scene* game_scene = context.scenes.try_get(scene);
  if (game_scene == nullptr) torvu::panic(fmt::format("no scene at {}", scene.index()));

  auto surface =
      torvu::Resource<torvu::SurfaceData>::new_embedded(torvu::make_sphere(32, 32, 0.15f, glm::mat4(1.0f)));
  const torvu::Resource<torvu::Material> material = chrome_material(*this);
  std::vector<torvu::Surface> surfaces;
  surfaces.push_back(torvu::SurfaceBuilder(std::move(surface)).with_material(material.untyped).build());
  const torvu::Handle<torvu::Node> ball =
      torvu::MeshBuilder(torvu::BaseBuilder().with_name("DEBUG_IBL_BALL").with_cast_shadows(false))
          .with_surfaces(std::move(surfaces))
          .with_render_path(torvu::RenderPath::Forward)
          .build(game_scene->graph);
  torvu::Node& node = game_scene->graph[ball];
  if (auto* mesh = node.cast<torvu::Mesh>()) mesh->render_path.replace_and_mark(torvu::RenderPath::Forward);
  node.base_mut().set_cast_shadows(false);
  (void)game_scene->graph.link_nodes(ball, camera);
  node.base_mut().local_transform_mut().set_position(kBallOffset);
  map_tools.debug_ibl_balls.push_back(ball);
  VLOG_INFO(kTarget, "DEBUG_IBL: spawned chrome ball at camera-local [{:.1f}, {:.1f}, {:.1f}]", kBallOffset.x,
            kBallOffset.y, kBallOffset.z);
}

}  // namespace varlen::client
