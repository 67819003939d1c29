#pragma once

// What the admin console's commands do on the server thread: listings, chat, kicks and bans,
// map changes, forced round and match results, money and teams. Every outcome is reported to
// the operator, one line at a time, through `print` (standard error by default).
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/match/admin_command.hpp"
#include "server/match/server_services.hpp"

namespace varlen::server::match {

class Match;

// The maps under `<root>/data/maps` (folders holding map_baked.glb or map.glb, not beginning
// with "_") and under `<root>/data/maps/_tests` (as "_tests/<name>"), in byte order.
std::vector<std::string> scan_available_maps(const std::string& root);
// Full lower-casing of the letters names are written in (Latin, Greek, Cyrillic); other
// characters stay.
std::string lower_case_name(std::string_view text);

class AdminConsole {
 public:
  explicit AdminConsole(Match& match);

  // One line to the operator, without its line feed.
  std::function<void(std::string_view)> print;

  void execute_admin_command(AdminCommand command);
  std::expected<PlayerId, std::string> resolve_player_arg(std::string_view target) const;
  void admin_kick(std::string_view target);
  void set_player_money(PlayerId player, u32 amount);

 private:
  void list_players();
  void change_level(const std::string& map);
  Match& m_;
};

}  // namespace varlen::server::match
