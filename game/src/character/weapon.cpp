// Third-person weapon models in the hands and the bomb on the back.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include <fmt/format.h>
#include <glm/ext/matrix_transform.hpp>
#include <glm/ext/quaternion_trigonometric.hpp>

#include "game/character/character_instance.hpp"
#include "game/character/character_weapons.hpp"
#include "game/mesh_fixups.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/manager.hpp"

namespace varlen::game {

namespace character_weapon_detail {

// In radians, about 79.7 degrees, applied about the X axis by attach_model.
constexpr f32 kHeldRotation = 1.3907964f;

// Indexed by the numeric value of WeaponType, so the row order must follow the enum; load pairs
// row i with weapon type i in the same way. Each row gives the file, uniform scale, X rotation and
// local position.
constexpr std::array<ThirdPersonWeaponRow, 7> kRows = {{
    {"data/weapons/Knife_Lowpoly.fbx", 0.008f, 0.0f, {0.0f, 0.0f, 0.0f}},
    {"data/weapons/pistol_1.glb", 0.25f, kHeldRotation, {0.0f, 0.15f, 0.0f}},
    {"data/weapons/pistol_4.glb", 0.25f, kHeldRotation, {0.0f, 0.15f, 0.0f}},
    {"data/weapons/smg_1.glb", 0.25f, kHeldRotation, {0.0f, 0.2f, 0.0f}},
    {"data/weapons/shotgun_2.glb", 0.25f, kHeldRotation, {0.0f, 0.2f, 0.0f}},
    {"data/weapons/rifle_1.glb", 0.25f, kHeldRotation, {0.0f, 0.2f, 0.0f}},
    {"data/weapons/sniper_1.glb", 0.25f, kHeldRotation, {0.0f, 0.2f, 0.0f}},
}};

constexpr torvu::Color kPlaceholderColour{50, 50, 60, 255};
constexpr torvu::Color kBombColour{250, 230, 70, 255};

// Bakes `size` into the cube's vertices and puts `scale` on the node, so the drawn size is their
// product: 1 times 0.04 gives 0.04 across. The node comes back unlinked, and the callers hang it
// under a bone.
NodeHandle make_box(torvu::Graph& graph, glm::vec3 size, torvu::Color colour, glm::vec3 scale, glm::vec3 position) {
  torvu::Material material = torvu::Material::from_shader(torvu::standard_shader().resource);
  material.try_get_or_insert_property_group(torvu::kMaterialPropertiesGroup)
      .set_property("diffuseColor", torvu::MaterialProperty(colour));
  // Surface and material are embedded and built afresh per call, so one box's colour is not shared
  // with another.
  torvu::Surface surface(torvu::SurfaceResource::new_embedded(torvu::make_cube(glm::scale(glm::mat4(1.0f), size))),
                         torvu::UntypedResource::new_embedded(std::make_unique<torvu::Material>(std::move(material))));
  torvu::TransformBuilder transform;
  transform.with_local_scale(scale).with_local_position(position);
  return torvu::MeshBuilder(torvu::BaseBuilder().with_local_transform(transform.build()))
      .with_surfaces({std::move(surface)})
      .build(graph);
}

// Checks the graph first because the node may already be gone while the handle still holds a
// value. The handle is reset either way, so callers can test it with is_some afterwards.
void remove_node_if_live(torvu::Graph& graph, NodeHandle& handle) {
  if (handle.is_some() && graph.try_get_node(handle)) graph.remove_node(handle);
  handle = NodeHandle();
}

// The weapon model instance placed by its row, under `hand`.
NodeHandle attach_model(torvu::Scene& scene, const torvu::Resource<torvu::Model>& model,
                        const ThirdPersonWeaponRow& row, NodeHandle hand) {
  torvu::Graph& graph = scene.graph;
  const NodeHandle root = torvu::instantiate_model(model, scene);
  // A failed instantiation returns the empty handle before anything looks the node up; callers
  // test for that.
  if (root.is_none()) return root;
  recalculate_normals_in_subtree(graph, root);
  convert_gltf_materials_to_standard_in_subtree(graph, root);
  // The row replaces the root's own local scale, rotation and position; it is not combined with
  // what the model file put there.
  torvu::Transform& transform = graph.node_mut(root).base_mut().local_transform_mut();
  const glm::vec3 scale(row.scale);
  const glm::quat rotation = glm::angleAxis(row.rotation_x, glm::vec3(1.0f, 0.0f, 0.0f));
  // The setters are called only for parts that differ from the row.
  if (transform.scale().get() != scale) transform.set_scale(scale);
  if (transform.rotation().get() != rotation) transform.set_rotation(rotation);
  if (transform.position().get() != row.position) transform.set_position(row.position);
  (void)graph.link_nodes(root, hand);
  return root;
}

}  // namespace character_weapon_detail

using namespace character_weapon_detail;

// Returns a copy of the row, or nothing for a value past the end of the table.
std::optional<ThirdPersonWeaponRow> third_person_weapon_row(WeaponType type) {
  const auto index = static_cast<usize>(type);
  if (index >= kRows.size()) return std::nullopt;
  return kRows[index];
}

// Loads one model at a time and stops at the first failure, so a returned set has a model for
// every row of kRows.
std::expected<CharacterWeaponModels, std::string> CharacterWeaponModels::load(torvu::ResourceManager& resources) {
  CharacterWeaponModels set;
  for (usize i = 0; i < kRows.size(); ++i) {
    const auto type = static_cast<WeaponType>(i);
    const std::string path(kRows[i].file);
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be examined is reported as
    // missing too.
    if (!std::filesystem::is_regular_file(path, ec))
      return std::unexpected(fmt::format("third-person weapon model missing: {} expects {} — file not found",
                                         weapon_type_name(type), path));
    torvu::Resource<torvu::Model> model = resources.request<torvu::Model>(path);
    // Blocks the calling thread until this model has finished loading.
    if (auto waited = torvu::block_on(model.wait()); !waited)
      return std::unexpected(fmt::format("third-person weapon model failed to load: {} from {} — {}",
                                         weapon_type_name(type), path, waited.error().debug()));
    set.models_[i] = std::move(model);
  }
  return set;
}

// The pointer refers into this set, so it must not outlive it. Null means the type lies beyond the
// slots or its slot is empty.
const torvu::Resource<torvu::Model>* CharacterWeaponModels::model(WeaponType type) const {
  const auto index = static_cast<usize>(type);
  if (index >= models_.size() || !models_[index]) return nullptr;
  return &*models_[index];
}

// A unit cube scaled to 0.04 by 0.06 by 0.4 on the node, not yet linked. It stands in for grenades
// in either hand and for a bomb in the off hand.
NodeHandle CharacterInstance::create_weapon(torvu::Graph& graph) {
  return make_box(graph, glm::vec3(1.0f), kPlaceholderColour, glm::vec3(0.04f, 0.06f, 0.4f),
                  glm::vec3(0.0f, 0.0f, 0.15f));
}

// Swaps the model in the main hand when the weapon type changes: the old node goes first, then a
// box or a model instance is linked under hand_bone.
void CharacterInstance::update_weapon(torvu::Scene& scene, torvu::u8 value, const CharacterWeaponModels& models) {
  torvu::Graph& graph = scene.graph;
  // A value outside the enum is shown as the knife, so this hand has no empty state.
  const WeaponType t = value < kWeaponTypeCount ? static_cast<WeaponType>(value) : WeaponType::Knife;
  if (current_weapon_type == t) return;
  remove_node_if_live(graph, weapon);
  // The marker points into the subtree just removed, so it is cleared with it; the box branches
  // leave it empty.
  muzzle_marker = NodeHandle();
  if (is_grenade(t)) {
    weapon = create_weapon(graph);
    (void)graph.link_nodes(weapon, hand_bone);
  } else if (t == WeaponType::Bomb) {
    weapon = make_box(graph, glm::vec3(0.1f, 0.045f, 0.065f), kBombColour, glm::vec3(1.0f),
                      glm::vec3(0.0f, 0.15f, 0.0f));
    (void)graph.link_nodes(weapon, hand_bone);
  } else if (const auto* model = models.model(t)) {
    // Indexing kRows is in range here because load fills slots only for types that have a row.
    weapon = attach_model(scene, *model, kRows[static_cast<usize>(t)], hand_bone);
    // An instance without a node named like a muzzle leaves the marker as an empty handle.
    muzzle_marker = weapon.is_some() ? find_muzzle_in_subtree(graph, weapon).value_or(NodeHandle()) : NodeHandle();
    torvu::Log::info(fmt::format("Loaded third-person weapon: {}", weapon_type_name(t)));
  }
  // Recorded whichever branch ran, even if no node was attached, so the next call with the same
  // type returns early.
  current_weapon_type = t;
}

// Works like update_weapon but reads an out-of-range value as an empty hand, not as the knife.
void CharacterInstance::update_offhand_weapon(torvu::Scene& scene, torvu::u8 value,
                                              const CharacterWeaponModels& models) {
  torvu::Graph& graph = scene.graph;
  const bool none = value >= kWeaponTypeCount;
  // The range test comes before the cast, so only real enum values are compared.
  if (!none && current_offhand_type == static_cast<WeaponType>(value)) return;
  // The hand is already empty, so there is nothing to remove.
  if (none && !current_offhand_type) return;
  remove_node_if_live(graph, weapon_l);
  muzzle_marker_l = NodeHandle();
  if (none) {
    // Resetting the type lets a later call with any valid weapon pass the early return above.
    current_offhand_type.reset();
    return;
  }
  const auto t = static_cast<WeaponType>(value);
  // The bomb gets the same dark box as a grenade here; the main hand gives it a yellow one.
  if (is_grenade(t) || t == WeaponType::Bomb) {
    weapon_l = create_weapon(graph);
    (void)graph.link_nodes(weapon_l, hand_bone_l);
  } else if (const auto* model = models.model(t)) {
    weapon_l = attach_model(scene, *model, kRows[static_cast<usize>(t)], hand_bone_l);
    muzzle_marker_l =
        weapon_l.is_some() ? find_muzzle_in_subtree(graph, weapon_l).value_or(NodeHandle()) : NodeHandle();
  }
  current_offhand_type = t;
}

// The handle itself is the state: a non-empty back_bomb means the bomb is shown, and repeated
// calls with the same `show` do nothing.
void CharacterInstance::update_back_bomb(torvu::Graph& graph, bool show) {
  const bool present = back_bomb.is_some();
  if (show == present) return;
  if (show) {
    // Without a bone nothing is built and back_bomb stays empty, so a later call with `show` tries
    // again.
    if (back_bomb_bone.is_none()) return;
    back_bomb = make_box(graph, glm::vec3(0.26f, 0.22f, 0.06f), kBombColour, glm::vec3(1.0f),
                         glm::vec3(0.0f, 0.2f, -0.11f));
    (void)graph.link_nodes(back_bomb, back_bomb_bone);
  } else {
    remove_node_if_live(graph, back_bomb);
  }
}

// Depth-first search with an explicit stack, starting at the root itself. The last child pushed is
// visited first, so among several matches the one on the later branch wins.
std::optional<NodeHandle> find_muzzle_in_subtree(const torvu::Graph& graph, NodeHandle root) {
  std::vector<NodeHandle> stack{root};
  while (!stack.empty()) {
    const NodeHandle handle = stack.back();
    stack.pop_back();
    auto node = graph.try_get_node(handle);
    // Handles that no longer resolve are skipped, along with whatever lay below them.
    if (!node) continue;
    std::string lower((**node)->base().name_str());
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find("muzzle") != std::string::npos) return handle;
    for (const NodeHandle child : (**node)->base().children()) stack.push_back(child);
  }
  return std::nullopt;
}

}  // namespace varlen::game
