#pragma once

// Grenades after they leave the hand: what each kind does when it goes off, HE chains, blasts
// that shove bodies and shatter glass, molotov fire zones, and grenades being cooked. The server
// core flies the grenades of `grenades` (fuse, bounces, impact hits) and calls
// `resolve_and_broadcast_grenade_detonation` when a fuse runs out.
#include <map>
#include <set>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "game/protocol/list_limits.hpp"
#include "game/protocol/records.hpp"
#include "game/weapon/weapon_type.hpp"
#include "server/match/server_services.hpp"

namespace varlen::server::match {

class Match;

inline constexpr f32 kHeRadius = 15.0f;
inline constexpr f32 kHeMaxDamage = 101.0f;
inline constexpr f32 kFlashRange = 60.0f;
inline constexpr f32 kFireZoneSecs = 7.0f;
inline constexpr f32 kFireTickSecs = 0.5f;
inline constexpr f32 kFireDamage = 21.0f;
inline constexpr u64 kSmokeTicks = 11520;

// 1.5 s for flashbangs and smokes, 3.5 s for molotovs and HE.
f32 grenade_fuse_secs(game::WeaponType kind);
// 101 within 5 m, falling off to 0 at 15 m.
f32 he_damage_at(f32 distance);

// One list for every grenade in flight, thrown or dropped from a dying hand; the server core
// flies them.
struct ServerGrenade {
  BodyId body = 0;
  u32 id = 0;
  PlayerId thrower;
  game::WeaponType grenade_type = game::WeaponType::HE;
  f32 fuse = 0.0f;  // seconds left before it may go off
  std::set<PlayerId> struck;  // each player is struck at most once per grenade
  game::protocol::BounceCounter bounces;  // also the velocity seen on the previous tick
  bool cooked_out = false;  // the fuse ran down in the hand: a smoke goes off in flight too
};

struct ActiveCook {
  f32 elapsed = 0.0f;
  game::WeaponType grenade_type = game::WeaponType::HE;
};

struct ServerFireZone {
  std::vector<glm::vec3> tiles;
  PlayerId thrower;
  f32 age = 0.0f;
  f32 tick_timer = 0.0f;
};

struct SmokeRecord {
  glm::vec3 position{0.0f};
  u64 expiry_tick = 0;
};

struct UtilityRef {
  enum class Kind : u8 { Grenade, Dropped } kind = Kind::Grenade;
  u32 id = 0;
  friend auto operator<=>(const UtilityRef&, const UtilityRef&) = default;
};

struct UtilityCandidate {
  UtilityRef ref;
  glm::vec3 position{0.0f};
  game::WeaponType kind = game::WeaponType::HE;
};

struct ThrowContext {
  glm::vec3 eye{0.0f};
  glm::vec3 forward{0.0f};
  glm::vec3 velocity{0.0f};
  glm::vec3 right{0.0f};
};
// The eye, view axes and velocity of a player's simulated state.
ThrowContext throw_context(const game::PlayerState& state);

class OrdnanceManager {
 public:
  explicit OrdnanceManager(Match& match) : m_(match) {}

  std::vector<ServerGrenade> grenades;
  std::map<PlayerId, std::vector<ActiveCook>> active_cooks;
  std::vector<ServerFireZone> fire_zones;
  std::vector<SmokeRecord> smokes;
  u32 next_grenade_id = 0;

  u32 allocate_grenade_id() { return next_grenade_id++; }
  // A client takes a snapshot of so many grenades in flight and no more.
  bool room_for_grenade() const { return grenades.size() < game::protocol::list_limits::kMaxGrenades; }

  void resolve_and_broadcast_grenade_detonation(PlayerId thrower, game::WeaponType kind, u32 id,
                                                glm::vec3 position);
  std::vector<UtilityCandidate> utility_candidates() const;
  std::vector<UtilityRef> he_chain_targets(glm::vec3 position) const;
  void detonate_utilities(std::vector<std::pair<PlayerId, UtilityRef>> list);
  void apply_blast_to_grenades(glm::vec3 centre, f32 radius, f32 strength);
  void apply_blast_to_dropped_weapons(glm::vec3 centre, f32 radius, f32 strength);
  void shatter_glass_in_blast_radius(glm::vec3 centre, u32 tick, f32 radius, f32 strength);
  // One step of a zone; false when it has burnt out. Utilities caught in the fire are added.
  bool tick_fire_zones(ServerFireZone& zone, std::vector<std::pair<PlayerId, UtilityRef>>& ignited);
  // Every zone, then the utilities they set off.
  void tick();
  // Grenades held with the pin pulled cook one tick longer.
  void advance_cooks();
  void drop_live_cook_grenade_if_any(PlayerId player);
  void finalize_cook_grenade_drop(PlayerId player, game::WeaponType kind, glm::vec3 position, f32 elapsed);
  // A fuse ran out: the grenade and its body go, then the detonation with an HE's chain.
  void detonate_grenade_at_fuse(usize index);
  // `StartCookGrenade`: a new cook while fewer cooks of the kind than grenades carried.
  void start_cook(PlayerId player, u8 kind);
  // Round start and map change: grenades, fire zones and cooks go, with their bodies.
  void clear_round();

 private:
  void detonate_he(PlayerId thrower, glm::vec3 position);
  void detonate_flashbang(PlayerId thrower, glm::vec3 position);
  Match& m_;
};

}  // namespace varlen::server::match
