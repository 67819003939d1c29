#pragma once

// The client's central state and the engine's only plugin: everything the running client knows
// is a field of `Game` (the list is game_fields.inc). Most of the client includes this header, so
// it names large types through declarations and heap holders rather than their headers.
#include <array>
#include <atomic>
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

#include "client/config/client_config.hpp"
#include "client/config/settings.hpp"
#include "client/menu/clipboard.hpp"
#include "client/state/connection/bot_state.hpp"
#include "client/state/connection/connection_state.hpp"
#include "client/state/connection/map_areas.hpp"
#include "client/state/connection/map_join_state.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/connection/voice_drag.hpp"
#include "client/state/connection/voice_state.hpp"
#include "client/state/field_list.hpp"
#include "client/state/game_state.hpp"
#include "client/state/local/grenade_state.hpp"
#include "client/state/local/held_grenades.hpp"
#include "client/state/local/local_bomb_acts.hpp"
#include "client/state/local/local_arms.hpp"
#include "client/state/local/local_controls.hpp"
#include "client/state/local/local_prediction.hpp"
#include "client/state/local/local_view.hpp"
#include "client/state/local/spectating.hpp"
#include "client/state/local/voice_volume_drag.hpp"
#include "client/state/match/chat_state.hpp"
#include "client/state/match/match_notices.hpp"
#include "client/state/match/match_status.hpp"
#include "client/state/match/player_tallies.hpp"
#include "client/state/match/round_phase.hpp"
#include "client/state/optional_box.hpp"
#include "client/state/player_controller.hpp"
#include "client/state/queues/remote_events.hpp"
#include "client/state/queues/shot_requests.hpp"
#include "client/state/queues/fx_sound_cues.hpp"
#include "client/state/queues/net_sound_cues.hpp"
#include "client/state/queues/tick_sound_cues.hpp"
#include "client/state/received/bomb_tracking.hpp"
#include "client/state/received/ground_gun.hpp"
#include "client/state/received/ground_weapons.hpp"
#include "client/state/received/local_inventory.hpp"
#include "client/state/received/local_senses.hpp"
#include "client/state/received/remote_interp_state.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/received/server_correction.hpp"
#include "client/state/received/voice_streams.hpp"
#include "client/state/run/console_state.hpp"
#include "client/state/run/debug_overlay_state.hpp"
#include "client/state/run/debug_screenshots.hpp"
#include "client/state/run/frame_stats.hpp"
#include "client/state/run/loading_backdrop.hpp"
#include "client/state/run/map_light_tools.hpp"
#include "client/state/run/menu_state.hpp"
#include "client/state/run/scenario_harness.hpp"
#include "client/state/run/showcase_state.hpp"
#include "client/state/run/spatial_audio_probe.hpp"
#include "client/state/run/voice_send_stats.hpp"
#include "client/state/scene_hits.hpp"
#include "client/state/shown/area_display.hpp"
#include "client/state/shown/audio_state.hpp"
#include "client/state/shown/bomb_bars.hpp"
#include "client/state/shown/bomb_scene.hpp"
#include "client/state/shown/crosshair_view.hpp"
#include "client/state/shown/effects_state.hpp"
#include "client/state/shown/hud_widget_set.hpp"
#include "client/state/shown/label_fonts.hpp"
#include "client/state/shown/remote_animations.hpp"
#include "client/state/shown/remote_figures.hpp"
#include "client/state/shown/remote_samples.hpp"
#include "client/state/shown/screen_flashes.hpp"
#include "client/state/shown/sound_schedule.hpp"
#include "client/updater/updater.hpp"
#include "game/log_gate.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-impl/engine/plugin.hpp"

namespace torvu {
class Graph;
class ResourceManager;
class Scene;
class UserInterface;
class Node;
class UiNode;
class Texture;
class Material;
class Model;
class Shader;
class SurfaceData;
class Font;
class GraphicsContext;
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
struct ServerMessage;
}  // namespace varlen::game::protocol

