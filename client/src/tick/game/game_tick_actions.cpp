/*
 * Turns the tick's input into one-off actions and grenade throws. tick_key_edges compares keys and
 * requests with the values kept in game.controls from the tick before, acts on a change and then
 * stores the new value, so a held key does not repeat its action; a slot request is the exception
 * and acts on each tick it is present. tick_grenades advances two independent cooks, main hand and
 * off hand, until release or the end of the fuse, and both endings throw through
 * execute_grenade_throw. run_single_physics_tick calls the two in that order, before the movement
 * step.
 */
#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "client/net/network_client.hpp"
#include "client/scenario/test_input.hpp"
#include "client/tick/game/game_input.hpp"
#include "client/tick/game/tick_stages.hpp"
#include "game/log.hpp"
#include "game/time_units.hpp"
#include "game/tuning.hpp"

namespace varlen::client {

namespace game_tick_actions_cpp {

constexpr std::string_view kTickActionsLog = "client::game_tick_loop";
constexpr std::string_view kGrenadeTarget = "client::game_grenade";
constexpr std::string_view kThrowSound = "data/sounds/grenades/throw.ogg";
constexpr std::string_view kPinPullSound = "data/sounds/grenades/pinpull.ogg";
// Fuses are in seconds from the start of the cook, and time in the hand counts: a flashbang
// released after 1.0 s flies with 0.5 s left.
constexpr f32 kShortFuse = 1.5f;
constexpr f32 kLongFuse = 3.5f;

// The number keys' slots: request 1 is Primary, 8 Molotov.
constexpr game::WeaponSlot kRequestedSlots[] = {
    game::WeaponSlot::Primary,   game::WeaponSlot::Pistol, game::WeaponSlot::Knife, game::WeaponSlot::Bomb,
    game::WeaponSlot::Flashbang, game::WeaponSlot::Smoke,  game::WeaponSlot::HE,    game::WeaponSlot::Molotov,
};

std::string_view phase_name(GamePhase phase) {
  switch (phase) {
    case GamePhase::Warmup:
      return "Warmup";
    case GamePhase::BuyPhase:
      return "BuyPhase";
    case GamePhase::Playing:
      return "Playing";
    case GamePhase::RoundEnd:
      return "RoundEnd";
  }
  return "?";
}

std::string_view held_type_name(const game::WeaponInventory& w) {
  const game::Weapon* held = find_current_weapon(w);
  return held == nullptr ? std::string_view("None") : game::weapon_type_name(held->type());
}

// A request of one byte acts on the tick it appears or changes, not while it is held.
bool fresh_request(const std::optional<u8>& now, const std::optional<u8>& before) {
  // An empty request never fires. The sequence 3, 3, 5 fires on the first 3 and on the 5; the
  // sequence 3, empty, 3 fires twice.
  return now && now != before;
}

void send(Game& game, proto::ClientMessage message) {
  // Without a connection the message is dropped, while the local effects of the caller still
  // happen.
  if (game.network) game.network->send(message);
}

struct PurchaseWords {
  std::string_view doing, verb;
};

// A buy or refund slot, acted on once until the request changes; outside a scenario only with
// the buy menu open.
void purchase_request(Game& game, const std::optional<u8>& slot, std::optional<u8>& last, PurchaseWords words,
                      void (Game::*act)(u8)) {
  if (fresh_request(slot, last)) {
    if (game.config.test_scenario || game.arms.buy_menu_open) {
      VLOG_INFO(kTickActionsLog, "[TEST] {} weapon slot {}", words.doing, *slot);
      (game.*act)(*slot);
    } else {
      VLOG_INFO(kTickActionsLog, "[TEST] Cannot {} - buy menu not open", words.verb);
    }
  }
  // Stored even when the request was refused, so one held while the menu is closed does not go
  // through when the menu opens; it must change or clear first.
  last = slot;
}

// Drop and use are taken from this tick's input, but reload counts through the chord state in
// game.controls, not through in.reload.
bool chord_active(const Game& game, const game::PlayerInput& in) {
  return in.drop_key || in.use_key || game.controls.reload_chord.has_value();
}

// A bot's or scenario's drop, use and reload keys, and its fire clicks while one is held.
void run_test_client_edges(Game& game, const game::PlayerInput& in) {
  // The modifier is kept twice: the copy in controls goes out in the input frame, the one in
  // weapons decides which hand fires and whether an off-hand cook may start.
  game.controls.offhand_modifier_held = in.offhand_modifier;
  game.player.weapons.offhand_held = in.offhand_modifier;
  if (in.drop_key != game.controls.last_drop_key_input) game.on_drop_key_edge(in.drop_key);
  if (in.use_key != game.controls.last_use_key_input) {
    game.controls.input.use_key = in.use_key;
    // Pickup happens on release, not on press: the press clears use_chord_clicked, and the release
    // asks for the weapon only if that flag is still clear, so a use key that served a chord picks
    // nothing up.
    if (in.use_key)
      game.controls.use_chord_clicked = false;
    else if (!game.controls.use_chord_clicked && game.ground.pickup_target && game.player.state.is_alive &&
             game.network)
      game.network->send_reliable(
          proto::ClientMessage{proto::ClientMessage::PickupWeapon{*game.ground.pickup_target, 0}});
  }
  if (in.reload != game.controls.last_reload_key_input) game.on_reload_key_edge(in.reload);
}

void request_slot(Game& game, u8 n) {
  // Only a main-hand cook blocks the switch; when it ends, after_main_throw chooses the slot
  // itself.
  if (game.grenade.cooking_grenade) {
    VLOG_INFO(kTickActionsLog, "[TEST] Switch to slot {} ignored: grenade cook in progress", n);
    return;
  }
  game::WeaponInventory& w = game.player.weapons;
  std::string contents = "[";
  bool has_bomb = false;
  for (const game::Weapon& weapon : w.utility) {
    // A size above 1 means a name already follows the opening bracket, so the separator goes
    // between names and an empty list stays "[]".
    if (contents.size() > 1) contents += ", ";
    contents += game::weapon_type_name(weapon.type());
    has_bomb |= weapon.type() == WeaponType::Bomb;
  }
  contents += "]";
  VLOG_INFO(kTickActionsLog, "[TEST] Switching to slot {}, utility contents: {}, has_bomb: {}", n, contents,
            has_bomb);
  // Requests count from 1 and the table from 0: request 3 reads index 2, the knife. Zero would
  // wrap the index and 9 would run past the end, so both stop here.
  if (n < 1 || n > std::size(kRequestedSlots)) return;
  w.switch_to_slot(kRequestedSlots[n - 1]);
  VLOG_INFO(kTickActionsLog, "[TEST] After switch, current weapon: {}", held_type_name(w));
}

void toggle_zoom(Game& game) {
  const game::Weapon* held = find_current_weapon(game.player.weapons);
  if (!game.player.state.is_alive || game.spectating.spectator_mode != SpectatorMode::None ||
      held == nullptr || held->type() != WeaponType::Sniper)
    return;
  // The exchange returns the state before the toggle, which is why a true value is logged as
  // "OFF".
  const bool was = std::exchange(game.local_view.is_zoomed, !game.local_view.is_zoomed);
  game.local_view.sniper_unscope_timer.reset();
  VLOG_INFO(kTickActionsLog, "[TEST] Sniper zoom toggled: {}", was ? "OFF" : "ON");
  game.sound_cues.pending_zoom_sound = true;
  send(game, proto::ClientMessage::PlayerSound{proto::PlayerSoundType::Zoom});
}

// ---- Grenades ----

f32 fuse_of(WeaponType type) {
  return type == WeaponType::Flashbang || type == WeaponType::Smoke ? kShortFuse : kLongFuse;
}

// The latches remember every button seen during a main-hand cook, not just those down at the end.
// Fire held throughout with one tick of secondary gives the medium throw, even if secondary was
// let go long before fire.
f32 throw_strength(const CookingGrenade& cook) {
  using game::TunableId;
  if (cook.fire_latched && cook.secondary_latched)
    return game::tuned(TunableId::grenade_throw_strength_medium);
  if (cook.secondary_latched) return game::tuned(TunableId::grenade_throw_strength_soft);
  return game::tuned(TunableId::grenade_throw_strength_hard);
}

glm::vec3 eye_point(const game::PlayerState& s) {
  // The drop scales with crouch_progress: at 0.5 the throw starts half of kCrouchDrop below its
  // standing height, so a throw in mid-crouch leaves from between the two.
  return s.position.vec() +
         glm::vec3(0.0f, game::kStandingHeight - 0.1f - game::kCrouchDrop * s.crouch_progress, 0.0f);
}

// The grenade has left the hand: the throw sound here and for the others.
void sound_throw(Game& game) {
  game.sound_cues.pending_delayed_2d_sounds.emplace_back(0.0f, kThrowSound, SoundClass::Reload);
  send(game, proto::ClientMessage::PlayerSound{proto::PlayerSoundType::GrenadeThrow});
}

// After a main-hand throw the grenade is gone and the best weapon left comes up.
void after_main_throw(Game& game, WeaponType type) {
  game::WeaponInventory& w = game.player.weapons;
  // Removes just the first grenade of this type, so a second one stays in the inventory. With no
  // match nothing is erased, since erasing end() is not allowed.
  if (const auto it =
          std::ranges::find_if(w.utility, [&](const game::Weapon& g) { return g.type() == type; });
      it != w.utility.end())
    w.utility.erase(it);
  w.switch_to_slot(w.primary  ? game::WeaponSlot::Primary
                   : w.pistol ? game::WeaponSlot::Pistol
                              : game::WeaponSlot::Knife);
}

// Needs cooking_grenade to be set, which tick_grenades checks. A tick ends in one of three ways:
// still held, released, or fuse over; the last two share the inventory cleanup at the bottom.
void tick_main_hand_cook(Game& game, const game::PlayerInput& in) {
  const game::PlayerState& s = game.player.state;
  if (!s.is_alive) {
    // Death drops the cook without a throw, and the grenade is not taken from the inventory here.
    game.grenade.cooking_grenade.reset();
    return;
  }
  CookingGrenade& cook = *game.grenade.cooking_grenade;
  cook.cook_elapsed += game::kTickSeconds;
  cook.fire_latched |= in.fire;
  cook.secondary_latched |= in.secondary_fire;
  const bool held = in.fire || in.secondary_fire;
  // The bomb has no fuse and no throw strength: it waits until both buttons are up. It returns
  // before after_main_throw, so this function neither removes it nor changes the slot.
  if (cook.grenade_type == WeaponType::Bomb) {
    if (held) return;
    game.grenade.cooking_grenade.reset();
    (void)s.forward_vector();  // stops the program on a broken view
    game.execute_bomb_throw();
    return;
  }
  // A copy, because cook refers into the optional that both endings reset before they use the
  // values.
  const CookingGrenade done = cook;
  const f32 fuse = fuse_of(done.grenade_type);
  // Tested before the release, so letting go on the tick the fuse runs out still counts as going
  // off in the hand: strength 0, no fuse left, at the player's position rather than the eye point.
  if (done.cook_elapsed >= fuse) {
    VLOG_INFO(kGrenadeTarget, "{} cooked off in hand!", game::weapon_type_name(done.grenade_type));
    game.grenade.cooking_grenade.reset();
    game.execute_grenade_throw(done.grenade_type, 0.0f, s.position.vec(), s.forward_vector(), false, 0.0f);
  } else if (!held) {
    // The throw carries the rest of the fuse: an HE grenade held for 1.0 s of its 3.5 s leaves
    // with 2.5 s.
    game.grenade.cooking_grenade.reset();
    sound_throw(game);
    game.execute_grenade_throw(done.grenade_type, throw_strength(done), eye_point(s), s.forward_vector(),
                               false, std::max(fuse - done.cook_elapsed, 0.0f));
  } else {
    return;
  }
  after_main_throw(game, done.grenade_type);
}

void tick_offhand_cook(Game& game, const game::PlayerInput& in) {
  const game::PlayerState& s = game.player.state;
  game::WeaponInventory& w = game.player.weapons;
  if (!game.grenade.offhand_cook) {
    // Starting needs the modifier and fire down together, but not a fresh click: fire already held
    // when the modifier goes down starts the cook too. Drop, use and reload chords take the click
    // instead.
    if (!s.is_alive || game.controls.input.drop_key || game.controls.input.use_key ||
        game.controls.reload_chord || !w.offhand || !w.offhand_held || !in.fire ||
        !game::is_grenade(w.offhand->type()))
      return;
    const WeaponType type = w.offhand->type();
    game.sound_cues.pending_delayed_2d_sounds.emplace_back(0.0f, kPinPullSound, SoundClass::Reload);
    send(game, proto::ClientMessage::PlayerSound{proto::PlayerSoundType::PinPull});
    send(game, proto::ClientMessage::StartCookGrenade{game::weapon_index(type)});
    // The starting tick returns with zero elapsed time; counting begins on the next one. From then
    // on only fire matters, so releasing the modifier does not end the cook.
    game.grenade.offhand_cook = CookingGrenade{0.0f, type, true, false};
    VLOG_INFO(kGrenadeTarget, "Started OFFHAND cook of {} (kamikaze grip)", game::weapon_type_name(type));
    return;
  }
  if (!s.is_alive) {
    game.grenade.offhand_cook.reset();
    return;
  }
  CookingGrenade& cook = *game.grenade.offhand_cook;
  cook.cook_elapsed += game::kTickSeconds;
  const CookingGrenade done = cook;
  const f32 fuse = fuse_of(done.grenade_type);
  if (done.cook_elapsed >= fuse) {
    VLOG_INFO(kGrenadeTarget, "OFFHAND {} cooked off in hand!", game::weapon_type_name(done.grenade_type));
    // Cook and off-hand slot are both cleared before the throw, which works from the copy. Unlike
    // the main hand, no other weapon is brought up.
    game.grenade.offhand_cook.reset();
    w.offhand.reset();
    game.execute_grenade_throw(done.grenade_type, 0.0f, s.position.vec(), s.forward_vector(), true, 0.0f);
  } else if (!in.fire) {
    game.grenade.offhand_cook.reset();
    w.offhand.reset();
    sound_throw(game);
    // The off hand only lobs.
    game.execute_grenade_throw(done.grenade_type, game::tuned(game::TunableId::grenade_throw_strength_soft),
                               eye_point(s), s.forward_vector(), true,
                               std::max(fuse - done.cook_elapsed, 0.0f));
  }
}

}  // namespace game_tick_actions_cpp

void tick_key_edges(Game& game, game::PlayerInput& in) {
  using namespace game_tick_actions_cpp;
  const bool test_client = game.harness.test_player.has_value();
  if (test_client)
    run_test_client_edges(game, in);
  else
    game.player.weapons.offhand_held = game.controls.offhand_modifier_held;
  // Stored only after the edges were compared; earlier, the old values would be lost and no edge
  // seen.
  game.controls.last_drop_key_input = in.drop_key;
  game.controls.last_use_key_input = in.use_key;
  game.controls.last_reload_key_input = in.reload;

  if (test_client && chord_active(game, in)) {
    if (in.fire && !game.controls.last_chord_fire_input) (void)game.handle_chord_click(true);
    if (in.secondary_fire && !game.controls.last_chord_secondary_input) (void)game.handle_chord_click(false);
  }
  // Updated even with no chord active, so a button already down when a chord begins does not count
  // as a click in it.
  game.controls.last_chord_fire_input = in.fire;
  game.controls.last_chord_secondary_input = in.secondary_fire;

  if (in.weapon_slot) request_slot(game, *in.weapon_slot);

  const bool scenario = game.config.test_scenario.has_value();
  if (in.toggle_buy_menu && !game.controls.last_buy_menu_input) {
    if (scenario || game.match.game_phase == GamePhase::Warmup ||
        game.match.game_phase == GamePhase::BuyPhase) {
      // Toggled before the purchase requests are read, so opening the menu and buying can happen
      // in the same tick.
      game.arms.buy_menu_open = !game.arms.buy_menu_open;
      VLOG_INFO(kTickActionsLog, "[TEST] Buy menu toggled to: {}", game.arms.buy_menu_open);
    } else {
      VLOG_INFO(kTickActionsLog, "[TEST] Cannot toggle buy menu - game phase: {}",
                phase_name(game.match.game_phase));
    }
  }
  game.controls.last_buy_menu_input = in.toggle_buy_menu;

  purchase_request(game, in.buy_weapon, game.controls.last_buy_weapon_input, {"Buying", "buy"},
                   &Game::buy_weapon);
  purchase_request(game, in.refund_weapon, game.controls.last_refund_weapon_input, {"Refunding", "refund"},
                   &Game::refund_weapon);

  if (fresh_request(in.load_offhand, game.controls.last_load_offhand_input)) {
    VLOG_INFO(kTickActionsLog, "[TEST] Requesting LoadOffhand for weapon id {}", *in.load_offhand);
    // A one-shot request that is never repeated once lost: it goes reliably.
    if (game.network)
      game.network->send_reliable(proto::ClientMessage{proto::ClientMessage::LoadOffhand{*in.load_offhand}});
  }
  game.controls.last_load_offhand_input = in.load_offhand;

  if (in.zoom && !game.controls.last_zoom_input) toggle_zoom(game);
  game.controls.last_zoom_input = in.zoom;

  // Compares the two states rather than watching the key, so a zoom change made elsewhere is
  // reported too, once per difference seen.
  if (test_client && game.harness.test_player->is_zoomed != game.local_view.is_zoomed) {
    game.harness.test_player->is_zoomed = game.local_view.is_zoomed;
    game.harness.test_player->record_event(ZoomChanged{game.local_view.is_zoomed});
  }
}

void tick_grenades(Game& game, game::PlayerInput& in) {
  using namespace game_tick_actions_cpp;
  if (game.grenade.cooking_grenade) tick_main_hand_cook(game, in);
  // Runs even with no cook in progress, because it also starts the off-hand one.
  tick_offhand_cook(game, in);
}

}  // namespace varlen::client
