/*
 * Turns drop and reload key edges, and clicks made while a chord key is held, into changes of the
 * local inventory and reliable messages to the server. Drops and pickups are only requested here
 * and leave the inventory as it is, while a reload or a dual toss changes it at once and is then
 * reported. The key and click handlers share the chord flags in the controls: for drop and reload,
 * the press arms the chord, a click uses it up, and the release acts only when no click did.
 */
#include "client/tick/game/weapon_key_actions.hpp"

#include "client/state/connection/server_link.hpp"
#include "client/state/player_controller.hpp"
#include "client/state/received/ground_weapons.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/tick/game/buy_and_reload.hpp"
#include "client/tick/game/held_bindings.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"

namespace varlen::client {

namespace proto = game::protocol;

namespace input_actions_cpp {

constexpr std::string_view kActionsLog = "client::game_input";

// The slot an off-hand weapon moves into after the main weapon is dropped.
std::optional<game::WeaponSlot> offhand_home_slot(const game::WeaponInventory& w) {
  if (!w.offhand) return std::nullopt;
  const game::WeaponType t = w.offhand->type();
  // The order matters for a type that both tests accept: it goes to the pistol slot, not the
  // primary one.
  if (game::is_pistol_class(t)) return game::WeaponSlot::Pistol;
  if (game::is_firearm(t)) return game::WeaponSlot::Primary;
  return std::nullopt;
}

bool main_hand_droppable(game::WeaponSlot slot) {
  return slot != game::WeaponSlot::Knife && slot != game::WeaponSlot::Bomb;
}

void note_drop_select(const game::WeaponInventory& weapons, GroundWeapons& ground) {
  // Only a drop from the primary or pistol slot touches the pending selection. Without an off-hand
  // weapon this stores an empty value, which also clears one left from an earlier drop.
  const game::WeaponSlot slot = weapons.current_slot;
  if (slot == game::WeaponSlot::Primary || slot == game::WeaponSlot::Pistol)
    ground.pending_drop_select = offhand_home_slot(weapons);
}

// Starts a reload when the weapon can take one; `chamber_counts` lets a chambered round count
// toward a full magazine (the dual toss).
bool start_reload(game::Weapon& weapon, bool chamber_counts) {
  const game::WeaponDef& def = weapon.def();
  // With a magazine of 30 and a round chambered, a weapon holding 30 is full for an ordinary
  // reload, but in a dual toss the limit is 31 and the reload starts.
  const u32 full = def.magazine_size + ((chamber_counts && weapon.chamber_loaded) ? 1 : 0);
  if (weapon.is_reloading || weapon.ammo >= full || weapon.reserve == 0 || game::is_utility(weapon.type()))
    return false;
  weapon.is_reloading = true;
  weapon.reload_timer = weapon.chamber_loaded ? def.tactical_reload_time : def.reload_time;
  return true;
}

bool dual_wielding(const game::WeaponInventory& w) { return w.offhand && w.offhand_held; }

// As the tick does, an inventory still waiting for its slot to be chosen again reloads nothing.
game::Weapon* find_current_weapon_mut(game::WeaponInventory& w) {
  return w.can_select(w.current_slot) ? &w.current_weapon_mut() : nullptr;
}

// Without a click choosing the hand, the dearer of two drawn firearms is kept; equal prices keep
// the main hand's.
bool keep_offhand_automatically(const game::WeaponInventory& w) {
  if (!dual_wielding(w) || !game::is_firearm(w.offhand->type())) return false;
  const game::Weapon* main = find_current_weapon(w);
  // With a knife or a utility item in the main hand there is no price to compare, so the off-hand
  // firearm wins outright.
  if (main == nullptr || !game::is_firearm(main->type())) return true;
  return w.offhand->def().price > main->def().price;
}

}  // namespace input_actions_cpp

void on_drop_key_edge(LocalControls& controls, PlayerController& player, GroundWeapons& ground,
                      ServerLink network, bool pressed) {
  using namespace input_actions_cpp;
  controls.input.drop_key = pressed;
  if (pressed) {
    controls.drop_chord_clicked = false;
    return;
  }
  // The main weapon is dropped on release, not on press, because a click during the hold may still
  // choose the hand. Such a click has already been answered, so the release must not drop a second
  // weapon.
  if (controls.drop_chord_clicked || !player.state.is_alive ||
      !main_hand_droppable(player.weapons.current_slot))
    return;
  note_drop_select(player.weapons, ground);
  network.send_reliable(proto::ClientMessage::DropWeapon{0});
}

bool handle_chord_click(LocalControls& controls, PlayerController& player, GroundWeapons& ground,
                        TickSoundCues& cues, ServerLink network, ScenarioLink test_player, bool left) {
  using namespace input_actions_cpp;
  const game::WeaponInventory& w = player.weapons;
  if (controls.input.drop_key) {
    controls.drop_chord_clicked = true;
    if (!player.state.is_alive) return true;
    // Hand 1 is the off hand and 0 the main hand. A left click without two drawn weapons falls
    // back to the main hand, which must then pass the droppable test.
    const bool offhand = left && dual_wielding(w);
    if (!offhand) {
      if (!main_hand_droppable(w.current_slot)) return true;
      note_drop_select(w, ground);
    }
    network.send_reliable(proto::ClientMessage::DropWeapon{static_cast<u8>(offhand ? 1 : 0)});
    return true;
  }
  if (controls.input.use_key) {
    controls.use_chord_clicked = true;
    if (ground.pickup_target && player.state.is_alive)
      network.send_reliable(proto::ClientMessage::PickupWeapon{*ground.pickup_target, static_cast<u8>(left ? 1 : 2)});
    return true;
  }
  // This tests whether the optional holds a value, not the value itself: false means the key is
  // held with no click yet, and it must enter here too.
  if (controls.reload_chord) {
    controls.reload_chord = true;
    dual_toss_and_reload(player.weapons, cues, network, test_player, left);
    return true;
  }
  return false;
}

void on_reload_key_edge(LocalControls& controls, game::WeaponInventory& weapons, TickSoundCues& cues,
                        ServerLink network, ScenarioLink test_player, bool pressed) {
  using namespace input_actions_cpp;
  if (pressed) {
    // With two weapons drawn the press only arms the chord, since the hand to keep is not known
    // until a click or the release.
    if (dual_wielding(weapons)) {
      controls.reload_chord = false;
      return;
    }
    game::Weapon* weapon = find_current_weapon_mut(weapons);
    if (weapon == nullptr || !start_reload(*weapon, false)) return;
    queue_reload_sequence(cues, network, test_player, weapon->type());
    network.send_reliable(proto::ClientMessage::StartReload{game::weapon_index(weapon->type()), 0});
    return;
  }
  const std::optional<bool> chord = std::exchange(controls.reload_chord, std::nullopt);
  // Only a stored false gets through. True means a click already did the toss, and an empty value
  // means the press was an ordinary reload or did nothing.
  if (chord == false)
    dual_toss_and_reload(weapons, cues, network, test_player, keep_offhand_automatically(weapons));
}

void dual_toss_and_reload(game::WeaponInventory& w, TickSoundCues& cues, ServerLink network,
                          ScenarioLink test_player, bool keep_offhand) {
  using namespace input_actions_cpp;
  if (!dual_wielding(w) || find_current_weapon(w) == nullptr) return;
  const bool keep_hand = w.normalize_reload_keep_hand(keep_offhand);
  if (!keep_hand) {
    w.offhand.reset();
  } else {
    switch (w.current_slot) {
      case game::WeaponSlot::Primary:
      case game::WeaponSlot::Pistol:
        (w.current_slot == game::WeaponSlot::Primary ? w.primary : w.pistol).reset();
        // The slot must name a weapon that still exists before the off-hand one is promoted. After
        // tossing the primary with a pistol carried, it becomes Pistol; with neither left, Knife.
        w.current_slot = w.primary  ? game::WeaponSlot::Primary
                         : w.pistol ? game::WeaponSlot::Pistol
                                    : game::WeaponSlot::Knife;
        break;
      case game::WeaponSlot::Knife:
        break;
      default:
        return;
    }
    w.promote_offhand_after_main_drop();
  }
  // Fetched only now because the resets and the promotion above can change which weapon is
  // current.
  game::Weapon& weapon = w.current_weapon_mut();
  (void)start_reload(weapon, true);
  // Also true for a weapon that was already reloading before the toss, for which start_reload
  // itself returns false.
  if (weapon.is_reloading) queue_reload_sequence(cues, network, test_player, weapon.type());
  const u8 type = game::weapon_index(weapon.type());
  const u8 hand = keep_hand ? 1 : 0;
  // Sent even when no reload began, for instance with an empty reserve, because it also reports
  // which hand was kept.
  network.send_reliable(proto::ClientMessage::StartReload{type, hand});
  VLOG_INFO(kActionsLog, "Sent dual toss-reload StartReload: weapon_id={} keep_hand={}", type, hand);
}

void request_load_offhand(const game::WeaponInventory& w, ServerLink network, game::WeaponSlot slot) {
  using namespace input_actions_cpp;
  std::optional<game::WeaponType> type;
  switch (slot) {
    case game::WeaponSlot::Primary:
      if (w.primary) type = w.primary->type();
      break;
    case game::WeaponSlot::Pistol:
      if (w.pistol) type = w.pistol->type();
      break;
    case game::WeaponSlot::Knife:
      type = game::WeaponType::Knife;
      break;
    // The type stays empty, as it does for an empty weapon slot, so nothing is sent.
    case game::WeaponSlot::Bomb:
      break;
    default:
      type = game::utility_type_of_slot(slot);
      break;
  }
  if (type) network.send_reliable(proto::ClientMessage::LoadOffhand{game::weapon_index(*type)});
}

}  // namespace varlen::client
