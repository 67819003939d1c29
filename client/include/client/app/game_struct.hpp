#pragma once

// The client's central state and the engine's only plugin: everything the running client knows
// is a field of `Game` (the list is game_fields.inc). Most of the client includes this header, so
// it names large types through declarations and heap holders rather than their headers.
#include <array>
#include <chrono>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "client/app/monitor_info.hpp"
#include "client/app/optional_box.hpp"
#include "client/app/vec_deque.hpp"
#include "client/audio/ambient_sounds.hpp"
#include "client/audio/game_audio_output.hpp"
#include "client/audio/room_estimator.hpp"
#include "client/audio/scheduled_audio.hpp"
#include "client/audio/shuffle_bag.hpp"
#include "client/audio/sound_class.hpp"
#include "client/audio/spatial_audio_probe.hpp"
#include "client/audio/tinnitus.hpp"
#include "client/audio/voice_drag.hpp"
#include "client/audio/wind.hpp"
#include "client/bot/bot_context.hpp"
#include "client/config/client_config.hpp"
#include "client/config/local_stats.hpp"
#include "client/config/settings.hpp"
#include "client/fx/areas.hpp"
#include "client/fx/char_patch.hpp"
#include "client/fx/game_bomb.hpp"
#include "client/fx/game_grenade.hpp"
#include "client/fx/glass_shards.hpp"
#include "client/fx/ground_guns.hpp"
#include "client/fx/impact_vfx.hpp"
#include "client/fx/muzzle_flash.hpp"
#include "client/fx/player_outline.hpp"
#include "client/fx/ragdoll.hpp"
#include "client/fx/shell_eject.hpp"
#include "client/fx/viewmodel.hpp"
#include "client/hud/crosshair.hpp"
#include "client/hud/hud.hpp"
#include "client/map/map_lighting.hpp"
#include "client/menu/main_menu.hpp"
#include "client/menu/menu_page.hpp"
#include "client/menu/official_servers.hpp"
#include "client/menu/server_browser.hpp"
#include "client/menu/settings_menu.hpp"
#include "client/net/remote_interp.hpp"
#include "client/tick/game_input.hpp"
#include "client/tick/game_match.hpp"
#include "client/tick/game_tick.hpp"
#include "client/updater/updater.hpp"
#include "client/voice/voice_capture.hpp"
#include "client/voice/voice_decoder.hpp"
#include "client/voice/voice_encoder.hpp"
#include "client/voice/voice_playback.hpp"
#include "game/game_mode.hpp"
#include "game/glass.hpp"
#include "game/player.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/records.hpp"
#include "game/protocol/reliable.hpp"
#include "game/surface_material.hpp"
#include "game/weapon/inventory.hpp"
#include "torvu-core/color.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/sip_hash.hpp"
#include "torvu-impl/engine/plugin.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Scene;
class Node;
class UiNode;
class Texture;
class Material;
class Model;
class Shader;
class SurfaceData;
class Font;
struct QualitySettings;
namespace sound {
class SoundBuffer;
class SoundEngine;
}  // namespace sound
}  // namespace torvu

namespace varlen::game {
class CharacterManager;
struct CharacterInstance;
enum class AnimationState : torvu::u8;
}  // namespace varlen::game

namespace varlen::game::protocol {
class NetworkSocket;
}

namespace varlen::client {

class NetworkClient;
struct ShaderWatcher;
struct TestInputPlayer;
struct ScenarioEntry;
namespace proto = game::protocol;

using game::f64;
using game::i32;
using game::PlayerId;
using game::WeaponType;
using u128 = unsigned __int128;
using Instant = std::chrono::steady_clock::time_point;
using Point3 = std::array<f32, 3>;
using SceneHandle = torvu::Handle<torvu::Scene>;
using NodeHandle = torvu::Handle<torvu::Node>;
using WidgetHandle = torvu::Handle<torvu::UiNode>;
template <class T>
using Res = torvu::Resource<T>;

// The screen the client is in.
enum class GameState : u8 {
  MainMenu,
  SettingsMenu,
  CrosshairEditor,
  ServerBrowser,
  Handshaking,
  LoadingMap,
  JoiningGame,
  Playing,
};
std::string_view game_state_name(GameState state);

// The local player.
struct PlayerController {
  game::PlayerState state;
  game::WeaponInventory weapons;