namespace varlen::client {

class NetworkClient;
class MessageCheckWarnings;
class OutputDeviceCatalog;
class InputDeviceCatalog;
class UserInterfaceHost;
struct ShaderWatcher;
struct TestInputPlayer;
struct ScenarioEntry;
namespace proto = game::protocol;

using game::f64;
using game::i32;
using game::PlayerId;
using game::VecDeque;
using game::WeaponType;
using u128 = unsigned __int128;
using Instant = std::chrono::steady_clock::time_point;
using Point3 = std::array<f32, 3>;
using SceneHandle = torvu::Handle<torvu::Scene>;
using NodeHandle = torvu::Handle<torvu::Node>;
using WidgetHandle = torvu::Handle<torvu::UiNode>;
template <class T>
using Res = torvu::Resource<T>;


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

// The steps of the per-step driver that ran, in the order it runs them, as an observer sees them.
enum class DriverStep : u8 {
  Voice,
  ShaderReload,
  Resends,
  Clock,
  AutoExit,
  PointerCentre,
  CaptureRequest,
  GameUpdate,
  MenuUpdate,
  JoinProgression,
  Crosshair,
  LightingCapture,
  ChromeBall,
  Redraw,
  Timing,
};

// What the running record reads outside the engine: the monotonic clock of its hooks, and how
// the process ends (`--exit-after`).
struct GameRunServices {
  std::function<Instant()> monotonic_clock = [] { return std::chrono::steady_clock::now(); };
  // UNIX time, for the round trip of pings.
  std::function<std::chrono::system_clock::time_point()> wall_clock = [] {
    return std::chrono::system_clock::now();
  };
  // None: `end_process`.
  std::function<void(int status)> end_process;
  // Ends the run with `status` by `end_process`, or the process's own end where none is given
  // (that one does not return).
  void end_run(int status) const;
  // None: nothing. Told of each driver step as it begins (order checks, step profiling).
  std::function<void(DriverStep)> step_observer;
  // The device lists and names the settings screen shows; null: the client's own caches.
  OutputDeviceCatalog* output_devices = nullptr;
  InputDeviceCatalog* input_devices = nullptr;
  // Opens the system clipboard for the crosshair editor; none: the window shell's.
  ClipboardOpener open_clipboard;
};

class Game final : public torvu::PluginOf<Game> {
 public:
  // The app's own handles, then the records of the state layer (game_fields.inc).
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/game_handles.inc"
#undef VARLEN_FIELD
#define VARLEN_GAME_RECORD(member, type) type member;
#include "client/state/game_fields.inc"
#undef VARLEN_GAME_RECORD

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
  // Not one of the fields: the warnings of the check every server message passes (made on first use).
  std::shared_ptr<MessageCheckWarnings> message_check_warnings;
  // Not one of the fields: diagnostic lines that a frame or a tick would repeat pass at most once a
  // second per kind and player, with the count held back.
  game::log::LogGate diagnostic_lines;
  // The gate's key of "[SLOW_PHYSICS]", "[SLOW_UPDATE]" and "[SLOW_FRAME]": a stall of the frame is
  // reported by all three, one inside the other, so one of them a second tells it, and the
  // held-back count counts the others.
  static constexpr std::string_view kSlowStepLines = "slow step";
  // Not one of the fields: set while a screenshot's `import` runs, cleared by its thread.
  std::shared_ptr<std::atomic<bool>> screenshot_in_flight = std::make_shared<std::atomic<bool>>(false);

  // `init`: the scene, characters, camera, first-person models, head-related sound with the
  // bus tree, the connection when handshaking, the device lists and the audio output.
  torvu::GameResult init(const std::optional<std::string>& scene_path,
                         torvu::PluginContext& context) override;
  // The per-step driver: voice, shader reload, re-sends, the clock, the pointer, the screen's
  // work, the crosshair, the lighting capture, the chrome ball, the redraw and the timing.
  torvu::GameResult update(torvu::PluginContext& context) override;
  // After each step: recoil, foot placement, aim twist, look-at, support-hand grip and hit
  // reactions of every third-person character, then the finished pose of every bone.
  torvu::GameResult post_update(torvu::PluginContext& context) override;
  // Every window and device event, after the user interfaces: the pointer grab, the window size,
  // and keys, wheel notches and buttons to the menus or to the match.
  torvu::GameResult on_os_event(const torvu::Event& event, torvu::PluginContext& context) override;
  // Before each redraw: colour grading, frame times, the custom shaders' shared values, the bones
  // blended one tick in the past, the first-person camera and the remote players' smoothing.
  torvu::GameResult before_rendering(torvu::PluginContext& context) override;

