#pragma once

// The texts and shapes of the match-flow notices, the chat and the damage arcs, computed from
// plain values so that the HUD refresh only sends them.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

#include <glm/vec2.hpp>

#include "client/hud/hud.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

using game::f32;
using game::u32;
using game::u8;

// "MAP VOTE (12s)", a blank line, " [key] label (n votes)[ <]" per candidate (keys 1..9, 0, 1..),
// a blank line and the hint. The candidate named `current_map` is "Re-match", the others their
// display names; a missing count is 0; the seconds never go below 0.
std::string map_vote_text(f32 timer, std::span<const std::string> maps, std::span<const u32> votes,
                          const std::unordered_set<u8>& mine, std::optional<std::string_view> current_map);
// A digest of everything `map_vote_text` shows with these arguments: equal digests, equal texts
// (but for a collision), so the text is built again only when one of them changed.
std::size_t map_vote_key(f32 timer, std::span<const std::string> maps, std::span<const u32> votes,
                         const std::unordered_set<u8>& mine, std::optional<std::string_view> current_map);

// The folder name of the loaded map's path ("data/maps/dust/dust.glb" → "dust"), none without one.
std::optional<std::string> current_map_name(const std::optional<std::string>& map_path);

struct ReadyState {
  bool observer = false;
  bool is_ready = false;
  bool is_short_consent = false;
  u32 ready_players = 0;
  u32 total_players = 0;
  u32 short_consent_players = 0;
};
// The competitive warmup's prompt for the roster status.
std::string ready_prompt_text(const RosterStatus& status, const ReadyState& state);

using ChatEntry = std::tuple<std::string, std::string, f32>;  // sender, message, seconds left
// The five newest messages, newest first: "sender: message", or "* message" from the system.
std::string chat_history_text(std::span<const ChatEntry> newest_first);
// Every entry's time -= dt; the entries at 0 or below leave, the others keep their order.
void age_chat(std::vector<ChatEntry>& messages, f32 dt);

// The last 24 lines, oldest first, joined by line breaks.
std::string console_log_text(std::span<const std::string> log);

// A damage arc: 50° around the hit's bearing relative to the view, as 8 segments of two
// triangles between the radii, angle 0 straight up and clockwise on screen.
using ArcTriangle = std::array<glm::vec2, 3>;
std::array<ArcTriangle, 16> damage_arc_triangles(f32 bearing, f32 yaw, glm::vec2 centre, f32 inner, f32 outer);
// 210 × the fraction of the 1.5 s left, truncated; NaN gives 0.
u8 damage_arc_alpha(f32 remaining);

}  // namespace varlen::client
