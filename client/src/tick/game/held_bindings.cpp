/*
 * Turns key events and composed text into player input, menu and console edits, and messages to
 * the server. A key passes a fixed chain of owners, from the audio probe through map vote,
 * console, chat line, spectator camera and buy menu to the player's bindings, and the first to
 * take it ends the walk. The state they share is reached through InputView. Held keys are kept as
 * flags that need their release, so a screen that takes over the keyboard must first let go of
 * them, or they would stay down.
 */
#include "client/tick/game/held_bindings.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "client/audio/sound_class.hpp"
#include "client/config/client_config.hpp"
#include "client/config/key_bindings.hpp"
#include "client/config/settings.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/connection/server_link.hpp"
#include "client/state/connection/voice_drag.hpp"
#include "client/state/local/held_grenades.hpp"
#include "client/state/local/local_arms.hpp"
#include "client/state/local/local_controls.hpp"
#include "client/state/local/voice_volume_drag.hpp"
#include "client/state/match/match_notices.hpp"
#include "client/state/match/match_status.hpp"
#include "client/state/player_controller.hpp"
#include "client/state/received/ground_weapons.hpp"
#include "client/state/run/console_state.hpp"
#include "client/state/run/debug_overlay_state.hpp"
#include "client/state/run/showcase_state.hpp"
#include "client/state/run/spatial_audio_probe.hpp"
#include "client/state/shown/area_display.hpp"
#include "client/tick/game/buy_and_reload.hpp"
#include "client/tick/game/console_commands.hpp"
#include "client/tick/game/input_events.hpp"
#include "game/data_root.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client {

namespace proto = game::protocol;

// Writes the pressed state into the flag of the first movement binding that matches and says which
// one it was; no value means the key is not a movement key and the caller may try other bindings.
std::optional<HeldBind> apply_held_player_input_bind(const GameSettings& settings, std::string_view name,
                                                     bool pressed, game::PlayerInput& input) {
  // The rows hold references: the bool is the field in the caller's input, so setting it below
  // changes that input directly. Row order decides when one key is bound twice, so a key on both
  // jump and crouch only jumps.
  const std::tuple<const std::string&, bool&, HeldBind> binds[] = {
      {settings.key_forward, input.forward, HeldBind::Forward},
      {settings.key_backward, input.backward, HeldBind::Backward},
      {settings.key_left, input.left, HeldBind::Left},
      {settings.key_right, input.right, HeldBind::Right},
      {settings.key_jump, input.jump, HeldBind::Jump},
      {settings.key_crouch, input.crouch, HeldBind::Crouch},
      {settings.key_walk, input.walk, HeldBind::Walk},
  };
  for (const auto& [key, flag, bind] : binds)
    if (binding_matches(key, name)) {
      flag = pressed;
      return bind;
    }
  return std::nullopt;
}

namespace held_bindings_cpp {

constexpr std::string_view kInputLog = "client::game_input";
// The console keeps at most 200 characters, the chat line about 100 bytes (the test is made
// before the character is added).
constexpr usize kConsoleInputLimit = 199;
// Compared in bytes, not characters: a line of exactly 99 bytes still takes one more character, so
// a four-byte one can bring it to 103.
constexpr usize kChatInputLimit = 99;
constexpr f32 kDirectorDwellSeconds = 8.0f;
constexpr std::string_view kConsoleGreeting =
    "dev console — `help`, or `list grenade` to see grenade knobs. Backtick closes.";

using torvu::KeyCode;

// Backspace takes a whole character, never half of one.
void pop_utf8(std::string& text) {
  // Continuation bytes have the top bits 10, so they are removed until a byte without them goes
  // too. For C3 A9 the A9 is taken first, the loop goes on, and C3 ends it. An empty text is left
  // as it is.
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((byte & 0xC0) != 0x80) return;
  }
}

