#pragma once

// Money, purchases and refunds. The `NetworkPlayer` money is authoritative; the `ServerPlayer`
// keeps a mirror. Every credit stops at 16000; purchases only lower money.
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "game/protocol/enums.hpp"
#include "game/weapon/weapon_type.hpp"
#include "server/match/server_services.hpp"

namespace varlen::server::match {

class Match;

// The weapon a buy slot buys (slots 2 to 10), or none.
std::optional<game::WeaponType> weapon_of_buy_slot(u8 slot);

struct Purchase {
  u8 slot = 0;
  u32 price = 0;
  friend bool operator==(const Purchase&, const Purchase&) = default;
};

class Economy {
 public:
  explicit Economy(Match& match) : m_(match) {}

  // Purchases since the round began, per player, in purchase order.
  std::map<PlayerId, std::vector<Purchase>> round_purchases;

  void process_weapon_purchase_request(PlayerId player, u8 slot, bool offhand);
  void process_weapon_refund_request(PlayerId player, u8 slot);
  void add_money_to_player_and_broadcast(PlayerId player, u32 amount, game::protocol::MoneyReason reason);
  void mirror_player_money_from_authoritative(PlayerId player);

  // The slots the player may still refund this round (for `InventoryUpdate`).
  std::vector<u8> refundable_slots(PlayerId player) const;
  // A thrown grenade is no longer refundable: its first purchase entry goes.
  void consume_purchase_of(PlayerId player, game::WeaponType kind);

 private:
  bool may_buy(PlayerId player) const;
  Match& m_;
};

}  // namespace varlen::server::match
