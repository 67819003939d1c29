// The local questions of the fire path about the bomb (standing in a site, ready to defuse) and
// the local side of throwing it.
#include <algorithm>
#include <cmath>
#include <optional>
#include <memory>
#include <string>
#include <utility>

#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>

#include "client/fx/game/bomb_actions.hpp"

#include "client/fx/site_markers.hpp"
#include "client/hud/nameplate.hpp"
#include "client/state/connection/server_link.hpp"
#include "client/state/received/server_rotation.hpp"
#include "client/state/scene_nodes.hpp"
#include "game/protocol/client_message.hpp"
#include "game/scene_util.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sprite.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client {
namespace bomb_actions_cpp {

using game::f32;
using game::WeaponType;
using NodeHandle = torvu::Handle<torvu::Node>;
namespace proto = game::protocol;

// Alpha 180 of 255 lets the sky show through behind the text.
constexpr torvu::Color kLabelBackground{12, 12, 20, 180};
// Added to a label's base both where the sprite is built and where its size is worked out, so the
// two stay at the same point.
constexpr glm::vec3 kLabelRise{0.0f, 29.0f, 0.0f};

// Height of the beacon light above the bomb's position, added along world up and not turned with
// the box.
constexpr f32 kBeaconRise = 0.15f;
// Scale factors baked into the cube's mesh by make_bomb_box, so the node's own transform carries
// only position and rotation.
constexpr glm::vec3 kBombBox{0.32f, 0.14f, 0.2f};

using scene_nodes::live;
using scene_nodes::remove_if_live;
using scene_nodes::set_position;
using scene_nodes::set_rotation;

// Sets the position but no rotation; update_bomb_visuals sets that right after, for a new box and
// a kept one alike.
NodeHandle make_bomb_box(torvu::Graph& graph, glm::vec3 position) {
  torvu::Material material = torvu::Material::from_shader(torvu::standard_shader().resource);
  material.try_get_or_insert_property_group(torvu::kMaterialPropertiesGroup)
      .set_property("diffuseColor", torvu::MaterialProperty(torvu::Color::from_rgba(250, 230, 70, 255)));
  torvu::Surface surface(
      torvu::SurfaceResource::new_embedded(torvu::make_cube(glm::scale(glm::mat4(1.0f), kBombBox))),
      torvu::UntypedResource::new_embedded(std::make_unique<torvu::Material>(std::move(material))));
  return torvu::MeshBuilder(torvu::BaseBuilder().with_name("dropped_bomb").with_local_transform(
                                torvu::TransformBuilder().with_local_position(position).build()))
      .with_surfaces({std::move(surface)})
      .build(graph);
}

// Does nothing when no beacon was recorded. The phase is reset with the light, so the next beacon
// starts its cycle from zero.
void remove_beacon(BombScene& shown, torvu::Graph& graph) {
  if (shown.bomb_beacon_light.is_some()) {
    remove_if_live(graph, shown.bomb_beacon_light);
    shown.bomb_beacon_phase = 0.0f;
  }
}

}  // namespace bomb_actions_cpp

using namespace bomb_actions_cpp;

