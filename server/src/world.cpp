// Bodies the match logic asks for, and the replacement of the loaded world by another map.
#include <fstream>

#include <fmt/format.h>
#include <openssl/sha.h>

#include "game/grenade.hpp"
#include "game/log.hpp"
#include "game/protocol/records.hpp"
#include "game/weapon/defs.hpp"
#include "server/spawn_selection.hpp"
#include "server_core.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::server {

namespace world_cpp {
constexpr f32 kDroppedWeaponLinearDamping = 0.2f;
constexpr f32 kDroppedWeaponAngularDamping = 0.5f;
constexpr f32 kDroppedWeaponFriction = 1.0f;
constexpr f32 kDroppedWeaponRestitution = 0.08f;
constexpr u32 kDroppedWeaponMemberships = 0x8u;
constexpr u32 kDroppedWeaponFilter = 0xFFFF'FFF1u;
}  // namespace world_cpp

game::NodeHandle ServerCore::spawn_dropped_weapon_body(game::WeaponType type, glm::vec3 position,
                                                       glm::quat rotation, glm::vec3 velocity,
                                                       glm::vec3 angular_velocity) {
  using namespace world_cpp;
  // Without the weapon models (a data set of maps only) a box of a typical rifle stands in.
  const glm::vec3 half = weapon_extents_loaded && game::is_firearm(type)
                             ? game::dropped_weapon_mesh_half_extents(type)
                             : glm::vec3(0.35f, 0.05f, 0.12f);
  torvu::Transform transform =
      torvu::TransformBuilder().with_local_position(position).with_local_rotation(rotation).build();
  const auto body = torvu::RigidBodyBuilder(
                        torvu::BaseBuilder().with_name("DroppedWeaponBody").with_local_transform(transform))
                        .with_body_type(torvu::RigidBodyType::Dynamic)
                        .with_mass(game::weapon_def(type).weight_kg)
                        .with_lin_vel(velocity)
                        .with_ang_vel(angular_velocity)
                        .with_lin_damping(kDroppedWeaponLinearDamping)
                        .with_ang_damping(kDroppedWeaponAngularDamping)
                        .with_gravity_scale(1.0f)
                        .with_ccd_enabled(true)
                        .with_can_sleep(true)
                        .build(scene.graph);
  // Grippy and dead so that a dropped gun lands where it was tossed; one group with the grenades
  // and blind to them, ragdolls and characters, so a gun neither bounces off its dropper's body
  // nor off another ground weapon.
  const auto collider =
      torvu::ColliderBuilder(torvu::BaseBuilder().with_name("DroppedWeaponCollider"))
          .with_shape(torvu::ColliderShape::cuboid(half))
          .with_friction(kDroppedWeaponFriction)
          .with_restitution(kDroppedWeaponRestitution)
          .with_collision_groups(torvu::InteractionGroups{torvu::BitMask{kDroppedWeaponMemberships},
                                                          torvu::BitMask{kDroppedWeaponFilter}})
          .build(scene.graph);
  (void)scene.graph.link_nodes(collider, body);
  return body;
}

std::expected<void, std::string> ServerCore::replace_world(const std::string& path) {
  torvu::Scene fresh = torvu::Scene::make_new();
  auto handles = game::load_map_into(fresh, *resource_manager, path);
  if (!handles) return std::unexpected(handles.error().to_string());
  auto panes = game::GlassRegistry::from_loaded_handles(*handles);
  if (!panes) return std::unexpected(panes.error().to_string());
  auto state = game::GameState::new_with_map(path);
  if (!state) return std::unexpected(state.error().to_string());
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(fmt::format("cannot read map '{}'", path));
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::array<u8, 32> digest{};
  ::SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
  fresh.graph.update(glm::vec2(1.0f), game::kTickSeconds, {});

  // Grenades go with the old scene, before its handles could name nodes of the new one.
  if (match) match->ordnance.clear_round();
  state->players = std::move(game_state.players);
  state->tick = game_state.tick;
  game_state = std::move(*state);
  scene = std::move(fresh);
  // The bodies went with the old scene; every player gets a new one on his next simulated tick.
  if (characters) characters->characters_mut().clear();
  map_handles = std::move(*handles);
  glass = std::move(*panes);
  map_sha256 = digest;
  map_file_len = bytes.size();
  config.map = path;
  map_name = map_display_name(config);
  map_client_path = varlen::server::map_client_path(config);
  for (auto& [id, p] : players) {
    p.pending_inputs.clear();
    p.pose_history.clear();
    p.state.velocity = {};
  }
  prev_pos_frames.reset();
  VLOG_INFO("server::world", "Map replaced: {}", map_name);
  return {};
}

void ServerCore::rejoin_all_clients() {
  for (auto& [id, c] : clients) {
    auto* np = game_state.get_player_mut(id);
    const Team team = np != nullptr ? np->team : Team::Spectator;
    const game::SpawnPoint spawn = pick_spawn(team);
    // The record faces the spawn's way too: until his first frame on the new map it is what the
    // baseline says of him, and a client that died on the old map takes its look from it.
    if (np != nullptr) {
      np->position = spawn.position;
      np->rotation = proto::view_rotation(spawn.yaw, 0.0f);
    }
    if (auto sp = players.find(id); sp != players.end()) {
      sp->second.state.position = game::WorldPos(spawn.position);
      sp->second.state.yaw = spawn.yaw;
    }
    send_direct(proto::ServerMessage::ConnectAccepted{id, team, spawn.position, spawn.yaw, map_client_path,
                                                      c.ranks, c.career, ranked},
                c.addr);
    send_direct(map_info(), c.addr);
    c.stage = ClientStage::AwaitingReady;
  }
}

}  // namespace varlen::server
