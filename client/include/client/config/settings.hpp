#pragma once

// The player's persisted settings: the record `GameSettings` kept in `settings.json` in the working
// directory, its value records and display choices, its load (with the repair of a damaged or
// outdated file, the client-id check and the pruning of stale entries) and its save, and the
// early export of the chosen sound devices to the environment.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/config/crosshair_config.hpp"
#include "client/config/key_bindings.hpp"
#include "game/axis.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

using game::u16;
using game::u64;

// ---- Display choices ---------------------------------------------------------------------------

enum class WindowMode : u8 { Windowed, Borderless, Exclusive };
enum class VsyncMode : u8 { Off, On, Adaptive };
// Which rank the main menu and career page show (`shown_rank`, local_stats.hpp).
enum class HomeRankMode : u8 { Auto, Competitive, Casual };

// The variant names: the JSON form and the text of log lines.
std::string_view window_mode_name(WindowMode mode);
std::string_view vsync_mode_name(VsyncMode mode);
std::string_view home_rank_mode_name(HomeRankMode mode);

// ---- Value records -----------------------------------------------------------------------------

// A remembered server. Addresses are compared as exact bytes.
struct ServerEntry {
  std::string address;              // host and port joined by a colon, as connected to
  std::optional<std::string> name;  // display name; entries the program adds have none

  friend bool operator==(const ServerEntry&, const ServerEntry&) = default;
  std::string debug() const;
};

// The local player's setting for one other player's voice.
struct PlayerVoiceOverride {
  bool muted = false;
  f32 volume = 1.0f;  // on top of the teammate or enemy voice volume

  friend bool operator==(const PlayerVoiceOverride&, const PlayerVoiceOverride&) = default;
  std::string debug() const;
};

// Keyed by the other players' client ids (not their per-connection numbers). Written in key order.
using VoiceOverrides = std::map<std::string, PlayerVoiceOverride, std::less<>>;
// Client ids marked for a kick vote, oldest first, each once.
using KickList = std::vector<std::string>;
// Width, then height.
using Size = std::pair<u32, u32>;
using Rgb = std::array<u8, 3>;

inline constexpr usize kMaxRecentServers = 5;
inline constexpr usize kVoiceOverrideCap = 500;
// The match-event handlers keep the newest 256 marks; the load applies the same cap.
inline constexpr usize kKickListCap = 256;
inline constexpr u16 kDefaultServerPort = 27015;

// The address text with ":27015" appended when it has no colon.
std::string with_default_port(std::string_view address);

// clamp(volume, 0, 2), rounded to a multiple of 0.01 (half away from zero), then exactly 1.0
// within 0.05 of it.
f32 settle_voice_volume(f32 volume);

// Drops the oldest marks beyond the newest 256; returns how many.
usize cap_kick_list(KickList& kicks);

// ---- The record ----------------------------------------------------------------------------------