// Covers the ranges below space and from 0x7F to 0x9F, so a key such as Tab or Escape that carries
// a control character as its text adds nothing to a line.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// Counts the bytes that start a character: C3 A9 adds one, not two. This is what makes the console
// limit a limit in characters.
usize utf8_length(std::string_view text) {
  usize n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Relies on the ten digit key codes being consecutive from Digit0. The range is tested before the
// subtraction because the values are unsigned and a smaller code would wrap round.
std::optional<usize> digit_of(std::optional<KeyCode> code) {
  if (!code) return std::nullopt;
  const auto first = static_cast<u32>(KeyCode::Digit0);
  const auto value = static_cast<u32>(*code);
  if (value < first || value > first + 9) return std::nullopt;
  return value - first;
}

// Puts the cycle back at its start, so a newly chosen layer is not heard from halfway through the
// previous one's round.
void restart_probe_cycle(SpatialAudioProbe& probe) {
  probe.far_phase = false;
  probe.beacons_fired = 0;
  probe.dir_index = 0;
  probe.beacon_timer = 1.3f;
}

// F9 and, while the probe runs, its layer digits; true when the event was the probe's.
bool handle_probe_key(const InputView& view, std::optional<KeyCode> code) {
  if (code == KeyCode::F9) {
    if (view.showcases.spatial_audio_probe) {
      // Every layer value the probe changed goes back, or gameplay could stay near-silent; the
      // bus gain needs the scene, which the next frame pass has.
      if (const std::optional<ProbeLayerRestore> saved = view.showcases.spatial_audio_probe->saved) {
        audio_mix_globals().vol_reverb = saved->reverb;
        view.showcases.spatial_probe_restore = saved;
      }
      // The saved values were copied out above, so they outlive the probe that held them.
      view.showcases.spatial_audio_probe.reset();
      audio_mix_globals().occlusion_bypass = false;
      VLOG_INFO(kInputLog, "SPATIAL_AUDIO probe OFF");
    } else {
      view.showcases.spatial_audio_probe.emplace();
      VLOG_INFO(kInputLog, "SPATIAL_AUDIO probe ON");
    }
    return true;
  }
  // With no probe running the digits are left for the map vote, the buy menu and the bindings.
  if (!view.showcases.spatial_audio_probe) return false;
  const std::optional<usize> digit = digit_of(code);
  if (!digit || *digit > 5) return false;
  SpatialAudioProbe& probe = *view.showcases.spatial_audio_probe;
  restart_probe_cycle(probe);
  if (*digit == 0) {
    probe.manual = false;
    VLOG_INFO(kInputLog, "SPATIAL_AUDIO auto-cycle resumed");
  } else {
    // Digits 1 to 5 become modes 0 to 4, so the order of ProbeMode is the order of the keys. Digit
    // 0 leaves the mode alone and only gives control back to the cycle.
    probe.mode = static_cast<ProbeMode>(*digit - 1);
    probe.manual = true;
    VLOG_INFO(kInputLog, "SPATIAL_AUDIO manual mode -> {}", probe_mode_label(probe.mode));
  }
  return true;
}

// A digit votes for a map: Digit1 is the first map, Digit0 the tenth.
void cast_map_vote(const InputView& view, usize digit) {
  // Digit1 gives index 0 and Digit0 gives index 9. With three maps on offer Digit4 gives 3, which
  // is past the end, and the vote is ignored.
  const usize index = digit == 0 ? 9 : digit - 1;
  if (index >= view.notices.map_vote_maps.size()) return;
  const u8 map = static_cast<u8>(index);
  // The same digit casts and withdraws: approval is the opposite of what the local set holds. The
  // set changes at once, with or without a link, and the message carries the resulting state.
  const bool approve = !view.roster.my_map_vote.contains(map);
  if (approve)
    view.roster.my_map_vote.insert(map);
  else
    view.roster.my_map_vote.erase(map);
  if (const ServerLink network = view.network)
    network.send(proto::ClientMessage{proto::ClientMessage::MapVote{map, approve}});
  VLOG_INFO(kInputLog, "{} map vote for index {} ({})", approve ? "Cast" : "Withdrew", index,
            game::log::escape(view.notices.map_vote_maps[index]));
}

// The press latch is cleared along with the held flags; a press remembered there would otherwise
// survive the reset.
void clear_held_input(const InputView& view) {
  view.controls.input = game::PlayerInput{};
  view.controls.input_press_latch = PlayerInputPressLatch{};
}

// The flag is set before the callback runs, and an empty callback is allowed.
void set_push_to_talk(const InputView& view, bool pressed) {
  view.controls.ptt_held = pressed;
  if (view.push_to_talk) view.push_to_talk(pressed);
}

// The console's input line emptied and no completion picked, as it is each time it opens or closes.
void clear_console_line(ConsoleState& console) {
  console.console_input.clear();
  console.console_suggest_sel = 0;
}

void close_console(const InputView& view) {
  view.console.console_open = false;
  clear_console_line(view.console);
  let_go_of_held_keys(view);
}

// The backtick is refused because its key opens and closes the console. An edit leaves the history
// position and resets the picked suggestion, since both belonged to the old text.
void type_into_console(ConsoleState& console, char32_t c) {
  if (c == U'`' || utf8_length(console.console_input) > kConsoleInputLimit) return;
  torvu::utf8::append(console.console_input, c);
  console.console_history_pos.reset();
  console.console_suggest_sel = 0;
}

void type_into_chat(LocalControls& controls, char32_t c) {
  if (controls.chat_input_buffer.size() > kChatInputLimit) return;
  torvu::utf8::append(controls.chat_input_buffer, c);
}

// Named keys are tried first, and one without a case falls through to its text. The caller passes
// presses only.
void edit_console(const InputView& view, std::optional<KeyCode> code, std::optional<char32_t> text) {
  if (code) switch (*code) {
      case KeyCode::Backspace:
        pop_utf8(view.console.console_input);
        view.console.console_history_pos.reset();
        view.console.console_suggest_sel = 0;
        return;
      case KeyCode::Enter:
        // While there are suggestions Enter completes the line instead of running it, so a command
        // can need a second Enter.
        if (!console_commands::suggestions(view.console.console_input).empty()) {
          console_commands::accept_suggestion(view.console, view.settings);
        } else {
          // The input is emptied and the line stored in the history before the command runs, so
          // execute works from its own copy and finds the input line already clear.
          const std::string line = std::exchange(view.console.console_input, {});
          console_commands::push_history(view.console, line);
          view.console.console_history_pos.reset();
          console_commands::execute(view.console, view.settings, view.network, line);
        }
        return;
      case KeyCode::Tab:
        console_commands::accept_suggestion(view.console, view.settings);
        return;
      case KeyCode::ArrowDown:
        console_commands::suggest_move(view.console, 1);
        return;
      case KeyCode::ArrowUp:
        console_commands::suggest_move(view.console, -1);
        return;
      case KeyCode::Escape:
        close_console(view);
        return;
      default:
        break;
    }
  if (text) type_into_console(view.console, *text);
}

void close_chat(const InputView& view) {
  view.controls.chat_input_active = false;
  view.controls.chat_input_buffer.clear();
}

// Enter and Escape both close and empty the line; only Enter with text and a link sends it. The
// message takes its text from the buffer, so closing has to come after sending.
void edit_chat(const InputView& view, std::optional<KeyCode> code, std::optional<char32_t> text) {
  if (code) switch (*code) {
      case KeyCode::Backspace:
        pop_utf8(view.controls.chat_input_buffer);
        return;
      case KeyCode::Enter:
        if (const ServerLink network = view.network; network && !view.controls.chat_input_buffer.empty())
          network.send_reliable(proto::ClientMessage{
              proto::ClientMessage::Chat{view.controls.chat_input_buffer, view.controls.chat_input_team}});
        close_chat(view);
        return;
      case KeyCode::Escape:
        close_chat(view);
        return;
      default:
        break;
    }
  if (text) type_into_chat(view.controls, *text);
}

// The buy menu's keys; false for a key it does not take.
bool handle_buy_menu_key(const InputView& view, std::optional<KeyCode> code) {
  // These are the physical keys, whatever the buy menu is bound to.
  if (code == KeyCode::KeyB || code == KeyCode::Escape) {
    view.controls.buy_menu_open = false;
    return true;
  }
  const std::optional<usize> digit = digit_of(code);
  if (!digit) return false;
  // While the scoreboard, the recap or a vote is up the digits buy nothing, but they still count
  // as taken; returning false would let them reach the weapon slot bindings.
  if (view.controls.tab_held || view.config.permanent_scoreboard || view.notices.match_recap_active ||
      view.notices.map_vote_active)
    return true;
  // Digits 1 to 9 are items 1 to 9 and Digit0 is item 10. The held shift turns the purchase into a
  // refund of the same item.
  const u8 item = static_cast<u8>(*digit == 0 ? 10 : *digit);
  if (view.controls.shift_held)
    refund_weapon(view.local_inventory, view.network, item);
  else
    buy_weapon(view.network, item, view.controls.offhand_modifier_held);
  return true;
}

// Switching the director on restarts the dwell time and picks a target at once. With nobody to
// follow, the old target is cleared and the camera roams. Switching it off leaves the camera and
// its target as they are.
void toggle_director(const InputView& view) {
  view.spectating.director_auto = !view.spectating.director_auto;
  if (view.spectating.director_auto) {
    view.spectating.director_dwell_timer = kDirectorDwellSeconds;
    if (const std::optional<game::PlayerId> target =
            director_pick_target(view.spectating, view.spectator_reads, false)) {
      view.spectating.spectated_player_id = target;
      view.spectating.spectator_mode = SpectatorMode::FollowPlayer;
    } else {
      view.spectating.spectated_player_id.reset();
      view.spectating.spectator_mode = SpectatorMode::FreeRoam;
    }
  }
  VLOG_INFO(kInputLog, "Camera director: {}", view.spectating.director_auto ? "AUTO" : "MANUAL");
}

// A spectator's keys: the ready, free-camera, director and overlay bindings, the held flags that
// move the free camera and the physical Tab for the scoreboard. Nothing else reaches the player.
void handle_spectator_key(const InputView& view, std::optional<KeyCode> code,
                          std::optional<std::string_view> name, bool pressed) {
  const GameSettings& s = view.settings;
  // Jump switches the camera only in these two modes; in the others it goes on to the held flags.
  const bool roaming = view.spectating.spectator_mode == SpectatorMode::FollowPlayer ||
                       view.spectating.spectator_mode == SpectatorMode::FreeRoam;
  if (pressed && name) {
    if (binding_matches(s.key_ready, *name) && view.match.game_phase == GamePhase::Warmup &&
        !view.spectating.observer) {
      toggle_ready_or_short_consent(view.roster, view.controls.shift_held, view.network);
      return;
    }
    if (binding_matches(s.key_jump, *name) && roaming) {
      toggle_free_cam_mode(view.spectating, view.spectator_reads);
      return;
    }
    // Reload drives the director for observers only. For a dead player it has no effect here
    // unless another binding below shares the key.
    if (binding_matches(s.key_reload, *name) && view.spectating.observer) {
      toggle_director(view);
      return;
    }
    if (try_toggle_debug_overlay(view.overlays, *name)) return;
  }
  std::optional<HeldBind> held;
  // Releases are applied before the death camera returns, or a movement key let go during it would
  // stay down afterwards.
  if (!pressed && name) held = apply_held_player_input_bind(s, *name, false, view.controls.input);
  const bool tab = code == KeyCode::Tab;
  // The death camera takes no presses except Tab, so movement flags can be cleared during it but
  // not set.
  if (view.spectating.spectator_mode == SpectatorMode::DeathCam) {
    if (tab) view.controls.tab_held = pressed;
    return;
  }
  if (name) held = apply_held_player_input_bind(s, *name, pressed, view.controls.input);
  // A Tab that is bound to a movement key moves the camera and does not open the scoreboard.
  if (tab && !held) view.controls.tab_held = pressed;
}

// A grenade being cooked blocks the change for both hands. Otherwise the offhand modifier turns
// the slot key into a request to load that slot into the other hand.
void switch_slot(const InputView& view, game::WeaponSlot slot) {
  if (view.held_grenades.cooking_grenade) {
    VLOG_DEBUG(kInputLog, "Slot switch to {} blocked: grenade cook in progress",
               game::weapon_slot_name(slot));
    return;
  }
  if (view.controls.offhand_modifier_held)
    request_load_offhand(view.player.weapons, view.network, slot);
  else
    view.player.weapons.switch_to_slot(slot);
}

// A press only sets the flag and starts a new chord. The pickup waits for the release, and goes
// out only if no click was recorded in between, the player is alive and there is a ground weapon
// in reach.
void set_use_key(const InputView& view, bool pressed) {
  view.controls.input.use_key = pressed;
  if (pressed) {
    view.controls.use_chord_clicked = false;
    return;
  }
  if (!view.controls.use_chord_clicked && view.ground.pickup_target && view.player.state.is_alive &&
      view.network)
    view.network.send_reliable(
        proto::ClientMessage{proto::ClientMessage::PickupWeapon{*view.ground.pickup_target, 0}});
}

// Any team other than Red asks for Red. The local team changes at once, without waiting for an
// answer from the server.
void request_team_switch(const InputView& view) {
  const game::Team team = view.roster.local_team == game::Team::Red ? game::Team::Blue : game::Team::Red;
  if (const ServerLink network = view.network)
    network.send(proto::ClientMessage{proto::ClientMessage::ChangeTeam{team}});
  choose_local_team(view.roster, team);
  VLOG_INFO(kInputLog, "Requested team switch to {}", game::team_name(team));
}

// The press actions in their order; the first binding that names the key takes it.
void run_press_action(const InputView& view, std::string_view name) {
  const GameSettings& s = view.settings;
  const std::pair<const std::string&, game::WeaponSlot> slots[] = {
      {s.key_primary, game::WeaponSlot::Primary}, {s.key_pistol, game::WeaponSlot::Pistol},
      {s.key_knife, game::WeaponSlot::Knife},     {s.key_flashbang, game::WeaponSlot::Flashbang},
      {s.key_smoke, game::WeaponSlot::Smoke},     {s.key_he, game::WeaponSlot::HE},
      {s.key_molotov, game::WeaponSlot::Molotov}, {s.key_bomb, game::WeaponSlot::Bomb},
  };
  for (const auto& [key, slot] : slots)
    if (binding_matches(key, name)) {
      switch_slot(view, slot);
      return;
    }
  if (binding_matches(s.key_inspect, name)) {
    // A second press during the animation is taken but does not start it again from zero.
    if (!view.arms.viewmodel.inspect_active) {
      view.arms.viewmodel.inspect_active = true;
      view.arms.viewmodel.inspect_time = 0.0f;
    }
    return;
  }
  if (binding_matches(s.key_buy_menu, name)) {
    // In other phases the key is still consumed, so it does not go on to the bindings below.
    if (view.match.game_phase == GamePhase::Warmup || view.match.game_phase == GamePhase::BuyPhase)
      view.controls.buy_menu_open = !view.controls.buy_menu_open;
    return;
  }
  // If both chats share a key, the line opens for everyone, because the team flag is the opposite
  // of this match.
  const bool chat = binding_matches(s.key_chat, name);
  if (chat || binding_matches(s.key_team_chat, name)) {
    if (!view.spectating.observer && !view.controls.chat_input_active) {
      view.controls.chat_input_active = true;
      view.controls.chat_input_team = !chat;
      view.controls.chat_input_buffer.clear();
    }
    return;
  }
  if (binding_matches(s.key_ready, name)) {
    if (view.match.game_phase == GamePhase::Warmup && !view.spectating.observer)
      toggle_ready_or_short_consent(view.roster, view.controls.shift_held, view.network);
    return;
  }
  if (binding_matches(s.key_team_switch, name)) {
    if (!view.spectating.observer) request_team_switch(view);
    return;
  }
  if (binding_matches(s.key_quick_switch, name)) {
    // The same rule as in switch_slot: a grenade being cooked stays in the hand.
    if (view.held_grenades.cooking_grenade)
      VLOG_DEBUG(kInputLog, "Quick switch blocked: grenade cook in progress");
    else
      view.player.weapons.quick_switch_to_last();
  }
}

// Declared early because process_keyboard_input and dispatch_bound_input_event call it before its
// definition.
void dispatch_bound(const InputView& view, std::string_view name, bool pressed, bool let_go_only);

}  // namespace held_bindings_cpp

