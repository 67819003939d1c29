/*
 * Builds a small mirror-like sphere and hangs it from the camera, so image-based lighting can be
 * judged on a plain reflecting surface. The mesh gets its material from chrome_material, is linked
 * under the camera node, and its handle is kept in the light tools. The sun direction and colour
 * are taken from the map record when the material is made, so the map's lights must be set up
 * first; a later change to the record does not reach a ball that already exists.
 */
#include "client/map/game/chrome_ball.hpp"

#include <glm/ext/matrix_float4x4.hpp>

#include "client/map/custom_shaders.hpp"
#include "client/map/game/map_resources.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client {

namespace chrome_ball_cpp {

constexpr std::string_view kTarget = "client::game_misc";
constexpr glm::vec3 kBallOffset{0.0f, 0.0f, 1.0f};

// The mirror: map_default, roughness 0 and metalness 1, a flat normal, no baked light.
torvu::Resource<torvu::Material> chrome_material(const MapScene& map) {
  auto shader = load_shader_resource("map_default");
  if (!shader) torvu::panic(shader.error().to_string());
  torvu::Material material = torvu::Material::from_shader(std::move(*shader));
  // Green holds roughness and blue holds metalness: 0 / 255 = 0 and 255 / 255 = 1.
  material.bind("metallicRoughnessTexture", single_texel_texture(128, 0, 255, 255));
  // 128 decodes to about 0 (128 / 255 * 2 - 1 = 0.004) and 255 to 1, so the normal points straight
  // out of the surface.
  material.bind("normalTexture", single_texel_texture(128, 128, 255, 255));
  material.bind("lightmapTexture", single_texel_texture(0, 0, 0, 255));
  material.set_property("diffuseColor", torvu::MaterialProperty(torvu::Color::from_rgba(255, 255, 255, 255)));
  material.set_property("iblIntensity", torvu::MaterialProperty(3.33f));
  material.set_property("sunDirection", torvu::MaterialProperty(-map.sun_dir));
  material.set_property("sunColor", torvu::MaterialProperty(map.sun_color_linear));
  material.set_property("specStrength", torvu::MaterialProperty(1.0f));
  return torvu::Resource<torvu::Material>::new_embedded(std::move(material));
}

}  // namespace chrome_ball_cpp

void spawn_chrome_ball(MapLightTools& tools, const MapScene& map, torvu::Graph& graph,
                       torvu::Handle<torvu::Node> camera) {
  using namespace chrome_ball_cpp;
  auto surface =
      torvu::Resource<torvu::SurfaceData>::new_embedded(torvu::make_sphere(32, 32, 0.15f, glm::mat4(1.0f)));
  const torvu::Resource<torvu::Material> material = chrome_material(map);
  std::vector<torvu::Surface> surfaces;
  surfaces.push_back(torvu::SurfaceBuilder(std::move(surface)).with_material(material.untyped).build());
  const torvu::Handle<torvu::Node> ball =
      torvu::MeshBuilder(torvu::BaseBuilder().with_name("DEBUG_IBL_BALL").with_cast_shadows(false))
          .with_surfaces(std::move(surfaces))
          .with_render_path(torvu::RenderPath::Forward)
          .build(graph);
  torvu::Node& node = graph[ball];
  if (auto* mesh = node.cast<torvu::Mesh>()) mesh->render_path.replace_and_mark(torvu::RenderPath::Forward);
  node.base_mut().set_cast_shadows(false);
  (void)graph.link_nodes(ball, camera);
  // The ball is a child of the camera, so this position is in the camera's own axes and the ball
  // follows the view.
  node.base_mut().local_transform_mut().set_position(kBallOffset);
  // A second call adds a second ball; the earlier handles stay in the list.
  tools.debug_ibl_balls.push_back(ball);
  VLOG_INFO(kTarget, "DEBUG_IBL: spawned chrome ball at camera-local [{:.1f}, {:.1f}, {:.1f}]", kBallOffset.x,
            kBallOffset.y, kBallOffset.z);
}

}  // namespace varlen::client
