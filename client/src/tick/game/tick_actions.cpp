/*
 * Turns one tick of PlayerInput into actions: key edges, slot changes, purchases, zoom, and the
 * cooking and throwing of grenades. tick_key_edges compares the input with the last_* values kept
 * in LocalControls, acts on the differences and then stores the new values. tick_grenades advances
 * the cooks held in HeldGrenades and hands finished ones to the throw callbacks, while
 * run_unscope_timer closes the scope after a delay. Sounds are queued in TickSoundCues and
 * messages leave through ServerLink. tick_key_edges writes weapons.offhand_held, which an off-hand
 * cook needs to start, so running it before tick_grenades lets this tick's modifier count.
 */
#include "client/tick/game/tick_stages.hpp"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "client/state/connection/server_link.hpp"
#include "client/state/local/held_grenades.hpp"
#include "client/state/match/match_status.hpp"
#include "client/state/player_controller.hpp"
#include "client/state/queues/tick_sound_cues.hpp"
#include "client/state/received/ground_weapons.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/tick/game/held_bindings.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "game/time_units.hpp"
#include "game/tuning.hpp"

namespace varlen::client {

namespace tick_actions_cpp {

using game::f32;
using game::u8;
using game::WeaponType;
namespace proto = game::protocol;

constexpr std::string_view kTickActionsLog = "client::game_tick_loop";
constexpr std::string_view kGrenadeTarget = "client::game_grenade";
constexpr std::string_view kThrowSound = "data/sounds/grenades/throw.ogg";
constexpr std::string_view kPinPullSound = "data/sounds/grenades/pinpull.ogg";
// Seconds a grenade may be cooked before it goes off in the hand. Flashbang and Smoke take the
// short fuse; fuse_of gives the long one to all other types.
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
  // An empty optional differs from a filled one, so a gap re-arms the request: the inputs 3, 3,
  // empty, 3 act on the first and the fourth tick. A direct change from 3 to 4 acts as well.
  return now && now != before;
}

struct PurchaseWords {
  std::string_view doing, verb;
};

// A buy or refund slot, acted on once until the request changes; outside a scenario only with
// the buy menu open.
void purchase_request(bool allowed, const std::optional<u8>& slot, std::optional<u8>& last,
                      PurchaseWords words, const std::function<void(u8)>& act) {
  if (fresh_request(slot, last)) {
    if (allowed) {
      VLOG_INFO(kTickActionsLog, "[TEST] {} weapon slot {}", words.doing, *slot);
      act(*slot);
    } else {
      VLOG_INFO(kTickActionsLog, "[TEST] Cannot {} - buy menu not open", words.verb);
    }
  }
  // Stored even when the request was refused. A slot still held when the menu opens later is
  // therefore not bought; it has to change or be let go first.
  last = slot;
}

// Drop and use count as soon as their key is down in this input, but reload counts only through
// the chord recorded in controls, not through in.reload.
bool chord_active(const LocalControls& controls, const game::PlayerInput& in) {
  return in.drop_key || in.use_key || controls.reload_chord.has_value();
}

// A bot's or scenario's drop, use and reload keys, and its fire clicks while one is held.
void run_test_client_edges(LocalControls& controls, PlayerController& player, GroundWeapons& ground,
                           TickSoundCues& cues, ServerLink network, ScenarioLink test_player,
                           const game::PlayerInput& in) {
  controls.offhand_modifier_held = in.offhand_modifier;
  player.weapons.offhand_held = in.offhand_modifier;
  if (in.drop_key != controls.last_drop_key_input)
    on_drop_key_edge(controls, player, ground, network, in.drop_key);
  // Going down only arms the use key. The pickup is sent on release, and only if use_chord_clicked
  // is still false, so a click made during the hold replaces the pickup. The mirrored
  // controls.input.use_key also keeps tick_offhand_cook from starting a cook.
  if (in.use_key != controls.last_use_key_input) {
    controls.input.use_key = in.use_key;
    if (in.use_key)
      controls.use_chord_clicked = false;
    else if (!controls.use_chord_clicked && ground.pickup_target && player.state.is_alive &&
             network.connected())
      network.send_reliable(
          proto::ClientMessage{proto::ClientMessage::PickupWeapon{*ground.pickup_target, 0}});
  }
  if (in.reload != controls.last_reload_key_input)
    on_reload_key_edge(controls, player.weapons, cues, network, test_player, in.reload);
}

// A main-hand cook blocks the switch, because its release removes the grenade and selects the next
// weapon itself. An off-hand cook does not block it.
void request_slot(const HeldGrenades& hands, game::WeaponInventory& w, u8 n) {
  if (hands.cooking_grenade) {
    VLOG_INFO(kTickActionsLog, "[TEST] Switch to slot {} ignored: grenade cook in progress", n);
    return;
  }
  std::string contents = "[";
  bool has_bomb = false;
  for (const game::Weapon& weapon : w.utility) {
    if (contents.size() > 1) contents += ", ";
    contents += game::weapon_type_name(weapon.type());
    has_bomb |= weapon.type() == WeaponType::Bomb;
  }
  contents += "]";
  VLOG_INFO(kTickActionsLog, "[TEST] Switching to slot {}, utility contents: {}, has_bomb: {}", n, contents,
            has_bomb);
  // Slots count from 1, so 5 reads index 4, Flashbang. Zero would index before the array and 9
  // past its end; both are logged above and then ignored.
  if (n < 1 || n > std::size(kRequestedSlots)) return;
  w.switch_to_slot(kRequestedSlots[n - 1]);
  VLOG_INFO(kTickActionsLog, "[TEST] After switch, current weapon: {}", held_type_name(w));
}

void toggle_zoom(LocalView& local_view, TickSoundCues& cues, const PlayerController& player,
                 const Spectating& spectating, ServerLink network) {
  const game::Weapon* held = find_current_weapon(player.weapons);
  if (!player.state.is_alive || spectating.spectator_mode != SpectatorMode::None || held == nullptr ||
      held->type() != WeaponType::Sniper)
    return;
  // exchange returns the old state, so the log names the opposite: a scope that was open is
  // reported as OFF.
  const bool was = std::exchange(local_view.is_zoomed, !local_view.is_zoomed);
  // A toggle by hand cancels a pending automatic unscope. Otherwise run_unscope_timer could close
  // a scope the player has just reopened.
  local_view.sniper_unscope_timer.reset();
  VLOG_INFO(kTickActionsLog, "[TEST] Sniper zoom toggled: {}", was ? "OFF" : "ON");
  cues.pending_zoom_sound = true;
  network.send(proto::ClientMessage::PlayerSound{proto::PlayerSoundType::Zoom});
}

// ---- Grenades ----

f32 fuse_of(WeaponType type) {
  return type == WeaponType::Flashbang || type == WeaponType::Smoke ? kShortFuse : kLongFuse;
}

// Uses the latches gathered over the whole cook, not the buttons at release. Pressing fire, adding
// secondary and letting go of them one after the other still gives the medium strength. Secondary
// alone is soft, and fire alone is hard.
f32 throw_strength(const CookingGrenade& cook) {
  using game::TunableId;
  if (cook.fire_latched && cook.secondary_latched)
    return game::tuned(TunableId::grenade_throw_strength_medium);
  if (cook.secondary_latched) return game::tuned(TunableId::grenade_throw_strength_soft);
  return game::tuned(TunableId::grenade_throw_strength_hard);
}

// Standing, the eye is 0.1 below kStandingHeight; a full crouch lowers it by kCrouchDrop, and
// partial progress lowers it in proportion.
glm::vec3 eye_point(const game::PlayerState& s) {
  return s.position.vec() +
         glm::vec3(0.0f, game::kStandingHeight - 0.1f - game::kCrouchDrop * s.crouch_progress, 0.0f);
}

// The grenade has left the hand: the throw sound here and for the others.
void sound_throw(TickSoundCues& sound_cues, ServerLink network) {
  sound_cues.delayed_2d.emplace_back(0.0f, kThrowSound, SoundClass::Reload);
  network.send(proto::ClientMessage::PlayerSound{proto::PlayerSoundType::GrenadeThrow});
}

// After a main-hand throw the grenade is gone and the best weapon left comes up.
void after_main_throw(game::WeaponInventory& w, WeaponType type) {
  // Only the first grenade of this type is erased, so a second one of the same type stays. The
  // switch follows even if none was found, and the knife is the fallback that is not checked for.
  if (const auto it =
          std::ranges::find_if(w.utility, [&](const game::Weapon& g) { return g.type() == type; });
      it != w.utility.end())
    w.utility.erase(it);
  w.switch_to_slot(w.primary  ? game::WeaponSlot::Primary
                   : w.pistol ? game::WeaponSlot::Pistol
                              : game::WeaponSlot::Knife);
}

// Needs a cook in hands.cooking_grenade, which tick_grenades checks. Each call either keeps
// cooking, sets the grenade off in the hand or throws it. Death drops the cook without a throw and
// leaves the inventory as it is.
void tick_main_hand_cook(HeldGrenades& hands, PlayerController& player, TickSoundCues& sound_cues,
                         ServerLink network, const GrenadeThrow& throw_grenade,
                         const std::function<void()>& throw_bomb, const game::PlayerInput& in) {
  const game::PlayerState& s = player.state;
  if (!s.is_alive) {
    hands.cooking_grenade.reset();
    return;
  }
  CookingGrenade& cook = *hands.cooking_grenade;
  cook.cook_elapsed += game::kTickSeconds;
  // The latches are only ever set during a cook, so throw_strength can see a button that was
  // released some ticks earlier.
  cook.fire_latched |= in.fire;
  cook.secondary_latched |= in.secondary_fire;
  const bool held = in.fire || in.secondary_fire;
  // The bomb has no fuse here: it waits until both buttons are up and then calls throw_bomb. It
  // returns before after_main_throw, so this function neither removes it from the inventory nor
  // changes the weapon.
  if (cook.grenade_type == WeaponType::Bomb) {
    if (held) return;
    hands.cooking_grenade.reset();
    (void)s.forward_vector();  // stops the program on a broken view
    throw_bomb();
    return;
  }
  // A copy, because the resets below destroy the value that cook refers to, while its type, time
  // and latches are still needed for the throw.
  const CookingGrenade done = cook;
  const f32 fuse = fuse_of(done.grenade_type);
  // A cook-off releases the grenade at the player's position with no strength and no fuse left,
  // even if the buttons were let go on this same tick. No throw sound is made.
  if (done.cook_elapsed >= fuse) {
    VLOG_INFO(kGrenadeTarget, "{} cooked off in hand!", game::weapon_type_name(done.grenade_type));
    hands.cooking_grenade.reset();
    throw_grenade(done.grenade_type, 0.0f, s.position.vec(), s.forward_vector(), false, 0.0f);
  } else if (!held) {
    // The time already cooked comes off the fuse: an HE grenade held for 1.2 s leaves with 3.5 -
    // 1.2 = 2.3 s. The cook is cleared before the callback runs.
    hands.cooking_grenade.reset();
    sound_throw(sound_cues, network);
    throw_grenade(done.grenade_type, throw_strength(done), eye_point(s), s.forward_vector(), false,
                  std::max(fuse - done.cook_elapsed, 0.0f));
  } else {
    // Still held with fuse left: the grenade stays in the inventory and in the hand. Both ways out
    // of the hand go on to after_main_throw.
    return;
  }
  after_main_throw(player.weapons, done.grenade_type);
}

void tick_offhand_cook(HeldGrenades& hands, PlayerController& player, TickSoundCues& sound_cues,
                       const LocalControls& controls, ServerLink network,
                       const GrenadeThrow& throw_grenade, const game::PlayerInput& in) {
  const game::PlayerState& s = player.state;
  game::WeaponInventory& w = player.weapons;
  // Starting takes a tick of its own, so the cook time begins to count on the next one. Fire is
  // tested as a level, not an edge: if it is already down when the modifier is pressed, the cook
  // starts. A held chord key prevents that.
  if (!hands.offhand_cook) {
    if (!s.is_alive || controls.input.drop_key || controls.input.use_key || controls.reload_chord ||
        !w.offhand || !w.offhand_held || !in.fire || !game::is_grenade(w.offhand->type()))
      return;
    const WeaponType type = w.offhand->type();
    sound_cues.delayed_2d.emplace_back(0.0f, kPinPullSound, SoundClass::Reload);
    network.send(proto::ClientMessage::PlayerSound{proto::PlayerSoundType::PinPull});
    network.send(proto::ClientMessage::StartCookGrenade{game::weapon_index(type)});
    hands.offhand_cook = CookingGrenade{0.0f, type, true, false};
    VLOG_INFO(kGrenadeTarget, "Started OFFHAND cook of {} (kamikaze grip)", game::weapon_type_name(type));
    return;
  }
  if (!s.is_alive) {
    hands.offhand_cook.reset();
    return;
  }
  // From here on the modifier no longer matters; only death, the fuse or releasing fire ends the
  // cook. The off-hand weapon is kept on death.
  CookingGrenade& cook = *hands.offhand_cook;
  cook.cook_elapsed += game::kTickSeconds;
  const CookingGrenade done = cook;
  const f32 fuse = fuse_of(done.grenade_type);
  if (done.cook_elapsed >= fuse) {
    VLOG_INFO(kGrenadeTarget, "OFFHAND {} cooked off in hand!", game::weapon_type_name(done.grenade_type));
    hands.offhand_cook.reset();
    // Emptying the off hand also stops the next tick from starting another cook while fire is
    // still held.
    w.offhand.reset();
    throw_grenade(done.grenade_type, 0.0f, s.position.vec(), s.forward_vector(), true, 0.0f);
  } else if (!in.fire) {
    hands.offhand_cook.reset();
    w.offhand.reset();
    sound_throw(sound_cues, network);
    // The off hand only lobs.
    throw_grenade(done.grenade_type, game::tuned(game::TunableId::grenade_throw_strength_soft), eye_point(s),
                  s.forward_vector(), true, std::max(fuse - done.cook_elapsed, 0.0f));
  }
}

}  // namespace tick_actions_cpp

