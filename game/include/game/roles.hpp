#pragma once

// Play-style roles of the players of a scoreboard, found by comparing their career cards with
// each other.
#include <span>
#include <string_view>
#include <vector>

#include "game/protocol/career.hpp"

namespace varlen::game {

enum class Role : u8 { Entry, Sniper, Marksman, Support, Anchor, Clutcher, Trader, Lurker, AllRound };

// "Entry", ..., "All-round".
std::string_view role_label(Role role);
std::string_view role_description(Role role);

// A card with at least 5 matches is compared with the other such cards feature by feature
// (z-scores over the population deviation); its role is the best of eight role scores when that
// reaches 0.5, else AllRound. Cards with fewer matches are AllRound. One role per card, in order.
std::vector<Role> assign_roles(std::span<const protocol::CareerCard> cards);

}  // namespace varlen::game
