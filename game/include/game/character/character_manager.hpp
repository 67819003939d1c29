#pragma once

// The third-person bodies of all players in one scene, one per player: created on first sight,
// brought up to date from each player's latest state (placement, aim, the rate-limited body turn,
// crouch capsule, local movement, hit reaction, animation state, weapons on the client, team
// tint) and removed when the player is gone; and the ray casts against all of them.
#include <expected>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "game/character/character_assets.hpp"
#include "game/character/character_instance.hpp"
#include "game/character/character_weapons.hpp"
#include "game/player_id.hpp"

namespace varlen::game {

struct CharacterUpdate {
  PlayerId player_id;
  glm::vec3 position{0.0f};
  f32 yaw = 0.0f;
  f32 pitch = 0.0f;
  glm::vec3 velocity{0.0f};
  f32 dt = 0.0f;
  f32 tint_saturation = 1.0f;
  f32 tint_brightness = 1.0f;
  torvu::u8 weapon = 0;
  torvu::u8 offhand_weapon = 255;  // 12 or more: none
  AnimationState animation_state = AnimationState::Idle;
  bool is_red_team = false;
  bool is_crouching = false;
  bool hit_react = false;
  bool carries_bomb = false;
  // False where another pass places the root every frame (the client's render smoothing, at the
  // drawn position): an existing character's update then moves only its collision body, so that
  // the root has one writer. A new character is always placed.
  bool place_root = true;
};

struct CharacterHit {
  PlayerId player;
  Hitbox zone;
  f32 distance;
  friend bool operator==(const CharacterHit&, const CharacterHit&) = default;
};

// a wrapped into [−π, π).
f32 wrap_character_angle(f32 a);
// The body yaw after one update turning it toward `aim_yaw` over `dt` seconds.
f32 turn_body_yaw(f32 body_yaw, f32 aim_yaw, f32 dt);

class CharacterManager {
 public:
  // The server's manager: no weapon models, no back bomb. A missing or broken character model is
  // an error with its message (the caller stops at start-up). A server run from another folder
  // names the model under its own data root.
  static std::expected<CharacterManager, std::string> new_headless(torvu::ResourceManager& resources,
                                                                  std::string_view model_path = kCharacterModelPath);
  // The client's: the weapon models are loaded and checked here too.
  static std::expected<CharacterManager, std::string> new_with_cosmetics(torvu::ResourceManager& resources);

  // Creates the player's body or brings it up to date. An update with a non-finite position,
  // angle, velocity or step is refused with a WARNING and changes nothing.
  void update_player(torvu::Scene& scene, const CharacterUpdate& update);
  // Despawns every body whose player is not in `present`.
  void remove_stale_players(torvu::Graph& graph, std::span<const PlayerId> present);
  // Despawns the player's body, when he has one.
  void remove_player(torvu::Graph& graph, PlayerId id);

  // The aim twist on every living body with its chain, but those drawn as the far body: the
  // spine turned toward the aim yaw. Global transforms must be current; they are stale for the
  // turned bones afterwards.
  void apply_aim_twist_all(torvu::Graph& graph);
  // The look-at on the same bodies: spine, neck and head bent toward the aim. Same precondition
  // as the twist.
  void apply_look_at_all(torvu::Graph& graph);
  // The twist, then the look-at, on bodies whose global transforms may be stale: only those the
  // turns read are recomputed first (from each root down to the turned bones and their parents),
  // as the whole body's recomputation would set them. The bodies' other global transforms stay
  // as they were: recompute each body from its root before a hit test reads it.
  void turn_toward_aims(torvu::Graph& graph);

  // The hits of every body but `excluded_player`'s, nearest first (equal distances in player order).
  std::vector<CharacterHit> raycast_all_sorted(const torvu::Graph& graph, PlayerId excluded_player,
                                               glm::vec3 origin, glm::vec3 direction, f32 max_distance);
  // The same over the bodies whose player is not in `excluded`.
  std::vector<CharacterHit> raycast_all_sorted(const torvu::Graph& graph, std::span<const PlayerId> excluded,
                                               glm::vec3 origin, glm::vec3 direction, f32 max_distance);
  // The nearest hit over the bodies whose player is not in `excluded` (the first met on a tie).
  std::optional<CharacterHit> raycast_hitboxes_excluding(const torvu::Graph& graph,
                                                         const std::set<PlayerId>& excluded, glm::vec3 origin,
                                                         glm::vec3 direction, f32 max_distance);

  const CharacterAssets& assets() const { return assets_; }
  bool cosmetics() const { return cosmetics_; }
  const std::map<PlayerId, CharacterInstance>& characters() const { return characters_; }
  std::map<PlayerId, CharacterInstance>& characters_mut() { return characters_; }
  CharacterInstance* find(PlayerId id);
  const CharacterInstance* find(PlayerId id) const;

 private:
  CharacterAssets assets_;
  // Ordered by id: casts and updates run in the same order on every run.
  std::map<PlayerId, CharacterInstance> characters_;
  bool cosmetics_ = false;
  CharacterWeaponModels weapons_;
  hitbox_cast::Scratch scratch_;
};

}  // namespace varlen::game