// Decodes the first UTF-8 character of a key's text and ignores what follows it. Empty text, a
// stray continuation byte, a cut-off sequence and a control character all give no value.
std::optional<char32_t> key_text_character(const std::optional<std::string>& text) {
  using held_bindings_cpp::is_control;
  if (!text || text->empty()) return std::nullopt;
  const auto* s = reinterpret_cast<const unsigned char*>(text->data());
  const usize n = text->size();
  char32_t c = s[0];
  usize extra = 0;
  // The first byte tells how many bytes follow, and the mask keeps its payload bits: E2 gives a
  // payload of 2 with two bytes to come.
  if (c >= 0xF0 && c < 0xF8) {
    c &= 0x07;
    extra = 3;
  } else if (c >= 0xE0) {
    c &= 0x0F;
    extra = 2;
  } else if (c >= 0xC0) {
    c &= 0x1F;
    extra = 1;
  } else if (c >= 0x80) {
    return std::nullopt;
  }
  // Guards the reads below: E2 82 alone has two bytes but needs three, so it is refused before the
  // loop passes the end.
  if (extra >= n) return std::nullopt;
  for (usize i = 1; i <= extra; ++i) {
    if ((s[i] & 0xC0) != 0x80) return std::nullopt;
    // Each following byte adds six bits. For E2 82 AC the value goes from 2 to 0x82 and then to
    // 0x20AC, the euro sign.
    c = (c << 6) | (s[i] & 0x3F);
  }
  if (is_control(c)) return std::nullopt;
  return c;
}