// Runs over labels whose sprites already exist: it redraws a sprite when its text changes, then
// refreshes size and visibility on each call. It also updates the remembered carrier team, which
// the label text falls back on.
void update_sky_labels(BombScene& shown, const BombTracking& bomb, const SkyLabelFrame& frame, torvu::Scene& scene) {
  if (bomb.bomb_carrier_team) shown.last_bomb_carrier_team = bomb.bomb_carrier_team;
  // Comes second, so the planting team wins when a carrier team is set as well.
  if (bomb.bomb_state.planted && bomb.bomb_state.planted_by_team)
    shown.last_bomb_carrier_team = bomb.bomb_state.planted_by_team;
  torvu::Graph& graph = scene.graph;
  // Without a live camera there is no eye position, and sky_label_size is given an empty optional
  // instead.
  const std::optional<glm::vec3> eye =
      live(graph, frame.camera) ? std::optional(graph[frame.camera].base().global_position()) : std::nullopt;
  // While nobody carries the bomb, the last known team stands in. If Blue's carrier drops it,
  // bomb_carrier_team becomes empty and the view still says Blue.
  const SkyLabelView view{frame.local_team, frame.sides_swapped, bomb.bomb_state.planted,
                          bomb.bomb_state.planted_by_team,
                          bomb.bomb_carrier_team ? bomb.bomb_carrier_team : shown.last_bomb_carrier_team};
  for (SkyLabel& label : frame.labels) {
    const std::optional<std::string> text = sky_label_text(label, view);
    // A label whose sprite went is left without one.
    if (!live(graph, label.sprite)) continue;
    // Rasterizing happens only when the text differs from what the sprite shows. Without a font
    // the old picture and last_text both stay, so a later call with a font tries again.
    if (text && *text != label.last_text && frame.font != nullptr) {
      const std::string lines[] = {*text, "▼"};
      const auto picture = nameplate::rasterize_lines(*frame.font, lines, kLabelBackground);
      // The old sprite has to go before its handle is overwritten, or nothing here could reach it
      // any more.
      graph.remove_node(label.sprite);
      label.sprite = build_label_sprite(graph, label.base + kLabelRise, picture);
      label.last_text = *text;
    }
    // The size depends on the eye as well as the label, so it is worked out again even when the
    // text is unchanged.
    const glm::vec3 at = label.base + kLabelRise;
    if (auto* sprite = graph.try_get_as_mut<torvu::Sprite>(label.sprite))
      sprite->size.replace_and_mark(sky_label_size(eye, at));
    // A label with no text is hidden but keeps its sprite and last_text, so the same text coming
    // back needs no new picture.
    graph[label.sprite].base_mut().set_visibility(text.has_value());
  }
}

void update_bomb_visuals(BombScene& shown, const BombTracking& bomb, torvu::Scene& scene) {
  torvu::Graph& graph = scene.graph;
  std::optional<std::pair<glm::vec3, glm::quat>> pose;
  // A planted bomb takes precedence over a dropped pose and gets the identity rotation; glm's
  // quaternion constructor takes w first.
  if (bomb.bomb_state.planted)
    pose = std::pair{bomb.bomb_state.position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)};
  else if (bomb.dropped_bomb_pose)
    pose = std::pair{glm::vec3(bomb.dropped_bomb_pose->first[0], bomb.dropped_bomb_pose->first[1],
                               bomb.dropped_bomb_pose->first[2]),
                     bomb.dropped_bomb_pose->second};

  if (!pose) {
    if (shown.dropped_bomb_mesh.is_some()) remove_if_live(graph, shown.dropped_bomb_mesh);
    remove_beacon(shown, graph);
  } else {
    const glm::quat rotation = unit_rotation_or_identity(pose->second);
    // Planted and dropped share one box, so a bomb planted where it lay moves instead of being
    // made again; a box removed by other code is made again.
    if (live(graph, shown.dropped_bomb_mesh)) {
      set_position(graph, shown.dropped_bomb_mesh, pose->first);
    } else {
      shown.dropped_bomb_mesh = make_bomb_box(graph, pose->first);
    }
    set_rotation(graph, shown.dropped_bomb_mesh, rotation);
    if (bomb.bomb_state.planted) {
      // A bomb planted at height 2.0 has its light at 2.15.
      const glm::vec3 beacon = pose->first + glm::vec3(0.0f, kBeaconRise, 0.0f);
      if (live(graph, shown.bomb_beacon_light))
        set_position(graph, shown.bomb_beacon_light, beacon);
      else
        shown.bomb_beacon_light = create_bomb_beacon_light(scene, beacon);
    } else {
      remove_beacon(shown, graph);
      // Also covers the case where remove_beacon found no light and left the phase as it was.
      shown.bomb_beacon_phase = 0.0f;
    }
  }
}