  // ---- What the driver and `init` call in other modules.
  // Opens the connection to `config.server_addr` and resets the per-connection state, the last
  // server's bomb taken out of `shown` (the scene's graph; none without a scene); the error's text
  // when the connection cannot be opened.
  std::expected<void, std::string> open_connection(torvu::Graph* shown);
  // The join screens' work of one step (Handshaking, LoadingMap, JoiningGame).
  void update_join_progression(torvu::PluginContext& context);

  // ---- The join (app: game_init.cpp, game_net.cpp; net/game: join_steps.cpp, connection.cpp) ----
  // A menu's pick: the address (with the default port), the recent-server list, Handshaking.
  void initiate_server_connection(std::string_view address);
  // Playing: the menu widgets hidden, the match's display mode, the pointer captured.
  void transition_to_gameplay_state(torvu::PluginContext& context);
  // LoadingMap's hash check and the first `ClientReady`.
  void tick_map_loading();
  // LoadingMap's and JoiningGame's pass over the server's messages; the baseline ends the join.
  void drain_signon_messages(torvu::PluginContext& context);
  // The backdrop image beside the map being joined, found once per map.
  void ensure_loading_screen_image(torvu::PluginContext& context);
  // The ranks, career card and ranked flag of an acceptance; saved to stats.json only from an
  // official server in a ranked match.
  void persist_connect_snapshot(const proto::PlayerRanks& ranks, const proto::CareerCard& career,
                                bool ranked);
  void handle_connect_rejected(std::string_view reason);
  // What belongs to one connection, forgotten when a connection is made or dropped.
  void reset_connection_state();
  // More than 5 s without a datagram: the connection dropped, the main menu with the notice.
  // True when it fired.
  bool check_connection_watchdog(torvu::PluginContext& context);

