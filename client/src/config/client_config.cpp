#include "client/config/client_config.hpp"

#include <charconv>
#include <functional>
#include <limits>
#include <vector>

#include <fmt/format.h>

namespace varlen::client {

namespace client_config_detail {

// One option: its long name and aliases, the name of its value (none: a flag), its help and
// default text, and how a typed value lands in the record.
struct OptionSpec {
  std::string_view field;
  std::string_view long_name;  // empty: positional
  std::vector<std::string_view> aliases;
  bool takes_value = true;
  std::string_view help;
  std::optional<std::string_view> default_text;
  std::function<std::expected<void, std::string>(ClientConfig&, std::string_view)> apply;
};

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

template <class T>
std::expected<T, std::string> parse_unsigned(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  T value{};
  if (text.empty() || text.front() < '0' || text.front() > '9')
    return std::unexpected(std::string("invalid digit found in string"));
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error == std::errc::result_out_of_range) {
    return std::unexpected(fmt::format("{} is not in 0..={}", text, std::numeric_limits<T>::max()));
  }
  if (error != std::errc() || end != text.data() + text.size())
    return std::unexpected(std::string("invalid digit found in string"));
  return value;
}

std::expected<f32, std::string> parse_float(std::string_view text) {
  f32 value = 0.0f;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty())
    return std::unexpected(std::string("invalid float literal"));
  return value;
}