void tick_key_edges(LocalControls& controls, PlayerController& player, LocalView& local_view,
                    TickSoundCues& sound_cues, GroundWeapons& ground, const HeldGrenades& hands,
                    const MatchStatus& match, const Spectating& spectating, ServerLink network,
                    ScenarioLink test_player, bool scripted, const std::function<void(u8)>& buy,
                    const std::function<void(u8)>& refund, game::PlayerInput& in) {
  using namespace tick_actions_cpp;
  // With a scenario link the key edges are found here in the input. Without one, only the modifier
  // already stored in controls is passed on to the weapons.
  if (test_player)
    run_test_client_edges(controls, player, ground, sound_cues, network, test_player, in);
  else
    player.weapons.offhand_held = controls.offhand_modifier_held;
  // Stored after the comparison above; storing them earlier would make every edge vanish.
  controls.last_drop_key_input = in.drop_key;
  controls.last_use_key_input = in.use_key;
  controls.last_reload_key_input = in.reload;

  // Chord clicks come after the key edges, so a use key pressed on the same tick has already
  // cleared use_chord_clicked when the click is handled. The last argument is true for fire and
  // false for secondary.
  if (test_player && chord_active(controls, in)) {
    if (in.fire && !controls.last_chord_fire_input)
      (void)handle_chord_click(controls, player, ground, sound_cues, network, test_player, true);
    if (in.secondary_fire && !controls.last_chord_secondary_input)
      (void)handle_chord_click(controls, player, ground, sound_cues, network, test_player, false);
  }
  // Kept up to date even with no chord active, so a button already down when the chord key is
  // pressed is not taken for a new click.
  controls.last_chord_fire_input = in.fire;
  controls.last_chord_secondary_input = in.secondary_fire;

  // Unlike the requests below, this one has no stored previous value: the switch is made again on
  // each tick that carries a slot.
  if (in.weapon_slot) request_slot(hands, player.weapons, *in.weapon_slot);

  if (in.toggle_buy_menu && !controls.last_buy_menu_input) {
    // The phase limits closing as well as opening: a menu left open when Playing begins cannot be
    // closed by this key unless scripted is set.
    if (scripted || match.game_phase == GamePhase::Warmup || match.game_phase == GamePhase::BuyPhase) {
      controls.buy_menu_open = !controls.buy_menu_open;
      VLOG_INFO(kTickActionsLog, "[TEST] Buy menu toggled to: {}", controls.buy_menu_open);
    } else {
      VLOG_INFO(kTickActionsLog, "[TEST] Cannot toggle buy menu - game phase: {}",
                phase_name(match.game_phase));
    }
  }
  controls.last_buy_menu_input = in.toggle_buy_menu;

  // Comes after the toggle, so a menu opened on this tick already admits a purchase made on the
  // same tick.
  purchase_request(scripted || controls.buy_menu_open, in.buy_weapon, controls.last_buy_weapon_input,
                   {"Buying", "buy"}, buy);
  purchase_request(scripted || controls.buy_menu_open, in.refund_weapon, controls.last_refund_weapon_input,
                   {"Refunding", "refund"}, refund);

  if (fresh_request(in.load_offhand, controls.last_load_offhand_input)) {
    VLOG_INFO(kTickActionsLog, "[TEST] Requesting LoadOffhand for weapon id {}", *in.load_offhand);
    // A one-shot request that is never repeated once lost: it goes reliably.
    network.send_reliable(proto::ClientMessage{proto::ClientMessage::LoadOffhand{*in.load_offhand}});
  }
  controls.last_load_offhand_input = in.load_offhand;

  if (in.zoom && !controls.last_zoom_input) toggle_zoom(local_view, sound_cues, player, spectating, network);
  controls.last_zoom_input = in.zoom;

  // Passed on after the toggle, so it carries the zoom state as this tick leaves it.
  test_player.see_zoom(local_view.is_zoomed);
}

