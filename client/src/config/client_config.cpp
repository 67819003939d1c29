// The command line: the option table (one row per field, in declaration order), the parser over
// it, the help and version texts, and the record's debug text.
#include "client/config/client_config.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <fmt/format.h>

#include "client/config/settings.hpp"
#include "game/json.hpp"
#include "game/protocol/player_name.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/utf8.hpp"

#ifndef VARLEN_DEFAULT_UPDATE_URL
#error "the default of --update-url is a build setting (client/CMakeLists.txt)"
#endif

namespace varlen::client {

namespace client_config_cpp {

constexpr std::string_view kProgram = "varlen";
constexpr std::string_view kVersion = "0.1.0";
constexpr std::string_view kUsage = "Usage: varlen [OPTIONS] [SERVER_ADDR] [PLAYER_NAME]";
constexpr std::string_view kDefaultServer = "127.0.0.1:27015";

using Result = std::optional<std::string>;  // the reader's reason on refusal

// ---- Generic value readers ----------------------------------------------------------------------

std::expected<std::string, std::string> read_text(std::string_view text) { return std::string(text); }

// Goes through std::string, so the bytes of the argument are kept as given and this reader refuses
// nothing.
std::expected<std::filesystem::path, std::string> read_path(std::string_view text) {
  return std::filesystem::path(std::string(text));
}

std::expected<f32, std::string> read_f32(std::string_view text) {
  std::string_view body = text;
  // A sign is allowed in front of a number, not in front of another sign.
  if (!body.empty() && body[0] == '+') body.remove_prefix(1);
  // from_chars takes a leading minus but no plus, so the plus was removed above. The check on
  // text[0] refuses +-1, which would otherwise read as -1.
  if (body.empty() || body[0] == '+' || (body[0] == '-' && text[0] == '+'))
    return std::unexpected(std::string("invalid float literal"));
  f32 value = 0.0f;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  // Tested before the range error, so 1e50x is refused for its tail while 1e50 goes on to the
  // branch below.
  if (end != body.data() + body.size()) return std::unexpected(std::string("invalid float literal"));
  if (ec == std::errc::result_out_of_range) {
    // A well-formed number beyond the f32 range: the nearest value, infinity or zero.
    return static_cast<f32>(std::strtod(std::string(body).c_str(), nullptr));
  }
  if (ec != std::errc()) return std::unexpected(std::string("invalid float literal"));
  return value;
}

// A decimal integer from 0 to `max`, an optional sign in front.
std::expected<u64, std::string> read_unsigned(std::string_view text, u64 max) {
  if (text.empty()) return std::unexpected(std::string("cannot parse integer from empty string"));
  std::string_view digits = text;
  // The sign is only recorded here, so -0 reads as 0 while -5 is refused further down as outside
  // the range.
  const bool negative = digits[0] == '-';
  if (digits[0] == '+' || digits[0] == '-') digits.remove_prefix(1);
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::unexpected(std::string("invalid digit found in string"));
  // Only digits are left, so from_chars can fail here just by overflow: 18446744073709551616 is
  // one above the u64 limit and gets the "too large" message.
  u64 value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size())
    return std::unexpected(std::string(negative ? "number too small to fit in target type"
                                                : "number too large to fit in target type"));
  if (negative && value != 0) return std::unexpected(fmt::format("-{} is not in 0..={}", value, max));
  // For a u16 option, 70000 fits u64 and stops here with "70000 is not in 0..=65535".
  if (value > max) return std::unexpected(fmt::format("{} is not in 0..={}", value, max));
  return value;
}

// The type's own maximum is the bound, which is why the cast below cannot lose bits. Negative
// values are refused whatever T is.
template <class T>
std::expected<T, std::string> read_integer(std::string_view text) {
  auto v = read_unsigned(text, std::numeric_limits<T>::max());
  if (!v) return std::unexpected(std::move(v).error());
  return static_cast<T>(*v);
}

// ---- Debug text of values --------------------------------------------------------------------------

void show(std::string& out, const std::string& v) { out += game::json::Value::string(v).dump(); }
// A plain overload wins over the integral template below, so a bool prints as a word and not as a
// number.
void show(std::string& out, bool v) { out += v ? "true" : "false"; }
void show(std::string& out, f32 v) { out += game::json::Value::floating32(v).dump(); }
template <class T>
requires std::is_integral_v<T>
void show(std::string& out, T v) { out += fmt::format("{}", v); }
void show(std::string& out, game::Team v) { out += game::team_name(v); }
void show(std::string& out, DebugCamMode v) { out += debug_cam_mode_name(v); }
void show(std::string& out, const std::filesystem::path& v) { show(out, v.string()); }
void show(std::string& out, const std::pair<u32, u32>& v) {
  out += fmt::format("({}, {})", v.first, v.second);
}
// The call for the inner value resolves against overloads declared above this template, so a show
// for a new built-in or standard type belongs before it.
template <class T>
void show(std::string& out, const std::optional<T>& v) {
  if (!v) {
    out += "None";
    return;
  }
  out += "Some(";
  show(out, *v);
  out += ')';
}

// ---- The option table --------------------------------------------------------------------------------

enum class ValueKind : u8 {
  // Takes no value; apply is called with empty text.
  Flag,
  Text,   // must be valid UTF-8
  Bytes,  // a path: any bytes
};

// One row ties a configuration field to its command line names, its help and the two functions
// that write and print it. Help, parsing and debug text all walk these rows, so a field is
// described in a single place.
struct OptionSpec {
  // Must be unique: ArgumentReader::given looks rows up by it, and debug prints it.
  std::string_view field;
  std::string_view long_name;  // without the dashes; empty for a positional value
  std::string_view alias;
  std::string_view help;
  // Kept as text and read by the same apply as a typed value, so a bad default is reported like a
  // bad argument. Without one, the field keeps the value that ClientConfig starts with.
  std::optional<std::string_view> default_text;
  ValueKind kind;
  // The sense is the reverse of a success flag: nullopt means the value was stored, a string is
  // the reason it was refused.
  Result (*apply)(ClientConfig&, std::string_view);
  void (*show)(std::string&, const ClientConfig&);
};

// Member and Read are template arguments, so each field gets its own plain function whose address
// fits the table. The member is written only after Read succeeds, so a refusal leaves config as it
// was.
template <auto Member, auto Read>
Result apply_value(ClientConfig& config, std::string_view text) {
  auto value = Read(text);
  if (!value) return std::move(value).error();
  config.*Member = std::move(*value);
  return std::nullopt;
}

// Ignores its text and can only set the field to true; there is no command line form that turns a
// flag off.
template <auto Member>
Result apply_flag(ClientConfig& config, std::string_view) {
  config.*Member = true;
  return std::nullopt;
}

template <auto Member>
void show_member(std::string& out, const ClientConfig& config) {
  show(out, config.*Member);
}

struct Names {
  std::string_view field;
  std::string_view long_name;
  std::string_view alias = {};
};

// Builds the row of an option that takes a value. What Read returns must be assignable to the
// member; an optional member such as server_flag takes the plain text as its content.
template <auto Member, auto Read, ValueKind Kind = ValueKind::Text>
constexpr OptionSpec value(Names names, std::string_view help,
                           std::optional<std::string_view> default_text = {}) {
  return {
      names.field,         names.long_name, names.alias, help, default_text, Kind, &apply_value<Member, Read>,
      &show_member<Member>};
}

template <auto Member>
constexpr OptionSpec text(Names names, std::string_view help,
                          std::optional<std::string_view> default_text = {}) {
  return value<Member, &read_text>(names, help, default_text);
}

template <auto Member>
constexpr OptionSpec flag(Names names, std::string_view help) {
  return {names.field, names.long_name, names.alias,         help,
          {},          ValueKind::Flag, &apply_flag<Member>, &show_member<Member>};
}

using C = ClientConfig;

// Readers as constant function pointers, the form in which value takes them as a template
// argument. The integer ones differ only in the upper limit they accept.
constexpr auto kReadF32 = &read_f32;
constexpr auto kReadU16 = &read_integer<u16>;
constexpr auto kReadU32 = &read_integer<u32>;
constexpr auto kReadU64 = &read_integer<u64>;
constexpr auto kReadUsize = &read_integer<usize>;

// Row order matters: positional values fill the rows without a long name from top to bottom, so
// server_addr must stay ahead of player_name, and help and debug text follow the same order. The
// array length is kClientConfigFieldCount. A row too many does not compile, but a row too few
// leaves an empty last row, which has no long name, counts as positional and holds null functions,
// so the constant and the rows must change together.
const std::array<OptionSpec, kClientConfigFieldCount> kOptions{{
    text<&C::server_addr>(
        {"server_addr", ""},
        "Server address (IP:port). Accepted positionally (`varlen 192.0.2.10:27015`) or via "
        "`--server`; the flag wins when both are present (reconciled in `from_args`)",
        kDefaultServer),
    text<&C::server_flag>({"server_flag", "server"},
                          "`--server <addr>` override for `server_addr`. The deterministic test harness and "
                          "`host_map` always launch with the flag form; the positional above stays for the "
                          "documented manual dev run"),
    text<&C::player_name>(
        {"player_name", ""},
        "Player name. Positional (`varlen <addr> Name`) or via `--name`; the flag wins when "
        "both are present",
        "Player"),
    text<&C::name_flag>({"name_flag", "name"},
                        "`--name <player>` override for `player_name` (same flag-wins reconciliation as "
                        "`--server`)"),
    value<&C::preferred_team, &parse_team>({"preferred_team", "team"}, "Preferred team (red, blue, or spec)",
                                           "spec"),
    text<&C::test_scenario>({"test_scenario", "test-scenario"}, "Run a specific test scenario"),
    text<&C::test_role>({"test_role", "test-role"}, R"(Test role (e.g. "attacker", "defender"))"),
    flag<&C::exit_on_complete>({"exit_on_complete", "exit-on-complete"},
                               "Exit the game once the test scenario completes"),
    value<&C::exit_after, kReadF32>({"exit_after", "exit-after"}, "Exit the game after N seconds"),
    text<&C::map_path>({"map_path", "map"}, "Map path (.glb)", ""),
    value<&C::screenshot_interval, kReadF32>({"screenshot_interval", "screenshot-interval"},
                                             "Save a screenshot every N seconds", "0"),
    text<&C::debug_output_dir>({"debug_output_dir", "debug-output-dir"},
                               "Directory for debug output (screenshots, logs)", "debug_output"),
    flag<&C::debug_verbose>({"debug_verbose", "debug-verbose"}, "Enable verbose debug logging"),
    value<&C::starting_money, kReadU32>({"starting_money", "starting-money", "money"},
                                        "Starting money for the player"),
    text<&C::crosshair_preset>({"crosshair_preset", "crosshair-preset"}, "Crosshair preset name"),
    value<&C::debug_cam, &parse_debug_cam_mode>({"debug_cam", "debug-cam"},
                                                "Debug camera mode (first, above, behind, side)", "first"),
    flag<&C::background_window>({"background_window", "background-window", "bg"},
                                "Run with a background window (for bot instances)"),
    flag<&C::no_sound>({"no_sound", "no-sound"}, "Disable all audio playback"),
    value<&C::master_volume_override, kReadF32>(
        {"master_volume_override", "master-volume-override", "master-volume"},
        "Override master volume [0, 1]"),
    flag<&C::fullscreen>({"fullscreen", "fullscreen"}, "Run in fullscreen mode"),
    flag<&C::permanent_scoreboard>({"permanent_scoreboard", "permanent-scoreboard"},
                                   "Keep the scoreboard visible permanently"),
    value<&C::host_map, &read_path, ValueKind::Bytes>({"host_map", "host-map"},
                                                      "Host a .blend or .glb locally"),
    flag<&C::host_map_skip_bake>({"host_map_skip_bake", "skip-bake"},
                                 "Skip Cycles lightmap bake during --host-map"),
    flag<&C::host_map_fast_bake>({"host_map_fast_bake", "fast-bake"}, "1-sample Cycles bake (noisy preview)"),
    value<&C::host_map_bake_workers, kReadUsize>({"host_map_bake_workers", "bake-workers"},
                                                 "Cap parallel bake at N CPU workers"),
    flag<&C::host_map_no_bake_gpu>({"host_map_no_bake_gpu", "no-bake-gpu"},
                                   "Disable GPU acceleration for the Cycles bake"),
    flag<&C::capture_ibl>({"capture_ibl", "capture-ibl"}, "Capture IBL cubemaps and exit"),
    flag<&C::capture_ibl_equirect>(
        {"capture_ibl_equirect", "capture-ibl-equirect"},
        "Also stitch a 2048×1024 equirect JPEG preview per probe during `--capture-ibl`. Off by default — "
        "the "
        "file is authoring-only (Blender world-env preview) and ~6× larger than the 6 cube faces combined"),
    flag<&C::debug_ibl>({"debug_ibl", "debug-ibl"}, "Spawn a debug chrome ball to verify IBL"),
    value<&C::host_map_port, kReadU16>({"host_map_port", "host-port"},
                                       "Override the port for the embedded host-map server"),
    value<&C::host_map_bots, kReadU32>({"host_map_bots", "host-bots"},
                                       "Spawn N bot opponents on the hosted map", "0"),
    value<&C::host_map_mr_rounds, &parse_mr_rounds>(
        {"host_map_mr_rounds", "host-mr-rounds"},
        "Override the embedded host-map server's MR round format (MR-N → regulation 2·N rounds, first to "
        "N+1, "
        "halftime after N). Default is the server's MR12; drop to e.g. `--host-mr-rounds 1` (first to 2) to "
        "reach the post-match map vote in a couple of rounds"),
    text<&C::net_sim>({"net_sim", "net-sim"}, "Enable network simulation profile"),
    value<&C::net_sim_seed, kReadU64>({"net_sim_seed", "net-sim-seed"},
                                      "Seed for network simulation randomness"),
    value<&C::net_drop, kReadF32>({"net_drop", "net-drop"}, "Override net-sim packet drop rate [0, 1]"),
    value<&C::net_latency_ms, kReadF32>({"net_latency_ms", "net-latency-ms"},
                                        "Override net-sim base latency in ms"),
    value<&C::client_id_override, &parse_client_id>({"client_id_override", "client-id-override", "client-id"},
                                                    "Override the client's unique identity"),
    text<&C::mac_override>(
        {"mac_override", "mac"},
        "Override the machine MAC sent on Connect. Real clients read the primary-NIC MAC "
        "(`network_client::machine_mac`); this override lets the test harness present several DISTINCT "
        "machine "
        "identities from a single box, which is required now that MAC is the primary identity anchor "
        "(server/src/clients) — every local client would otherwise share one NIC MAC and collapse into one "
        "player"),
    flag<&C::net_sim_trace>({"net_sim_trace", "net-sim-trace"}, "Print detailed network simulation traces"),
    flag<&C::debug_cylinder_players>({"debug_cylinder_players", "debug-cylinder-players"},
                                     "Render players as debug cylinders"),
    flag<&C::debug_pose_gizmo>(
        {"debug_pose_gizmo", "debug-pose-gizmo"},
        "Draw a facing/aim gizmo on every remote character: a long YELLOW arrow along the aim direction "
        "(shows "
        "look up/down/left/right) and a short CYAN arrow along the body facing (shows turn/strafe). Makes "
        "third-person pose unambiguous in screenshots (used by the pose_matrix E2E)"),
    flag<&C::list_scenarios>({"list_scenarios", "list-scenarios"}, "List available test scenarios and exit"),
    flag<&C::print_version>(
        {"print_version", "print-version"},
        "Print the baked `GAME_VERSION` and exit. `scripts/build_distro.sh` reads it out of the freshly "
        "built "
        "binary to stamp the published manifest, so the client can compare hashes without the build script "
        "having to recompute one"),
    text<&C::update_url>({"update_url", "update-url"},
                         "Base URL the self-updater fetches the build manifest and zip from. Defaults to the "
                         "public site; override to test against a staging host",
                         VARLEN_DEFAULT_UPDATE_URL),
    text<&C::update_ca_file>({"update_ca_file", "update-ca-file"},
                             "PEM file of extra certificate authorities the self-updater trusts besides the "
                             "system's, for a staging or loopback download site",
                             ""),
    value<&C::resolution_override, &parse_resolution>(
        {"resolution_override", "resolution"},
        "Override the window resolution, e.g. `--resolution 1280x720`. Wins over the saved "
        "`settings.resolution` and forces a windowed (non-borderless) window at that size. Spawned bot "
        "clients "
        "use a tiny value so they stay out of the way; you can pass any size"),
    flag<&C::observer>(
        {"observer", "observer"},
        "Join as a non-participating observer running the automated camera director — cycles POV "
        "across ALL players (both teams), auto-cutting to the action, so you can watch a full "
        "match render without playing. Combine with `--host-map <map> --host-bots 10` to watch a "
        "bot 5v5"),
}};

bool is_positional(const OptionSpec& spec) { return spec.long_name.empty(); }

// The value name: the field in capitals.
std::string value_name(const OptionSpec& spec) {
  // Made from the field and not from the option, so the port option is shown as --host-port
  // <HOST_MAP_PORT>. Underscores stay as they are.
  std::string name(spec.field);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; });
  return name;
}

