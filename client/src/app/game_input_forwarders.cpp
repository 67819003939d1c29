// `Game`'s forms of the keys and mouse buttons while playing: each builds the view of the records
// the input reads, with the shaders and the scoreboard's moderation as callbacks.
#include "client/app/game_struct.hpp"
#include "client/tick/game/input_events.hpp"
#include "client/voice/game/microphone.hpp"

namespace varlen::client {

namespace game_input_forwarders_cpp {

// The part of the view for the debug displays, kept apart so that input_view can nest it as one
// value.
OverlayToggles overlay_toggles(Game& game) {
  return {.settings = game.settings,
          .overlay = game.debug_overlay,
          .areas_shown = game.area_display,
          .map = game.map_scene};
}

// Built anew for each call, so the raw network and test player pointers are current; both are null
// when the game has none. The callbacks capture the game by reference, so a view must not be kept
// past the game's life.
InputView input_view(Game& game) {
  return InputView{
      .controls = game.controls,
      .settings = game.settings,
      .config = game.config,
      .console = game.console,
      .notices = game.notices,
      .spectating = game.spectating,
      .spectator_reads = {.remote_players = game.remote.remote_players,
                          .local_team = game.roster.local_team,
                          .mode = game.match.mode},
      .match = game.match,
      .roster = game.roster,
      .arms = game.arms,
      .local_inventory = game.local_inventory,
      .showcases = game.showcases,
      .volume_drag = game.volume_drag,
      .held_grenades = game.held_grenades,
      .local_view = game.local_view,
      .hud = game.hud,
      .player = game.player,
      .ground = game.ground,
      .sound_cues = game.tick_sounds,
      .network = game.network.get(),
      .test_player = game.harness.test_player.get(),
      .overlays = overlay_toggles(game),
      .game_tick = game.prediction.game_tick,
      .scoreboard = {.toggle_mute = [&game](PlayerId player) { game.toggle_player_mute(player); },
                     .report = [&game](
                                   PlayerId player,
                                   proto::ReportReason reason) { game.send_player_report(player, reason); },
                     .toggle_kick_vote = [&game](PlayerId player) { game.toggle_kick_vote(player); }},
      .reload_shaders = [&game] { return game.reload_shaders(); },
      .push_to_talk = [&game](bool pressed) { set_microphone_held(game.voice, game.settings, pressed); }};
}

}  // namespace game_input_forwarders_cpp
using namespace game_input_forwarders_cpp;

// The `client::` is needed here and in the methods below: inside the class the bare name finds the
// member, which hides the free function.
void Game::process_keyboard_input(const torvu::PhysicalKey& key, bool pressed, std::optional<char32_t> text) {
  client::process_keyboard_input(input_view(*this), key, pressed, text);
}

// Reached from on_composed_text while playing. There is no key or press state to hand on, just the
// text.
void Game::process_composed_text(std::string_view text) {
  client::process_composed_text(input_view(*this), text);
}

void Game::process_mouse_button_input(const torvu::MouseButton& button, bool pressed) {
  client::process_mouse_button_input(input_view(*this), button, pressed);
}

// Takes the binding's name instead of a physical key, so input without a key can enter by it too.
void Game::dispatch_bound_input_event(std::string_view name, bool pressed) {
  client::dispatch_bound_input_event(input_view(*this), name, pressed);
}

// on_key calls this when Escape opens the menu: the menu ignores releases, so a key still down
// would otherwise stay held in the match.
void Game::let_go_of_held_keys() { client::let_go_of_held_keys(input_view(*this)); }

void Game::put_away_match_input() { client::put_away_match_input(input_view(*this)); }

}  // namespace varlen::client