// 85 fields in declaration order, which is the order of the keys in the file and of the values in
// its array form. The member initialisers are the record default, except `client_id`, which
// `make_default` generates.
struct GameSettings {
  // Controls and display.
  f32 mouse_sensitivity = 2.0f;
  u32 mouse_dpi = 800;
  bool invert_y = false;
  game::Degrees fov{90.0f};
  Size resolution{1920, 1080};
  WindowMode window_mode = WindowMode::Borderless;
  HomeRankMode home_rank_mode = HomeRankMode::Auto;
  std::optional<u32> monitor_index;
  u32 fps_cap = 1000;
  VsyncMode vsync = VsyncMode::Off;
  bool fxaa = true;
  // Colour grading (factors, 1.0 leaves the picture unchanged) and player outlines.
  f32 world_saturation = 1.0f;
  f32 world_brightness = 1.0f;
  f32 player_saturation = 1.0f;
  f32 player_brightness = 1.0f;
  bool ally_outline_enabled = false;
  bool enemy_outline_enabled = false;
  Rgb ally_outline_color{60, 200, 60};
  Rgb enemy_outline_color{255, 80, 80};
  f32 outline_thickness_3d = 0.02f;
  // First-person weapon: centimetres along the view's right, up and forward axes; degrees.
  f32 viewmodel_offset_right_cm = -0.5f;
  f32 viewmodel_offset_up_cm = -1.5f;
  f32 viewmodel_offset_forward_cm = 3.5f;
  game::Degrees viewmodel_tilt_degrees{0.0f};
  game::Degrees viewmodel_muzzle_lift_degrees{-2.9f};
  // Volume factors.
  f32 master_volume = 0.5f;
  f32 combat_volume = 1.0f;
  f32 explosion_volume = 1.0f;
  f32 ambience_volume = 1.0f;
  f32 movement_volume = 1.0f;
  f32 ui_volume = 1.0f;
  f32 tinnitus_volume = 1.0f;
  f32 reverb_volume = 1.0f;
  // Crosshair and heads-up display.
  CrosshairLoadout crosshair;
  f32 hud_scale = 1.0f;
  Rgba area_color{255, 220, 60, 255};
  // Identity and servers.
  std::string player_name = "Player";
  std::vector<ServerEntry> recent_servers;  // most recent first, at most 5, addresses distinct
  std::vector<ServerEntry> favorite_servers = {default_favorite_server()};  // in the order added
  std::string client_id;  // the key to the player's slot on servers: never logged
  // Key bindings.
  std::string key_forward = default_key_forward();
  std::string key_backward = default_key_backward();
  std::string key_left = default_key_left();
  std::string key_right = default_key_right();
  std::string key_jump = default_key_jump();
  std::string key_crouch = default_key_crouch();
  std::string key_walk = default_key_walk();
  std::string key_reload = default_key_reload();
  std::string key_inspect = default_key_inspect();
  std::string key_buy_menu = default_key_buy_menu();
  std::string key_chat = default_key_chat();
  std::string key_team_chat = default_key_team_chat();
  std::string key_scoreboard = default_key_scoreboard();
  std::string key_primary = default_key_primary();
  std::string key_pistol = default_key_pistol();
  std::string key_knife = default_key_knife();
  std::string key_flashbang = default_key_flashbang();
  std::string key_smoke = default_key_smoke();
  std::string key_he = default_key_he();
  std::string key_molotov = default_key_molotov();
  std::string key_bomb = default_key_bomb();
  std::string key_quick_switch = default_key_quick_switch();
  std::string key_drop = default_key_drop();
  std::string key_interact = default_key_interact();
  std::string key_offhand_modifier = default_key_offhand_modifier();
  std::string key_ready = default_key_ready();
  std::string key_team_switch = default_key_team_switch();
  std::string key_net_overlay = default_key_net_overlay();
  std::string key_area_overlay = default_key_area_overlay();
  std::string key_combat_overlay = default_key_combat_overlay();
  std::string key_perf_overlay = default_key_perf_overlay();
  std::string key_player_overlay = default_key_player_overlay();
  std::string key_server_overlay = default_key_server_overlay();
  std::string key_input_overlay = default_key_input_overlay();
  std::string key_ptt = default_key_ptt();
  // Voice chat and sound devices (none: the system's default device).
  std::optional<std::string> voice_input_device;
  std::optional<std::string> audio_output_device;
  f32 voice_input_gain = 1.0f;
  bool voice_auto_level = false;
  f32 voice_level_target_dbfs = -24.0f;
  f32 voice_level_halflife_s = 5.0f;
  f32 voice_teammate_volume = 1.0f;
  f32 voice_enemy_volume = 1.0f;
  // Per-player lists.
  VoiceOverrides voice_player_overrides;
  KickList kick_list;

  // The one favourite of the record default (a build setting).
  static ServerEntry default_favorite_server();

  // The record default with a freshly generated client id: two calls differ only in it.
  static GameSettings make_default();

  // Reads `settings.json` in the working directory, repairs and normalises it, and writes the
  // result back when something changed. Never fails; logs what it did (target "client::settings").
  static GameSettings load();
  // Writes the whole record to `settings.json` through a temporary file beside it (mode 0600),
  // flushed to disk and renamed over it, so that a crash leaves the old file or the new one.
  // Failures are logged and swallowed. Bot and scenario runs never write (`settings_writes_enabled`).
  void save() const;

  static bool is_valid_client_id(std::string_view text);

  // ---- Record rules of the menus and in-match controls (each caller saves afterwards) ----

  // Starting a connection: every entry with that address removed, a new one without a name in
  // front, at most five kept.
  void remember_recent_server(std::string_view address);
  // The server browser's favourite mark: removes the first entry with that address, else appends
  // one without a name. True when the server is a favourite afterwards.
  bool toggle_favorite_server(std::string_view address);
  // The browser's label: the favourite entry's name, else the recent entry's, when set.
  std::optional<std::string_view> server_label(std::string_view address) const;

