#pragma once

// One line of the kill feed, built from a death message, with the character ranges of the
// names so that the client can colour them by team.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/protocol/enums.hpp"
#include "game/team.hpp"

namespace varlen::game::protocol {

// A range of characters (Unicode scalar values, not bytes): start inclusive, end exclusive.
using CharSpan = std::pair<usize, usize>;

struct KillFeedMessage {
  std::string text;
  // The killer, the assisters and the flash assister.
  std::vector<CharSpan> killer_spans;
  std::vector<CharSpan> victim_spans;

  // Appends the name and records its range.
  void killer_name(std::string_view name);
  void victim_name(std::string_view name);

  friend bool operator==(const KillFeedMessage&, const KillFeedMessage&) = default;
};

// "Knife", "Pistol", ..., "HE Grenade", "Bomb" by WeaponType index; "?" for 12 and above.
std::string_view kill_feed_weapon_label(u32 weapon_index);

// The killer side of a line: "?" and the suffix without a killer (nothing recorded); otherwise
// the killer, the suffix, " + " and each assister, and " + " flash assister " (flash)".
void push_killer_head(KillFeedMessage& line, std::optional<std::string_view> killer, std::string_view suffix,
                      std::span<const std::string> assisters, std::optional<std::string_view> flash_assister);

// A short name of the cause for combat logs: "Rifle HS", "HE Grenade", "Collision", "Fall", ...
std::string get_kill_type_weapon_name(const KillType& kill_type);

// What the client knows of a death message's players.
struct KillFeedDeath {
  KillType kill_type;
  std::optional<std::string> killer;
  Team killer_team = Team::Spectator;
  std::vector<std::string> assisters;
  std::optional<std::string> flash_assister;
  std::string victim;
  Team victim_team = Team::Spectator;
};

// The whole line of a death, " (Team kill)" after a known killer of the victim's own team.
KillFeedMessage compose_kill_feed_line(const KillFeedDeath& death);

}  // namespace varlen::game::protocol
