/*
 * Checks the settings in order, returning the first broken rule as error text, and recognises the
 * host's own bots by loopback origin plus listed identity.
 */
#include "server/server_config.hpp"

#include <fmt/format.h>

namespace varlen::server {

std::expected<void, std::string> validate_config(const ServerConfig& config) {
  if (config.team_size < 1 || config.team_size > kMaxTeamSize)
    return std::unexpected(fmt::format("team_size must be between 1 and {}, got {}", kMaxTeamSize, config.team_size));
  // Spectator is a Team value too, so the type alone cannot exclude it.
  if (config.first_defenders == game::Team::Spectator)
    return std::unexpected("first_defenders must be Red or Blue");
  if (config.map.empty()) return std::unexpected("no map given");
  return {};
}

bool is_hosted_bot(const ServerConfig& config, std::string_view client_id, bool from_loopback) {
  // A listed identity arriving from elsewhere still counts as no bot.
  if (!from_loopback) return false;
  for (const std::string& id : config.bot_client_ids)
    if (id == client_id) return true;
  return false;
}

}  // namespace varlen::server
