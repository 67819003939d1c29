// `Game::new`: the record from the command line, the working directory's settings and career
// files, and the test scenario when one is asked for.
#include <cstdio>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "client/app/game_struct.hpp"
#include "client/config/crosshair_presets.hpp"
#include "client/fx/game/frame_effects.hpp"
#include "client/host/process_end.hpp"
#include "client/map/shader_watcher.hpp"
#include "client/net/game/connection.hpp"
#include "client/scenario/scenario_start.hpp"
#include "client/scenario/test_scenarios.hpp"
#include "game/log.hpp"
#include "game/protocol/network_socket.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client {

namespace game_new_cpp {

constexpr const char* kTarget = "client::game_new";

// `--test-scenario`: the runner of a known scenario; an unknown name ends the process.
TestInputPlayer set_up_test_scenario(std::string_view name, ClientConfig& config,
                                     const GameNewServices& services) {
  auto runner = start_test_scenario(name, services.scenarios.empty() ? SCENARIO_REGISTRY : services.scenarios,
                                    config.map_path, services.wall_clock);
  if (!runner) {
    std::fwrite(runner.error().data(), 1, runner.error().size(), stderr);
    end_process(1);
  }
  return std::move(*runner);
}

std::shared_ptr<proto::NetworkSocket> bind_probe_socket() {
  auto socket = proto::NetworkSocket::bind("0.0.0.0:0");
  if (!socket)
    torvu::panic(fmt::format("FATAL: failed to bind probe socket for server discovery: {}",
                             socket.error().to_string()));
  return std::make_shared<proto::NetworkSocket>(std::move(*socket));
}

// The saved settings with the command line's overrides, in memory only.
GameSettings settings_for_run(const ClientConfig& config) {
  GameSettings settings = GameSettings::load();
  if (config.master_volume_override) settings.master_volume = *config.master_volume_override;
  if (config.fullscreen) {
    settings.window_mode = WindowMode::Borderless;
    settings.monitor_index.reset();
  }
  if (config.crosshair_preset) apply_crosshair_preset(settings, *config.crosshair_preset);
  return settings;
}

// Room up front for what the steps append to.
void reserve_step_room(Game& game) {
  game.prediction.predicted_states.reserve(512);
  game.tallies.combat_log.reserve(12);
  game.prediction.input_backup_ring.reserve(16);
  game.frame_stats.frame_time_sparkline.reserve(64);
  game.connection.ping_history.reserve(32);
  game.frame_stats.frame_times.reserve(500);
  game.figures.scratch_ids.reserve(16);
  game.remote_samples.scratch_remote_samples.reserve(16);
  game.prediction.scratch_input_batch.reserve(16);
}

}  // namespace game_new_cpp

std::unique_ptr<Game> Game::create(ClientConfig config, const GameNewServices& services) {
  using namespace game_new_cpp;
  // The update address, and whether this is a first launch.
  std::string update_url = config.update_url;
  std::error_code ec;
  const bool settings_existed = std::filesystem::exists("settings.json", ec);
  GameSettings settings = settings_for_run(config);
  // The command line wins over the saved settings for this run: its name is the one played
  // under, and the address it gives (or the hosted server's) stands in the direct-connect field.
  config.player_name = run_player_name(config, settings.player_name);
  // The address the direct-connect field offers, and the state the run starts in.
  std::string direct_connect_address = config.server_addr_given || config.host_map
                                           ? config.server_addr
                                           : fmt::format("127.0.0.1:{}", kDefaultServerPort);
  OptionalBox<TestInputPlayer> test_player;
  GameState first_state = GameState::MainMenu;
  if (config.test_scenario) {
    test_player = set_up_test_scenario(*config.test_scenario, config, services);
    first_state = GameState::Handshaking;
  } else if (config.host_map || !config.map_path.empty()) {
    first_state = GameState::Handshaking;
  }
  // The starting money, a hosted map's shader watcher and the career on disk.
  u32 money = 800;
  if (config.starting_money) {
    VLOG_INFO(kTarget, "[TEST] Starting money override: ${}", *config.starting_money);
    money = *config.starting_money;
  }
  std::shared_ptr<ShaderWatcher> watcher = config.host_map ? ShaderWatcher::start() : nullptr;
  LocalStats stats = LocalStats::load();
  // The record.
  auto game = std::make_unique<Game>();
  game->run_services.monotonic_clock = services.monotonic_clock;
  reserve_step_room(*game);
  load_blast_indicator(game->effects);
  game->menu.probe_socket = bind_probe_socket();
  game->updater.base_url = std::move(update_url);
  restart_voice_streams(game->voice_streams, services.monotonic_clock());
  game->voice.voice_playback = VoicePlayback(services.monotonic_clock());

  const bool first_launch = !settings_existed && !config.test_scenario && !config.host_map;
  game->menu.text_input_active = first_launch;
  game->menu.editing_player_name = first_launch;
  game->menu.force_name_entry = first_launch;
  // The first run's name prompt offers the name the command line gave.
  if (first_launch && config.player_name_given) game->menu.text_input_buffer = config.player_name;
  game->menu.pending_settings_apply =
      settings.window_mode == WindowMode::Exclusive ||
      (settings.window_mode == WindowMode::Borderless && settings.monitor_index.has_value());
  game->spectating.observer = config.observer;

  game->player = PlayerController::local(money);
  game->menu.direct_connect_address = std::move(direct_connect_address);
  game->game_state = first_state;
  game->harness.test_player = std::move(test_player);
  game->map_tools.shader_watcher = std::move(watcher);
  game->tallies.my_career = stats.career;
  game->tallies.my_ranks = stats.ranks;
  game->local_inventory.my_weapons = stats.weapons;
  game->tallies.local_stats = std::move(stats);
  game->settings = std::move(settings);
  game->config = std::move(config);
  return game;
}

}  // namespace varlen::client