  // A player as a fresh start has it: alive with 100 health, facing yaw π at the origin as a
  // spectator, with the knife and a pistol of 12 rounds loaded and 48 in reserve in hand, and
  // `money`.
  static PlayerController local(u32 money);
  // "PlayerController { state: PlayerState { .. }, weapons: .. }"
  std::string debug() const;
};

// A player's figures when the current round began.
struct RoundStatSnapshot {
  u32 kills = 0;
  u32 assists = 0;
  u32 deaths = 0;
  f32 score = 0.0f;
  std::string debug() const;
};

// One line of the kill feed: its text, the coloured byte ranges of it, and its time left.
struct KillFeedEntry {
  std::string text;
  std::vector<std::pair<std::pair<usize, usize>, torvu::Color>> spans;
  f32 time_remaining = 0.0f;
  std::string debug() const;
};

struct NameplateKeyHash {
  usize operator()(const std::pair<std::string, torvu::Color>& key) const noexcept;
};
using NameplateTextureCache =
    std::unordered_map<std::pair<std::string, torvu::Color>, Res<torvu::Texture>, NameplateKeyHash>;
// Player, position, animation state, sample instant, body yaw (degrees), aim pitch (radians), aim
// yaw (degrees), crouching.
using RemoteSample =
    std::tuple<PlayerId, Point3, game::AnimationState, std::optional<Instant>, f32, f32, f32, bool>;

// What construction reads from outside the record besides the command line and the working
// directory's files.
struct GameNewServices {
  // Time stamps of the record (the voice registry and playback).
  std::function<Instant()> monotonic_clock = [] { return std::chrono::steady_clock::now(); };
  // The seed of a bot's personality.
  std::function<std::chrono::system_clock::time_point()> wall_clock = [] {
    return std::chrono::system_clock::now();
  };
  // Where `--test-scenario` looks its name up; empty: the registry.
  std::span<const ScenarioEntry> scenarios;
};

// What the running record reads outside the engine: the monotonic clock of its hooks, and how
// the process ends (`--exit-after`).
struct GameRunServices {
  std::function<Instant()> monotonic_clock = [] { return std::chrono::steady_clock::now(); };
  // None: `end_process`.
  std::function<void(int status)> end_process;
};

class Game final : public torvu::PluginOf<Game> {
 public:
#define VARLEN_UNPAREN(...) __VA_ARGS__
#define VARLEN_GAME_FIELD(number, name, type, ...) VARLEN_UNPAREN type name{__VA_ARGS__};
#include "client/app/game_fields.inc"
#undef VARLEN_GAME_FIELD
#undef VARLEN_UNPAREN

  // Every field at its start value: empty, zero, false, absent or first, but for the few the
  // field list gives.
  Game();
  // A copy of every field by its type's rule: plain values, handles and containers copied, shared
  // objects (the connection, resources, the sound engine) held once more, a fresh voice registry,
  // playback and encoder stamped by `clock`; a present voice capture or audio output stops the
  // program. The copy is not a plugin of the engine.
  Game(const Game& source, const std::function<Instant()>& clock);
  Game(const Game& source) : Game(source, std::chrono::steady_clock::now) {}
  Game& operator=(const Game&) = delete;
  ~Game() override;

  // `Game::new`: the record the executor runs, from the parsed command line and the working
  // directory's settings.json and stats.json. Runs before the window exists, saves nothing, and
  // either returns or ends the process (an unknown test scenario exits with status 1; the other
  // failures are fatal).
  static std::unique_ptr<Game> create(ClientConfig config, const GameNewServices& services = {});