bool valid_utf8(std::string_view text) {
  usize i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    usize len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + len > text.size()) return false;
    for (usize k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

using Apply = std::function<std::expected<void, std::string>(ClientConfig&, std::string_view)>;

template <class M>
Apply text_into(M ClientConfig::*member) {
  return [member](ClientConfig& c, std::string_view v) -> std::expected<void, std::string> {
    c.*member = std::string(v);
    return {};
  };
}
template <class T, class M, class Reader>
Apply read_into(M ClientConfig::*member, Reader reader) {
  return [member, reader](ClientConfig& c, std::string_view v) -> std::expected<void, std::string> {
    auto value = reader(v);
    if (!value) return std::unexpected(value.error());
    c.*member = T(*value);
    return {};
  };
}
Apply flag_into(bool ClientConfig::*member) {
  return [member](ClientConfig& c, std::string_view) -> std::expected<void, std::string> {
    c.*member = true;
    return {};
  };
}

const std::vector<OptionSpec>& option_table() {
  using C = ClientConfig;
  static const std::vector<OptionSpec> table = [] {
    std::vector<OptionSpec> t;
    const auto value = [&](std::string_view field, std::string_view name, std::string_view help, Apply apply,
                           std::optional<std::string_view> def = std::nullopt,
                           std::vector<std::string_view> aliases = {}) {
      t.push_back(OptionSpec{field, name, std::move(aliases), true, help, def, std::move(apply)});
    };
    const auto flag = [&](std::string_view field, std::string_view name, std::string_view help,
                          bool C::*member, std::vector<std::string_view> aliases = {}) {
      t.push_back(OptionSpec{field, name, std::move(aliases), false, help, std::nullopt, flag_into(member)});
    };
    const auto u32_reader = [](std::string_view v) { return parse_unsigned<u32>(v); };
    value("server_addr", "",
          "Server address (IP:port). Accepted positionally (`varlen 127.0.0.1:27015`) or via "
          "`--server`; the flag wins when both are present",
          text_into(&C::server_addr), "127.0.0.1:27015");
    value("server_flag", "server", "`--server <addr>` override for `server_addr`",
          text_into(&C::server_flag));
    value("player_name", "",
          "Player name. Positional (`varlen <addr> Name`) or via `--name`; the flag wins when "
          "both are present",
          text_into(&C::player_name), "Player");
    value("name_flag", "name", "`--name <player>` override for `player_name`", text_into(&C::name_flag));
    value("preferred_team", "team", "Preferred team (red, blue, or spec)",
          read_into<game::Team>(&C::preferred_team, parse_team), "spec");
    value("test_scenario", "test-scenario", "Run a specific test scenario", text_into(&C::test_scenario));
    value("test_role", "test-role", "Test role (e.g. \"attacker\", \"defender\")", text_into(&C::test_role));
    flag("exit_on_complete", "exit-on-complete", "Exit the game once the test scenario completes",
         &C::exit_on_complete);
    value("exit_after", "exit-after", "Exit the game after N seconds",
          read_into<f32>(&C::exit_after, parse_float));
    value("map_path", "map", "Map path (.glb)", text_into(&C::map_path));
    value("screenshot_interval", "screenshot-interval", "Save a screenshot every N seconds",
          read_into<f32>(&C::screenshot_interval, parse_float), "0");
    value("debug_output_dir", "debug-output-dir", "Directory for debug output (screenshots, logs)",
          text_into(&C::debug_output_dir), "debug_output");
    flag("debug_verbose", "debug-verbose", "Enable verbose debug logging", &C::debug_verbose);
    value("starting_money", "starting-money", "Starting money for the player",
          read_into<u32>(&C::starting_money, u32_reader), std::nullopt, {"money"});
    value("crosshair_preset", "crosshair-preset", "Crosshair preset name", text_into(&C::crosshair_preset));
    value("debug_cam", "debug-cam", "Debug camera mode (first, above, behind, side)",
          read_into<DebugCamMode>(&C::debug_cam, parse_debug_cam), "first");
    flag("background_window", "background-window", "Run with a background window (for bot instances)",
         &C::background_window, {"bg"});
    flag("no_sound", "no-sound", "Disable all audio playback", &C::no_sound);
    value("master_volume_override", "master-volume-override", "Override master volume [0, 1]",
          read_into<f32>(&C::master_volume_override, parse_float), std::nullopt, {"master-volume"});
    flag("fullscreen", "fullscreen", "Run in fullscreen mode", &C::fullscreen);
    flag("permanent_scoreboard", "permanent-scoreboard", "Keep the scoreboard visible permanently",
         &C::permanent_scoreboard);
    value("host_map", "host-map", "Host a .blend or .glb locally", text_into(&C::host_map));
    flag("host_map_skip_bake", "skip-bake", "Skip Cycles lightmap bake during --host-map",
         &C::host_map_skip_bake);
    flag("host_map_fast_bake", "fast-bake", "1-sample Cycles bake (noisy preview)", &C::host_map_fast_bake);
    value("host_map_bake_workers", "bake-workers", "Cap parallel bake at N CPU workers",
          read_into<usize>(&C::host_map_bake_workers,
                           [](std::string_view v) { return parse_unsigned<u64>(v); }));
    flag("host_map_no_bake_gpu", "no-bake-gpu", "Disable GPU acceleration for the Cycles bake",
         &C::host_map_no_bake_gpu);
    flag("capture_ibl", "capture-ibl", "Capture IBL cubemaps and exit", &C::capture_ibl);
    flag("capture_ibl_equirect", "capture-ibl-equirect",
         "Also stitch a 2048x1024 equirect JPEG preview per probe during `--capture-ibl`",
         &C::capture_ibl_equirect);
    flag("debug_ibl", "debug-ibl", "Spawn a debug chrome ball to verify IBL", &C::debug_ibl);
    value("host_map_port", "host-port", "Override the port for the embedded host-map server",
          read_into<u16>(&C::host_map_port, [](std::string_view v) { return parse_unsigned<u16>(v); }));
    value("host_map_bots", "host-bots", "Spawn N bot opponents on the hosted map",
          read_into<u32>(&C::host_map_bots, u32_reader), "0");
    value("host_map_mr_rounds", "host-mr-rounds", "Override the embedded host-map server's MR round format",
          read_into<u32>(&C::host_map_mr_rounds, parse_mr_rounds));
    value("net_sim", "net-sim", "Enable network simulation profile", text_into(&C::net_sim));
    value("net_sim_seed", "net-sim-seed", "Seed for network simulation randomness",
          read_into<u64>(&C::net_sim_seed, [](std::string_view v) { return parse_unsigned<u64>(v); }));
    value("net_drop", "net-drop", "Override net-sim packet drop rate [0, 1]",
          read_into<f32>(&C::net_drop, parse_float));
    value("net_latency_ms", "net-latency-ms", "Override net-sim base latency in ms",
          read_into<f32>(&C::net_latency_ms, parse_float));
    value("client_id_override", "client-id-override", "Override the client's unique identity",
          text_into(&C::client_id_override), std::nullopt, {"client-id"});
    value("mac_override", "mac", "Override the machine MAC sent on Connect", text_into(&C::mac_override));
    flag("net_sim_trace", "net-sim-trace", "Print detailed network simulation traces", &C::net_sim_trace);
    flag("debug_cylinder_players", "debug-cylinder-players", "Render players as debug cylinders",
         &C::debug_cylinder_players);
    flag("debug_pose_gizmo", "debug-pose-gizmo", "Draw a facing/aim gizmo on every remote character",
         &C::debug_pose_gizmo);
    flag("list_scenarios", "list-scenarios", "List available test scenarios and exit", &C::list_scenarios);
    flag("print_version", "print-version", "Print the baked `GAME_VERSION` and exit", &C::print_version);
    value("update_url", "update-url", "Base URL the self-updater fetches the build manifest and zip from",
          text_into(&C::update_url), kDefaultUpdateUrl);
    value("resolution_override", "resolution", "Override the window resolution, e.g. `--resolution 1280x720`",
          read_into<std::pair<u32, u32>>(&C::resolution_override, parse_resolution));
    flag("observer", "observer", "Join as a non-participating observer running the automated camera director",
         &C::observer);
    return t;
  }();
  return table;
}

std::string value_name(const OptionSpec& o) { return upper(o.field); }

// "--team <PREFERRED_TEAM>", "--fullscreen", or "[SERVER_ADDR]" for a positional value.
std::string option_text(const OptionSpec& o) {
  if (o.long_name.empty()) return fmt::format("[{}]", value_name(o));
  if (!o.takes_value) return fmt::format("--{}", o.long_name);
  return fmt::format("--{} <{}>", o.long_name, value_name(o));
}

std::string usage(std::string_view program) {
  return fmt::format("Usage: {} [OPTIONS] [SERVER_ADDR] [PLAYER_NAME]", program);
}

ClientConfig::Exit rejected(std::string_view program, std::string message) {
  return ClientConfig::Exit{
      2, fmt::format("error: {}\n\n{}\n\nFor more information, try '--help'.\n", message, usage(program)),
      false};
}

std::string help_text(std::string_view program) {
  std::string out = usage(program) + "\n\nArguments:\n";
  const auto& table = option_table();
  for (const OptionSpec& o : table) {
    if (!o.long_name.empty()) continue;
    out += fmt::format("  {}\n          {}{}\n", option_text(o), o.help,
                       o.default_text ? fmt::format(" [default: {}]", *o.default_text) : "");
  }
  out += "\nOptions:\n";
  for (const OptionSpec& o : table) {
    if (o.long_name.empty()) continue;
    std::string aliases;
    for (std::string_view a : o.aliases) aliases += fmt::format("{}--{}", aliases.empty() ? "" : ", ", a);
    out += fmt::format("      {}\n          {}{}{}\n", option_text(o), o.help,
                       aliases.empty() ? "" : fmt::format(" [aliases: {}]", aliases),
                       o.default_text ? fmt::format(" [default: {}]", *o.default_text) : "");
  }
  out += "  -h, --help\n          Print help\n  -V, --version\n          Print version\n";
  return out;
}

}  // namespace client_config_detail

