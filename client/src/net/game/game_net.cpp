/*
 * Builds the optional conditioner settings, picks the client id and opens the connection with
 * both, handing any failure back as text.
 */
#include "client/app/game_struct.hpp"
#include "client/net/game/connection.hpp"
#include "client/net/network_client.hpp"

namespace varlen::client {

std::expected<std::optional<ConditionerSettings>, std::string> connection_conditioner(
    const ClientConfig& config) {
  // The view points into config.net_sim, so no copy is made and config must outlive it.
  const std::optional<std::string_view> name =
      config.net_sim ? std::optional<std::string_view>(*config.net_sim) : std::nullopt;
  auto profile = game::NetSimProfile::resolve_overrides(name, config.net_drop, config.net_latency_ms);
  if (!profile) return std::unexpected(std::move(profile.error()));
  // No profile is not an error: the connection then runs without a conditioner.
  if (!*profile) return std::nullopt;
  return ConditionerSettings{std::move(**profile), config.net_sim_seed.value_or(kConnectionConditionerSeed)};
}

// Returns a reference into one of the two arguments, so the result must not outlive them.
const std::string& connection_client_id(const ClientConfig& config, const GameSettings& settings) {
  return config.client_id_override ? *config.client_id_override : settings.client_id;
}

std::expected<void, std::string> Game::open_connection() {
  auto conditioner = connection_conditioner(config);
  if (!conditioner) return std::unexpected(std::move(conditioner.error()));
  auto client = NetworkClient::connect(config.server_addr, config.player_name, config.preferred_team,
                                       connection_client_id(config, settings), config.resolve_mac(),
                                       config.observer, std::move(*conditioner));
  if (!client) return std::unexpected(client.error().to_string());
  // Replaced only after a successful connect; on either error above, the previous network stays as
  // it was.
  network = std::make_shared<NetworkClient>(std::move(*client));
  last_connect_sent = run_services.monotonic_clock();
  return {};
}

// Stand-in until the join flow lands: the join screens do nothing yet.
void Game::update_join_progression(torvu::PluginContext&) {}

}  // namespace varlen::client
