/*
 * Turns mouse buttons into fire flags, scoreboard actions, spectator changes and bound events, and
 * wheel motion into queued pulses. A button event runs down a chain in which the first handler to
 * claim it ends the chain: scoreboard, running voice drag, spectating, chord click, and at the end
 * the key bindings. A voice drag spans several calls: a press on a scoreboard row stores it,
 * drag_voice_volume follows the cursor, and the left release ends it. The pointer functions share
 * cursor_grabbed and tab_cursor_unlocked, which together tell whether the scoreboard has borrowed
 * the pointer.
 */
#include "client/tick/game/input_events.hpp"

#include <cmath>
#include <string>
#include <tuple>
#include <utility>

#include "client/config/client_config.hpp"
#include "client/config/key_bindings.hpp"
#include "client/config/settings.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/connection/server_link.hpp"
#include "client/state/connection/voice_drag.hpp"
#include "client/state/local/local_controls.hpp"
#include "client/state/local/local_view.hpp"
#include "client/state/local/voice_volume_drag.hpp"
#include "client/state/match/match_notices.hpp"
#include "client/state/player_controller.hpp"
#include "client/state/queues/sound_cues.hpp"
#include "client/state/shown/hud_widget_set.hpp"
#include "client/tick/game/held_bindings.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "torvu-impl/window/event.hpp"
#include "torvu-impl/window/window.hpp"

