#include "client/app/game_struct.hpp"

#include "game/log.hpp"

namespace varlen::client {

std::unique_ptr<Game> Game::create(ClientConfig config) {
  auto game = std::make_unique<Game>();
  game->updater.base_url = config.update_url;
  game->config = std::move(config);
  game->settings = GameSettings::load();
  return game;
}

torvu::GameResult Game::init(const std::optional<std::string>&, torvu::PluginContext&) { return {}; }

torvu::GameResult Game::update(torvu::PluginContext&) {
  if (!initialized) return {};
  return {};
}

}  // namespace varlen::client
