#pragma once

// What the HUD announces about the match: the round summary and its stat rows, the round bonus
// banner and the bonuses waiting for it, the match recap, the map vote, the half-time, overtime
// and ban notices, the notice of a lost connection, the kill feed and this frame's damage arcs.
// The server's messages set them; the HUD refresh counts their timers down and draws them.
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "game/protocol/career.hpp"
#include "game/protocol/enums.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"
#include "torvu-core/color.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class UiNode;
}  // namespace torvu

namespace varlen::client {

// One line of the kill feed: its text, the coloured byte ranges of it, and its time left.
struct KillFeedEntry {
  std::string text;
  std::vector<std::pair<std::pair<game::usize, game::usize>, torvu::Color>> spans;
  game::f32 time_remaining = 0.0f;
  std::string debug() const;
};

struct MatchNotices {
  // The round summary panel and the match's stat rows.
  bool round_summary_visible = false;
  std::string round_summary_message;
  std::vector<game::protocol::MatchStatLine> match_stat_rows;
  // The round bonus banner, and the bonuses the next banner sums up.
  game::f32 round_bonus_timer = 0.0f;
  std::string round_bonus_message;
  std::vector<std::pair<game::protocol::MoneyReason, game::i32>> pending_bonuses;
  // The match recap.
  bool match_recap_active = false;
  game::f32 match_recap_timer = 0.0f;
  game::u32 recap_final_red = 0;
  game::u32 recap_final_blue = 0;
  game::Team recap_winner{};
  std::optional<std::string> recap_void_message;
  // The map vote: the maps, their votes, its time left and the local player's picks.
  bool map_vote_active = false;
  std::vector<std::string> map_vote_maps;
  std::vector<game::u32> map_vote_votes;
  game::f32 map_vote_timer = 0.0f;
  std::unordered_set<game::u8> my_map_vote;
  // Half-time, overtime and ban notices.
  torvu::Handle<torvu::UiNode> halftime_announce_text;
  game::f32 halftime_announce_timer = 0.0f;
  game::f32 overtime_announce_timer = 0.0f;
  game::f32 ban_announce_timer = 0.0f;
  std::string ban_announce_message;
  // Why the last connection ended, for the menu.
  std::optional<std::string> disconnect_notice;
  std::vector<KillFeedEntry> kill_feed_entries;
  // The damage arcs: (bearing of the hit, seconds left).
  std::vector<std::pair<game::f32, game::f32>> damage_indicators;
};

}  // namespace varlen::client
