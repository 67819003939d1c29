/*
 * Handles buying, refunding and awarding money. round_purchases remembers what a player bought and
 * at what price, and both refunds and trade-ins need such an entry and pay back the price stored
 * in it. Money is kept in the network player, the server player and the inventory; the network
 * player holds the authoritative amount and the others must follow it. A successful purchase or
 * refund changes the inventory and money first, then broadcasts the inventory and after it the
 * money.
 */
#include "server/match/economy.hpp"
#include "game/log.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "game/weapon/defs.hpp"
#include "log_text.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {

namespace proto = game::protocol;
using game::WeaponType;

// Also used in reverse, to match a purchase entry to a weapon in hand, so two slots must not map
// to the same weapon. An unknown slot gives an empty result, which ends a purchase.
std::optional<WeaponType> weapon_of_buy_slot(u8 slot) {
  switch (slot) {
    case 2:
      return WeaponType::BigPistol;
    case 3:
      return WeaponType::SMG;
    case 4:
      return WeaponType::Rifle;
    case 5:
      return WeaponType::Sniper;
    case 6:
      return WeaponType::Shotgun;
    case 7:
      return WeaponType::Flashbang;
    case 8:
      return WeaponType::Smoke;
    case 9:
      return WeaponType::Molotov;
    case 10:
      return WeaponType::HE;
    default:
      return std::nullopt;
  }
}

namespace {

bool economy_is_primary(WeaponType t) { return game::is_firearm(t) && !game::is_pistol_class(t); }

// Writes the copies together. If the player lacks one side, the other is still updated.
void economy_set_money(ServerServices& s, PlayerId player, u32 money) {
  if (proto::NetworkPlayer* p = s.game_state().get_player_mut(player)) p->money = money;
  if (ServerPlayerRef sp = s.server_player(player)) {
    *sp.money = money;
    sp.inventory->money = money;
  }
}

}  // namespace

// The answer does not depend on the player: warmup and the buy phase are open to everyone, and the
// setting lifts the phase rule entirely. Refunds use the same test.
bool Economy::may_buy(PlayerId) const {
  const RoundState phase = m_.record().phase;
  if (!(phase == RoundState::BuyPhase || phase == RoundState::Warmup || m_.settings.allow_buy_anytime)) return false;
  return true;
}