// Unlike key_text_character it takes the whole text, dropping control characters and malformed
// stretches but keeping what stands around them.
std::u32string typed_characters(std::string_view text) {
  std::u32string out;
  for (usize at = 0; at < text.size();) {
    char32_t c = 0;
    const usize length = torvu::utf8::decode(text, at, c);
    if (length == 0) {
      // A length of zero means nothing could be decoded here, so the position moves past the bad
      // bytes; without this step the loop would stay on them.
      at += torvu::utf8::invalid_run(text, at);
      continue;
    }
    at += length;
    if (!held_bindings_cpp::is_control(c)) out.push_back(c);
  }
  return out;
}

// Composed text goes to the console first and to chat only when the console is closed, as keys do.
// Each character meets the limit separately, so a long text is cut, not refused.
void process_composed_text(const InputView& view, std::string_view text) {
  using namespace held_bindings_cpp;
  if (view.config.test_scenario || (!view.console.console_open && !view.controls.chat_input_active)) return;
  for (const char32_t c : typed_characters(text)) {
    if (view.console.console_open)
      type_into_console(view.console, c);
    else
      type_into_chat(view.controls, c);
  }
}

// The order of the tests is the order of ownership: each screen returns once it has taken the key,
// so moving a block changes which one wins.
void process_keyboard_input(const InputView& view, const torvu::PhysicalKey& key, bool pressed,
                            std::optional<char32_t> text) {
  using namespace held_bindings_cpp;
  const std::optional<KeyCode> code = key.key_code();
  const std::optional<std::string_view> name = key_text(key);
  ConsoleState& console = view.console;

  // Stands before the test scenario check, so the probe can be used in a scenario while other keys
  // are ignored.
  if (pressed && handle_probe_key(view, code)) return;
  if (view.config.test_scenario) return;
  if (pressed && code == KeyCode::F10 && view.config.host_map) {
    const auto start = std::chrono::steady_clock::now();
    const auto [custom, map_default] = view.reload_shaders();
    const std::chrono::duration<f64, std::milli> took = std::chrono::steady_clock::now() - start;
    VLOG_INFO(kInputLog, "SHADER_RELOAD: {} custom + {} map_default in {:.1f} ms", custom, map_default,
              took.count());
    return;
  }
  // During a vote a digit is consumed even if it names no map, ahead of the console, chat and buy
  // menu. Observers have no vote, so their digits pass on.
  if (view.notices.map_vote_active && !view.notices.match_recap_active) {
    if (!pressed && console.console_open) return;
    if (pressed && !view.spectating.observer)
      if (const std::optional<usize> digit = digit_of(code)) {
        cast_map_vote(view, *digit);
        return;
      }
  }
  if (pressed && code == KeyCode::Backquote) {
    console.console_open = !console.console_open;
    clear_console_line(console);
    // Needed when opening because the console swallows releases: a forward key held at that moment
    // would otherwise never be let go.
    let_go_of_held_keys(view);
    if (console.console_open && console.console_log.empty())
      console_commands::println(console, std::string(kConsoleGreeting));
    return;
  }
  if (console.console_open) {
    if (pressed) edit_console(view, code, text);
    return;
  }
  // Tracked by physical key and ahead of the chat, spectator and buy menu branches, which return
  // early; refunds and short-match consent depend on it.
  if (code == KeyCode::ShiftLeft || code == KeyCode::ShiftRight) view.controls.shift_held = pressed;
  // A line opened before dying still takes its keys, or the camera's keys would steer instead.
  if (view.controls.chat_input_active) {
    // Presses edit the line. Releases still go to the bindings, since a key held before the line
    // opened must come up, but in the form that sets off no action.
    if (pressed)
      edit_chat(view, code, text);
    else if (name)
      dispatch_bound(view, *name, false, /*let_go_only=*/true);
    return;
  }
  if (view.spectating.spectator_mode != SpectatorMode::None) {
    // A buy menu left open at death still closes with its keys; its digits buy nothing.
    if (view.controls.buy_menu_open && pressed && (code == KeyCode::KeyB || code == KeyCode::Escape)) {
      view.controls.buy_menu_open = false;
      return;
    }
    handle_spectator_key(view, code, name, pressed);
    return;
  }
  // Only the digits, B and Escape belong to the menu; other keys go on, so the player can walk
  // while it is open.
  if (view.controls.buy_menu_open && pressed && handle_buy_menu_key(view, code)) return;
  if (name) dispatch_bound_input_event(view, *name, pressed);
}

