#pragma once

// The keys and mouse buttons while playing: what each does to the local records. The few actions
// that read the whole client (the shader reload, the scoreboard's mute, report and kick) come from
// the caller.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/state/connection/server_link.hpp"
#include "client/state/run/debug_overlay_state.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/tick/game/spectator_director.hpp"
#include "client/tick/game/weapon_key_actions.hpp"
#include "game/player_id.hpp"
#include "game/team.hpp"
#include "game/protocol/enums.hpp"
#include "game/scalars.hpp"

namespace torvu {
class Window;
struct MouseButton;
struct PhysicalKey;
namespace window_event {
struct MouseWheel;
}  // namespace window_event
}  // namespace torvu

namespace varlen::client {

struct AreaDisplay;
struct ClientConfig;
struct ConsoleState;
struct DebugOverlayState;
struct GameSettings;
struct GroundWeapons;
struct HeldGrenades;
struct HudWidgetSet;
struct LocalArms;
struct LocalInventory;
struct LocalView;
struct MapScene;
struct MatchNotices;
struct MatchStatus;
struct PeerRoster;
struct PlayerController;
struct ShowcaseState;
struct TickSoundCues;
struct VoiceVolumeDrag;

// The debug overlays a key turns on and off.
struct OverlayToggles {
  const GameSettings& settings;
  DebugOverlayState& overlay;
  AreaDisplay& areas_shown;  // holds the area overlay's switch
  const MapScene& map;
};

// What a click on a scoreboard box does to its player.
struct ScoreboardActions {
  std::function<void(game::PlayerId)> toggle_mute;
  std::function<void(game::PlayerId, game::protocol::ReportReason)> report;
  std::function<void(game::PlayerId)> toggle_kick_vote;
};

// What the keys and buttons read and write, built by the caller for one event.
struct InputView {
  LocalControls& controls;
  GameSettings& settings;  // the voice drag saves them
  const ClientConfig& config;
  ConsoleState& console;
  const MatchNotices& notices;
  Spectating& spectating;
  SpectatorReads spectator_reads;
  const MatchStatus& match;
  PeerRoster& roster;
  LocalArms& arms;
  const LocalInventory& local_inventory;  // the refunds a shifted digit asks for
  ShowcaseState& showcases;
  VoiceVolumeDrag& volume_drag;
  const HeldGrenades& held_grenades;
  LocalView& local_view;
  const HudWidgetSet& hud;  // the scoreboard's boxes
  // The weapon keys' reach: the player, the ground's weapons, the reload's sound steps, the network
  // (none when not connected) and a scenario's runner, told of reloads.
  PlayerController& player;
  GroundWeapons& ground;
  TickSoundCues& sound_cues;
  ServerLink network;
  ScenarioLink test_player;
  OverlayToggles overlays;
  game::u64 game_tick;  // named by the input trace
  ScoreboardActions scoreboard;
  // The shaders read again from disk: how many custom and map-default ones.
  std::function<std::pair<game::usize, game::usize>()> reload_shaders;
  // The microphone held open and transmitting while the push-to-talk key is down.
  std::function<void(bool pressed)> push_to_talk;
};

// One physical key event; `text` is the character it typed, none for a control key.
void process_keyboard_input(const InputView& view, const torvu::PhysicalKey& key, bool pressed,
                            std::optional<char32_t> text);
// Text an input method composed (a dead key's accent, a committed word), which comes without a
// key: it types into the open console or chat line.
void process_composed_text(const InputView& view, std::string_view text);
// One mouse-button event; the cursor is `controls.cursor_screen_pos`.
void process_mouse_button_input(const InputView& view, const torvu::MouseButton& button, bool pressed);
// The bindings of one key or button name.
void dispatch_bound_input_event(const InputView& view, std::string_view name, bool pressed);
// Every key and modifier the player holds let go, the microphone closed: a screen that takes the
// keyboard (the menu, the console) also takes the releases.
void let_go_of_held_keys(const InputView& view);
// Every key let go and the chat line, the buy menu and the console closed: nothing open or held in
// a match follows the player into the menu or the next match.
void put_away_match_input(const InputView& view);
// Toggles the overlay bound to `name`; false when no overlay binding names it.
bool try_toggle_debug_overlay(const OverlayToggles& overlays, std::string_view name);
// The window's pointer captured for play (locked, else confined, and hidden), or given back (free
// and shown); `controls.cursor_grabbed` says which.
void grab_pointer(LocalControls& controls, torvu::Window& window);
void release_pointer(LocalControls& controls, torvu::Window& window);
// The pointer freed while the scoreboard (Tab) or the match recap (`recap_shown`) is up, locked
// again after; `controls.tab_cursor_unlocked` says whether it is freed for them.
void free_pointer_for_scoreboard(LocalControls& controls, bool recap_shown, torvu::Window& window);
// The first character of a key's text; none for no text, a broken sequence and control characters.
std::optional<char32_t> key_text_character(const std::optional<std::string>& text);
// Every character of a text, without broken sequences and control characters.
std::u32string typed_characters(std::string_view text);
// The notches of one wheel event, at most 64 (a touch pad's pixels add up in `controls`, ten to a
// notch); `up` tells their way. Zero for none, and for a delta that is not a number.
game::u32 wheel_notches(LocalControls& controls, const torvu::window_event::MouseWheel& wheel, bool& up);
// The notches as press and release pulses of the wheel's binding for the tick, while the queue
// has room.
void queue_wheel_pulses(LocalControls& controls, std::string_view binding, game::u32 notches);
// A voice-volume drag on the scoreboard follows the pointer's height: a tenth a hundred pixels up,
// the drag counted as moved past four pixels; the volume kept by the player's client id.
void drag_voice_volume(VoiceVolumeDrag& drag_state, GameSettings& settings, const PeerRoster& roster,
                       game::f32 cursor_y);
// Short-match consent while Shift is held, the ready flag otherwise.
void toggle_ready_or_short_consent(PeerRoster& roster, bool shift_held, ServerLink network);
// The local player's own side, readiness and short-match consent as the keys or a script choose
// them; what the server is told is the caller's.
void choose_local_team(PeerRoster& roster, game::Team team);
void choose_ready(PeerRoster& roster, bool ready);
void choose_short_consent(PeerRoster& roster, bool consent);

}  // namespace varlen::client
