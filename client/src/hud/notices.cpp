/*
 * Builds HUD notices as plain strings, along with the triangles and opacity of the damage arc. The
 * functions keep no state between calls and work from what the caller passes in. The map vote
 * comes as a pair: one function formats the text and the other reduces the same arguments to a
 * hash, so a changed hash tells that the text may have changed. Chat entries carry their remaining
 * time, which is counted down in one function while another prints the entries that are left.
 */
#include "client/hud/notices.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <variant>

#include <fmt/format.h>

#include "client/hud/hud_values.hpp"
#include "client/hud/map_names.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client {

std::string map_vote_text(f32 timer, std::span<const std::string> maps, std::span<const u32> votes,
                          const std::unordered_set<u8>& mine, std::optional<std::string_view> current_map) {
  const f32 t = timer > 0.0f ? timer : 0.0f;  // NaN shows 0 too
  std::string text = fmt::format("MAP VOTE ({:.0f}s)\n\n", t);
  for (std::size_t i = 0; i < maps.size(); ++i) {
    const std::string label = current_map && maps[i] == *current_map ? std::string("Re-match") : prettify_map_name(maps[i]);
    // The vote list may be shorter than the map list; a candidate without a count shows 0.
    const u32 count = i < votes.size() ? votes[i] : 0;
    // The set holds u8 indices. Without the bound, candidate 256 would wrap to 0 and show the mark
    // of the first map.
    const bool marked = i < 256 && mine.contains(static_cast<u8>(i));
    // The label is the number key: the first map shows [1] and the tenth shows [0].
    text += fmt::format(" [{}] {} ({} votes){}\n", (i + 1) % 10, label, count, marked ? " <" : "");
  }
  text += "\nPress a key for every map you'd play";
  return text;
}

// Whatever map_vote_text prints from its arguments has to be mixed in here too, or a change of it
// would leave the key the same.
std::size_t map_vote_key(f32 timer, std::span<const std::string> maps, std::span<const u32> votes,
                         const std::unordered_set<u8>& mine, std::optional<std::string_view> current_map) {
  std::size_t key = 0;
  const auto mix = [&](std::size_t h) { key ^= h + 0x9e3779b97f4a7c15ull + (key << 6) + (key >> 2); };
  const f32 t = timer > 0.0f ? timer : 0.0f;
  // Hashes the timer as printed, so 12.4 and 11.6 both count as 12 and the key does not change on
  // every frame.
  mix(std::hash<std::string>{}(fmt::format("{:.0f}", t)));
  mix(maps.size());
  for (const std::string& map : maps) mix(std::hash<std::string_view>{}(map));
  // Only the counts and marks of the candidates shown count.
  for (std::size_t i = 0; i < maps.size(); ++i) {
    mix(i < votes.size() ? votes[i] : 0);
    mix(i < 256 && mine.contains(static_cast<u8>(i)) ? 1 : 0);
  }
  mix(current_map ? std::hash<std::string_view>{}(*current_map) : 0x51ed);
  return key;
}

// Takes the name of the folder that holds the map file: "maps/yard/scene.glb" gives "yard". A bare
// "scene.glb" has no folder and gives nothing, as does a folder name that is not valid UTF-8.
std::optional<std::string> current_map_name(const std::optional<std::string>& map_path) {
  if (!map_path) return std::nullopt;
  const std::filesystem::path parent = std::filesystem::path(*map_path).parent_path();
  if (parent.empty()) return std::nullopt;
  std::string name = parent.filename().string();
  if (name.empty() || !torvu::utf8::is_valid(name)) return std::nullopt;
  return name;
}

