#pragma once

// The client's central state and the engine's only plugin.
#include <memory>

#include "client/config/client_config.hpp"
#include "client/config/settings.hpp"
#include "client/updater/updater.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-impl/engine/plugin.hpp"

namespace torvu {
struct QualitySettings;
}

namespace varlen::client {

class Game final : public torvu::PluginOf<Game> {
 public:
  ClientConfig config;
  GameSettings settings;
  Updater updater;
  // The executor's frame-rate cap, shared so that the settings screen can change it while running.
  std::shared_ptr<game::u32> fps_cap_handle;
  bool initialized = false;

  // Loads the settings and takes the command line; runs before the window exists.
  static std::unique_ptr<Game> create(ClientConfig config);

  torvu::GameResult init(const std::optional<std::string>& scene_path,
                         torvu::PluginContext& context) override;
  torvu::GameResult update(torvu::PluginContext& context) override;
  torvu::GameResult on_graphics_context_initialized(torvu::PluginContext& context) override;

  TORVU_REFLECT(Game, "client::Game", "varlen", TORVU_FIELD(initialized))
};

// The renderer's quality for the whole run: fixed but for FXAA.
torvu::QualitySettings client_quality_settings(bool fxaa);

}  // namespace varlen::client
