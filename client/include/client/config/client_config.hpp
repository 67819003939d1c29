#pragma once

// The command line of `varlen`: the record `ClientConfig` of one run (join, host, bot, observer,
// scenario, capture, one-shot query), the parser that fills it, the readers of the option values
// no generic reader understands, and the machine address sent on connect.
#include <array>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/scalars.hpp"
#include "game/team.hpp"

namespace varlen::client {

using game::f32;
using game::u16;
using game::u32;
using game::u64;
using game::u8;
using game::usize;

enum class DebugCamMode : u8 { First, Above, Behind, Side };
std::string_view debug_cam_mode_name(DebugCamMode mode);

// Built once at start-up; the client state keeps it as `config` and never writes it back.
struct ClientConfig {
  std::string server_addr;                 // positional SERVER_ADDR
  std::optional<std::string> server_flag;  // --server; moved into server_addr by the parser
  std::string player_name;                 // positional PLAYER_NAME
  std::optional<std::string> name_flag;    // --name; moved into player_name by the parser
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
  std::optional<std::filesystem::path> host_map;  // any bytes the system allows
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
  std::string update_ca_file;  // empty: the system's authorities only
  std::optional<std::pair<u32, u32>> resolution_override;  // width, height
  bool observer = false;

  // Not options: whether the address and the name were given on the command line (positional or
  // flag) rather than left at their defaults. What the command line names wins for the run.
  bool server_addr_given = false;
  bool player_name_given = false;

  // Reads the process's command line (argv[0], the program path, is skipped). A bad command line
  // prints "error: ...", the usage line and the hint on standard error and ends the process with
  // status 2; `--help`/`-h` and `--version`/`-V` print on standard output and end it with 0. A run
  // with `--test-scenario` also turns settings writes off (settings.hpp).
  static ClientConfig from_args(int argc, const char* const* argv);
  // `--host-port` and `--host-bots` without `--host-map` stop the program (a fatal error, not a
  // usage error: help and the one-shot modes answer first).
  void require_host_map_for_host_options() const;

  // The machine address sent on connect: `mac_override` unchanged when given, else the first
  // interface with a non-zero link-layer address ("aa:bb:cc:dd:ee:ff"), else empty with a warning.
  std::string resolve_mac() const;

  // Every option field by name in declaration order.
  std::string debug() const;

  friend bool operator==(const ClientConfig&, const ClientConfig&) = default;
};

inline constexpr usize kClientConfigFieldCount = 47;

// The name a run plays under, whatever kind of run it is: the command line's, else the saved
// one, else "Player"; sanitised as every name sent on connect is.
std::string run_player_name(const ClientConfig& config, std::string_view saved_name);

// How a command line that does not give a record ends the process.
struct CommandLineExit {
  int status = 0;   // 0 for help and version, 2 for a rejected command line
  std::string out;  // for standard output
  std::string err;  // for standard error
};

// The parse behind `from_args`, without ending the process: `args` are the elements after the
// program path.
std::expected<ClientConfig, CommandLineExit> parse_command_line(std::span<const std::string> args);

// "Usage: varlen [OPTIONS] [SERVER_ADDR] [PLAYER_NAME]"
std::string_view command_line_usage();
// The help text, each description wrapped to `width` columns (a word longer than a line stands
// alone on its own); without a width, the terminal's on standard output, else 80.
std::string command_line_help();
std::string command_line_help(usize width);
// The columns of the terminal on standard output; 80 when it is not a terminal.
usize help_width();

// ---- Value readers -------------------------------------------------------------------------------
//
// Each gives the value or the reason the parser appends to "invalid value '{}' for '{}'".

// Lower-cased: "red", "blue", "spec" or "spectator"; nothing is trimmed.
std::expected<game::Team, std::string> parse_team(std::string_view text);
// An installation id the server accepts: 16 to 64 hexadecimal digits once hyphens are removed.
std::expected<std::string, std::string> parse_client_id(std::string_view text);
// Exact texts: first/fp, above/top/topdown, behind/third/tp, side.
std::expected<DebugCamMode, std::string> parse_debug_cam_mode(std::string_view text);
// The N of MR-N: an optional '+' and decimal digits, 1 to 4294967295.
std::expected<u32, std::string> parse_mr_rounds(std::string_view text);
// WIDTHxHEIGHT (x or X), blanks around either number allowed, both at least 1.
std::expected<std::pair<u32, u32>, std::string> parse_resolution(std::string_view text);

// ---- Machine address ---------------------------------------------------------------------------

// One entry of the system's list of interface addresses.
struct InterfaceAddress {
  std::string name;
  // The first six bytes of a link-layer (packet) address; none for other address families.
  std::optional<std::array<u8, 6>> link_layer;
};

// The list, or none when it cannot be obtained.
using InterfaceSource = std::function<std::optional<std::vector<InterfaceAddress>>()>;

// The system's list (getifaddrs), in its own order.
std::optional<std::vector<InterfaceAddress>> system_interface_addresses();

// The first entry with a link-layer address that is not all zeros, as lower-case hex pairs joined
// by ':'; empty with a warning (target "client::network_client") when there is none or no list.
std::string machine_mac(const InterfaceSource& source);
// `mac_override` when given, else `machine_mac(source)`.
std::string resolve_mac(const ClientConfig& config, const InterfaceSource& source);

}  // namespace varlen::client
