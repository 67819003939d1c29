/*
 * Holds the server-side view of a match: its spawn points and its players keyed by id. Spawns are
 * read from named nodes of a GLB map, checked, and sorted by team, and a state is made from a map
 * only if both teams have somewhere to spawn. The player methods all work on the one `players`
 * map, and damage_player keeps health, the alive flag and the kill and death counts in step.
 */
#include "game/game_state.hpp"

#include <cmath>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "float_text.hpp"
#include "game/health.hpp"
#include "game/surface_material.hpp"
#include "torvu-core/log.hpp"
#include "torvu-impl/import/gltf/document.hpp"

namespace varlen::game {
namespace game_state_detail {

std::string list_text(const glm::vec3& v) {
  return "[" + text::debug(v.x) + ", " + text::debug(v.y) + ", " + text::debug(v.z) + "]";
}

// A node carries either a ready matrix or separate parts. The parts multiply as translation,
// rotation, scale, so a point is scaled first and moved last.
glm::mat4 local_matrix(const torvu::gltf::Node& node) {
  if (node.matrix) return *node.matrix;
  return glm::translate(glm::mat4(1.0f), node.translation) * glm::mat4_cast(node.rotation) *
         glm::scale(glm::mat4(1.0f), node.scale);
}

// World matrices of the document's nodes, memoised; the reader has checked that the hierarchy is
// a forest of bounded depth.
class WorldMatrices {
 public:
  // glTF nodes list their children only, so this inverts the links to let `of` climb from a node
  // to its parent.
  explicit WorldMatrices(const torvu::gltf::Document& document) : document_(document) {
    for (usize i = 0; i < document.nodes.size(); ++i)
      for (usize child : document.nodes[i].children) parent_[child] = i;
  }
  // Multiplies the parent's world matrix by the local one, recursing up to a root and storing
  // every matrix on the way. Siblings then reuse their parent's result.
  glm::mat4 of(usize index) {
    if (auto it = memo_.find(index); it != memo_.end()) return it->second;
    glm::mat4 m = local_matrix(document_.nodes[index]);
    if (auto parent = parent_.find(index); parent != parent_.end()) m = of(parent->second) * m;
    memo_.emplace(index, m);
    return m;
  }

