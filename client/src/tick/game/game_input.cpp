/*
 * Turns key events into held movement flags, one-shot actions, typed text and messages to the
 * server. Each event runs down a fixed chain in process_keyboard_input: probe keys, shader reload,
 * map vote, console, chat, spectator keys, buy menu, and last the bound gameplay actions. A stage
 * that takes the event ends the chain, so the order decides who owns a key that several stages
 * could use. The stages share the state kept in Game, above all controls.input, which must be
 * cleared or see its releases whenever a stage swallows keys, or movement would stick.
 */
#include "client/tick/game/game_input.hpp"

#include <chrono>
#include <string>
#include <tuple>

#include "client/audio/sound_class.hpp"
#include "client/audio/spatial_audio_probe.hpp"
#include "client/app/game_struct.hpp"
#include "client/net/network_client.hpp"
#include "game/data_root.hpp"
#include "game/log.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client {

// Writes the pressed state into the flag of the first binding that matches and returns which one
// it was, so the caller can latch the press. If two actions share a key, only the earlier one in
// the table reacts. Without a match the input is left alone.
std::optional<HeldBind> apply_held_player_input_bind(const GameSettings& settings, std::string_view name,
                                                     bool pressed, game::PlayerInput& input) {
  // The tuples hold references: no setting string is copied, and assigning to flag below writes
  // straight into the caller's input.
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

namespace game_input_cpp {

constexpr std::string_view kInputLog = "client::game_input";
constexpr std::string_view kVoiceLog = "client::game_audio";
// The console keeps at most 200 characters, the chat line about 100 bytes (the test is made
// before the character is added).
constexpr usize kConsoleInputLimit = 199;
constexpr usize kChatInputLimit = 99;
constexpr f32 kDirectorDwellSeconds = 8.0f;
constexpr std::string_view kConsoleGreeting =
    "dev console — `help`, or `list grenade` to see grenade knobs. Backtick closes.";

using torvu::KeyCode;

// Backspace takes a whole character, never half of one.
void pop_utf8(std::string& text) {
  // Bytes come off the end until one that is not a UTF-8 continuation byte (10xxxxxx) has gone.
  // For the two bytes C3 A9, A9 is removed and the loop goes on, then C3 is removed and it stops.
  // Empty text is left as it is.
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((byte & 0xC0) != 0x80) return;
  }
}

// Counts characters by skipping continuation bytes, so "a" followed by C3 A9 is three bytes but
// two characters.
usize utf8_length(std::string_view text) {
  usize n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Relies on Digit0 to Digit9 being consecutive in KeyCode. An event without a physical code gives
// nullopt, as does any other key.
std::optional<usize> digit_of(std::optional<KeyCode> code) {
  if (!code) return std::nullopt;
  const auto first = static_cast<u32>(KeyCode::Digit0);
  const auto value = static_cast<u32>(*code);
  if (value < first || value > first + 9) return std::nullopt;
  return value - first;
}

void restart_probe_cycle(SpatialAudioProbe& probe) {
  probe.far_phase = false;
  probe.beacons_fired = 0;
  probe.dir_index = 0;
  probe.beacon_timer = 1.3f;
}

// F9 and, while the probe runs, its layer digits; true when the event was the probe's.
bool handle_probe_key(Game& game, std::optional<KeyCode> code) {
  if (code == KeyCode::F9) {
    if (game.showcases.spatial_audio_probe) {
      // Every layer value the probe changed goes back, or gameplay could stay near-silent; the
      // bus gain needs the scene, which the next frame pass has.
      if (const std::optional<ProbeLayerRestore> saved = game.showcases.spatial_audio_probe->saved) {
        audio_mix_globals().vol_reverb = saved->reverb;
        game.showcases.spatial_probe_restore = saved;
      }
      // The reset comes after the saved values are copied out, because they live inside the probe
      // that it destroys.
      game.showcases.spatial_audio_probe.reset();
      audio_mix_globals().occlusion_bypass = false;
      VLOG_INFO(kInputLog, "SPATIAL_AUDIO probe OFF");
    } else {
      game.showcases.spatial_audio_probe.emplace();
      VLOG_INFO(kInputLog, "SPATIAL_AUDIO probe ON");
    }
    return true;
  }
  if (!game.showcases.spatial_audio_probe) return false;
  const std::optional<usize> digit = digit_of(code);
  // Digits 6 to 9 are not the probe's and go on to the later stages, as does every other key.
  if (!digit || *digit > 5) return false;
  SpatialAudioProbe& probe = *game.showcases.spatial_audio_probe;
  // Both the return to automatic cycling and a manual choice start the cycle from its beginning.
  restart_probe_cycle(probe);
  if (*digit == 0) {
    probe.manual = false;
    VLOG_INFO(kInputLog, "SPATIAL_AUDIO auto-cycle resumed");
  } else {
    // Digit1 selects the mode with value 0 and Digit5 the one with value 4; zero was handled
    // above, so the subtraction cannot wrap.
    probe.mode = static_cast<ProbeMode>(*digit - 1);
    probe.manual = true;
    VLOG_INFO(kInputLog, "SPATIAL_AUDIO manual mode -> {}", probe_mode_label(probe.mode));
  }
  return true;
}

// A digit votes for a map: Digit1 is the first map, Digit0 the tenth.
void cast_map_vote(Game& game, usize digit) {
  const usize index = digit == 0 ? 9 : digit - 1;
  // With three maps on offer, Digit4 gives index 3 and is ignored. Digit0 counts only when there
  // are at least ten maps.
  if (index >= game.notices.map_vote_maps.size()) return;
  const u8 map = static_cast<u8>(index);
  // A second press on the same map withdraws the vote. The local set changes at once, even without
  // a network client, and the message carries the new state, not a toggle.
  const bool approve = !game.notices.my_map_vote.contains(map);
  if (approve)
    game.notices.my_map_vote.insert(map);
  else
    game.notices.my_map_vote.erase(map);
  if (game.network) game.network->send(proto::ClientMessage{proto::ClientMessage::MapVote{map, approve}});
  VLOG_INFO(kInputLog, "{} map vote for index {} ({})", approve ? "Cast" : "Withdrew", index,
            game::log::escape(game.notices.map_vote_maps[index]));
}

// Resets the held flags and the press latches together, so neither a held key nor a latched press
// survives a switch of keyboard focus.
void clear_held_input(Game& game) {
  game.controls.input = game::PlayerInput{};
  game.controls.input_press_latch = PlayerInputPressLatch{};
}

void close_console(Game& game) {
  game.console.console_open = false;
  game.console.console_input.clear();
  game.console.console_suggest_sel = 0;
  clear_held_input(game);
}

// Handles one press while the console is open. Editing keys return before the text step, so a
// control character that comes with Backspace or Enter is never typed into the line.
void edit_console(Game& game, std::optional<KeyCode> code, std::optional<char32_t> text) {
  if (code) switch (*code) {
      case KeyCode::Backspace:
        pop_utf8(game.console.console_input);
        game.console.console_history_pos.reset();
        game.console.console_suggest_sel = 0;
        return;
      case KeyCode::Enter:
        // While there are suggestions, Enter accepts one instead of running the line; the command
        // runs only once the list is empty.
        if (!game.console_suggestions(game.console.console_input).empty()) {
          game.console_accept_suggestion();
        } else {
          // The line is moved out and the input emptied before the command runs, so whatever the
          // command does, the executed text is no longer in the input.
          const std::string line = std::exchange(game.console.console_input, {});
          game.console_push_history(line);
          game.console.console_history_pos.reset();
          game.execute_console_command(line);
        }
        return;
      case KeyCode::Tab:
        game.console_accept_suggestion();
        return;
      case KeyCode::ArrowDown:
        game.console_suggest_move(1);
        return;
      case KeyCode::ArrowUp:
        game.console_suggest_move(-1);
        return;
      case KeyCode::Escape:
        close_console(game);
        return;
      default:
        break;
    }
  // The backtick is refused because its key toggles the console. The limit counts characters: at
  // 199 one more is accepted, at 200 the line is full.
  if (!text || *text == U'`' || utf8_length(game.console.console_input) > kConsoleInputLimit) return;
  torvu::utf8::append(game.console.console_input, *text);
  game.console.console_history_pos.reset();
  game.console.console_suggest_sel = 0;
}

void close_chat(Game& game) {
  game.chat.chat_input_active = false;
  game.chat.chat_input_buffer.clear();
}

void edit_chat(Game& game, std::optional<KeyCode> code, std::optional<char32_t> text) {
  if (code) switch (*code) {
      case KeyCode::Backspace:
        pop_utf8(game.chat.chat_input_buffer);
        return;
      case KeyCode::Enter:
        // An empty line or a missing network client sends nothing, but Enter still closes the
        // chat. The close must follow the send, since it clears the buffer being sent.
        if (!game.chat.chat_input_buffer.empty() && game.network)
          game.network->send_reliable(proto::ClientMessage{
              proto::ClientMessage::Chat{game.chat.chat_input_buffer, game.chat.chat_input_team}});
        close_chat(game);
        return;
      case KeyCode::Escape:
        close_chat(game);
        return;
      default:
        break;
    }
  // This limit counts bytes, unlike the console's. At 99 bytes another character still fits, so a
  // four-byte one can end the line at 103.
  if (!text || game.chat.chat_input_buffer.size() > kChatInputLimit) return;
  torvu::utf8::append(game.chat.chat_input_buffer, *text);
}

// The buy menu's keys; false for a key it does not take.
bool handle_buy_menu_key(Game& game, std::optional<KeyCode> code) {
  // These are the physical B and Escape keys, whatever the buy menu is bound to.
  if (code == KeyCode::KeyB || code == KeyCode::Escape) {
    game.arms.buy_menu_open = false;
    return true;
  }
  const std::optional<usize> digit = digit_of(code);
  if (!digit) return false;
  // While the scoreboard, recap or map vote is up, the digit is swallowed without buying.
  // Returning true also keeps it from reaching the weapon slot bindings.
  if (game.controls.tab_held || game.config.permanent_scoreboard || game.notices.match_recap_active ||
      game.notices.map_vote_active)
    return true;
  // Digit1 to Digit9 are items 1 to 9 and Digit0 is item 10. With Shift held the same number
  // refunds instead of buying.
  const u8 item = static_cast<u8>(*digit == 0 ? 10 : *digit);
  if (game.controls.shift_held)
    game.refund_weapon(item);
  else
    game.buy_weapon(item);
  return true;
}

// Switching to automatic restarts the dwell timer and picks a target at once, falling back to the
// free camera when there is none. Switching to manual leaves the current target and mode in place.
void toggle_director(Game& game) {
  game.spectating.director_auto = !game.spectating.director_auto;
  if (game.spectating.director_auto) {
    game.spectating.director_dwell_timer = kDirectorDwellSeconds;
    if (const std::optional<PlayerId> target = game.director_pick_target(false)) {
      game.spectating.spectated_player_id = target;
      game.spectating.spectator_mode = SpectatorMode::FollowPlayer;
    } else {
      game.spectating.spectated_player_id.reset();
      game.spectating.spectator_mode = SpectatorMode::FreeRoam;
    }
  }
  VLOG_INFO(kInputLog, "Camera director: {}", game.spectating.director_auto ? "AUTO" : "MANUAL");
}

// A spectator's keys: the ready, free-camera, director and overlay bindings, the held flags that
// move the free camera and the physical Tab for the scoreboard. Nothing else reaches the player.
void handle_spectator_key(Game& game, std::optional<KeyCode> code, std::optional<std::string_view> name,
                          bool pressed) {
  const GameSettings& s = game.settings;
  // The jump binding toggles the camera only in these two modes; in the others it falls through to
  // the checks below.
  const bool roaming = game.spectating.spectator_mode == SpectatorMode::FollowPlayer ||
                       game.spectating.spectator_mode == SpectatorMode::FreeRoam;
  if (pressed && name) {
    if (binding_matches(s.key_ready, *name) && game.match.game_phase == GamePhase::Warmup &&
        !game.spectating.observer) {
      game.toggle_ready_or_short_consent();
      return;
    }
    if (binding_matches(s.key_jump, *name) && roaming) {
      game.toggle_free_cam_mode();
      return;
    }
    if (binding_matches(s.key_reload, *name) && game.spectating.observer) {
      toggle_director(game);
      return;
    }
    if (game.try_toggle_debug_overlay(*name)) return;
  }
  std::optional<HeldBind> held;
  // Releases are applied before the death camera check. A movement key held at the moment of death
  // would otherwise stay set, because that mode returns before the general update below.
  if (!pressed && name) held = apply_held_player_input_bind(s, *name, false, game.controls.input);
  const bool tab = code == KeyCode::Tab;
  if (game.spectating.spectator_mode == SpectatorMode::DeathCam) {
    if (tab) game.controls.tab_held = pressed;
    return;
  }
  if (name) held = apply_held_player_input_bind(s, *name, pressed, game.controls.input);
  // Outside the death camera, a Tab key bound to a movement flag drives that flag and not the
  // scoreboard.
  if (tab && !held) game.controls.tab_held = pressed;
}

// Cooking a grenade blocks the switch altogether. Otherwise the offhand modifier turns the same
// slot key into a request to load that slot into the offhand.
void switch_slot(Game& game, game::WeaponSlot slot) {
  if (game.grenade.cooking_grenade) {
    VLOG_DEBUG(kInputLog, "Slot switch to {} blocked: grenade cook in progress",
               game::weapon_slot_name(slot));
    return;
  }
  if (game.controls.offhand_modifier_held)
    game.request_load_offhand(slot);
  else
    game.player.weapons.switch_to_slot(slot);
}

// The capture is opened on the first press and kept. Later presses and releases only resume and
// pause it, so the device is not started again each time.
void set_push_to_talk(Game& game, bool pressed) {
  game.controls.ptt_held = pressed;
  if (pressed) {
    if (!game.voice.voice_capture) {
      const std::optional<std::string>& device = game.settings.voice_input_device;
      const f32 gain = game.settings.voice_input_gain;
      auto started = game.voice.voice_audio_io ? VoiceCapture::start(device, gain, *game.voice.voice_audio_io)
                                         : VoiceCapture::start(device, gain);
      if (!started) {
        VLOG_WARN(kVoiceLog, "voice capture failed: {}", started.error().display());
      } else {
        VLOG_INFO(kVoiceLog, "voice capture started on '{}'", game::log::escape(started->device_name()));
        game.voice.voice_capture.emplace(std::move(*started));
      }
    }
    // The encoder is made even when the capture could not be: the next press may open it.
    if (!game.voice.voice_encoder) game.voice.voice_encoder.emplace();
    // Reached without a capture when starting it failed; ptt_held stays true, but there is nothing
    // to transmit.
    if (!game.voice.voice_capture) return;
    game.voice.voice_capture->set_transmitting(true);
    game.voice.voice_capture->play();
    return;
  }
  if (!game.voice.voice_capture) return;
  game.voice.voice_capture->set_transmitting(false);
  game.voice.voice_capture->pause();
  // Dropping the queue on release keeps the tail of this press out of the next transmission.
  game.voice.voice_capture->discard_queued();
}

// The pickup is sent on release, not on press. The press clears use_chord_clicked, and if that
// flag is set by the time the key comes up, the pickup is skipped. It also needs a target, a
// living player and a network client.
void set_use_key(Game& game, bool pressed) {
  game.controls.input.use_key = pressed;
  if (pressed) {
    game.controls.use_chord_clicked = false;
    return;
  }
  if (!game.controls.use_chord_clicked && game.ground.pickup_target && game.player.state.is_alive && game.network)
    game.network->send_reliable(
        proto::ClientMessage{proto::ClientMessage::PickupWeapon{*game.ground.pickup_target, 0}});
}

// The local team changes at once, without waiting for an answer. Anything other than Red switches
// to Red.
void request_team_switch(Game& game) {
  const game::Team team = game.roster.local_team == game::Team::Red ? game::Team::Blue : game::Team::Red;
  if (game.network) game.network->send(proto::ClientMessage{proto::ClientMessage::ChangeTeam{team}});
  game.roster.local_team = team;
  VLOG_INFO(kInputLog, "Requested team switch to {}", game::team_name(team));
}

// The press actions in their order; the first binding that names the key takes it.
void run_press_action(Game& game, std::string_view name) {
  const GameSettings& s = game.settings;
  const std::pair<const std::string&, game::WeaponSlot> slots[] = {
      {s.key_primary, game::WeaponSlot::Primary}, {s.key_pistol, game::WeaponSlot::Pistol},
      {s.key_knife, game::WeaponSlot::Knife},     {s.key_flashbang, game::WeaponSlot::Flashbang},
      {s.key_smoke, game::WeaponSlot::Smoke},     {s.key_he, game::WeaponSlot::HE},
      {s.key_molotov, game::WeaponSlot::Molotov}, {s.key_bomb, game::WeaponSlot::Bomb},
  };
  for (const auto& [key, slot] : slots)
    if (binding_matches(key, name)) {
      switch_slot(game, slot);
      return;
    }
  if (binding_matches(s.key_inspect, name)) {
    // Pressing inspect during an inspection does not restart it, so inspect_time runs on.
    if (!game.arms.viewmodel.inspect_active) {
      game.arms.viewmodel.inspect_active = true;
      game.arms.viewmodel.inspect_time = 0.0f;
    }
    return;
  }
  if (binding_matches(s.key_buy_menu, name)) {
    // In any other phase the key is still consumed but leaves the menu as it is.
    if (game.match.game_phase == GamePhase::Warmup || game.match.game_phase == GamePhase::BuyPhase)
      game.arms.buy_menu_open = !game.arms.buy_menu_open;
    return;
  }
  const bool chat = binding_matches(s.key_chat, name);
  if (chat || binding_matches(s.key_team_chat, name)) {
    if (!game.spectating.observer && !game.chat.chat_input_active) {
      game.chat.chat_input_active = true;
      // If both chat bindings name the same key, chat is true and the line goes to everyone, not
      // the team.
      game.chat.chat_input_team = !chat;
      game.chat.chat_input_buffer.clear();
    }
    return;
  }
  if (binding_matches(s.key_ready, name)) {
    if (game.match.game_phase == GamePhase::Warmup && !game.spectating.observer)
      game.toggle_ready_or_short_consent();
    return;
  }
  if (binding_matches(s.key_team_switch, name)) {
    if (!game.spectating.observer) request_team_switch(game);
    return;
  }
  if (binding_matches(s.key_quick_switch, name)) {
    if (game.grenade.cooking_grenade)
      VLOG_DEBUG(kInputLog, "Quick switch blocked: grenade cook in progress");
    else
      game.player.weapons.quick_switch_to_last();
  }
}

}  // namespace game_input_cpp

// Only the press-driven stages test pressed; releases must pass further down so that held flags
// can drop. Moving a stage changes which keys the ones below it ever see.
void Game::process_keyboard_input(const torvu::PhysicalKey& key, bool pressed, std::optional<char32_t> text) {
  using namespace game_input_cpp;
  const std::optional<KeyCode> code = key.key_code();
  const std::optional<std::string_view> name = key_text(key);

  // Comes before the test scenario check, so the probe also works there, and before the console,
  // so F9 is taken while typing.
  if (pressed && handle_probe_key(*this, code)) return;
  if (config.test_scenario) return;
  if (pressed && code == KeyCode::F10 && config.host_map) {
    const auto start = std::chrono::steady_clock::now();
    const auto [custom, map_default] = reload_shaders();
    const std::chrono::duration<f64, std::milli> took = std::chrono::steady_clock::now() - start;
    VLOG_INFO(kInputLog, "SHADER_RELOAD: {} custom + {} map_default in {:.1f} ms", custom, map_default,
              took.count());
    return;
  }
  if (notices.map_vote_active && !notices.match_recap_active) {
    if (!pressed && console.console_open) return;
    // An observer's digits are not votes and carry on down the chain. For players the vote comes
    // before the console and chat, so a digit votes even while a line is open.
    if (pressed && !spectating.observer)
      if (const std::optional<usize> digit = digit_of(code)) {
        cast_map_vote(*this, *digit);
        return;
      }
  }
  if (pressed && code == KeyCode::Backquote) {
    console.console_open = !console.console_open;
    console.console_input.clear();
    console.console_suggest_sel = 0;
    // Needed because the open console swallows releases: a forward key held while opening it would
    // otherwise remain set after it closes.
    clear_held_input(*this);
    if (console.console_open && console.console_log.empty()) console_println(std::string(kConsoleGreeting));
    return;
  }
  if (console.console_open) {
    if (pressed) edit_console(*this, code, text);
    return;
  }
  // Does not return, so Shift can also serve as a bound key such as walk.
  if (code == KeyCode::ShiftLeft || code == KeyCode::ShiftRight) controls.shift_held = pressed;
  // A line opened before dying still takes its keys, or the camera's keys would steer instead.
  if (chat.chat_input_active && pressed) {
    edit_chat(*this, code, text);
    return;
  }
  if (spectating.spectator_mode != SpectatorMode::None) {
    handle_spectator_key(*this, code, name, pressed);
    return;
  }
  if (arms.buy_menu_open && pressed && !chat.chat_input_active && handle_buy_menu_key(*this, code)) return;
  if (name) dispatch_bound_input_event(*name, pressed);
}

// Actions that depend on holding a key come first and receive both edges. Everything after the
// reload binding acts on presses alone, so a new binding that needs the release belongs above that
// point.
void Game::dispatch_bound_input_event(std::string_view name, bool pressed) {
  using namespace game_input_cpp;
  if (const std::optional<HeldBind> held =
          apply_held_player_input_bind(settings, name, pressed, controls.input)) {
    if (pressed) {
      // In the order of HeldBind.
      static constexpr bool PlayerInputPressLatch::*kLatch[] = {
          &PlayerInputPressLatch::forward, &PlayerInputPressLatch::backward, &PlayerInputPressLatch::left,
          &PlayerInputPressLatch::right,   &PlayerInputPressLatch::jump,     &PlayerInputPressLatch::crouch,
          &PlayerInputPressLatch::walk};
      // Releases skip this branch, so a quick tap leaves its latch set even after the held flag
      // has gone back to false.
      controls.input_press_latch.*kLatch[static_cast<usize>(*held)] = true;
      // Remembers the later press of each opposing pair. Left then Right makes socd_lr_last Right,
      // and releasing Right does not change it.
      if (*held == HeldBind::Forward || *held == HeldBind::Backward) controls.socd_fb_last = held;
      if (*held == HeldBind::Left || *held == HeldBind::Right) controls.socd_lr_last = held;
    }
    if (game::input_trace_enabled() && (*held == HeldBind::Left || *held == HeldBind::Right))
      VLOG_INFO(kInputLog, "INPUT_TRACE OS_EDGE tick={} {} pressed={} -> level L={} R={}",
                prediction.game_tick, *held == HeldBind::Left ? "LEFT" : "RIGHT", pressed,
                controls.input.left, controls.input.right);
    return;
  }
  if (binding_matches(settings.key_scoreboard, name)) {
    controls.tab_held = pressed;
    return;
  }
  if (binding_matches(settings.key_ptt, name)) {
    set_push_to_talk(*this, pressed);
    return;
  }
  if (binding_matches(settings.key_drop, name)) {
    on_drop_key_edge(pressed);
    return;
  }
  if (binding_matches(settings.key_interact, name)) {
    set_use_key(*this, pressed);
    return;
  }
  if (binding_matches(settings.key_offhand_modifier, name)) {
    controls.offhand_modifier_held = pressed;
    return;
  }
  if (binding_matches(settings.key_reload, name)) {
    on_reload_key_edge(pressed);
    return;
  }
  // The overlay toggle runs inside the condition, so an overlay key wins over a press action bound
  // to the same key.
  if (!pressed || try_toggle_debug_overlay(name)) return;
  run_press_action(*this, name);
}

// Returns true when the key was an overlay's, which tells both callers to stop. The numbered
// overlays exclude each other: with Net active, its key goes to None, while the Combat key goes
// straight to Combat.
bool Game::try_toggle_debug_overlay(std::string_view name) {
  using namespace game_input_cpp;
  const std::pair<const std::string&, DebugOverlay> views[] = {
      {settings.key_net_overlay, DebugOverlay::Net},
      {settings.key_combat_overlay, DebugOverlay::Combat},
      {settings.key_perf_overlay, DebugOverlay::Perf},
      {settings.key_player_overlay, DebugOverlay::Player},
      {settings.key_server_overlay, DebugOverlay::Server},
      {settings.key_input_overlay, DebugOverlay::Input},
  };
  // Indexed by the value of DebugOverlay, so the names must stay in the enum's order.
  static constexpr std::string_view kNames[] = {"None", "Net", "Combat", "Perf", "Player", "Server", "Input"};
  for (const auto& [key, view] : views)
    if (binding_matches(key, name)) {
      active_overlay = active_overlay == view ? DebugOverlay::None : view;
      overlay_dirty = true;
      VLOG_INFO(kInputLog, "Overlay: {}", kNames[static_cast<usize>(active_overlay)]);
      return true;
    }
  if (binding_matches(settings.key_area_overlay, name)) {
    // The area overlay is a separate switch and can be shown together with any of the views above.
    map_scene.area_overlay_visible = !map_scene.area_overlay_visible;
    VLOG_INFO(kInputLog, "Area overlay: {} ({} zones)", map_scene.area_overlay_visible ? "ON" : "OFF", map_scene.areas.size());
    return true;
  }
  return false;
}

// Shift selects which flag flips: short-match consent when held, readiness otherwise. The flag
// changes locally first and its new value is sent, so without a network client only the local
// state moves.
void Game::toggle_ready_or_short_consent() {
  using namespace game_input_cpp;
  if (controls.shift_held) {
    roster.is_short_consent = !roster.is_short_consent;
    if (network)
      network->send_reliable(
          proto::ClientMessage{proto::ClientMessage::SetShortStartConsent{roster.is_short_consent}});
    VLOG_INFO(kInputLog, "Short-match consent: {}", roster.is_short_consent);
    return;
  }
  roster.is_ready = !roster.is_ready;
  if (network) network->send_reliable(proto::ClientMessage{proto::ClientMessage::SetReady{roster.is_ready}});
  VLOG_INFO(kInputLog, "Ready: {}", roster.is_ready);
}

}  // namespace varlen::client
