#pragma once

// The watch on every relayed chat line: hard slurs, links and sheer volume, each with its own
// sliding window per player; reaching a kind's limit bans on the spot. Nothing is filtered:
// moderation acts after delivery.
#include <array>
#include <chrono>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/protocol/enums.hpp"
#include "server/match/server_services.hpp"

namespace varlen::server::match {

class Match;

// Lower-case ASCII letters only: case folded, look-alike digits and symbols replaced, everything
// else dropped, runs of three or more equal letters squeezed to one.
std::string normalize_chat(std::string_view text);
bool contains_hard_slur(std::string_view text, const std::vector<std::string>& list);
bool contains_link(std::string_view text);
// A word list file in place of the built-in one: one normalised word a line, "#" comments and
// blank lines skipped.
std::expected<std::vector<std::string>, std::string> load_hard_slur_list(const std::filesystem::path& path);
// The first 256 characters.
std::string cut_chat_line(std::string_view text);

inline constexpr usize kChatLineChars = 256;
// Built into the server, so that a server hosted from any folder watches for them. Made-up
// stand-ins of the lengths of the real words, already normalised; an operator's file can replace
// them (`ServerConfig::hard_slur_list`).
inline constexpr std::array<std::string_view, 13> kHardSlurList = {
    "zorp",   "blet",   "quix",   "varn",   "morf",    "gralt",  "snibe",
    "plomsh", "drevik", "quorbl", "zintek", "blarnok", "vexmoth"};

class ChatModeration {
 public:
  explicit ChatModeration(Match& match) : m_(match) {}

  using Times = std::vector<std::chrono::steady_clock::time_point>;
  std::map<PlayerId, Times> slur_strikes;
  std::map<PlayerId, Times> link_strikes;
  std::map<PlayerId, Times> chat_flood;
  std::vector<std::string> hard_slur_list{kHardSlurList.begin(), kHardSlurList.end()};

  // The core calls this at start-up when the configuration names a word list file. A missing or
  // broken file is a warning and keeps the list there was; true when the file was read.
  bool load_word_list(const std::filesystem::path& file);

  // `ClientMessage::Chat` from a known sender: relayed, then watched. Commands ("/...") go to
  // the chat command handler.
  void handle_chat(PlayerId sender, std::string_view text, bool team_only);
  bool note_chat_slur_strike(PlayerId player);
  bool note_chat_link_strike(PlayerId player);
  bool note_chat_message_flood(PlayerId player);
  bool finalize_chat_ban(PlayerId player, game::protocol::BanAnnounceReason reason, const std::string& detail);
  void forget(PlayerId player);
  void clear();

 private:
  usize note(std::map<PlayerId, Times>& lists, PlayerId player, std::chrono::seconds window);
  Match& m_;
};

}  // namespace varlen::server::match