 private:
  // Held by reference, so the document must outlive this object.
  const torvu::gltf::Document& document_;
  std::unordered_map<usize, usize> parent_;
  std::unordered_map<usize, glm::mat4> memo_;
};

}  // namespace game_state_detail

using namespace game_state_detail;

// Takes nodes whose name contains "spawn" in any letter case. One bad spawn fails the whole load,
// while an empty list for a team is left to new_with_map to judge.
std::expected<MapSpawns, MapError> load_spawns_from_glb(const std::string& map_path) {
  std::ifstream file(map_path, std::ios::binary);
  if (!file)
    return std::unexpected(MapError{
        fmt::format("Failed to open map file {}: {}", map_path, "No such file or directory (os error 2)")});
  const std::vector<torvu::u8> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  auto gltf = torvu::gltf::read_gltf(bytes);
  if (!gltf)
    return std::unexpected(
        MapError{fmt::format("Failed to parse GLB {}: {}", map_path, gltf.error().to_string())});
  const torvu::gltf::Document& doc = gltf->document;
  WorldMatrices world(doc);
  MapSpawns spawns;
  for (usize i = 0; i < doc.nodes.size(); ++i) {
    const auto& name = doc.nodes[i].name;
    if (!name) continue;
    const std::string lower = ascii_lowercase(*name);
    if (lower.find("spawn") == std::string::npos) continue;
    const glm::mat4 m = world.of(i);
    const glm::vec3 position(m[3]);
    // The columns of the upper 3x3 are the scaled axes, so their lengths are the scale factors.
    glm::vec3 scale{glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
    // Lengths lose the sign of a mirrored node. With columns (-1,0,0), (0,1,0), (0,0,1) the
    // determinant is -1, scale.x becomes -1, and the basis below turns into the identity, a proper
    // rotation that quat_cast can handle.
    if (glm::determinant(glm::mat3(m)) < 0.0f) scale.x = -scale.x;
    // An axis of zero length divides 0 by 0; the NaN carries through to the yaw and is rejected
    // there.
    const glm::mat3 basis(glm::vec3(m[0]) / scale.x, glm::vec3(m[1]) / scale.y, glm::vec3(m[2]) / scale.z);
    const glm::quat rotation = glm::normalize(glm::quat_cast(basis));
    const glm::vec3 forward = rotation * glm::vec3(0.0f, 0.0f, 1.0f);
    // The angle about Y from +Z towards +X: forward (0,0,1) gives 0 and (1,0,0) gives about 1.57.
    // Pitch and roll are dropped.
    const f32 yaw = std::atan2(forward.x, forward.z);
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
      return std::unexpected(
          MapError{fmt::format("Spawn '{}' has non-finite position {}", *name, list_text(position))});
    // Inclusive at the bottom, exclusive at the top: -50 passes, 200 does not.
    if (!(position.y >= -50.0f && position.y < 200.0f))
      return std::unexpected(
          MapError{fmt::format("Spawn '{}' Y out of range: {} (expected feet on a floor, roughly [-50, 200])",
                               *name, text::display(position.y))});
    if (!std::isfinite(yaw))
      return std::unexpected(
          MapError{fmt::format("Spawn '{}' has non-finite yaw {}", *name, text::display(yaw))});
    // Red is tested first, so a name with both words counts as red. A spawn with neither word is
    // checked like the others but goes into no list.
    if (lower.find("red") != std::string::npos) {
      torvu::Log::info(
          fmt::format("Loaded red spawn '{}' at {} yaw={:.2f}", *name, list_text(position), yaw));
      spawns.red.push_back({position, yaw});
    } else if (lower.find("blue") != std::string::npos) {
      torvu::Log::info(
          fmt::format("Loaded blue spawn '{}' at {} yaw={:.2f}", *name, list_text(position), yaw));
      spawns.blue.push_back({position, yaw});
    }
  }
  torvu::Log::info(fmt::format("Loaded {} red spawns, {} blue spawns from {}", spawns.red.size(),
                               spawns.blue.size(), map_path));
  return spawns;
}

// A team is short of spawns only if its fallback list in the new state is empty as well.
std::expected<GameState, MapError> GameState::new_with_map(const std::string& map_path) {
  auto spawns = load_spawns_from_glb(map_path);
  if (!spawns) return std::unexpected(std::move(spawns).error());
  GameState state;
  state.red_spawns = std::move(spawns->red);
  state.blue_spawns = std::move(spawns->blue);
  if (state.red_spawns.empty() && state.red_fallback_spawns.empty())
    return std::unexpected(MapError{
        fmt::format("Map {} has no red spawns - add nodes with 'spawn' and 'red' in name", map_path)});
  if (state.blue_spawns.empty() && state.blue_fallback_spawns.empty())
    return std::unexpected(MapError{
        fmt::format("Map {} has no blue spawns - add nodes with 'spawn' and 'blue' in name", map_path)});
  return state;
}

// Starts the player alive at full health on the given spawn; an existing player with the same id
// is replaced, counts included.
void GameState::add_player(PlayerId id, std::string name, Team team, const SpawnPoint& spawn) {
  protocol::NetworkPlayer p;
  p.id = id;
  p.name = std::move(name);
  p.team = team;
  p.position = spawn.position;
  // Half-angle quaternion about Y, in w, x, y, z order. It undoes the yaw taken in the loader:
  // 1.57 gives about (0.707, 0, 0.707, 0), which turns +Z to +X.
  p.rotation = glm::quat(std::cos(spawn.yaw / 2.0f), 0.0f, std::sin(spawn.yaw / 2.0f), 0.0f);
  p.health = 100.0f;
  p.money = 800;
  p.is_alive = true;
  p.is_grounded = true;
  p.current_weapon = 0;
  p.offhand_weapon = protocol::kNoOffhandWeapon;
  players.insert_or_assign(id, std::move(p));
}

// Null when the id is unknown. The pointer refers into the map, so it must not be kept past that
// player's removal.
const protocol::NetworkPlayer* GameState::get_player(PlayerId id) const {
  const auto it = players.find(id);
  return it == players.end() ? nullptr : &it->second;
}

protocol::NetworkPlayer* GameState::get_player_mut(PlayerId id) {
  const auto it = players.find(id);
  return it == players.end() ? nullptr : &it->second;
}

std::optional<Team> GameState::get_player_team(PlayerId id) const {
  const protocol::NetworkPlayer* p = get_player(id);
  return p ? std::optional<Team>(p->team) : std::nullopt;
}

// Copies every player, so later changes to the state do not show in the result.
std::vector<protocol::NetworkPlayer> GameState::get_all_players() const {
  std::vector<protocol::NetworkPlayer> out;
  out.reserve(players.size());
  for (const auto& [id, p] : players) out.push_back(p);
  return out;
}

void GameState::remove_player(PlayerId id) { players.erase(id); }

// Gives nothing if the victim is unknown or already dead, false if they survive, true if this hit
// kills. With 30 health and 45 damage, max(0, -15) stores 0 and the result is true.
std::optional<bool> GameState::damage_player(PlayerId victim, PlayerId attacker, f32 amount) {
  protocol::NetworkPlayer* v = get_player_mut(victim);
  if (v == nullptr || !v->is_alive) return std::nullopt;
  const Hp health(v->health);
  v->health = std::max(0.0f, health.get() - amount);
  if (v->health > 0.0f) return false;
  v->is_alive = false;
  v->died_this_round = true;
  // The counters stop at 255.
  if (v->deaths < 255) ++v->deaths;
  if (attacker != victim) {
    // Killing oneself earns no kill, and an attacker no longer in the map is skipped while the
    // death still counts.
    if (protocol::NetworkPlayer* a = get_player_mut(attacker); a != nullptr && a->kills < 255) ++a->kills;
  }
  return true;
}

}  // namespace varlen::game
