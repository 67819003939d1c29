/*
 * Builds and removes the 3D set behind the home menu: three boxes, the lights and a motionless
 * soldier, seen through the camera that play also uses. keep_home_menu_scene compares what is
 * wanted with menu_scene_built and runs build or tear_down only when they differ, so it can be
 * called repeatedly. MenuState holds the node handles and the soldier between the two, and
 * tear_down relies on them to find what build added. Lighting, camera and viewmodels belong to the
 * same scene, so both directions set them.
 */
#include "client/menu/game/home_scene.hpp"

#include <expected>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "app/node_writes.hpp"
#include "client/menu/menu_scene.hpp"
#include "client/state/local/local_arms.hpp"
#include "game/character/character_manager.hpp"
#include "game/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/animation/absm.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client {

namespace home_scene_cpp {

using game::f32;
using NodeHandle = torvu::Handle<torvu::Node>;

constexpr std::string_view kTarget = "client::menu_scene";

// A cube stretched by scale about its centre at position. MenuFloor is 0.2 tall and centred at
// -0.1, so its top lies at height 0, where the soldier stands.
struct Box {
  std::string_view name;
  torvu::Color color;
  glm::vec3 scale;
  glm::vec3 position;
};
constexpr Box kBoxes[] = {
    {"MenuFloor", {45, 46, 54, 255}, {80.0f, 0.2f, 80.0f}, {0.0f, -0.1f, 0.0f}},
    {"MenuBackdrop", {22, 24, 32, 255}, {220.0f, 90.0f, 0.4f}, {0.0f, 6.0f, -6.0f}},
    {"MenuSideWall", {30, 33, 42, 255}, {0.4f, 90.0f, 90.0f}, {-7.5f, 6.0f, -14.0f}},
};

struct Light {
  std::string_view name;
  torvu::Color color;
  glm::vec3 direction;
  f32 intensity;
};
constexpr Light kLights[] = {
    {"MenuKeyLight", {255, 244, 224, 255}, {-0.35f, -0.55f, -0.75f}, 32.0f},
    {"MenuFillLight", {150, 175, 210, 255}, {0.65f, -0.2f, -0.6f}, 10.0f},
    {"MenuRimLight", {235, 240, 255, 255}, {0.2f, -0.35f, 0.9f}, 52.0f},
};

constexpr glm::vec3 kCameraPosition{0.0f, 1.15f, 2.7f};
// About 210.6° about an axis within a degree of +Y: the soldier seen from the front, slightly
// from the right.
const glm::quat kCameraRotation{-0.26426598f, -0.0042090397f, 0.96431834f, -0.015358974f};
// Where tear_down puts the camera, with no rotation, when the menu set goes away.
constexpr glm::vec3 kPlayCameraPosition{0.0f, 101.8f, 0.0f};
// The lens the camera is made with, for which the set is framed: a match leaves the player's own
// field of view (or a scope's) on it.
constexpr f32 kCameraFov = 75.0f * std::numbers::pi_v<f32> / 180.0f;

NodeHandle build_box(torvu::Graph& graph, const Box& box) {
  torvu::Material material = torvu::Material::from_shader(torvu::standard_shader().resource);
  material.set_property("diffuseColor", torvu::MaterialProperty(box.color));
  const torvu::Surface surface(torvu::SurfaceResource::new_embedded(torvu::make_cube(glm::mat4(1.0f))),
                               torvu::Resource<torvu::Material>::new_embedded(std::move(material)).untyped);
  // The size lives in the node's local scale, so the boxes can share one mesh shape and differ by
  // transform and colour.
  torvu::TransformBuilder transform;
  transform.with_local_position(box.position).with_local_scale(box.scale);
  const NodeHandle node =
      torvu::MeshBuilder(torvu::BaseBuilder().with_name(box.name).with_local_transform(transform.build()))
          .with_surfaces({surface})
          .build(graph);
  if (auto* mesh = graph.try_get_as_mut<torvu::Mesh>(node)) mesh->render_path.replace_and_mark(torvu::RenderPath::Deferred);
  return node;
}

// The light sits between the soldier at z 0 and the backdrop, whose front face is at z -5.8. From
// z -3.2 that is 2.6 units away, well inside the radius of 16.
NodeHandle build_backdrop_glow(torvu::Graph& graph) {
  return torvu::PointLightBuilder(
             torvu::BaseLightBuilder(torvu::BaseBuilder().with_name("MenuBackdropGlow").with_local_transform(
                                         torvu::TransformBuilder().with_local_position({1.1f, 2.0f, -3.2f}).build()))
                 .with_color(torvu::Color::from_rgba(255, 226, 190, 255))
                 .with_intensity(18.0f)
                 .with_scatter_enabled(true)
                 .with_scatter_factor(glm::vec3(0.03f)))
      .with_radius(16.0f)
      .with_shadow_bias(0.025f)
      .build(graph);
}

// Without a brightness the scene keeps the one it has: build passes none, while tear_down sets
// 1.0. The ambient colour is replaced in both cases.
void set_lighting(torvu::Scene& scene, torvu::Color ambient, std::optional<f32> brightness) {
  torvu::SceneRenderingOptions& options = scene.rendering_options.get_mut();
  options.ambient_lighting_color = ambient;
  if (brightness) options.environment_lighting_brightness = *brightness;
  options.environment_lighting_source = torvu::EnvironmentLightingSource::AmbientColor;
}

// Does nothing when the camera handle leads to no transform.
void place_camera(torvu::Graph& graph, NodeHandle camera, glm::vec3 position, glm::quat rotation) {
  torvu::Transform* transform = node_writes::transform_of(graph, camera);
  if (transform == nullptr) return;
  node_writes::set_position(*transform, position);
  node_writes::set_rotation(*transform, rotation);
}

void restore_lens(torvu::Graph& graph, NodeHandle camera) {
  torvu::Camera* lens = graph.try_get_as_mut<torvu::Camera>(camera);
  if (lens == nullptr) return;
  // The lens is read first and opened for writing only if the angle differs. The exact float
  // comparison works because the value written below is this same constant. A projection that is
  // not perspective is left alone.
  if (auto* perspective = std::get_if<torvu::projection_case::Perspective>(&lens->projection.get().value))
    if (perspective->value.fov == kCameraFov) return;
  if (auto* perspective = std::get_if<torvu::projection_case::Perspective>(&lens->projection.get_mut().value))
    perspective->value.fov = kCameraFov;
}

void build(MenuState& menu, const LocalArms& arms, const game::CharacterManager* characters, NodeHandle camera,
           torvu::Scene& scene) {
  torvu::Graph& graph = scene.graph;
  std::vector<NodeHandle> nodes;
  for (const Box& box : kBoxes) nodes.push_back(build_box(graph, box));
  set_lighting(scene, {140, 148, 180, 255}, std::nullopt);
  for (const Light& light : kLights)
    nodes.push_back(menu_scene::build_light(graph, light.name, light.color, light.direction, light.intensity));
  nodes.push_back(build_backdrop_glow(graph));

  // characters may be null as long as no build is asked for, since tearing down does not use it.
  if (characters == nullptr) torvu::panic("character_manager must exist to build the menu scene");
  // The shipped soldier always spawns: a failure is broken data, not a state to show.
  std::expected<game::CharacterInstance, std::string> soldier =
      game::CharacterInstance::spawn(scene, characters->assets(), glm::vec3(0.0f), true);
  if (!soldier) torvu::panic(soldier.error());
  soldier->update_transform(graph, glm::vec3(0.0f), 0.0f);
  if (auto* player = graph.try_get_as_mut<torvu::AnimationPlayer>(soldier->animation_player)) {
    // Zero speed stops the clips from advancing, so the soldier holds one pose. The pose itself is
    // applied just below with a time step of 0.
    for (torvu::NodeAnimation& animation : player->animations.get_mut().pool) animation.speed = 0.0f;
    // The scene's step would pose him only after the globals below are worked out: the frame
    // drawn in between would show the rig's bind pose, arms out.
    if (auto* machine = graph.try_get_as_mut<torvu::AnimationBlendingStateMachine>(soldier->absm))
      torvu::apply_animation_pose(graph.pool_mut(), machine->machine.get_value_mut_silent().evaluate_pose(
                                                        player->animations.get_value_mut_silent(), 0.0f));
  }

  place_camera(graph, camera, kCameraPosition, kCameraRotation);
  restore_lens(graph, camera);
  arms.viewmodel.hide(graph);
  arms.offhand_viewmodel.hide(graph);
  // Works out the global transforms from the local ones, so it has to follow the soldier's pose,
  // the camera placement and the hiding of the viewmodels. Run earlier, it would leave the frame
  // drawn next with stale positions.
  graph.update_hierarchical_data_for_descendants(graph.root());

  // The handles and the soldier are stored once the whole set stands. The soldier is kept apart
  // from the node list because he is removed through his own despawn.
  menu.menu_scene_nodes = std::move(nodes);
  menu.menu_character.emplace(std::move(*soldier));
  menu.menu_scene_built = true;
  VLOG_INFO(kTarget, "Built 3D home-menu scene (idle soldier)");
}

void tear_down(MenuState& menu, const LocalArms& arms, NodeHandle camera, torvu::Scene& scene) {
  torvu::Graph& graph = scene.graph;
  if (menu.menu_character) {
    // despawn consumes the instance, so it is moved out and the optional is emptied first. The
    // menu is then left without a moved-from soldier.
    game::CharacterInstance soldier = std::move(*menu.menu_character);
    menu.menu_character.reset();
    std::move(soldier).despawn(graph);
  }
  // The exchange empties the menu's list as the loop takes it over, so no old handle remains for
  // the next build. A node that has already gone is skipped.
  for (const NodeHandle node : std::exchange(menu.menu_scene_nodes, {}))
    if (graph.try_get_node(node)) graph.remove_node(node);
  arms.viewmodel.show(graph);
  arms.offhand_viewmodel.show(graph);
  set_lighting(scene, {150, 150, 155, 255}, 1.0f);
  place_camera(graph, camera, kPlayCameraPosition, glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  menu.menu_scene_built = false;
  VLOG_INFO(kTarget, "Tore down 3D home-menu scene");
}

}  // namespace home_scene_cpp

// When nothing has to change it returns before touching the scene, so the scene handle is checked
// only on a real switch. A failed borrow then panics. The borrow lasts until build or tear_down
// has finished.
void keep_home_menu_scene(MenuState& menu, const LocalArms& arms, const game::CharacterManager* characters,
                          torvu::Handle<torvu::Scene> scene, torvu::Handle<torvu::Node> camera, bool wanted,
                          torvu::SceneContainer& scenes) {
  if (wanted == menu.menu_scene_built) return;
  auto borrowed = scenes.pool.try_borrow_mut(scene);
  if (!borrowed) torvu::panic("The handle must be valid!");
  if (wanted)
    home_scene_cpp::build(menu, arms, characters, camera, **borrowed);
  else
    home_scene_cpp::tear_down(menu, arms, camera, **borrowed);
}

}  // namespace varlen::client