// The checks that can refuse come before money or inventory is touched, so a refused request
// leaves both as they were.
void Economy::process_weapon_purchase_request(PlayerId player, u8 slot, bool offhand) {
  ServerServices& s = m_.services;
  const std::optional<WeaponType> type = weapon_of_buy_slot(slot);
  if (!type) return;
  if (!may_buy(player)) {
    VLOG_PLAYER_WARN(m_.services, player.value, "server::match::economy",
                     "Player {} tried to buy outside buy phase", player.to_string());
    return;
  }
  proto::NetworkPlayer* p = s.game_state().get_player_mut(player);
  ServerPlayerRef sp = s.server_player(player);
  if (p == nullptr || !sp) return;
  // The dead and the spectators have no inventory in play: a purchase would only move money.
  if (!p->is_alive || (p->team != Team::Red && p->team != Team::Blue)) {
    VLOG_PLAYER_WARN(m_.services, player.value, "server::match::economy",
                     "Player {} tried to buy while dead or not on a team", player.to_string());
    return;
  }
  const u32 price = game::weapon_def(*type).price;
  game::WeaponInventory& inv = *sp.inventory;
  // This may create an empty list for someone who then cannot pay; refunding treats that like any
  // slot not bought.
  std::vector<Purchase>& bought = round_purchases[player];

  // An offhand purchase gets no trade-in and must be paid in full from the player's money.
  if (offhand) {
    if (p->money < price) {
      VLOG_PLAYER_WARN(m_.services, player.value, "server::match::economy",
                       "Player {} can't afford offhand buy slot {} (${} < ${})", player.to_string(), slot,
                       p->money, price);
      return;
    }
    const u32 money = p->money - price;
    economy_set_money(s, player, money);
    // Whatever the left hand held goes back to its place in the inventory. If that place is taken,
    // the weapon falls at the player's feet instead of being lost.
    if (std::optional<game::Weapon> displaced = inv.acquire_left_hand(game::Weapon::full(*type))) {
      if (std::optional<game::Weapon> left = GroundWeapons::stow_displaced_offhand(inv, *displaced))
        m_.ground.spawn_dropped_weapon(*left, sp.state->position.vec() + glm::vec3(0.0f, 0.6f, 0.0f),
                                       glm::vec3(0.0f, 1.2f, 0.0f), player);
    }
    bought.push_back({slot, price});
    VLOG_PLAYER_INFO(m_.services, (u64{slot} << 32) | player.value, "server::match::economy",
                     "Player {} bought slot {} into the OFFHAND for ${} (now ${})", player.to_string(), slot,
                     price, money);
    s.broadcast_inventory_update(player);
    s.broadcast_money_update(player, money, -static_cast<i32>(price), proto::MoneyReason::KillReward);
    return;
  }

  std::optional<usize> trade_entry;
  u32 trade_in = 0;
  // A trade-in applies when one primary replaces another of a different type that has a purchase
  // entry. Say the player has 1500 and an SMG bought for 1200: a rifle at 2700 is allowed, because
  // 1500 + 1200 is not below 2700, and leaves 0.
  if (inv.primary && economy_is_primary(*type) && inv.primary->type() != *type) {
    for (usize i = 0; i < bought.size(); ++i) {
      if (weapon_of_buy_slot(bought[i].slot) == inv.primary->type()) {
        trade_entry = i;
        trade_in = bought[i].price;
        break;
      }
    }
  }
  // Summed in 64 bits so that money plus trade-in cannot wrap.
  if (static_cast<u64>(p->money) + trade_in < price) {
    VLOG_PLAYER_WARN(m_.services, player.value, "server::match::economy",
                     "Player {} can't afford slot {} (${} + ${} trade-in < ${})", player.to_string(), slot,
                     p->money, trade_in, price);
    return;
  }
  const auto occupied = [&] {
    VLOG_PLAYER_WARN(m_.services, player.value, "server::match::economy",
                     "Player {} buy slot {} rejected (slot occupied)", player.to_string(), slot);
  };
  // Buying the same pistol or primary again would cost money and change nothing but ammunition, so
  // it is refused.
  if (game::is_pistol_class(*type) && inv.pistol && inv.pistol->type() == *type) return occupied();
  if (economy_is_primary(*type) && inv.primary && inv.primary->type() == *type) return occupied();

  u32 money = p->money;
  // The trade-in is added before the price is taken off, which keeps the unsigned amount from
  // passing below zero on the way.
  if (trade_in > 0) {
    inv.primary.reset();
    money += trade_in;
  }
  if (game::is_pistol_class(*type)) {
    inv.pistol = game::Weapon::full(*type);
  } else if (economy_is_primary(*type)) {
    inv.primary = game::Weapon::full(*type);
  } else {
    inv.utility.push_back(game::Weapon::full(*type));
  }
  // The selected slot may refer to a weapon that was just replaced.
  inv.revalidate_selection();
  money -= price;
  economy_set_money(s, player, money);
  // The traded-in purchase has now been paid back; left in the list it could be claimed again. It
  // is erased before the new entry is added, while the stored index still fits.
  if (trade_entry) bought.erase(bought.begin() + static_cast<std::ptrdiff_t>(*trade_entry));
  bought.push_back({slot, price});
  VLOG_PLAYER_INFO(m_.services, (u64{slot} << 32) | player.value, "server::match::economy",
                   "Player {} bought slot {} for ${} (trade-in refund ${}, now ${}, carrying {:.1f} kg)",
                   player.to_string(), slot, price, trade_in, money, inv.carried_weight_kg());
  s.broadcast_inventory_update(player);
  // The net change, converted to signed before subtracting: a 1200 trade-in against a price of
  // 2700 reports -1500.
  s.broadcast_money_update(player, money, static_cast<i32>(trade_in) - static_cast<i32>(price),
                           proto::MoneyReason::KillReward);
}