// Clears the flags directly instead of sending releases, so no pickup or drop is set off by losing
// the keyboard.
void let_go_of_held_keys(const InputView& view) {
  using namespace held_bindings_cpp;
  clear_held_input(view);
  view.controls.tab_held = false;
  view.controls.shift_held = false;
  view.controls.offhand_modifier_held = false;
  // Goes through the setter so that the push-to-talk callback hears of the release, and only if
  // the key was held.
  if (view.controls.ptt_held) set_push_to_talk(view, false);
  // A voice drag whose button the screen will take: it ends where it is, as its release would.
  if (const std::optional<VoiceDragState> drag = std::exchange(view.volume_drag.voice_drag, std::nullopt);
      drag && drag->moved)
    view.settings.save();
}

// Does more than let_go_of_held_keys: unsent chat and console text is dropped and the buy menu
// closes, so no screen is left to take the next key.
void put_away_match_input(const InputView& view) {
  using namespace held_bindings_cpp;
  let_go_of_held_keys(view);
  close_chat(view);
  view.controls.buy_menu_open = false;
  view.console.console_open = false;
  clear_console_line(view.console);
}

// The entry for ordinary input, where a release has its full effect.
void dispatch_bound_input_event(const InputView& view, std::string_view name, bool pressed) {
  held_bindings_cpp::dispatch_bound(view, name, pressed, /*let_go_only=*/false);
}