std::expected<ClientConfig, ClientConfig::Exit> ClientConfig::parse(std::span<const std::string> args,
                                                                    std::string_view program) {
  using namespace client_config_detail;
  const auto& table = option_table();
  std::vector<bool> seen(table.size(), false);
  std::vector<usize> positionals;
  for (usize i = 0; i < table.size(); ++i)
    if (table[i].long_name.empty()) positionals.push_back(i);

  ClientConfig config;
  const auto give = [&](usize index, std::string_view value, std::string_view typed) -> std::optional<Exit> {
    const OptionSpec& o = table[index];
    if (seen[index]) {
      return rejected(program,
                      fmt::format("the argument '{}' cannot be used multiple times", option_text(o)));
    }
    seen[index] = true;
    if (!valid_utf8(value)) return rejected(program, "invalid UTF-8 was detected in one or more arguments");
    if (auto applied = o.apply(config, value); !applied) {
      return rejected(program,
                      fmt::format("invalid value '{}' for '{}': {}", typed, option_text(o), applied.error()));
    }
    return std::nullopt;
  };

  usize next_positional = 0;
  for (usize i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") return std::unexpected(Exit{0, help_text(program), true});
    if (arg == "--version" || arg == "-V") return std::unexpected(Exit{0, "varlen 0.1.0\n", true});
    if (arg.starts_with("--") && arg.size() > 2) {
      const usize eq = arg.find('=');
      const std::string_view name =
          std::string_view(arg).substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      usize index = table.size();
      for (usize k = 0; k < table.size() && index == table.size(); ++k) {
        if (table[k].long_name.empty()) continue;
        if (table[k].long_name == name) index = k;
        for (std::string_view a : table[k].aliases)
          if (a == name) index = k;
      }
      if (index == table.size())
        return std::unexpected(rejected(program, fmt::format("unexpected argument '{}' found", arg)));
      const OptionSpec& o = table[index];
      std::string_view value;
      if (!o.takes_value) {
        if (eq != std::string::npos) {
          return std::unexpected(
              rejected(program, fmt::format("unexpected value '{}' for '{}' found; no more were expected",
                                            arg.substr(eq + 1), option_text(o))));
        }
      } else if (eq != std::string::npos) {
        value = std::string_view(arg).substr(eq + 1);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        return std::unexpected(rejected(
            program, fmt::format("a value is required for '{}' but none was supplied", option_text(o))));
      }
      if (auto exit = give(index, value, value)) return std::unexpected(std::move(*exit));
      continue;
    }
    if (next_positional >= positionals.size())
      return std::unexpected(rejected(program, fmt::format("unexpected argument '{}' found", arg)));
    if (auto exit = give(positionals[next_positional++], arg, arg)) return std::unexpected(std::move(*exit));
  }
  for (usize i = 0; i < table.size(); ++i)
    if (!seen[i] && table[i].default_text) (void)table[i].apply(config, *table[i].default_text);

  if (config.server_flag) config.server_addr = *std::exchange(config.server_flag, std::nullopt);
  if (config.name_flag) config.player_name = *std::exchange(config.name_flag, std::nullopt);
  return config;
}