// Works in three steps: use up the purchase entry, undo the purchase in the inventory, and pay
// only if that succeeded.
void Economy::process_weapon_refund_request(PlayerId player, u8 slot) {
  ServerServices& s = m_.services;
  if (!may_buy(player)) {
    VLOG_PLAYER_WARN(m_.services, player.value, "server::match::economy",
                     "Player {} tried to refund slot {} outside buy phase", player.to_string(), slot);
    return;
  }
  auto it = round_purchases.find(player);
  if (it == round_purchases.end()) return;
  std::vector<Purchase>& bought = it->second;
  auto entry = std::find_if(bought.begin(), bought.end(), [&](const Purchase& e) { return e.slot == slot; });
  if (entry == bought.end()) {
    VLOG_PLAYER_WARN(m_.services, player.value, "server::match::economy",
                     "Player {} tried to refund slot {} which wasn't purchased this round",
                     player.to_string(), slot);
    return;
  }
  // Copied out now, since the erase below invalidates entry. It is the price paid then, not the
  // current one.
  const u32 refund = entry->price;
  bought.erase(entry);  // consumed whatever happens next
  proto::NetworkPlayer* p = s.game_state().get_player_mut(player);
  ServerPlayerRef sp = s.server_player(player);
  const std::optional<WeaponType> type = weapon_of_buy_slot(slot);
  bool undone = false;
  if (p != nullptr && sp && type) {
    game::WeaponInventory& inv = *sp.inventory;
    // The big pistol is exchanged for the standard one, so a refund does not leave the pistol slot
    // empty.
    if (*type == WeaponType::BigPistol) {
      if (inv.pistol && inv.pistol->type() == WeaponType::BigPistol) {
        inv.pistol = game::Weapon::full(WeaponType::Pistol);
        undone = true;
      }
    } else if (game::is_grenade(*type)) {
      auto g = std::find_if(inv.utility.begin(), inv.utility.end(),
                            [&](const game::Weapon& w) { return w.type() == *type; });
      if (g != inv.utility.end()) {
        inv.utility.erase(g);
        inv.revalidate_selection();
        undone = true;
      }
    } else if (inv.primary && inv.primary->type() == *type) {
      inv.primary.reset();
      // With the primary gone its slot cannot stay selected; the pistol comes next, then the
      // knife.
      if (inv.current_slot == game::WeaponSlot::Primary)
        inv.current_slot = inv.pistol ? game::WeaponSlot::Pistol : game::WeaponSlot::Knife;
      undone = true;
    }
  }
  // The weapon was dropped, used or swapped in the meantime. Nothing is paid, and since the entry
  // is already gone, a repeated request fails unless the slot was bought more than once.
  if (!undone) {
    VLOG_PLAYER_WARN(m_.services, player.value, "server::match::economy",
                     "Player {} refund slot {} failed (inventory mismatch)", player.to_string(), slot);
    return;
  }
  // p cannot be null here, because undone is set only inside the branch that checked it.
  const u32 old = p->money;
  // A player 100 below the cap who refunds 300 receives 100.
  const u32 money = std::min<u32>(old + refund, kMoneyCap);
  economy_set_money(s, player, money);
  VLOG_PLAYER_INFO(m_.services, (u64{slot} << 32) | player.value, "server::match::economy",
                   "Player {} refunded slot {} for ${} (now ${})", player.to_string(), slot, refund, money);
  s.broadcast_inventory_update(player);
  // The change actually made: the cap may have cut the refund.
  s.broadcast_money_update(player, money, static_cast<i32>(money) - static_cast<i32>(old),
                           proto::MoneyReason::KillReward);
}

void Economy::add_money_to_player_and_broadcast(PlayerId player, u32 amount, proto::MoneyReason reason) {
  ServerServices& s = m_.services;
  if (proto::NetworkPlayer* p = s.game_state().get_player_mut(player)) {
    const u32 old = p->money;
    // The 64-bit sum cannot wrap before it is capped. The log states the amount offered, while the
    // broadcast carries the change that was made.
    const u32 money = static_cast<u32>(std::min<u64>(static_cast<u64>(old) + amount, kMoneyCap));
    p->money = money;
    VLOG_INFO("server::match::economy", "Player {} awarded ${} for {} (now ${})", player.to_string(), amount,
                          proto::money_reason_name(reason), money);
    s.broadcast_money_update(player, money, static_cast<i32>(money) - static_cast<i32>(old), reason);
  }
  mirror_player_money_from_authoritative(player);
}

void Economy::mirror_player_money_from_authoritative(PlayerId player) {
  ServerServices& s = m_.services;
  const proto::NetworkPlayer* p = s.game_state().get_player(player);
  ServerPlayerRef sp = s.server_player(player);
  if (p == nullptr || !sp) return;
  *sp.money = p->money;
  sp.inventory->money = p->money;
}

// Gives one element per purchase, so a slot bought twice appears twice.
std::vector<u8> Economy::refundable_slots(PlayerId player) const {
  std::vector<u8> out;
  if (auto it = round_purchases.find(player); it != round_purchases.end())
    for (const Purchase& e : it->second) out.push_back(e.slot);
  return out;
}

// Removes the first entry for this weapon type, after which that purchase can no longer be
// refunded or traded in. Having no entry is normal and does nothing.
void Economy::consume_purchase_of(PlayerId player, WeaponType kind) {
  auto it = round_purchases.find(player);
  if (it == round_purchases.end()) return;
  auto& list = it->second;
  auto e = std::find_if(list.begin(), list.end(), [&](const Purchase& p) { return weapon_of_buy_slot(p.slot) == kind; });
  if (e != list.end()) list.erase(e);
}

}  // namespace varlen::server::match