namespace held_bindings_cpp {

// `let_go_only`: a release whose press went to the chat line. The key's held state goes, but not
// the drop, the pickup or the dual reload that a release of those keys sets off.
void dispatch_bound(const InputView& view, std::string_view name, bool pressed, bool let_go_only) {
  const GameSettings& settings = view.settings;
  LocalControls& controls = view.controls;
  if (const std::optional<HeldBind> held =
          apply_held_player_input_bind(settings, name, pressed, controls.input)) {
    // Only a press sets the latch and a release leaves it, so a tap that is over before the input
    // is read still leaves a trace.
    if (pressed) {
      // In the order of HeldBind.
      static constexpr bool PlayerInputPressLatch::*kLatch[] = {
          &PlayerInputPressLatch::forward, &PlayerInputPressLatch::backward, &PlayerInputPressLatch::left,
          &PlayerInputPressLatch::right,   &PlayerInputPressLatch::jump,     &PlayerInputPressLatch::crouch,
          &PlayerInputPressLatch::walk};
      controls.input_press_latch.*kLatch[static_cast<usize>(*held)] = true;
      // Remembers the newer key of each opposing pair. Holding left and then pressing right leaves
      // both flags true and the last one Right.
      if (*held == HeldBind::Forward || *held == HeldBind::Backward) controls.socd_fb_last = held;
      if (*held == HeldBind::Left || *held == HeldBind::Right) controls.socd_lr_last = held;
    }
    if (game::input_trace_enabled() && (*held == HeldBind::Left || *held == HeldBind::Right))
      VLOG_INFO(kInputLog, "INPUT_TRACE OS_EDGE tick={} {} pressed={} -> level L={} R={}", view.game_tick,
                *held == HeldBind::Left ? "LEFT" : "RIGHT", pressed, controls.input.left,
                controls.input.right);
    return;
  }
  if (binding_matches(settings.key_scoreboard, name)) {
    controls.tab_held = pressed;
    return;
  }
  // Here and for the scoreboard and the offhand modifier both edges count, and a release needs no
  // special case because it only lowers a held state.
  if (binding_matches(settings.key_ptt, name)) {
    set_push_to_talk(view, pressed);
    return;
  }
  if (binding_matches(settings.key_drop, name)) {
    if (let_go_only)
      controls.input.drop_key = false;
    else
      on_drop_key_edge(controls, view.player, view.ground, view.network, pressed);
    return;
  }
  if (binding_matches(settings.key_interact, name)) {
    // Clearing the flag directly avoids set_use_key, whose release could send a pickup.
    if (let_go_only)
      controls.input.use_key = false;
    else
      set_use_key(view, pressed);
    return;
  }
  if (binding_matches(settings.key_offhand_modifier, name)) {
    controls.offhand_modifier_held = pressed;
    return;
  }
  if (binding_matches(settings.key_reload, name)) {
    // The chord is dropped without passing the release on, so a reload press that went to the chat
    // line cannot end in a dual reload.
    if (let_go_only)
      controls.reload_chord.reset();
    else
      on_reload_key_edge(controls, view.player.weapons, view.sound_cues, view.network, view.test_player,
                         pressed);
    return;
  }
  // Nothing below reacts to a release. Overlays come before the press actions, so a key bound to
  // both toggles the overlay.
  if (!pressed || try_toggle_debug_overlay(view.overlays, name)) return;
  run_press_action(view, name);
}

}  // namespace held_bindings_cpp