  // Not one of the fields: the services the hooks read the time and end the process through.
  GameRunServices run_services;
  // Not one of the fields: the chrome ball's last waiting line (0 scene, 1 camera) and the frame it
  // was written at, so that a frame counter standing still writes it once.
  std::optional<std::pair<u8, u64>> debug_ibl_last_wait;

  // `init`: the scene, characters, camera, first-person models, head-related sound with the
  // bus tree, the connection when handshaking, the device lists and the audio output.
  torvu::GameResult init(const std::optional<std::string>& scene_path,
                         torvu::PluginContext& context) override;
  // The per-step driver: voice, shader reload, re-sends, the clock, the pointer, the screen's
  // work, the crosshair, the lighting capture, the chrome ball, the redraw and the timing.
  torvu::GameResult update(torvu::PluginContext& context) override;

  // ---- What the driver and `init` call in other modules.
  // Opens the connection to `config.server_addr` and resets the per-connection state; the
  // error's text when the connection cannot be opened.
  std::expected<void, std::string> open_connection();
  // The join screens' work of one step (Handshaking, LoadingMap, JoiningGame).
  void update_join_progression(torvu::PluginContext& context);
  // The game loop: server messages, the simulation ticks, characters, effects, sound, HUD.
  void game_update(torvu::PluginContext& context);
  // The menus' state and their display.
  void update_menu_state_and_display(torvu::PluginContext& context);
  // The crosshair image after the weapon, the editor and the spread.
  void refresh_crosshair(torvu::PluginContext& context);
  // Reloads the custom and the map_default shaders: how many of each.
  std::pair<usize, usize> reload_shaders();
  // One step of the lighting capture.
  void tick_capture_ibl(torvu::PluginContext& context);
  // Spawns the debug chrome ball once the scene and the camera exist.
  void spawn_debug_chrome_ball(torvu::PluginContext& context);
  torvu::GameResult on_graphics_context_initialized(torvu::PluginContext& context) override;

  // "Game" and every field's name and value in declaration order.
  std::string debug() const override;

  // ---- Engine object: the 18 saved and reflected fields (game_object.cpp) ----
  // Saves or loads them inside the region `name`; the first error ends the visit and is returned.
  torvu::VisitResult visit(std::string_view name, torvu::Visitor& visitor) override;
  // Swaps every field with `other`'s (reflection's `set`).
  void swap_fields(Game& other) noexcept;

  // ---- Developer console (console.cpp) ----
  void execute_console_command(std::string_view line);
  // Sets a tunable by name: locally, or asked of the server for a replicated one.
  void apply_console_set(std::string_view name, f32 value);
  // At most 12 names or command words the input begins; none once it holds white space.
  std::vector<std::string> console_suggestions(std::string_view input) const;
  void console_accept_suggestion();
  // Moves the completion highlight, or walks the history when nothing completes.
  void console_suggest_move(i32 delta);
  void console_push_history(std::string_view line);
  void console_println(std::string line);
};

}  // namespace varlen::client

// Reflection of the state: type "client::game_struct::Game" in package "client", no doc, no
// derived types, the 18 saved fields (game_object.cpp), copies through the copy constructor and a
// `set` that swaps the whole state.
template <>
struct torvu::Reflector<varlen::client::Game> : torvu::ReflectorDefaults {
  static constexpr std::string_view type_name_text = "client::game_struct::Game";
  static constexpr std::string_view assembly_name_text = "client";
  static constexpr std::string_view doc_text = "";
  static constexpr std::array<TypeId, 0> derived_types{};
  static void fields_ref(const varlen::client::Game& self, FieldsRefCallback f);
  static void fields_mut(varlen::client::Game& self, FieldsMutCallback f);
  static SetResult set(varlen::client::Game& self, ReflectBox value);
  static void fmt(const varlen::client::Game& self, std::string& out, bool) { out += self.debug(); }
};

namespace varlen::client {

// The number of fields of `Game`.
inline constexpr usize kGameFieldCount = 580;

// The renderer's quality for the whole run: fixed but for FXAA.
torvu::QualitySettings client_quality_settings(bool fxaa);

}  // namespace varlen::client