// How messages name an option: "--team <PREFERRED_TEAM>", "--fullscreen", "[SERVER_ADDR]".
std::string display_name(const OptionSpec& spec) {
  if (is_positional(spec)) return fmt::format("[{}]", value_name(spec));
  if (spec.kind == ValueKind::Flag) return fmt::format("--{}", spec.long_name);
  return fmt::format("--{} <{}>", spec.long_name, value_name(spec));
}

// Matches whole names only, without dashes. An argument such as --=x arrives with an empty name,
// and the tests for positional rows and empty aliases keep it from matching those. The pointer
// leads into kOptions, which mark_given relies on.
const OptionSpec* find_option(std::string_view name) {
  for (const OptionSpec& spec : kOptions)
    if (!is_positional(spec) && (spec.long_name == name || (!spec.alias.empty() && spec.alias == name)))
      return &spec;
  return nullptr;
}

// Refusals share this shape: status 2, nothing for stdout, and the message followed by the usage
// line for stderr.
CommandLineExit rejected(std::string_view message) {
  return {2, "", fmt::format("error: {}\n\n{}\n\nFor more information, try '--help'.\n", message, kUsage)};
}

// Arguments may hold bytes that are not UTF-8, and this makes them printable inside a message.
std::string quoted(std::string_view text) { return torvu::utf8::to_lossy(text); }