  // ---- Handlers of other modules that the join calls ----
  void handle_money_update(PlayerId player, u32 money, i32 change, proto::MoneyReason reason);
  void handle_inventory_update(PlayerId player, game::Tick tick, const game::WeaponInventory& inventory,
                               const std::vector<u8>& refundable_slots);
  // Sends the kick vote again for a player the settings mark for kicking.
  void reassert_kick_vote(PlayerId player, std::string_view client_id);
  void handle_bomb_state_update(game::Tick tick, const proto::BombState& bomb);
  // ---- Spectating (tick/game/spectator_director) ----
  // The candidate nearest to an enemy (the lower id on ties), other than `current` when asked
  // and another exists; none without candidates.
  std::optional<PlayerId> director_pick_target(bool exclude_current, std::optional<PlayerId> current = {});
  // The game loop: server messages, the simulation ticks, characters, effects, sound, HUD.
  void game_update(torvu::PluginContext& context);
  // One tick of 1/192 s of the local player: input, weapons, prediction, damage, the input frames.
  void run_single_physics_tick(torvu::PluginContext& context);
  // The per-frame audio and effects pass after the ticks.
  void update_audio_and_vfx(torvu::PluginContext& context);
  // The weapons on the ground of the latest snapshot mirrored as scene nodes, then the pickup
  // target (app/game_frame_order.cpp over tick/game/frame_world.cpp).
  void update_ground_guns(torvu::Scene& scene, const torvu::ResourceManager& resources);
  // ---- Stages of the per-frame pass that other modules carry out ----
  // The reverb, buses and ambience of the frame (audio/game).
  void update_reverb_and_audio_bus(torvu::Scene& scene, UserInterfaceHost& ui,
                                   const torvu::ResourceManager& resources, f32 dt);
  // The detonations the server announced since the last frame (fx/game).
  void handle_server_grenade_detonations(torvu::Scene& scene, const torvu::ResourceManager& resources);
  // The bomb sites' sky labels for the frame (fx/game).
  void update_sky_labels(torvu::Scene& scene);
  // The ground gun the local player may pick up, or none (fx/game).
  void update_pickup_target();
  // The HUD's widgets in the first user interface, and their refresh once per frame update.
  void create_hud(torvu::PluginContext& context);
  void update_hud_content(torvu::PluginContext& context);
  // The round line's objective for the local side (" · PLANT BOMB", ...), possibly empty.
  std::string plant_obligation_suffix() const;
  RosterStatus comp_roster_status() const;
  // A one-line text graph of the latest values, at most `width` of them.
  static std::string sparkline(const std::vector<f32>& values, usize width);
  // The match recap's table of `match_stat_rows` with the result line and the titles.
  std::string format_match_recap() const;
  // What a press of fire means for the weapon of a hand (0 main, 1 off hand); `scene` may be null.
  void attempt_weapon_fire(const torvu::Scene* scene, u8 hand);
  // The reload sound steps of a weapon, told to the other players too.
  void queue_reload_sequence(WeaponType weapon, u8 keep_hand, std::optional<f32> delay);
  // A buy-menu slot (2 to 10) asked of the server, reliably; the off-hand modifier asks for the off hand.
  void buy_weapon(u8 slot);
  // A refund of a slot the server said may still be refunded this buy phase.
  void refund_weapon(u8 slot);
  // A grenade leaves the hand: the throw request and the predicted grenade. `left_hand` throws
  // from the off hand's side; `fuse` is the time left on it.
  void execute_grenade_throw(WeaponType type, f32 strength, glm::vec3 origin, glm::vec3 direction,
                             bool left_hand, f32 fuse);
  // The end of the bomb's wind-up: the throw asked of the server, its sound, the next weapon drawn.
  void execute_bomb_throw();
  // Whether `position` (the feet) stands in the bomb zone this player's side plants at.
  bool check_if_in_bomb_zone(const torvu::Scene& scene, glm::vec3 position) const;
  // The local team's ids (remote players of `local_team` and the own id), ascending.
  std::vector<PlayerId> team_roster_sorted() const;
  // The bomb site below `count` the local player attacks this round.
  u32 my_attack_site_index(usize count) const;
  // Whether the player stands at the planted enemy bomb, facing it, ready to defuse.
  bool is_in_defuse_position() const;
  // The frame's game sounds: every request of the frame played and cleared, the delayed and
  // scheduled ones when due, and the local sounds the other players should hear told to the server.
  void update_sfx(torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt);
  // A picture of the window by `import` and the player's state beside it in the debug output
  // directory (nothing while the graphics context is not initialised; the number is used
  // anyway); the picture's path when a label was given, for the scenario's event.
  std::optional<std::string> capture_screenshot(torvu::GraphicsContext& graphics,
                                                std::optional<std::string> label);

  // ---- Server messages once joined (app: game_net.cpp, game_net_forwarders.cpp; net/game) ----
  // Every message received since the last call, each after the envelope rule and the check, to
  // the handler of its kind. Nothing without a connection.
  void receive_and_process_server_messages(torvu::PluginContext& context);
  // One admitted message by the rules of the joined client (any screen but the join's), then the
  // spectator mode it asked for taken by the spectator controls.
  // `held_players`: players of a snapshot whose entry the boundary check left out.
  void dispatch_server_message(proto::ServerMessage message, std::span<const PlayerId> held_players = {});
  // One snapshot: glass, grenades, the dropped bomb, weapons on the ground, the poses of the
  // remote players, the local player's authoritative state, and the repair of missed events.
  // The players of `held_players` are present with their last state. A tick out of reach of the
  // last accepted one drops the whole snapshot. A `baseline` repairs nothing it reports.
  void handle_game_state(std::vector<proto::NetworkPlayer> players, game::Tick tick,
                         std::vector<proto::PosFrame> pos_frames, std::vector<proto::NetworkGrenade> grenades,
                         std::vector<proto::GlassPaneBaseline> glass_panes,
                         std::vector<proto::NetworkDroppedWeapon> dropped_weapons,
                         std::span<const PlayerId> held_players = {}, bool baseline = false);
  // A pose sample into the player's interpolation buffer (refused below the floor tick).
  void push_remote_snapshot(PlayerId player, const PlayerSnapshot& sample);
  // The pose at the render tick of a non-empty buffer.
  static PlayerSnapshot interp_remote_pose(std::span<const PlayerSnapshot> buffer, f64 render_tick);
  // A remote player's death: the record marked dead and its ragdoll queued.
  void queue_remote_ragdoll(PlayerId player, glm::vec3 direction, f32 strength);
  // The display name of a player: the local name, a remote record's, a cached one, or "Player{}".
  std::string resolve_player_name(PlayerId player) const;

