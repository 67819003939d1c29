// The server core as the match logic sees it: every service of `match::ServerServices` on the
// core's own tables.
#include "core_services.hpp"

#include <chrono>

#include <fmt/format.h>

#include "game/grenade.hpp"
#include "game/scene_util.hpp"
#include "server/spawn_selection.hpp"
#include "server_core.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"

namespace varlen::server {

namespace {

// Builds a copy, so what the match logic does to it never reaches the client table, and a copy
// kept for later does not follow changes there.
match::ClientInfo core_services_info(const Client& c) {
  match::ClientInfo info;
  info.player = c.player_id;
  info.client_id = c.client_id;
  info.mac = c.mac;
  info.address = c.addr;
  info.rating = c.rating;
  info.joined_at = c.connected_at;
  info.playing = c.stage == ClientStage::Playing;
  info.ranks = c.ranks;
  info.career = c.career;
  info.is_bot = c.is_bot;
  return info;
}

}  // namespace

// Works on the given core and keeps no copy of its tables, so the core has to outlive this object.
CoreServices::CoreServices(ServerCore& core) : core_(core) {}

void CoreServices::broadcast_reliable(proto::ServerMessage message) {
  core_.broadcast_message_with_reliability(std::move(message));
}
void CoreServices::send_reliable(PlayerId player, proto::ServerMessage message) {
  core_.send_message_to_player_with_reliability(player, std::move(message));
}
void CoreServices::broadcast_unreliable(const proto::ServerMessage& message) {
  core_.broadcast_message_to_all_clients(message);
}
void CoreServices::send_direct(PlayerId player, const proto::ServerMessage& message) {
  core_.send_message_to_player(player, message);
}
void CoreServices::broadcast_money_update(PlayerId player, u32 money, game::i32 change, proto::MoneyReason reason) {
  core_.broadcast_money_update(player, money, change, reason);
}
void CoreServices::broadcast_inventory_update(PlayerId player) { core_.broadcast_inventory_update(player); }
// The core takes an owned string, so the view is copied and need not outlive the call.
void CoreServices::send_server_chat_to_all(std::string_view text) { core_.send_server_chat_to_all(std::string(text)); }
void CoreServices::send_server_chat_to_player(PlayerId player, std::string_view text) {
  core_.send_server_chat_to_player(player, std::string(text));
}
void CoreServices::announce_ban(std::string_view name, proto::BanAnnounceReason reason, bool flag) {
  // The match is told first because its answer, whether the ban voids the match, travels in the
  // message. Without a match that is false.
  const bool voids = core_.match ? core_.match->on_ban_announced(std::string(name), reason) : false;
  core_.broadcast_message_with_reliability(proto::ServerMessage::BanAnnounce{std::string(name), reason, flag, voids});
}

game::SpawnPoint CoreServices::pick_spawn(Team team) { return core_.pick_spawn(team); }
usize CoreServices::participating_client_count() const { return core_.participating_client_count(); }
bool CoreServices::apply_team_change(PlayerId player, Team team) { return core_.apply_team_change(player, team); }
std::optional<PlayerId> CoreServices::get_player_id_by_addr(const proto::SocketAddress& address) const {
  return core_.get_player_id_by_addr(address);
}
void CoreServices::disconnect_player(PlayerId player) {
  if (auto it = core_.clients.find(player); it != core_.clients.end()) {
    // Copied on purpose: the cleanup gets an address that stays good even if it drops the client
    // entry holding the original. An unknown player is ignored.
    const proto::SocketAddress addr = it->second.addr;
    core_.process_player_disconnection_and_cleanup(addr);
  }
}

game::GameState& CoreServices::game_state() { return core_.game_state; }
// Hands out pointers straight into the player's entry, so writes through them change the core's
// state directly. They are good only while that entry exists and should be fetched anew rather
// than stored. An unknown player gives an empty reference, which callers must check for.
match::ServerPlayerRef CoreServices::server_player(PlayerId player) {
  auto it = core_.players.find(player);
  if (it == core_.players.end()) return {};
  ServerPlayer& p = it->second;
  return {&p.state, &p.inventory, &p.inventory.money, &p.hit_react_end_tick, &p.reload_end_tick, &p.reload_weapon,
          &p.throw_end_tick};
}
// A new list on every call, so callers may disconnect players while walking it without disturbing
// the loop.
std::vector<match::ClientInfo> CoreServices::clients() const {
  std::vector<match::ClientInfo> out;
  for (const auto& [id, c] : core_.clients) out.push_back(core_services_info(c));
  return out;
}
std::optional<match::ClientInfo> CoreServices::client(PlayerId player) const {
  auto it = core_.clients.find(player);
  if (it == core_.clients.end()) return std::nullopt;
  return core_services_info(it->second);
}
// Nothing means no cooldown was ever set or all were cleared, which is not the same as a stored
// value of 0.
std::optional<f32> CoreServices::team_change_cooldown(PlayerId player) const {
  auto it = core_.team_change_cooldown.find(player);
  if (it == core_.team_change_cooldown.end()) return std::nullopt;
  return it->second;
}
// Creates the entry or overwrites the one there; cooldowns do not add up.
void CoreServices::set_team_change_cooldown(PlayerId player, f32 seconds) { core_.team_change_cooldown[player] = seconds; }
void CoreServices::clear_team_change_cooldowns() { core_.team_change_cooldown.clear(); }
void CoreServices::clear_stashed_players() { core_.stashed_players.clear(); }

u64 CoreServices::current_tick() const { return core_.game_state.tick; }
game::GameMode CoreServices::mode() const { return core_.config.casual ? game::GameMode::Casual : game::GameMode::Comp; }
// Time as the core's own clock tells it, so a core given another clock moves the match logic along
// with it.
std::chrono::steady_clock::time_point CoreServices::now() const { return core_.clock(); }
game::log::LogGate& CoreServices::player_lines() { return core_.player_lines; }
// Read from the system directly, not from the core's clock. It can jump when the system time is
// set, so durations should be measured with now() instead.
std::chrono::nanoseconds CoreServices::wall_clock_since_epoch() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
}
stats::StatsHandle& CoreServices::stats() { return core_.stats; }