std::string ready_prompt_text(const RosterStatus& status, const ReadyState& s) {
  // Written with explicit indices: fmt refuses "{}" mixed with "{0}".
  if (std::holds_alternative<RosterFull>(status)) {
    if (s.observer) return fmt::format("Accepted: {}/{}", s.ready_players, s.total_players);
    return fmt::format("{}\nAccepted: {}/{}", s.is_ready ? "ACCEPTED" : "Press F1 to accept teams", s.ready_players,
                       s.total_players);
  }
  if (const auto* short_start = std::get_if<RosterShortStart>(&status)) {
    const u32 n = short_start->players;
    if (s.observer)
      return fmt::format("{0}v{0} — short-start {1}/{2} · UNRANKED", n, s.short_consent_players, s.total_players);
    const std::string offer = s.is_short_consent ? fmt::format("START {0}v{0} ACCEPTED — UNRANKED", n)
                                                 : fmt::format("Shift+F1 to start {0}v{0} now (UNRANKED)", n);
    return fmt::format("WAITING FOR PLAYERS\n{}\nAccepted: {}/{} · short-start: {}/{}", offer, s.ready_players,
                       s.total_players, s.short_consent_players, s.total_players);
  }
  // With the other two cases handled above, the status must hold RosterWaiting here; std::get
  // throws otherwise.
  return fmt::format("WAITING FOR PLAYERS\n{}", std::get<RosterWaiting>(status).message);
}

std::string chat_history_text(std::span<const ChatEntry> newest_first) {
  std::string text;
  // The span starts with the newest entry, so this keeps the five latest and prints the newest on
  // top.
  const std::size_t n = std::min<std::size_t>(newest_first.size(), 5);
  for (std::size_t i = 0; i < n; ++i) {
    const auto& [sender, message, left] = newest_first[i];
    if (i != 0) text += '\n';
    text += sender.empty() ? fmt::format("* {}", message) : fmt::format("{}: {}", sender, message);
  }
  return text;
}

void age_chat(std::vector<ChatEntry>& messages, f32 dt) {
  for (auto& entry : messages) std::get<2>(entry) -= dt;
  // The negated test also drops an entry whose time is NaN, which would otherwise never expire.
  std::erase_if(messages, [](const ChatEntry& e) { return !(std::get<2>(e) > 0.0f); });
}

std::string console_log_text(std::span<const std::string> log) {
  std::string text;
  // Shows the last 24 lines, oldest first: a log of 30 starts at index 6.
  const std::size_t from = log.size() > 24 ? log.size() - 24 : 0;
  for (std::size_t i = from; i < log.size(); ++i) {
    if (i != from) text += '\n';
    text += log[i];
  }
  return text;
}

std::array<ArcTriangle, 16> damage_arc_triangles(f32 bearing, f32 yaw, glm::vec2 centre, f32 inner, f32 outer) {
  constexpr f32 kHalfWidth = 0.4363323f;  // 25°
  constexpr f32 kSegment = 0.8726646f * 0.125f;
  // The arc is centred on the bearing relative to the view and spans 50° in eight segments of
  // 6.25°. Angle 0 points up the screen and grows clockwise, since y grows downwards.
  const f32 start = bearing - yaw - kHalfWidth;
  const auto at = [&](f32 radius, f32 angle) {
    return glm::vec2(centre.x + radius * std::sin(angle), centre.y - radius * std::cos(angle));
  };
  std::array<ArcTriangle, 16> out;
  for (int k = 0; k < 8; ++k) {
    const f32 a0 = start + static_cast<f32>(k) * kSegment, a1 = start + static_cast<f32>(k + 1) * kSegment;
    // Two triangles fill the quad between the inner and outer radius; they share the edge from
    // outer a0 to inner a1.
    out[2 * k] = {at(inner, a0), at(outer, a0), at(inner, a1)};
    out[2 * k + 1] = {at(outer, a0), at(outer, a1), at(inner, a1)};
  }
  return out;
}

u8 damage_arc_alpha(f32 remaining) {
  // Full strength until 1.5 s remain, then a linear fade: 0.75 s gives 0.5 and an alpha of 105.
  // With 0.0f as the first argument of std::max, NaN ends up as 0.
  const f32 f = std::min(1.0f, std::max(0.0f, remaining / 1.5f));
  return static_cast<u8>(hud_trunc_in(std::min(255.0f, std::max(0.0f, 210.0f * f)), 0, 255));
}

}  // namespace varlen::client