std::expected<game::Team, std::string> parse_team(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower == "red") return game::Team::Red;
  if (lower == "blue") return game::Team::Blue;
  if (lower == "spec" || lower == "spectator") return game::Team::Spectator;
  return std::unexpected(std::string("must be 'red', 'blue', or 'spec'"));
}

std::expected<DebugCamMode, std::string> parse_debug_cam(std::string_view text) {
  if (text == "first" || text == "fp") return DebugCamMode::First;
  if (text == "above" || text == "top" || text == "topdown") return DebugCamMode::Above;
  if (text == "behind" || text == "third" || text == "tp") return DebugCamMode::Behind;
  if (text == "side") return DebugCamMode::Side;
  return std::unexpected(std::string("must be one of: first, above, behind, side"));
}

namespace {
std::optional<u32> plain_u32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (c < '0' || c > '9') return std::nullopt;
  u32 value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() &&
         (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
    text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}
}  // namespace

std::expected<u32, std::string> parse_mr_rounds(std::string_view text) {
  const auto value = plain_u32(text);
  if (!value) return std::unexpected(fmt::format("must be a positive integer, got '{}'", text));
  if (*value == 0)
    return std::unexpected(
        std::string("must be >= 1 (MR-N = 2·N regulation rounds; MR0 is a zero-round match)"));
  return *value;
}

std::expected<std::pair<u32, u32>, std::string> parse_resolution(std::string_view text) {
  const usize x = text.find_first_of("xX");
  if (x == std::string_view::npos)
    return std::unexpected(std::string("expected WIDTHxHEIGHT, e.g. 1280x720"));
  const std::string_view width_text = text.substr(0, x);
  const std::string_view height_text = text.substr(x + 1);
  const auto width = plain_u32(trim_blanks(width_text));
  if (!width) return std::unexpected(fmt::format("bad width '{}'", width_text));
  const auto height = plain_u32(trim_blanks(height_text));
  if (!height) return std::unexpected(fmt::format("bad height '{}'", height_text));
  if (*width == 0 || *height == 0) return std::unexpected(std::string("width and height must be > 0"));
  return std::pair{*width, *height};
}

}  // namespace varlen::client