// Only the distance to the first hit is passed on; nothing means the way is free up to
// max_distance.
std::optional<f32> CoreServices::raycast(glm::vec3 origin, glm::vec3 direction, f32 max_distance) const {
  auto hit = game::raycast_scene_and_get_hit_details(core_.scene.graph, origin, direction, max_distance);
  if (!hit) return std::nullopt;
  return hit->distance;
}
bool CoreServices::position_on_zone(glm::vec3 feet, u32 zone) const {
  // Zone 0 is red and 1 is blue; any other number goes on to the check as an empty handle.
  const game::NodeHandle h = zone == 0 ? core_.map_handles.bomb_zone_red_collider
                             : zone == 1 ? core_.map_handles.bomb_zone_blue_collider
                                         : game::NodeHandle{};
  return game::check_if_position_on_zone_collider(core_.scene.graph, feet, h);
}
std::vector<glm::vec3> CoreServices::molotov_fire_tiles(glm::vec3 impact) const {
  return game::compute_molotov_fire_tiles(core_.scene.graph, impact);
}
match::BodyId CoreServices::spawn_grenade_body(game::WeaponType type, glm::vec3 position, glm::vec3 velocity) {
  // Numbers are handed out in rising order and not reused on removal, so an old id cannot come to
  // mean a newer body. The match logic holds these ids instead of scene handles.
  const match::BodyId id = next_body_++;
  bodies_[id] = game::spawn_grenade_body(core_.scene.graph, type, position, velocity);
  return id;
}
match::BodyId CoreServices::spawn_dropped_weapon_body(const match::DroppedWeaponBodySpec& spec) {
  // Shares the counter and the table with grenades, so an id is unique across both and the calls
  // below need not know which kind it is.
  const match::BodyId id = next_body_++;
  bodies_[id] = core_.spawn_dropped_weapon_body(spec.type, spec.position, spec.rotation, spec.velocity,
                                                spec.angular_velocity);
  return id;
}
// Gives nothing both for an unknown id and for a body whose node has left the scene, so callers
// need to handle a body that vanished between ticks.
std::optional<match::BodyPose> CoreServices::body_pose(match::BodyId body) const {
  auto it = bodies_.find(body);
  if (it == bodies_.end()) return std::nullopt;
  const auto* rb = core_.scene.graph.try_get_as<torvu::RigidBody>(it->second);
  if (rb == nullptr) return std::nullopt;
  // Bodies hang from the scene root, so their own transform is their place in the world; the
  // global one of a body made since the last scene update is still the origin.
  const torvu::Transform& t = rb->base.local_transform();
  return match::BodyPose{t.position().get(), t.rotation().get(), rb->lin_vel()};
}
void CoreServices::push_body(match::BodyId body, glm::vec3 delta_velocity) {
  auto it = bodies_.find(body);
  if (it == bodies_.end()) return;
  // Adds to the present velocity instead of replacing it, so several pushes in one tick build up.
  // A body that is gone is left out silently.
  if (auto* rb = core_.scene.graph.try_get_as_mut<torvu::RigidBody>(it->second)) rb->set_lin_vel(rb->lin_vel() + delta_velocity);
}
void CoreServices::remove_body(match::BodyId body) {
  auto it = bodies_.find(body);
  if (it == bodies_.end()) return;
  // The node may already have left the scene by another way; the table entry is dropped in either
  // case. Removing the same id twice does nothing the second time.
  if (core_.scene.graph.is_valid_handle(it->second)) core_.scene.graph.remove_node(it->second);
  bodies_.erase(it);
}
std::optional<game::NodeHandle> CoreServices::body_node(match::BodyId body) const {
  auto it = bodies_.find(body);
  // The handle is checked here, so a caller gets one that was valid at the time of the call, not
  // one to keep.
  if (it == bodies_.end() || !core_.scene.graph.is_valid_handle(it->second)) return std::nullopt;
  return it->second;
}
game::GlassRegistry& CoreServices::glass() { return core_.glass; }
void CoreServices::rebuild_pane_collider(u16 pane) {
  // An index past the last pane is ignored, and the result of the rebuild is dropped on purpose.
  if (pane < core_.glass.panes.size()) (void)game::rebuild_pane_collider(core_.scene.graph, core_.glass.panes[pane]);
}
void CoreServices::remove_pane_collider(u16 pane) {
  if (pane >= core_.glass.panes.size()) return;
  const game::NodeHandle h = core_.glass.panes[pane].collider_handle;
  // The pane keeps its old handle after this, so the check is what makes a second removal do
  // nothing.
  if (core_.scene.graph.is_valid_handle(h)) core_.scene.graph.remove_node(h);
}

std::string CoreServices::current_map_path() const { return core_.config.map; }
std::string CoreServices::data_root() const { return core_.config.data_root; }
// The core's result is passed back as it is, so the caller learns from the error text why a map
// could not be put in place.
std::expected<void, std::string> CoreServices::replace_world(const std::string& path) { return core_.replace_world(path); }
void CoreServices::rejoin_all_clients() { core_.rejoin_all_clients(); }

}  // namespace varlen::server