namespace varlen::client {

namespace proto = game::protocol;

namespace mouse_input_cpp {

constexpr std::string_view kMouseLog = "client::game_input";

using Kind = torvu::MouseButton::Kind;

// Left and top edges are inside, right and bottom edges outside.
bool inside(std::pair<f32, f32> cursor, f32 left, f32 top, f32 width, f32 height) {
  return cursor.first >= left && cursor.first < left + width && cursor.second >= top &&
         cursor.second < top + height;
}

// A player without a known client id has no stored volume, so the drag then starts from full
// volume, 1.0.
f32 current_voice_volume(const InputView& view, game::PlayerId player) {
  const auto id = view.roster.peer_client_ids.find(player);
  return id == view.roster.peer_client_ids.end() ? 1.0f : view.settings.player_voice_volume(id->second);
}

// A left press on the shown scoreboard: true when it hit one of its boxes or rows.
bool press_on_scoreboard(const InputView& view) {
  const std::pair<f32, f32> cursor = view.controls.cursor_screen_pos;
  for (const auto& [player, x, y, w, h] : view.hud.scoreboard_mute_hits)
    if (inside(cursor, x, y, w, h)) {
      view.scoreboard.toggle_mute(player);
      return true;
    }
  for (const auto& [player, cheat, x, y, w, h] : view.hud.scoreboard_report_hits)
    if (inside(cursor, x, y, w, h)) {
      view.scoreboard.report(player, cheat != 0 ? proto::ReportReason::Cheating : proto::ReportReason::Toxic);
      return true;
    }
  for (const auto& [player, x, y, w, h] : view.hud.scoreboard_kick_hits)
    if (inside(cursor, x, y, w, h)) {
      view.scoreboard.toggle_kick_vote(player);
      return true;
    }
  for (const auto& [player, x, y, w, h] : view.hud.scoreboard_row_hits)
    if (inside(cursor, x, y, w, h)) {
      // Nothing is toggled yet: the release decides whether this was a click or a drag. The
      // starting height and volume are kept so that the later volume is computed from the start
      // and not summed up per motion.
      view.volume_drag.voice_drag =
          VoiceDragState{player, cursor.second, current_voice_volume(view, player), false};
      return true;
    }
  return false;
}

void toggle_sniper_zoom(const InputView& view) {
  LocalView& local_view = view.local_view;
  local_view.is_zoomed = !local_view.is_zoomed;
  local_view.sniper_unscope_timer.reset();
  VLOG_INFO(kMouseLog, "Sniper zoom: {}", local_view.is_zoomed ? "ON" : "OFF");
  view.sound_cues.pending_zoom_sound = true;
  if (const ServerLink network = view.network)
    network.send(proto::ClientMessage{proto::ClientMessage::PlayerSound{proto::PlayerSoundType::Zoom}});
}

}  // namespace mouse_input_cpp

// Handles one press or release. The order of the branches matters, because each early return keeps
// the event from the fire flags and the bindings below it.
void process_mouse_button_input(const InputView& view, const torvu::MouseButton& button, bool pressed) {
  using namespace mouse_input_cpp;
  if (view.config.test_scenario) return;
  const bool left = button.kind == Kind::Left;
  const bool right = button.kind == Kind::Right;
  LocalControls& controls = view.controls;
  Spectating& spectating = view.spectating;

  if (left && pressed && (controls.tab_held || view.notices.match_recap_active) && press_on_scoreboard(view))
    return;
  // The drag ends with its button, also when the scoreboard closed first.
  if (left && !pressed)
    if (const std::optional<VoiceDragState> drag = std::exchange(view.volume_drag.voice_drag, std::nullopt)) {
      // A moved drag has already set the volume on the way, so it just needs saving. An unmoved
      // one counts as a click on the row and toggles the mute.
      if (drag->moved)
        view.settings.save();
      else
        view.scoreboard.toggle_mute(drag->player_id);
      return;
    }

  // Just presses are taken here. A release goes on below, so a fire flag set before spectating
  // began is still cleared.
  if (spectating.spectator_mode == SpectatorMode::FollowPlayer && pressed && (left || right)) {
    // A manual choice switches the director off, or it would soon cut away from the player the
    // observer picked.
    if (spectating.observer) spectating.director_auto = false;
    cycle_spectated_player(spectating, view.spectator_reads, left);
    return;
  }
  // Presses do nothing in these modes, but releases must still clear the flags, or a button held
  // at the moment of death would leave them set.
  if (spectating.spectator_mode == SpectatorMode::DeathCam ||
      spectating.spectator_mode == SpectatorMode::FreeRoam) {
    if (!pressed && left) controls.input.fire = false;
    if (!pressed && right) controls.input.secondary_fire = false;
    return;
  }
  if (left) {
    if (!pressed)
      controls.input.fire = false;
    else if (handle_chord_click(controls, view.player, view.ground, view.sound_cues, view.network,
                                view.test_player, true))
      return;
    else
      controls.input.fire = controls.input_press_latch.fire = true;
  } else if (right) {
    if (!pressed) {
      controls.input.secondary_fire = false;
    } else {
      if (handle_chord_click(controls, view.player, view.ground, view.sound_cues, view.network,
                             view.test_player, false))
        return;
      controls.input.secondary_fire = true;
      // The zoom toggles on the press and needs a sniper as the current weapon. An offhand weapon
      // being held blocks it, while secondary_fire is set either way.
      const game::WeaponInventory& w = view.player.weapons;
      const game::Weapon* held = find_current_weapon(w);
      if (!(w.offhand && w.offhand_held) && held != nullptr && held->type() == game::WeaponType::Sniper)
        toggle_sniper_zoom(view);
    }
  }
  // Buttons other than left and right come straight here; left and right arrive after updating
  // their flags, so they can carry bindings too.
  dispatch_bound_input_event(view, convert_mouse_button_to_string(button), pressed);
}

namespace mouse_input_cpp {

// A touch pad's pixels per wheel notch.
constexpr f32 kPixelsPerNotch = 10.0f;
// One event asks for at most this many notches: a bogus delta must not keep the client busy.
constexpr u32 kMaxNotchesPerEvent = 64;
// The queue of wheel pulses takes a pair only while it holds at most this many entries.
constexpr usize kWheelQueueRoomBefore = 30;
// 100 pixels of drag change the volume by 1.0, and a motion of up to 4 pixels still counts as a
// click.
constexpr f32 kDragPixelsPerUnit = 100.0f;
constexpr f32 kDragMovedPixels = 4.0f;

}  // namespace mouse_input_cpp

// Returns how many whole notches this event is worth and sets `up` to the direction. `up` keeps
// its old value when there is no motion, so read it after checking for a count above zero.
u32 wheel_notches(LocalControls& controls, const torvu::window_event::MouseWheel& wheel, bool& up) {
  using namespace mouse_input_cpp;
  f32 lines = 0.0f;
  if (const auto* line_delta = std::get_if<glm::vec2>(&wheel.delta)) {
    lines = line_delta->y;
  } else {
    controls.wheel_pixel_accum_y += static_cast<f32>(std::get<glm::dvec2>(wheel.delta).y);
    // A delta that is not a number would poison every later scroll.
    if (!std::isfinite(controls.wheel_pixel_accum_y)) {
      controls.wheel_pixel_accum_y = 0.0f;
      return 0;
    }
    // Truncation goes toward zero, so both directions behave alike and the rest stays for the next
    // event: 27 pixels give 2 notches and leave 7, and a following -12 gives none and leaves -5.
    lines = std::trunc(controls.wheel_pixel_accum_y / kPixelsPerNotch);
    controls.wheel_pixel_accum_y -= lines * kPixelsPerNotch;
  }
  if (lines == 0.0f || std::isnan(lines)) return 0;
  up = lines > 0.0f;
  const f32 rounded = std::round(std::abs(lines));
  // The limit is tested before the cast, since converting an infinite or too large float to an
  // integer is undefined. A line delta of 0.4 rounds to 0 notches.
  return rounded >= static_cast<f32>(kMaxNotchesPerEvent) ? kMaxNotchesPerEvent : static_cast<u32>(rounded);
}

// Queues a press and a release per notch. Room is checked before the pair and not between its
// halves, so a press is not queued without its release; at 30 entries one more pair fits, making
// 32.
void queue_wheel_pulses(LocalControls& controls, std::string_view binding, u32 notches) {
  for (u32 i = 0; i < notches && controls.wheel_pulse_queue.size() <= mouse_input_cpp::kWheelQueueRoomBefore;
       ++i) {
    controls.wheel_pulse_queue.emplace_back(std::string(binding), true);
    controls.wheel_pulse_queue.emplace_back(std::string(binding), false);
  }
}

// Moving up the screen raises the volume: 50 pixels above the start of a drag begun at 1.0 ask for
// 1.5. Once set, `moved` stays set, so returning to the start does not turn the drag back into a
// click.
void drag_voice_volume(VoiceVolumeDrag& drag_state, GameSettings& settings, const PeerRoster& roster, f32 cursor_y) {
  using namespace mouse_input_cpp;
  if (!drag_state.voice_drag) return;
  VoiceDragState& drag = *drag_state.voice_drag;
  const f32 dy = drag.initial_y - cursor_y;
  if (std::abs(dy) > kDragMovedPixels) drag.moved = true;
  if (const auto id = roster.peer_client_ids.find(drag.player_id); id != roster.peer_client_ids.end())
    settings.set_player_voice_volume(id->second, drag.initial_volume + dy / kDragPixelsPerUnit);
}

// Falls back to confining the cursor to the window where locking it is refused. The second result
// is dropped, so cursor_grabbed tells what was asked for, not what was granted.
void grab_pointer(LocalControls& controls, torvu::Window& window) {
  if (!window.set_cursor_grab(torvu::CursorGrabMode::Locked))
    (void)window.set_cursor_grab(torvu::CursorGrabMode::Confined);
  window.set_cursor_visible(false);
  controls.cursor_grabbed = true;
}

void release_pointer(LocalControls& controls, torvu::Window& window) {
  (void)window.set_cursor_grab(torvu::CursorGrabMode::None);
  window.set_cursor_visible(true);
  controls.cursor_grabbed = false;
}

// Lends the pointer to the scoreboard or recap and takes it back afterwards. cursor_grabbed is
// left alone here, so it still says that the game wants the pointer while tab_cursor_unlocked says
// it is on loan.
void free_pointer_for_scoreboard(LocalControls& controls, bool recap_shown, torvu::Window& window) {
  if (controls.tab_held || recap_shown) {
    // Equal flags mean there is nothing to do: both true is a pointer already lent, both false one
    // that was free anyway. This keeps repeated calls from touching the window again.
    if (controls.cursor_grabbed == controls.tab_cursor_unlocked) return;
    const bool release = controls.cursor_grabbed;
    (void)window.set_cursor_grab(release ? torvu::CursorGrabMode::None : torvu::CursorGrabMode::Locked);
    window.set_cursor_visible(release);
    controls.tab_cursor_unlocked = release;
  } else if (controls.tab_cursor_unlocked) {
    (void)window.set_cursor_grab(torvu::CursorGrabMode::Locked);
    window.set_cursor_visible(false);
    controls.tab_cursor_unlocked = false;
  }
}

}  // namespace varlen::client