// The off-hand step also runs when nothing is cooking, because it starts its own cook. Both hands
// can cook at once and share the fire button, so one release may throw two grenades, the main
// hand's first.
void tick_grenades(HeldGrenades& hands, PlayerController& player, TickSoundCues& sound_cues,
                   const LocalControls& controls, ServerLink network, const GrenadeThrow& throw_grenade,
                   const std::function<void()>& throw_bomb, const game::PlayerInput& in) {
  using namespace tick_actions_cpp;
  if (hands.cooking_grenade)
    tick_main_hand_cook(hands, player, sound_cues, network, throw_grenade, throw_bomb, in);
  tick_offhand_cook(hands, player, sound_cues, controls, network, throw_grenade, in);
}

void run_unscope_timer(LocalView& local_view, TickSoundCues& cues, ServerLink network, f32 dt) {
  using namespace tick_actions_cpp;
  if (!local_view.sniper_unscope_timer) return;
  // The scope closes on the call that brings the rest to zero or below: 0.05 with a dt of 0.02
  // leaves 0.03, then 0.01, and ends on the third call.
  const f32 t = *local_view.sniper_unscope_timer - dt;
  if (t > 0.0f) {
    local_view.sniper_unscope_timer = t;
    return;
  }
  local_view.sniper_unscope_timer.reset();
  // If the scope is already closed, the timer ends silently, with neither a sound nor a message.
  if (!local_view.is_zoomed) return;
  local_view.is_zoomed = false;
  cues.pending_zoom_sound = true;
  network.send(game::protocol::ClientMessage::PlayerSound{proto::PlayerSoundType::Zoom});
}

}  // namespace varlen::client