// Terminal columns of UTF-8 text: one per character (the help texts hold no wide characters).
usize columns_of(std::string_view text) {
  // Continuation bytes have the top bits 10 and are left out, so 2048×1024 counts 9 columns though
  // it takes 10 bytes.
  return static_cast<usize>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Checks and applies one value; the refusal's process exit otherwise.
std::optional<CommandLineExit> take_value(ClientConfig& config, const OptionSpec& spec,
                                          std::string_view text) {
  // Paths are exempt, since a file name may hold any bytes; text values are refused before their
  // reader sees them.
  if (spec.kind == ValueKind::Text && !torvu::utf8::is_valid(text))
    return rejected("invalid UTF-8 was detected in one or more arguments");
  if (Result refused = spec.apply(config, text))
    return rejected(
        fmt::format("invalid value '{}' for '{}': {}", quoted(text), display_name(spec), *refused));
  return std::nullopt;
}

}  // namespace client_config_cpp

namespace ccfg = client_config_cpp;

std::string_view debug_cam_mode_name(DebugCamMode mode) {
  switch (mode) {
    case DebugCamMode::First:
      return "First";
    case DebugCamMode::Above:
      return "Above";
    case DebugCamMode::Behind:
      return "Behind";
    case DebugCamMode::Side:
      return "Side";
  }
  return "?";
}