  // The pick-up sound of `player`: without position for the local player, else at `position` or
  // the player's record.
  void emit_pickup_sound(PlayerId player, std::optional<glm::vec3> position);
  // ---- Moderation (app/game_net_forwarders.cpp over net/game/match_messages.cpp) ----
  // Marks or unmarks the player for kicking by client id; the mark persists in settings.json.
  void toggle_kick_vote(PlayerId target);
  // Reports the player for the reason, or withdraws the report the server says stands.
  void send_player_report(PlayerId target, proto::ReportReason reason);

  // ---- Input capture and player actions (app: game_input_forwarders.cpp, game_tick_views.cpp) ----
  // One physical key event while playing; `text` is the character it typed, none for a control key.
  void process_keyboard_input(const torvu::PhysicalKey& key, bool pressed, std::optional<char32_t> text);
  void process_composed_text(std::string_view text);
  // One mouse-button event while playing; the cursor is `cursor_screen_pos`.
  void process_mouse_button_input(const torvu::MouseButton& button, bool pressed);
  // The bindings of one key or button name.
  void dispatch_bound_input_event(std::string_view name, bool pressed);
  // Every held key let go, for a screen that takes the keyboard and its releases.
  void let_go_of_held_keys();
  // That and the chat line, buy menu and console closed, for the way back to the menu.
  void put_away_match_input();
  void on_drop_key_edge(bool pressed);
  // A fire click while drop or use is held, or while a dual reload waits for its hand: true when
  // it was such a chord (and must not fire).
  bool handle_chord_click(bool left);
  void on_reload_key_edge(bool pressed);
  // Drops one of the two drawn weapons locally and reloads the one kept.
  void dual_toss_and_reload(bool keep_offhand);
  // The shared ray casts through the map with the material of each collider hit.
  std::optional<SceneRayHit> perform_scene_raycast_with_material(const torvu::Graph& graph, glm::vec3 origin,
                                                                 glm::vec3 direction, f32 max_distance) const;
  SceneWallbangWalk perform_scene_raycast_walking_wallbangs(const torvu::Graph& graph, glm::vec3 origin,
                                                            glm::vec3 direction, f32 max_distance,
                                                            f32 penetration) const;

  // ---- Output device and voice mute (audio/game), remote wind (fx/game) ----
  // Reopens the output on `settings.audio_output_device`, the old one closed first; a failure
  // leaves none. Ignored before `init` stored the sound engine. Over `io`, or ALSA.
  void restart_audio_output();
  void restart_audio_output(AudioIo& io);
  // Mutes or unmutes a player's voice, kept by client id in the settings and saved at once.
  void toggle_player_mute(PlayerId player);
  // The looping wind of every fast remote player; the last step of the remote characters.
  void update_remote_wind_loops(torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt);
  // The menus' upkeep outside play: the home scene, the updater's messages, the home-menu
  // screenshots, the widgets rebuilt for a new size or new career data, then the page.
  void update_menu_state_and_display(torvu::PluginContext& context);
  // The menu widgets, built once into `ui` (the first user interface) and recorded in the
  // record; "Menu UI created ({} widgets)".
  void construct_menu_user_interface(torvu::UserInterface& ui);
  // The career page's widgets for a screen of `width` x `height` at menu scale `scale`.
  void build_career_dashboard(torvu::UserInterface& ui, f32 width, f32 height, f32 scale);
  // The current screen's page written into the menu text, with the other menu widgets' states.
  void refresh_menu_display_text(torvu::UserInterface& ui, torvu::GraphicsContext& graphics);
  // Moves `settings.monitor_index` one step through automatic and the cached monitors.
  void cycle_monitor_index(i32 step);
  // The crosshair image after the weapon, the editor and the spread.
  void refresh_crosshair(torvu::PluginContext& context);

