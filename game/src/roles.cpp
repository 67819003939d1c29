/*
 * Gives each career card a role by comparing it with the other cards of the same call, so one
 * player's role can change when another's numbers do. Cards with enough matches become rows of
 * features, each feature is rescaled to its distance from the group's mean, and blends of the
 * results compete for the role. Features, scores and labels are matched by position alone, so
 * reordering one list means reordering its partners.
 */
#include "game/roles.hpp"

#include <array>
#include <cmath>
#include <limits>

namespace varlen::game {
namespace {

constexpr usize kFeatures = 16;
using Features = std::array<f32, kFeatures>;

Features features_of(const protocol::CareerCard& c) {
  const f32 m = static_cast<f32>(c.matches == 0 ? 1u : c.matches);
  const f32 duels = static_cast<f32>(static_cast<u64>(c.opening_kills) + c.opening_deaths);
  // The pre-aim angle is negated so that a smaller one ranks higher. A card without clutch
  // attempts gets a win rate of 0 instead of a division by zero.
  return {
      static_cast<f32>(c.opening_kills) / m,
      duels / m,
      c.adr,
      c.kast,
      -c.preaim_deg,
      c.hs_pct,
      c.head_acc,
      c.accuracy,
      c.awp_share,
      c.utility_damage_pr,
      c.flash_assists_pr,
      c.trade_kills_pr,
      c.trade_deaths_pr,
      c.clutch_attempts == 0 ? 0.0f : static_cast<f32>(c.clutch_wins) / static_cast<f32>(c.clutch_attempts),
      static_cast<f32>(c.clutch_attempts) / m,
      c.kill_isolation,
  };
}

constexpr std::array<std::string_view, 9> kLabels = {"Entry",    "Sniper", "Marksman", "Support",  "Anchor",
                                                     "Clutcher", "Trader", "Lurker",   "All-round"};
constexpr std::array<std::string_view, 9> kDescriptions = {
    "First into fights, trades their life for opening kills",
    "Wins rounds on the sniper with patient angles and one-shot picks",
    "Cleanest aim here with tight placement, headshots, accuracy",
    "Sets up teammates with utility damage and flashes",
    "Holds with the team; when they die, a teammate avenges them",
    "Often wins the last-alive rounds they land in",
    "Trades by killing whoever just killed a teammate",
    "Frags solo, far from the nearest teammate",
    "No single stat stands out from the other players",
};

}  // namespace

std::string_view role_label(Role role) { return kLabels[static_cast<usize>(role)]; }
std::string_view role_description(Role role) { return kDescriptions[static_cast<usize>(role)]; }

std::vector<Role> assign_roles(std::span<const protocol::CareerCard> cards) {
  std::vector<Role> roles(cards.size(), Role::AllRound);
  std::vector<usize> eligible;
  std::vector<Features> values;
  for (usize i = 0; i < cards.size(); ++i) {
    // A skipped card keeps AllRound and stays out of the mean and spread the others are measured
    // against.
    if (cards[i].matches < 5) continue;
    eligible.push_back(i);
    values.push_back(features_of(cards[i]));
  }
  const usize n = eligible.size();
  std::vector<Features> z(n, Features{});
  if (n >= 2) {
    for (usize f = 0; f < kFeatures; ++f) {
      f32 sum = 0.0f;
      for (usize k = 0; k < n; ++k) sum += values[k][f];
      const f32 mean = sum / static_cast<f32>(n);
      f32 squares = 0.0f;
      for (usize k = 0; k < n; ++k) squares += (values[k][f] - mean) * (values[k][f] - mean);
      const f32 spread = std::sqrt(squares / static_cast<f32>(n));
      // A feature equal for everyone stays at 0 and favours nobody. Values 60 and 80 have mean 70
      // and spread 10, so they become -1 and 1.
      if (spread > std::numeric_limits<f32>::epsilon())
        for (usize k = 0; k < n; ++k) z[k][f] = (values[k][f] - mean) / spread;
    }
  }
  for (usize k = 0; k < n; ++k) {
    const Features& s = z[k];
    // The winning index is cast to Role, so this order must follow its numeric values. The fifth
    // score subtracts opening duels per match, so seeking them counts against it.
    const std::array<f32, 8> scores = {
        (s[0] + s[2]) * 0.5f,
        (s[8] + s[4]) * 0.5f,
        (s[4] + s[5] + s[6] + s[7]) * 0.25f,
        (s[9] + s[10]) * 0.5f,
        (s[3] - s[1] + s[12]) / 3.0f,
        (s[13] + s[14]) * 0.5f,
        s[11],
        s[15],
    };
    f32 best = std::numeric_limits<f32>::lowest();
    Role pick = Role::AllRound;
    for (usize r = 0; r < scores.size(); ++r) {
      // On a tie the earlier role stays.
      if (scores[r] > best) {
        best = scores[r];
        pick = static_cast<Role>(r);
      }
    }
    // A lone eligible card has only zeros, misses 0.5 and stays AllRound.
    roles[eligible[k]] = best < 0.5f ? Role::AllRound : pick;
  }
  return roles;
}

}  // namespace varlen::game