std::string_view command_line_usage() { return ccfg::kUsage; }

usize help_width() {
  winsize size{};
  // The call fails when stdout is no terminal, as in a pipe, and a terminal can report 0 columns;
  // both fall back to 80.
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

std::string command_line_help() { return command_line_help(help_width()); }

// Lays out both sections from kOptions: a heading per option, then its description filled to the
// width. Taking the width as a parameter keeps the text independent of the terminal.
std::string command_line_help(usize width) {
  using ccfg::OptionSpec;
  constexpr usize kIndent = 10;
  // Descriptions keep at least this many columns, however narrow the terminal.
  const usize columns = std::max<usize>(width, kIndent + 30);
  std::string out = fmt::format("{}\n\nArguments:\n", ccfg::kUsage);
  // Words filled into lines of at most `columns`, each line indented.
  auto paragraph = [&](std::string_view text) {
    usize at = 0;  // column of the current line's end, 0 before its first word
    for (usize i = 0; i < text.size();) {
      const usize start = text.find_first_not_of(' ', i);
      if (start == std::string_view::npos) break;
      const usize end = std::min(text.find(' ', start), text.size());
      const std::string_view word = text.substr(start, end - start);
      const usize length = ccfg::columns_of(word);
      // The 1 is the space before the word. With 80 columns and at = 70, a 9-column word ends
      // exactly at 80 and stays, while a 10-column one moves to the next line. With at = 0 no
      // break is made, so a word wider than the line gets a line of its own and is left whole.
      if (at > 0 && at + 1 + length > columns) {
        out += '\n';
        at = 0;
      }
      if (at == 0) {
        out.append(kIndent, ' ');
        at = kIndent;
      } else {
        out += ' ';
        ++at;
      }
      out += word;
      at += length;
      i = end;
    }
    out += '\n';
  };
  auto entry = [&](std::string_view head, const OptionSpec& spec) {
    out += fmt::format("  {}\n", head);
    std::string text(spec.help);
    if (spec.default_text) text += fmt::format(" [default: {}]", *spec.default_text);
    if (!spec.alias.empty()) text += fmt::format(" [aliases: --{}]", spec.alias);
    paragraph(text);
  };
  for (const OptionSpec& spec : ccfg::kOptions)
    if (ccfg::is_positional(spec)) entry(ccfg::display_name(spec), spec);
  out += "\nOptions:\n";
  // The 4 extra spaces, on top of the 2 from entry, put the long names in the same column as
  // --help in the -h line below.
  for (const OptionSpec& spec : ccfg::kOptions)
    if (!ccfg::is_positional(spec)) entry(fmt::format("    {}", ccfg::display_name(spec)), spec);
  // These two are not rows of the table; ArgumentReader answers them itself, so they are listed by
  // hand.
  out += "  -h, --help\n          Print help\n";
  out += "  -V, --version\n          Print version\n";
  return out;
}

namespace client_config_cpp {

CommandLineExit help_exit() { return {0, command_line_help(), ""}; }
CommandLineExit version_exit() { return {0, fmt::format("{} {}\n", kProgram, kVersion), ""}; }

// One reading of a command line into a configuration: each option and positional value applied
// as it comes, then the defaults of those not given. Each step answers the process exit it asks
// for (help, version, a refusal), none to go on.
class ArgumentReader {
 public:
  // Collects the positional rows in table order. The reader keeps a view of args and a reference
  // to config, so both must outlive it.
  ArgumentReader(std::span<const std::string> args, ClientConfig& config) : args_(args), config_(config) {
    for (const OptionSpec& spec : kOptions)
      if (is_positional(spec)) positionals_.push_back(&spec);
  }

  std::optional<CommandLineExit> read() {
    // Set by the first --, after which everything is positional, even --name or another --.
    bool options_ended = false;
    for (usize i = 0; i < args_.size(); ++i) {
      const std::string& arg = args_[i];
      if (!options_ended && arg == "--") {
        options_ended = true;
        continue;
      }
      std::optional<CommandLineExit> exit;
      // A lone - and an empty string fall through to the positional branch. The short options are
      // -h and -V, compared whole, so -hV is unexpected.
      if (!options_ended && arg.starts_with("--"))
        exit = long_option(i);
      else if (!options_ended && arg.size() > 1 && arg[0] == '-')
        exit = arg == "-h" ? help_exit() : arg == "-V" ? version_exit() : unexpected(arg);
      else
        exit = positional(arg);
      // The first exit ends the reading, so --help ahead of a bad argument prints the help, and
      // behind it the refusal wins.
      if (exit) return exit;
    }
    return defaults();
  }

  // Whether the option of configuration field `field` was on the command line.
  bool given(std::string_view field) const {
    // given_ runs parallel to kOptions, one entry per row. A field name that matches no row
    // answers false.
    for (usize i = 0; i < kOptions.size(); ++i)
      if (kOptions[i].field == field) return given_[i];
    return false;
  }

 private:
  static CommandLineExit unexpected(std::string_view arg) {
    return rejected(fmt::format("unexpected argument '{}' found", quoted(arg)));
  }

  // Marks the option given; a refusal when it already was.
  std::optional<CommandLineExit> mark_given(const OptionSpec& spec) {
    // The pointer difference is the row number only while spec refers to an element of kOptions
    // itself; a copy of the row would give a meaningless index.
    const usize index = static_cast<usize>(&spec - kOptions.data());
    if (given_[index])
      return rejected(fmt::format("the argument '{}' cannot be used multiple times", display_name(spec)));
    given_[index] = true;
    return std::nullopt;
  }

  // `--name`, `--name=value` or `--name value` at `i`, which moves past a separate value.
  std::optional<CommandLineExit> long_option(usize& i) {
    const std::string& arg = args_[i];
    const usize eq = arg.find('=');
    // For --team=red, eq is 6 and the name is the 4 characters from position 2. The argument
    // starts with --, so eq is at least 2 and the count cannot wrap.
    const std::string_view name = std::string_view(arg).substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
    // help and version are not in the table, so --help=x goes on to find_option and ends as
    // unexpected.
    if (eq == std::string::npos && name == "help") return help_exit();
    if (eq == std::string::npos && name == "version") return version_exit();
    const OptionSpec* spec = find_option(name);
    if (spec == nullptr) return unexpected(arg);
    // An alias leads to the same row as the long name, so --money 5 --starting-money 6 is refused
    // as a repeat. The row is marked before the value is read.
    if (auto twice = mark_given(*spec)) return twice;
    if (spec->kind == ValueKind::Flag) {
      if (eq != std::string::npos)
        return rejected(fmt::format("unexpected value '{}' for '{}' found; no more were expected",
                                    quoted(std::string_view(arg).substr(eq + 1)), display_name(*spec)));
      spec->apply(config_, "");
      return std::nullopt;
    }
    // A separate value may be empty or a lone -, but otherwise may not start with a dash. A
    // negative number thus needs the = form, as in --net-latency-ms=-5.
    std::string_view text;
    if (eq != std::string::npos) {
      text = std::string_view(arg).substr(eq + 1);
    } else if (i + 1 < args_.size() && !(args_[i + 1].size() > 1 && args_[i + 1][0] == '-')) {
      // i is the loop counter of read, so advancing it here keeps the value from being read again
      // as a positional.
      text = args_[++i];
    } else {
      return rejected(fmt::format("a value is required for '{}' but none was supplied", display_name(*spec)));
    }
    return take_value(config_, *spec, text);
  }

  // The next positional value; a refusal when all have been given.
  std::optional<CommandLineExit> positional(const std::string& arg) {
    if (next_positional_ == positionals_.size()) return unexpected(arg);
    const OptionSpec& spec = *positionals_[next_positional_++];
    // Marked directly, as moving next_positional_ on already rules out a repeat.
    given_[static_cast<usize>(&spec - kOptions.data())] = true;
    return take_value(config_, spec, arg);
  }

  // Runs after all arguments, so a default cannot replace a given value. Defaults pass through
  // take_value too, with the same checks.
  std::optional<CommandLineExit> defaults() {
    for (usize i = 0; i < kOptions.size(); ++i) {
      const OptionSpec& spec = kOptions[i];
      if (given_[i] || !spec.default_text) continue;
      if (auto refused = take_value(config_, spec, *spec.default_text)) return refused;
    }
    return std::nullopt;
  }

  std::span<const std::string> args_;
  ClientConfig& config_;
  std::array<bool, kClientConfigFieldCount> given_{};
  std::vector<const OptionSpec*> positionals_;
  usize next_positional_ = 0;
};

}  // namespace client_config_cpp

// Reads everything into a fresh configuration, then merges the flag forms into it. Callers get
// either a complete configuration or the exit to perform; nothing is printed here.
std::expected<ClientConfig, CommandLineExit> parse_command_line(std::span<const std::string> args) {
  ClientConfig config;
  ccfg::ArgumentReader reader(args, config);
  if (std::optional<CommandLineExit> exit = reader.read()) return std::unexpected(std::move(*exit));
  // Asked of the reader and not of the values, since a default fills server_addr as well. Either
  // form counts as given.
  config.server_addr_given = reader.given("server_addr") || reader.given("server_flag");
  config.player_name_given = reader.given("player_name") || reader.given("name_flag");
  // The flag forms win over the positional values.
  if (config.server_flag) config.server_addr = *std::exchange(config.server_flag, std::nullopt);
  // exchange empties the flag field as its value moves, so the result is held in one place: Bob as
  // positional with --name Ann gives player_name Ann and name_flag None.
  if (config.name_flag) config.player_name = *std::exchange(config.name_flag, std::nullopt);
  return config;
}

void ClientConfig::require_host_map_for_host_options() const {
  if (host_map) return;
  if (host_map_port)
    torvu::panic("--host-port requires --host-map (it overrides the port of the embedded host-map server)");
  // The table gives host_map_bots a default of 0, so --host-bots 0 looks the same as no option and
  // passes without a map.
  if (host_map_bots != 0)
    torvu::panic("--host-bots requires --host-map (bots join the embedded host-map server)");
}

ClientConfig ClientConfig::from_args(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  auto config = parse_command_line(args);
  if (!config) {
    // Nothing else has started yet: print and end here.
    std::fwrite(config.error().out.data(), 1, config.error().out.size(), stdout);
    std::fwrite(config.error().err.data(), 1, config.error().err.size(), stderr);
    // _Exit need not flush stdio buffers and runs no exit handlers, so without these two calls the
    // text could be lost.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(config.error().status);
  }
  // Done before the configuration is returned, so the caller of a scenario run goes on with
  // settings writes already disabled.
  if (config->test_scenario) disable_settings_writes();
  return std::move(*config);
}

// player_name holds the table default when no name was given, so its content cannot tell whether
// to use the saved one; player_name_given does. Either choice is sanitized.
std::string run_player_name(const ClientConfig& config, std::string_view saved_name) {
  return game::protocol::sanitize_player_name(config.player_name_given ? std::string_view(config.player_name)
                                                                       : saved_name);
}

// Prints the rows of kOptions in order, so fields outside the table, such as server_addr_given, do
// not appear. A set optional shows as Some("attacker") and an unset one as None.
std::string ClientConfig::debug() const {
  std::string out = "ClientConfig { ";
  for (usize i = 0; i < ccfg::kOptions.size(); ++i) {
    if (i > 0) out += ", ";
    out += ccfg::kOptions[i].field;
    out += ": ";
    ccfg::kOptions[i].show(out, *this);
  }
  out += " }";
  return out;
}

}  // namespace varlen::client