  // Stores the settled volume for that player (the entry created with the defaults first), and
  // removes an unmuted entry left at 1.0. Returns the settled volume.
  f32 set_player_voice_volume(std::string_view client_id, f32 volume);
  // Flips the player's mute (the entry created first), removing an entry unmuted at 1.0. Returns
  // whether the player is muted afterwards.
  bool toggle_player_mute(std::string_view client_id);
  // The player's volume factor, 1.0 without an override (muted or not).
  f32 player_voice_volume(std::string_view client_id) const;
  // The factor on a speaker's voice: 0 when muted, the override's volume when unmuted, 1 without
  // an override or without a known client id.
  f32 voice_playback_factor(std::optional<std::string_view> client_id) const;

  // A kick-vote mark: appended once (a mark stays where it is until removed), the newest 256
  // kept. Returns false when the player was marked already.
  bool mark_for_kick(std::string_view client_id);
  // Returns whether there was a mark.
  bool unmark_for_kick(std::string_view client_id);

  // Every field by name in declaration order; the client id is shown as "<hidden>".
  std::string debug() const;

  friend bool operator==(const GameSettings&, const GameSettings&) = default;
};

inline constexpr usize kSettingsFieldCount = 85;

// Two 64-bit values from the system's random source as "%016x-%016x" (33 characters).
std::string generate_client_id();

// ---- Writes of bot and scenario runs -------------------------------------------------------------
//
// A hosted map with ten bots starts eleven processes in one folder; scenario runs start many
// more. Only the player's own run may write `settings.json`: a run with `--test-scenario` (noted
// by `ClientConfig::from_args`) or with the hosted-bot marker in its environment loads and repairs
// in memory, and each save logs one information line instead of writing.

inline constexpr const char* kHostedBotVariable = "VARLEN_HOSTED_BOT";

// True when the marker is exactly "1": this process is a bot a host started.
bool is_hosted_bot();
void disable_settings_writes();
bool settings_writes_enabled();

// Puts back, when it closes, whether settings writes were off when it opened: one run of the
// client's entry inside a longer process (a test) leaves the next run as it found it.
class SettingsWritesScope {
 public:
  SettingsWritesScope();
  ~SettingsWritesScope();
  SettingsWritesScope(const SettingsWritesScope&) = delete;
  SettingsWritesScope& operator=(const SettingsWritesScope&) = delete;

 private:
  bool were_disabled_;
};

// ---- Audio-device export --------------------------------------------------------------------------

// Run by start-up before the command line is parsed and before any thread starts: a loose read of
// `settings.json` that sets PULSE_SINK from `audio_output_device` and PULSE_SOURCE from
// `voice_input_device` when they hold a non-empty name beginning "alsa_output." or "alsa_input."
// without NUL. A missing or broken file, or any other value, changes nothing and logs nothing.
void export_audio_devices();

// ---- JSON forms ---------------------------------------------------------------------------------
//
// The record is an object keyed by its field names, or an array of its values in declaration
// order (39 to 85 of them). Keys are exact and case-sensitive; unknown keys are skipped, repeated
// keys keep the last. Nine fields are required; a missing `client_id` is generated, a missing
// `window_mode` is Windowed and a missing `voice_auto_level` is true. Writing puts every key,
// absent values as null, floats that are not finite as null (which reading refuses).

game::json::Value to_json(const GameSettings& settings);
std::expected<GameSettings, game::json::Error> settings_from_json(const game::json::Value& value);
// The file's text: two-space indentation, no final newline.
std::string settings_file_text(const GameSettings& settings);

game::json::Value to_json(WindowMode mode);
game::json::Value to_json(VsyncMode mode);
game::json::Value to_json(HomeRankMode mode);
std::expected<WindowMode, game::json::Error> window_mode_from_json(const game::json::Value& value);
std::expected<VsyncMode, game::json::Error> vsync_mode_from_json(const game::json::Value& value);
std::expected<HomeRankMode, game::json::Error> home_rank_mode_from_json(const game::json::Value& value);
game::json::Value to_json(const ServerEntry& entry);
std::expected<ServerEntry, game::json::Error> server_entry_from_json(const game::json::Value& value);
game::json::Value to_json(const PlayerVoiceOverride& entry);
std::expected<PlayerVoiceOverride, game::json::Error> player_voice_override_from_json(
    const game::json::Value& value);

}  // namespace varlen::client
