/*
 * Turns the round state into a goal for one bot: which spawn or bomb site to head for, where that
 * goal lies, and how to steer around fire on the way. choose_goal_key names the goal as text and
 * objective_position turns such a key back into a point, so both must spell keys alike. Site picks
 * are computed from the inputs alone, with no random state, so bots that see the same round and
 * roster order split up without exchanging messages.
 */
#include "client/bot/objective.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "torvu-core/panic.hpp"

namespace varlen::client::bot {

namespace objective_cpp {

constexpr u64 kGolden = 0x9E3779B97F4A7C15ull;
constexpr u64 kAttackSalt = 0xA11A5A17ull;
constexpr u64 kDefendSalt = 0xDEFE0000ull;
constexpr f32 kFireReach = 6.8f;
constexpr f32 kFireScale = 4.8f;
constexpr f32 kFireBend = 1.2f;

std::optional<usize> place_in(std::span<const PlayerId> roster, PlayerId id) {
  const auto it = std::find(roster.begin(), roster.end(), id);
  if (it == roster.end()) return std::nullopt;
  return static_cast<usize>(it - roster.begin());
}

// Defenders spread: a place's rotation by round, hashed when it lands past the sites.
u32 defend_site_index(const ObjectiveInputs& in, usize count) {
  const usize r = std::max<usize>(in.roster.size(), 1);
  const u64 round = in.round_number;
  u64 seed = kDefendSalt;
  u64 i = round % r;
  if (in.my_player_id) {
    const u64 p = place_in(in.roster, *in.my_player_id).value_or(0);
    seed = p ^ kDefendSalt;
    i = (p + round) % r;
  }
  // With 5 players and 2 sites in round 4, place 1 gives (1 + 4) % 5 = 0 and keeps site 0, while
  // place 3 gives 2, which is past the last site and is hashed to 0 or 1. The count must not be
  // zero.
  if (i >= count) i = splitmix64_finish(seed ^ (round * kGolden)) % count;
  return static_cast<u32>(i);
}

// The digits of a site key's index: an optional '+', then digits only, without overflow.
std::optional<usize> parse_site_index(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  usize value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace objective_cpp

u64 splitmix64_finish(u64 z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Blue is true while sides are unswapped, Red once they are swapped. Spectators have no side, so
// callers must deal with nullopt first.
std::optional<bool> team_side(Team team, bool sides_swapped) {
  if (team == Team::Spectator) return std::nullopt;
  return sides_swapped != (team == Team::Blue);
}

std::pair<std::string_view, std::string_view> spawn_keys(bool side) {
  if (side) return {"red_spawn", "blue_spawn"};
  return {"blue_spawn", "red_spawn"};
}

// The round picks a main site for the carrier, and a rotating few of the other players are split
// off to the remaining sites. A player leaves when its turn t is at most u, and u is below max(j /
// 2, 1): with j = 4, one or two leave.
u32 attack_site_index(const ObjectiveInputs& in, usize count) {
  const u64 round = in.round_number;
  const u32 fallback = static_cast<u32>(round % std::max<usize>(count, 1));
  if (count < 2 || in.carries_bomb || !in.my_player_id) return fallback;
  std::vector<PlayerId> roster(in.roster.begin(), in.roster.end());
  if (in.bomb_carrier)
    if (const auto it = std::find(roster.begin(), roster.end(), *in.bomb_carrier); it != roster.end())
      roster.erase(it);
  if (roster.empty()) return fallback;
  const std::optional<usize> k = objective_cpp::place_in(roster, *in.my_player_id);
  if (!k) return fallback;
  const u64 j = roster.size();
  // Adding j before subtracting keeps the unsigned result from wrapping. With j = 4, k = 1 and
  // round 6, t = (4 + 1 - 2) % 4 = 3.
  const u64 t = (j + *k - round % j) % j;
  const u64 u = splitmix64_finish((round * objective_cpp::kGolden) ^ objective_cpp::kAttackSalt) % std::max<u64>(j / 2, 1);
  if (t > u) return fallback;
  std::vector<u32> others;
  for (u32 s = 0; s < count; ++s)
    if (s != fallback) others.push_back(s);
  return others[t % others.size()];
}

std::string choose_goal_key(const ObjectiveInputs& in, const FlowFieldCache& fields) {
  const std::optional<bool> own_side = team_side(in.local_team, in.sides_swapped);
  if (!own_side) return {};
  // The planting team decides once the bomb is down, the carrier's team before that. With neither
  // known, the goal is a spawn.
  const std::optional<Team> deciding = in.bomb_planted ? in.planted_by_team : in.bomb_carrier_team;
  const auto spawn_goal = [&]() -> std::string {
    if (fields.empty()) return {};
    const auto [first, second] = spawn_keys(*own_side);
    if (fields.contains(first)) return std::string(first);
    if (fields.contains(second)) return std::string(second);
    return {};
  };
  if (!deciding) return spawn_goal();
  // A bomb state naming spectators is malformed: nothing is derived from a site this tick.
  const std::optional<bool> deciding_side = team_side(*deciding, in.sides_swapped);
  if (!deciding_side) return {};
  const SiteList list = in.site_list(*deciding_side);
  const usize n = list.sites.size();
  if (n == 0) return spawn_goal();
  usize i = 0;
  if (in.bomb_planted) {
    f32 best = INFINITY;
    for (usize s = 0; s < n; ++s) {
      const glm::vec3 d = list.sites[s] - in.bomb_position;
      const f32 d2 = d.x * d.x + d.y * d.y + d.z * d.z;
      if (d2 < best) {
        best = d2;
        i = s;
      }
    }
  } else if (*own_side == *deciding_side) {
    i = attack_site_index(in, n);
  } else if (n > 1) {
    i = objective_cpp::defend_site_index(in, n);
  }
  return fmt::format("{}_{}", list.prefix, i);
}

std::optional<glm::vec3> objective_position(std::string_view key, std::optional<glm::vec3> red_spawn_mean,
                                            std::optional<glm::vec3> blue_spawn_mean,
                                            std::span<const glm::vec3> red_sites,
                                            std::span<const glm::vec3> blue_sites) {
  if (key.empty()) return std::nullopt;
  // The spawn keys also contain an underscore, so they must be matched before the split at the
  // last one.
  if (key == "blue_spawn") return blue_spawn_mean;
  if (key == "red_spawn") return red_spawn_mean;
  const usize cut = key.rfind('_');
  if (cut == std::string_view::npos) return std::nullopt;
  // For bomb_red_2 this reads 2. A tail that is no number yields nullopt before the prefix is
  // looked at, so the panic below needs an unknown prefix with a numeric tail.
  const std::optional<usize> index = objective_cpp::parse_site_index(key.substr(cut + 1));
  if (!index) return std::nullopt;
  const std::string_view prefix = key.substr(0, cut);
  std::span<const glm::vec3> sites;
  if (prefix == "bomb_red")
    sites = red_sites;
  else if (prefix == "bomb_blue")
    sites = blue_sites;
  else
    torvu::panic(fmt::format("bot_objective_pos: unknown flow goal key '{}'", key));
  if (*index >= sites.size()) return std::nullopt;
  return sites[*index];
}

u32 attended_site_index(const ObjectiveInputs& in) {
  const std::optional<bool> side = team_side(in.local_team, in.sides_swapped);
  if (!side) return 0;
  const SiteList list = in.site_list(*side);
  const usize n = list.sites.size();
  if (*side) return static_cast<u32>(in.round_number % std::max<usize>(n, 1));
  return attack_site_index(in, n);
}

glm::vec2 fire_repulsion(glm::vec3 player, std::span<const glm::vec3> fire_centres) {
  glm::vec2 push(0.0f);
  for (const glm::vec3& c : fire_centres) {
    const glm::vec2 away(player.x - c.x, player.z - c.z);
    const f32 d = std::hypot(away.x, away.y);
    if (d < 0.001f || d > objective_cpp::kFireReach) continue;
    // Strength falls with the square of the distance: 4 at 2.4, 1 at 4.8 and about 0.5 at the 6.8
    // cutoff. Nearer than 0.001 there is no direction to divide out, hence the skip above.
    const f32 s = objective_cpp::kFireScale / d;
    push += away / d * (s * s);
  }
  return push;
}

glm::vec3 bend_away_from_fire(glm::vec3 sample, glm::vec3 player, std::span<const glm::vec3> fire_centres) {
  const glm::vec2 r = fire_repulsion(player, fire_centres);
  const glm::vec3 v(sample.x + objective_cpp::kFireBend * r.x, sample.y, sample.z + objective_cpp::kFireBend * r.y);
  const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A near-zero vector is returned undivided, so the result is not always of unit length.
  return len > 0.001f ? v / len : v;
}

}  // namespace varlen::client::bot
