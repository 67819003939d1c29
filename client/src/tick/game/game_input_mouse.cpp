/*
 * Turns a mouse button press or release into a game action by offering it to a chain of handlers,
 * in which the first one to claim it ends the chain. The scoreboard goes first, then spectator
 * camera control, then fire, chords and sniper zoom, and last the key bindings. A press on a
 * scoreboard row leaves a drag in the voice state, and the matching release decides whether that
 * was a mute click or a finished volume change.
 */
#include <tuple>

#include "client/app/game_struct.hpp"
#include "client/net/network_client.hpp"
#include "client/tick/game/game_input.hpp"
#include "game/log.hpp"

namespace varlen::client {

namespace game_input_mouse_cpp {

constexpr std::string_view kMouseLog = "client::game_input";

using Kind = torvu::MouseButton::Kind;

// Left and top edges are inside, right and bottom edges outside.
bool inside(std::pair<f32, f32> cursor, f32 left, f32 top, f32 width, f32 height) {
  // A box at left 10 with width 5 holds 10 but not 15, so two boxes side by side never both claim
  // a click.
  return cursor.first >= left && cursor.first < left + width && cursor.second >= top &&
         cursor.second < top + height;
}

f32 current_voice_volume(const Game& game, PlayerId player) {
  const auto id = game.roster.peer_client_ids.find(player);
  return id == game.roster.peer_client_ids.end() ? 1.0f : game.settings.player_voice_volume(id->second);
}

// A left press on the shown scoreboard: true when it hit one of its boxes or rows.
bool press_on_scoreboard(Game& game) {
  const std::pair<f32, f32> cursor = game.controls.cursor_screen_pos;
  for (const auto& [player, x, y, w, h] : game.hud.scoreboard_mute_hits)
    if (inside(cursor, x, y, w, h)) {
      game.toggle_player_mute(player);
      return true;
    }
  for (const auto& [player, cheat, x, y, w, h] : game.hud.scoreboard_report_hits)
    if (inside(cursor, x, y, w, h)) {
      game.send_player_report(player,
                              cheat != 0 ? proto::ReportReason::Cheating : proto::ReportReason::Toxic);
      return true;
    }
  for (const auto& [player, x, y, w, h] : game.hud.scoreboard_kick_hits)
    if (inside(cursor, x, y, w, h)) {
      game.toggle_kick_vote(player);
      return true;
    }
  // Rows are tried last, so a box lying over its row wins the click. The drag starts with the
  // cursor's height, the volume at that moment and not yet moved; a player without a known client
  // id starts from 1.0.
  for (const auto& [player, x, y, w, h] : game.hud.scoreboard_row_hits)
    if (inside(cursor, x, y, w, h)) {
      game.voice.voice_drag = VoiceDragState{player, cursor.second, current_voice_volume(game, player), false};
      return true;
    }
  return false;
}

void toggle_sniper_zoom(Game& game) {
  game.local_view.is_zoomed = !game.local_view.is_zoomed;
  game.local_view.sniper_unscope_timer.reset();
  VLOG_INFO(kMouseLog, "Sniper zoom: {}", game.local_view.is_zoomed ? "ON" : "OFF");
  game.sound_cues.pending_zoom_sound = true;
  if (game.network)
    game.network->send(proto::ClientMessage{proto::ClientMessage::PlayerSound{proto::PlayerSoundType::Zoom}});
}

}  // namespace game_input_mouse_cpp

void Game::process_mouse_button_input(const torvu::MouseButton& button, bool pressed) {
  using namespace game_input_mouse_cpp;
  if (config.test_scenario) return;
  const bool left = button.kind == Kind::Left;
  const bool right = button.kind == Kind::Right;

  if (left && (controls.tab_held || notices.match_recap_active)) {
    if (pressed && press_on_scoreboard(*this)) return;
    if (!pressed)
      if (const std::optional<VoiceDragState> drag = std::exchange(voice.voice_drag, std::nullopt)) {
        if (drag->moved)
          settings.save();
        else
          toggle_player_mute(drag->player_id);
        return;
      }
  }

  if (spectating.spectator_mode == SpectatorMode::FollowPlayer && pressed && (left || right)) {
    // Turning the director off keeps an observer's own choice from being replaced when the dwell
    // time runs out. Left steps forward, right back.
    if (spectating.observer) spectating.director_auto = false;
    cycle_spectated_player(left);
    return;
  }
  if (spectating.spectator_mode == SpectatorMode::DeathCam ||
      spectating.spectator_mode == SpectatorMode::FreeRoam) {
    // Releases still clear the held flags here, or a button held down on entering these modes
    // would stay pressed in the input.
    if (!pressed && left) controls.input.fire = false;
    if (!pressed && right) controls.input.secondary_fire = false;
    return;
  }
  if (left) {
    if (!pressed)
      controls.input.fire = false;
    else if (handle_chord_click(true))
      return;
    else
      controls.input.fire = true;
  } else if (right) {
    if (!pressed) {
      controls.input.secondary_fire = false;
    } else {
      if (handle_chord_click(false)) return;
      controls.input.secondary_fire = true;
      const game::WeaponInventory& w = player.weapons;
      const game::Weapon* held = find_current_weapon(w);
      // With an offhand weapon held, a right press sets secondary fire but leaves the zoom alone.
      if (!(w.offhand && w.offhand_held) && held != nullptr && held->type() == WeaponType::Sniper)
        toggle_sniper_zoom(*this);
    }
  }
  dispatch_bound_input_event(convert_mouse_button_to_string(button), pressed);
}

}  // namespace varlen::client