// Returns true when the key was an overlay's, which tells both callers to stop there.
bool try_toggle_debug_overlay(const OverlayToggles& overlays, std::string_view name) {
  using namespace held_bindings_cpp;
  const GameSettings& settings = overlays.settings;
  const std::pair<const std::string&, DebugOverlay> views[] = {
      {settings.key_net_overlay, DebugOverlay::Net},
      {settings.key_combat_overlay, DebugOverlay::Combat},
      {settings.key_perf_overlay, DebugOverlay::Perf},
      {settings.key_player_overlay, DebugOverlay::Player},
      {settings.key_server_overlay, DebugOverlay::Server},
      {settings.key_input_overlay, DebugOverlay::Input},
  };
  // Indexed by the overlay's value, so the names must stay in the order of DebugOverlay, with None
  // first.
  static constexpr std::string_view kNames[] = {"None", "Net", "Combat", "Perf", "Player", "Server", "Input"};
  for (const auto& [key, view] : views)
    if (binding_matches(key, name)) {
      DebugOverlayState& overlay = overlays.overlay;
      // One debug view shows at a time: Net pressed over Combat switches to Net, and pressed again
      // it gives None.
      overlay.active_overlay = overlay.active_overlay == view ? DebugOverlay::None : view;
      overlay.overlay_dirty = true;
      VLOG_INFO(kInputLog, "Overlay: {}", kNames[static_cast<usize>(overlay.active_overlay)]);
      return true;
    }
  // The area overlay has its own flag, so it can be shown together with a debug view.
  if (binding_matches(settings.key_area_overlay, name)) {
    AreaDisplay& shown = overlays.areas_shown;
    shown.area_overlay_visible = !shown.area_overlay_visible;
    VLOG_INFO(kInputLog, "Area overlay: {} ({} zones)", shown.area_overlay_visible ? "ON" : "OFF",
              overlays.map.areas.size());
    return true;
  }
  return false;
}

// This and the two setters below change the local roster only; telling the server is left to the
// caller.
void choose_local_team(PeerRoster& roster, game::Team team) { roster.local_team = team; }
void choose_ready(PeerRoster& roster, bool ready) { roster.is_ready = ready; }
void choose_short_consent(PeerRoster& roster, bool consent) { roster.is_short_consent = consent; }

// The local choice flips first and the message carries the new value, not a request to toggle.
// Without a link the choice still changes locally.
void toggle_ready_or_short_consent(PeerRoster& roster, bool shift_held, ServerLink network) {
  using namespace held_bindings_cpp;
  if (shift_held) {
    choose_short_consent(roster, !roster.is_short_consent);
    if (network)
      network.send_reliable(
          proto::ClientMessage{proto::ClientMessage::SetShortStartConsent{roster.is_short_consent}});
    VLOG_INFO(kInputLog, "Short-match consent: {}", roster.is_short_consent);
    return;
  }
  choose_ready(roster, !roster.is_ready);
  if (network) network.send_reliable(proto::ClientMessage{proto::ClientMessage::SetReady{roster.is_ready}});
  VLOG_INFO(kInputLog, "Ready: {}", roster.is_ready);
}

}  // namespace varlen::client
