/*
 * Tests buying, refunding and crediting money for one player in the buy phase. Most cases are rows
 * of a table: an action on a fresh shop, the money and purchases expected after it, and an
 * optional further check. A player's money exists twice, in the game state and in the server's own
 * record, and the tests require both to agree. The remaining tests look at the amounts reported to
 * clients, above all at the cap of 16000.
 */
#include "server/match/economy.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "fake_services.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {
namespace {

using game::WeaponType;
using testing::FakeServices;
namespace proto = game::protocol;

struct Shop {
  Shop() : match(fake, MatchSettings{}) {
    fake.add(1, Team::Red);
    match.record().phase = RoundState::BuyPhase;
    // The shop opens at the cap, so a full refund of something just bought fits exactly and
    // nothing is cut off.
    set_money(16000);
  }
  FakeServices fake;
  Match match;

  // Sets both copies without sending a message, so tests that count money updates can call it
  // between purchases.
  void set_money(u32 m) {
    fake.rec(1).money = m;
    fake.sp(1).money = m;
  }
  void buy(u8 slot, bool offhand = false) { match.economy.process_weapon_purchase_request(PlayerId(1), slot, offhand); }
  void refund(u8 slot) { match.economy.process_weapon_refund_request(PlayerId(1), slot); }
  u32 money() const { return fake.state.get_player(PlayerId(1))->money; }
  game::WeaponInventory& inv() { return fake.sp(1).inventory; }
  u32 count(WeaponType t) { return inv().count_of_type(t); }
  // Indexing adds an empty entry for a player who has bought nothing, so such cases compare equal
  // to an empty list.
  std::vector<Purchase> bought() { return match.economy.round_purchases[PlayerId(1)]; }
};

TEST(Economy, BuySlotsMapToTheirWeapons) {
  const std::pair<u8, std::optional<WeaponType>> table[] = {
      {0, std::nullopt},          {1, std::nullopt},       {2, WeaponType::BigPistol}, {3, WeaponType::SMG},
      {4, WeaponType::Rifle},     {5, WeaponType::Sniper}, {6, WeaponType::Shotgun},   {7, WeaponType::Flashbang},
      {8, WeaponType::Smoke},     {9, WeaponType::Molotov}, {10, WeaponType::HE},      {11, std::nullopt}};
  // The cast makes a failure print a number; a u8 would be printed as a character.
  for (auto [slot, type] : table) EXPECT_EQ(weapon_of_buy_slot(slot), type) << int(slot);
}

TEST(Economy, PurchasesAndRefunds) {
  struct Case {
    const char* name;
    std::function<void(Shop&)> act;
    u32 money;
    std::vector<Purchase> bought;
    std::function<void(Shop&)> check;
  };
  // The first row shows why a trade-in pays back first: 3000 less 2700 leaves 300, too little for
  // the 1250 smg, but with the 2700 returned the player ends at 1750. Refunds go by this round's
  // purchases, so the sniper rifle put straight into the inventory brings nothing back, and slot 8
  // cannot be refunded after buying slot 7. The item must also still be held: once the rifle is
  // gone, the 2700 stays spent.
  const std::vector<Case> cases = {
      {"a rifle traded in for an smg", [](Shop& s) { s.set_money(3000); s.buy(4); s.buy(3); }, 1750, {{3, 1250}},
       [](Shop& s) { EXPECT_EQ(s.inv().primary->type(), WeaponType::SMG); }},
      {"the same primary twice", [](Shop& s) { s.buy(4); s.buy(4); }, 16000 - 2700, {{4, 2700}}, {}},
      {"a primary from an earlier round goes without money back",
       [](Shop& s) { s.inv().primary = game::Weapon::full(WeaponType::Sniper); s.buy(3); }, 16000 - 1250, {{3, 1250}},
       [](Shop& s) { EXPECT_EQ(s.count(WeaponType::Sniper), 0u); }},
      {"not affordable", [](Shop& s) { s.set_money(100); s.buy(3); }, 100, {}, {}},
      {"off hand not affordable", [](Shop& s) { s.set_money(100); s.buy(2, true); }, 100, {},
       [](Shop& s) {
         EXPECT_FALSE(s.inv().offhand);
         // A refused purchase sends no message at all, not even one with a change of zero.
         EXPECT_TRUE(s.fake.money_updates.empty());
       }},
      {"off hand bought",
       [](Shop& s) {
         s.inv().pistol = game::Weapon::full(WeaponType::Pistol);
         // Puts the ordinary pistol in hand before the second one is bought for the other hand;
         // the purchase must then fill offhand and leave the first pistol in place.
         s.inv().current_slot = game::WeaponSlot::Pistol;
         s.buy(2, true);
       },
       16000 - 700, {{2, 700}},
       [](Shop& s) {
         EXPECT_EQ(s.inv().pistol->type(), WeaponType::Pistol);
         ASSERT_TRUE(s.inv().offhand);
         EXPECT_EQ(s.inv().offhand->type(), WeaponType::BigPistol);
       }},
      {"one of two grenades refunded", [](Shop& s) { s.buy(10); s.buy(10); s.refund(10); }, 16000 - 300, {{10, 300}},
       [](Shop& s) { EXPECT_EQ(s.count(WeaponType::HE), 1u); }},
      {"refund of what was not bought", [](Shop& s) { s.buy(7); s.refund(8); }, 16000 - 200, {{7, 200}}, {}},
      {"refund after the weapon left the hand", [](Shop& s) { s.buy(4); s.inv().primary.reset(); s.refund(4); },
       16000 - 2700, {}, {}},
      {"big pistol refunded back to the pistol", [](Shop& s) { s.buy(2); s.refund(2); }, 16000, {},
       [](Shop& s) { EXPECT_EQ(s.inv().pistol->type(), WeaponType::Pistol); }},
      {"invalid slots", [](Shop& s) { s.buy(0); s.buy(1); s.buy(11); s.refund(0); }, 16000, {},
       [](Shop& s) { EXPECT_TRUE(s.fake.money_updates.empty()); }},
      {"dead players do not buy", [](Shop& s) { s.fake.rec(1).is_alive = false; s.buy(4); }, 16000, {}, {}},
      {"spectators do not buy", [](Shop& s) { s.fake.rec(1).team = Team::Spectator; s.buy(4); }, 16000, {}, {}},
      {"no buying in a live round", [](Shop& s) { s.match.record().phase = RoundState::Playing; s.buy(4); }, 16000, {},
       {}},
      {"buying anytime when allowed",
       [](Shop& s) { s.match.settings.allow_buy_anytime = true; s.match.record().phase = RoundState::Playing; s.buy(8); },
       16000 - 300, {{8, 300}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new shop for each row, so money, purchases and settings such as allow_buy_anytime do not
    // carry over.
    Shop s;
    c.act(s);
    EXPECT_EQ(s.money(), c.money);
    EXPECT_EQ(s.fake.sp(1).money, c.money);
    EXPECT_EQ(s.bought(), c.bought);
    if (c.check) c.check(s);
  }
}

TEST(Economy, MoneyMessagesReportTheChangeMade) {
  Shop s;
  s.buy(4);
  s.set_money(15000);
  s.buy(3);  // trade-in: +2700 - 1250
  s.set_money(15900);
  // 15900 plus 1250 would be 17150. The balance stops at 16000, and the message must give the 100
  // really added.
  s.refund(3);  // the cap cuts 1250 to 100
  ASSERT_EQ(s.fake.money_updates.size(), 3u);
  EXPECT_EQ(s.fake.money_updates[1].change, 2700 - 1250);
  EXPECT_EQ(s.fake.money_updates[2], (FakeServices::Money{PlayerId(1), 16000, 100, proto::MoneyReason::KillReward}));
  // One inventory update for each of the two purchases and one for the refund.
  EXPECT_EQ(s.fake.inventory_updates.size(), 3u);
}

TEST(Economy, CreditsStopAtTheCapAndMirror) {
  Shop s;
  s.set_money(15000);
  // 15000 plus 3250 passes the cap, so 1000 is credited and that is the change reported.
  s.match.economy.add_money_to_player_and_broadcast(PlayerId(1), 3250, proto::MoneyReason::RoundWin);
  EXPECT_EQ(s.money(), 16000u);
  EXPECT_EQ(s.fake.sp(1).money, 16000u);
  EXPECT_EQ(s.fake.money_updates.back(), (FakeServices::Money{PlayerId(1), 16000, 1000, proto::MoneyReason::RoundWin}));
  // Nobody has id 9. The call must return without a message, so the count stays at the one from
  // the credit above.
  s.match.economy.add_money_to_player_and_broadcast(PlayerId(9), 300, proto::MoneyReason::KillReward);
  EXPECT_EQ(s.fake.money_updates.size(), 1u);
}

}  // namespace
}  // namespace varlen::server::match