  // ---- Input (tick/game, menu/game, hud/game) ----
  // The menus' key handling: a pressed key to the current page's handler; releases are ignored.
  void route_menu_key_input(torvu::KeyCode key, bool pressed);
  void process_text_input_for_fields(torvu::KeyCode key, std::optional<char32_t> character);
  void process_main_menu_navigation(torvu::KeyCode key);
  void process_settings_menu_input(torvu::KeyCode key);
  // One Left/Right step (-1 or +1) of the selected settings entry, with its effects.
  void adjust_setting_value(i32 direction);
  // The settings page, from the settings, the selection and the cached device names.
  std::vector<MenuLine> generate_settings_menu_lines() const;
  // The settings page opened: the device caches fetch again on their next use.
  void settings_page_opened();
  void process_crosshair_editor_input(torvu::KeyCode key);
  void adjust_crosshair_editor(i32 step);
  void activate_crosshair_editor_option();
  void process_server_browser_input(torvu::KeyCode key);
  // The browser's rows: favourites, official and recent servers, the online ones first.
  std::vector<std::string> build_server_list() const;
  // `line_chars`: the characters a notice line has room for (none: no limit).
  std::vector<MenuLine> generate_server_browser_lines(std::optional<usize> line_chars = std::nullopt) const;
  // Stores `binding` as the key of the settings entry; does not save.
  void apply_keybind(SettingsOption option, std::string_view binding);
  // The entry of the menu text line under `cursor_screen_pos`, or none.
  std::optional<MenuAction> menu_action_under_cursor(const torvu::UserInterface& ui) const;
  void menu_click_at_cursor(torvu::UserInterface& ui);
  // The player of the scoreboard row under `cursor_screen_pos`, or none.
  std::optional<PlayerId> scoreboard_hit_test() const;
  // Reloads the custom and the map_default shaders: how many of each.
  std::pair<usize, usize> reload_shaders();
  // One step of the lighting capture.
  void tick_capture_ibl(torvu::PluginContext& context);
  // Spawns the debug chrome ball once the scene and the camera exist.
  void spawn_debug_chrome_ball(torvu::PluginContext& context);
  torvu::GameResult on_graphics_context_initialized(torvu::PluginContext& context) override;

  // "Game" and every field's name and value in declaration order.
  std::string debug() const override;

  // ---- Remote characters (app/game_world_forwarders.cpp over fx/game/remote_characters.cpp) ----
  // Every other player as its third-person character: deaths handed over to ragdolls, the
  // characters of the living posed from their snapshots with outlines and debug views, their
  // state machines blended, then the nameplates. Without a character manager only the
  // nameplates run.
  void update_remote_characters(torvu::Scene& scene, const torvu::ResourceManager& resources, f32 dt);
  // One camera-facing name sprite above every remote player the local player may see named.
  void update_nameplates(torvu::Scene& scene);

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
inline constexpr usize kGameFieldCount = 590;

// The renderer's quality for the whole run: fixed but for FXAA.
torvu::QualitySettings client_quality_settings(bool fxaa);
// A host's bot (VARLEN_HOSTED_BOT=1) draws frames nobody sees: no shadows, the least shadow maps.
torvu::QualitySettings hosted_bot_quality_settings();
// Whether a scenario run keeps pictures: screenshots at an interval or from its script, the
// observer's pose captures, the environment-light debug view.
bool scenario_takes_pictures(const ClientConfig& config, const TestInputPlayer& runner);
// A scenario run that keeps no pictures judges the simulation and the network only: its scene is
// drawn without shadows, so that a software renderer keeps the simulation in real time.
torvu::QualitySettings unpictured_scenario_quality_settings(bool fxaa);

}  // namespace varlen::client
