#pragma once

// The client's command line: the record every part of the client reads its options from, and
// the parser that fills it. The parser reconciles the override options (`--server`, `--name`
// win over the positional values), so both override fields are always empty afterwards.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "game/scalars.hpp"
#include "game/team.hpp"

namespace varlen::client {

using game::f32;
using game::u16;
using game::u32;
using game::u64;
using game::usize;

enum class DebugCamMode : game::u8 { First, Above, Behind, Side };

struct ClientConfig {
  std::string server_addr;
  std::optional<std::string> server_flag;
  std::string player_name;
  std::optional<std::string> name_flag;
  game::Team preferred_team = game::Team::Spectator;
  std::optional<std::string> test_scenario;
  std::optional<std::string> test_role;
  bool exit_on_complete = false;
  std::optional<f32> exit_after;
  std::string map_path;
  f32 screenshot_interval = 0.0f;
  std::string debug_output_dir;
  bool debug_verbose = false;
  std::optional<u32> starting_money;
  std::optional<std::string> crosshair_preset;
  DebugCamMode debug_cam = DebugCamMode::First;
  bool background_window = false;
  bool no_sound = false;
  std::optional<f32> master_volume_override;
  bool fullscreen = false;
  bool permanent_scoreboard = false;
  std::optional<std::filesystem::path> host_map;
  bool host_map_skip_bake = false;
  bool host_map_fast_bake = false;
  std::optional<usize> host_map_bake_workers;
  bool host_map_no_bake_gpu = false;
  bool capture_ibl = false;
  bool capture_ibl_equirect = false;
  bool debug_ibl = false;
  std::optional<u16> host_map_port;
  u32 host_map_bots = 0;
  std::optional<u32> host_map_mr_rounds;
  std::optional<std::string> net_sim;
  std::optional<u64> net_sim_seed;
  std::optional<f32> net_drop;
  std::optional<f32> net_latency_ms;
  std::optional<std::string> client_id_override;
  std::optional<std::string> mac_override;
  bool net_sim_trace = false;
  bool debug_cylinder_players = false;
  bool debug_pose_gizmo = false;
  bool list_scenarios = false;
  bool print_version = false;
  std::string update_url;
  std::optional<std::pair<u32, u32>> resolution_override;
  bool observer = false;

  // Why parsing stopped without a record: the text to print, where, and the exit status (2 for
  // a rejected command line, 0 for help and version).
  struct Exit {
    int status = 2;
    std::string text;
    bool to_stdout = false;
  };
  // `args` without the program path; `program` names the program in the usage line.
  static std::expected<ClientConfig, Exit> parse(std::span<const std::string> args,
                                                 std::string_view program = "varlen");
};

// The base address of the download site when `--update-url` is not given.
inline constexpr std::string_view kDefaultUpdateUrl = "https://varlen.invalid";

// The option readers of their own; each gives the value or a short reason.
std::expected<game::Team, std::string> parse_team(std::string_view text);
std::expected<DebugCamMode, std::string> parse_debug_cam(std::string_view text);
std::expected<u32, std::string> parse_mr_rounds(std::string_view text);
std::expected<std::pair<u32, u32>, std::string> parse_resolution(std::string_view text);

}  // namespace varlen::client
