/*
 * Gives the match logic one object through which it sends messages, reads clients and clock, and
 * handles physics bodies, glass and the map, without depending on the server core's own type.
 * Calls arrive through the match::ServerServices interface, and the core is held by reference
 * behind it. Bodies are the one piece of state kept here: the match side holds plain ids, while a
 * private table ties each id to its scene node. ServerCore uses the object too, as when a grenade
 * throw asks for a body and stores the returned id in the grenade's record.
 */
#pragma once

// The match logic's view of the server core.
#include <unordered_map>

#include "server/match/server_services.hpp"
#include "game/scene_util.hpp"

namespace varlen::server {

// A forward declaration is enough because the class holds only a reference, so users of this
// header need not include the core's own.
class ServerCore;

class CoreServices final : public match::ServerServices {
 public:
  // The core is neither copied nor owned: it must outlive this object.
  explicit CoreServices(ServerCore& core);

  // The reliable sends take their message by value and so own it, while the unreliable and direct
  // ones only borrow it for the call.
  void broadcast_reliable(game::protocol::ServerMessage message) override;
  void send_reliable(game::PlayerId player, game::protocol::ServerMessage message) override;
  void broadcast_unreliable(const game::protocol::ServerMessage& message) override;
  void send_direct(game::PlayerId player, const game::protocol::ServerMessage& message) override;
  void broadcast_money_update(game::PlayerId player, game::u32 money, game::i32 change,
                              game::protocol::MoneyReason reason) override;
  void broadcast_inventory_update(game::PlayerId player) override;
  void send_server_chat_to_all(std::string_view text) override;
  void send_server_chat_to_player(game::PlayerId player, std::string_view text) override;
  void announce_ban(std::string_view name, game::protocol::BanAnnounceReason reason, bool flag) override;

  game::SpawnPoint pick_spawn(game::Team team) override;
  game::usize participating_client_count() const override;
  bool apply_team_change(game::PlayerId player, game::Team team) override;
  std::optional<game::PlayerId> get_player_id_by_addr(const game::protocol::SocketAddress& address) const override;
  void disconnect_player(game::PlayerId player) override;

  game::GameState& game_state() override;
  match::ServerPlayerRef server_player(game::PlayerId player) override;
  std::vector<match::ClientInfo> clients() const override;
  std::optional<match::ClientInfo> client(game::PlayerId player) const override;
  std::optional<game::f32> team_change_cooldown(game::PlayerId player) const override;
  void set_team_change_cooldown(game::PlayerId player, game::f32 seconds) override;
  void clear_team_change_cooldowns() override;
  void clear_stashed_players() override;

  game::u64 current_tick() const override;
  game::GameMode mode() const override;
  std::chrono::steady_clock::time_point now() const override;
  std::chrono::nanoseconds wall_clock_since_epoch() const override;
  game::log::LogGate& player_lines() override;
  stats::StatsHandle& stats() override;

  std::optional<game::f32> raycast(glm::vec3 origin, glm::vec3 direction, game::f32 max_distance) const override;
  bool position_on_zone(glm::vec3 feet, game::u32 zone) const override;
  std::vector<glm::vec3> molotov_fire_tiles(glm::vec3 impact) const override;
  match::BodyId spawn_grenade_body(game::WeaponType type, glm::vec3 position, glm::vec3 velocity) override;
  match::BodyId spawn_dropped_weapon_body(const match::DroppedWeaponBodySpec& spec) override;
  // Empty optional rather than a default pose, so a caller must handle a body that has no pose to
  // give.
  std::optional<match::BodyPose> body_pose(match::BodyId body) const override;
  void push_body(match::BodyId body, glm::vec3 delta_velocity) override;
  void remove_body(match::BodyId body) override;
  game::GlassRegistry& glass() override;
  void rebuild_pane_collider(game::u16 pane) override;
  void remove_pane_collider(game::u16 pane) override;

  std::string current_map_path() const override;
  std::string data_root() const override;
  std::expected<void, std::string> replace_world(const std::string& path) override;
  void rejoin_all_clients() override;

  // The scene node of a body the match logic made; none once it is gone.
  std::optional<game::NodeHandle> body_node(match::BodyId body) const;

 private:
  ServerCore& core_;
  // Match logic never sees a NodeHandle through the interface; body_node is the public way from an
  // id to its node.
  std::unordered_map<match::BodyId, game::NodeHandle> bodies_;
  match::BodyId next_body_ = 1;
};

}  // namespace varlen::server