// With a null graph only the records are cleared. Otherwise each handle is checked first, since
// its node may already be gone. The reset also drops the remembered carrier team.
void forget_bomb(BombScene& shown, torvu::Graph* graph) {
  if (graph != nullptr)
    for (const torvu::Handle<torvu::Node> node : {shown.dropped_bomb_mesh, shown.bomb_beacon_light})
      if (node.is_some() && graph->try_get_node(node)) graph->remove_node(node);
  shown = {};
}

// Spectators are never in a zone. Blue with unswapped sides gives true != false, so the red zone
// is tested; Blue with swapped sides gives true != true, so the blue one is.
bool in_bomb_zone(const torvu::Scene& scene, const BombSites& sites, glm::vec3 position) {
  if (sites.local_team == game::Team::Spectator) return false;
  // Each side plants at the other's site; swapping sides swaps the sites.
  const bool red_site = (sites.local_team == game::Team::Blue) != sites.sides_swapped;
  const NodeHandle zone = red_site ? sites.red_zone : sites.blue_zone;
  return game::check_if_position_on_zone_collider(scene.graph, position, zone);
}

// True only for a planted bomb that is not known to be the local team's, is nearer than 1.5 and
// lies in the horizontal half plane ahead. A player with a bomb in hand is refused. An unknown
// planting team does not prevent defusing.
bool in_defuse_position(const BombTracking& bomb, game::Team local_team, const game::PlayerState& s,
                        const game::WeaponInventory& inventory) {
  const proto::BombState& state = bomb.bomb_state;
  if (!state.planted) return false;
  if (state.planted_by_team && *state.planted_by_team == local_team) return false;
  if (inventory.current_slot == game::WeaponSlot::Bomb && inventory.count_of_type(WeaponType::Bomb) > 0)
    return false;
  const glm::vec3 offset = state.position - s.position.vec();
  // Height counts here: a bomb 1.2 away along the ground and 1.0 higher is about 1.56 away and is
  // refused.
  if (glm::length(offset) >= 1.5f) return false;
  const f32 dx = offset.x, dz = offset.z;
  const glm::vec3 forward = s.forward_vector();  // stops the program for a non-finite yaw
  (void)forward;
  // Within 0.001 horizontally there is no usable direction, so the player counts as facing the
  // bomb. This also keeps the division below away from zero.
  if (dx * dx + dz * dz < 0.000001f) return true;
  const f32 length = std::sqrt(dx * dx + dz * dz);
  // Dot product of the unit direction to the bomb and the facing (sin yaw, cos yaw). At yaw 0, an
  // offset of dx 1.0 and dz 0.5 gives about 0.45 and passes; a bomb exactly to the side gives 0
  // and fails.
  return dx / length * std::sin(s.yaw) + dz / length * std::cos(s.yaw) > 0.0f;
}

// The server is authoritative: the request goes five times without acknowledgement and the bomb
// leaves the local inventory at once.
void throw_bomb(ServerLink network, FxSoundCues& cues, game::WeaponInventory& inventory) {
  // Only the messages depend on the connection; the sound and the inventory change below happen
  // without one too.
  if (network.connected()) {
    for (int i = 0; i < 5; ++i) network.send(proto::ClientMessage{proto::ClientMessage::ThrowBomb{}});
    network.send(proto::ClientMessage{proto::ClientMessage::PlayerSound{proto::PlayerSoundType::GrenadeThrow}});
  }
  cues.delayed_2d.emplace_back(0.0f, "data/sounds/grenades/throw.ogg", SoundClass::Reload);
  if (const auto type = game::utility_type_of_slot(inventory.current_slot)) {
    // Only the first weapon of the type is erased, so a second one would stay in the inventory.
    const auto found = std::ranges::find_if(inventory.utility, [&](const game::Weapon& w) { return w.type() == *type; });
    if (found != inventory.utility.end()) inventory.utility.erase(found);
  }
  // Chosen after the erase: primary if there is one, else pistol, else knife, which is taken
  // without a check.
  inventory.switch_to_slot(inventory.primary  ? game::WeaponSlot::Primary
                           : inventory.pistol ? game::WeaponSlot::Pistol
                                              : game::WeaponSlot::Knife);
}

}  // namespace varlen::client
