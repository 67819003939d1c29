// Drop, pickup, reload and the off hand: the keys and chord clicks of a playing client, each case
// with what the server received and what changed locally at once.
#include <functional>

#include "client/tick/game/weapon_key_actions.hpp"
#include "input_support.hpp"

namespace varlen::client::tick_test {
namespace {

namespace CM = proto::client_messages;
using Button = torvu::MouseButton::Kind;
using game::Weapon;
using game::WeaponSlot;

// One row of the table below: `inventory` sets up the weapons, `events` feeds the input, `sent` is
// the exact ordered list that received() must return, and `check` looks at the client's own state
// afterwards. An empty `sent` demands that nothing but input frames reached the server.
struct ActionCase {
  std::string_view name;
  std::function<void(game::WeaponInventory&)> inventory;
  std::function<void(Game&)> events;
  std::vector<Sent> sent;
  std::function<void(const Game&)> check;
};

void nothing_more(const Game&) {}
// Both halves of the tap are needed, because a drop waits for the key's release.
void drop_tap(Game& g) { send_keys(g, {down(KeyCode::KeyG), up(KeyCode::KeyG)}); }
void reload_tap(Game& g) { send_keys(g, {down(KeyCode::KeyR), up(KeyCode::KeyR)}); }

// Three rounds in the magazine, 24 in reserve and one chambered: a state from which a reload can
// start. The refusal and timing cases below change one field of it, so that field alone explains
// their result.
void with_pistol(game::WeaponInventory& w) {
  w.pistol = Weapon::with_ammo(WeaponType::Pistol, 3, 24, true);
  w.current_slot = WeaponSlot::Pistol;
}
// A pistol in the main hand and `offhand` drawn in the other.
std::function<void(game::WeaponInventory&)> dual(Weapon offhand) {
  // `offhand` is captured by value because the returned function runs long after this call's
  // parameter is gone. The current slot stays Pistol, as with_pistol() left it.
  return [offhand](game::WeaponInventory& w) {
    with_pistol(w);
    w.offhand = offhand;
    w.offhand_held = true;
  };
}

TEST(PlayerActions, DropPickupReloadAndTheOffHand) {
  const u8 pistol = game::weapon_index(WeaponType::Pistol);
  const u8 rifle = game::weapon_index(WeaponType::Rifle);
  // A reload tells the others by its sound before the server is asked.
  const Sent reload_sound = unreliable(CM::PlayerSound{proto::PlayerSoundType::Reload});
  // In the expected messages DropWeapon holds the hand, 0 for the main and 1 for the off hand.
  // StartReload holds the weapon's index and then the hand that is kept, numbered the same way.
  const ActionCase cases[] = {
      {"drop tapped with the knife sends nothing", [](game::WeaponInventory&) {}, drop_tap, {}, nothing_more},
      {"drop tapped with the bomb sends nothing",
       [](game::WeaponInventory& w) {
         w.give_bomb();
         w.switch_to_slot(WeaponSlot::Bomb);
       },
       drop_tap,
       {},
       nothing_more},
      {"drop tapped with the pistol drops it; the drawn off-hand pistol will take its slot",
       dual(Weapon::full(WeaponType::BigPistol)),
       drop_tap,
       {reliable(CM::DropWeapon{0})},
       [](const Game& g) { EXPECT_EQ(g.ground.pending_drop_select, WeaponSlot::Pistol); }},
      {"drop held and a left click with two pistols drawn drops the off hand's, once",
       dual(Weapon::full(WeaponType::Pistol)),
       [](Game& g) {
         // The click lands while the key is down, so it picks the off hand. The single expected
         // message proves that neither the button's release nor the key's release drops a second
         // weapon.
         send_keys(g, {down(KeyCode::KeyG)});
         mouse(g, Button::Left, true);
         mouse(g, Button::Left, false);
         send_keys(g, {up(KeyCode::KeyG)});
       },
       {reliable(CM::DropWeapon{1})},
       [](const Game& g) {
         // The click was used up by the chord, so it must not also fire. The main hand keeps its
         // pistol, so no slot selection is left pending, unlike in the plain tap above.
         EXPECT_FALSE(g.controls.input.fire);
         EXPECT_FALSE(g.ground.pending_drop_select);
       }},
      {"use held and a right click picks up into the main hand (2), once",
       with_pistol,
       [](Game& g) {
         // The 11 expected below is the pickup target that the loop sets for every case. The key's
         // release after the click must not send a second pickup.
         send_keys(g, {down(KeyCode::KeyE)});
         mouse(g, Button::Right, true);
         send_keys(g, {up(KeyCode::KeyE)});
       },
       {reliable(CM::PickupWeapon{11, 2})},
       nothing_more},
      {"dual reload without a click keeps the dearer rifle: the pistol is dropped, the rifle reloads",
       dual(Weapon::with_ammo(WeaponType::Rifle, 10, 60, true)),
       reload_tap,
       {reload_sound, reliable(CM::StartReload{rifle, 1})},
       [](const Game& g) {
         // The rifle started in the off hand. Keeping it moves it into the primary slot and the
         // current slot follows, while the pistol's slot is emptied.
         const game::WeaponInventory& w = g.player.weapons;
         EXPECT_FALSE(w.pistol);
         EXPECT_FALSE(w.offhand);
         ASSERT_TRUE(w.primary);
         EXPECT_EQ(w.current_slot, WeaponSlot::Primary);
         EXPECT_TRUE(w.primary->is_reloading);
         EXPECT_FLOAT_EQ(w.primary->reload_timer, w.primary->def().tactical_reload_time);
       }},
      {"equal prices keep the main hand's pistol",
       dual(Weapon::with_ammo(WeaponType::Pistol, 1, 24, false)),
       reload_tap,
       {reload_sound, reliable(CM::StartReload{pistol, 0})},
       [](const Game& g) {
         EXPECT_FALSE(g.player.weapons.offhand);
         EXPECT_TRUE(g.player.weapons.pistol->is_reloading);
       }},
      {"a left click while reload is held keeps the off hand (1)",
       dual(Weapon::with_ammo(WeaponType::Pistol, 1, 24, false)),
       [](Game& g) {
         // Same weapons as in the case before, but the click turns the kept hand from 0 to 1. The
         // main pistol holds 3 rounds and the off hand's holds 1, so the ammo count shows which
         // one survived.
         send_keys(g, {down(KeyCode::KeyR)});
         mouse(g, Button::Left, true);
         send_keys(g, {up(KeyCode::KeyR)});
       },
       {reload_sound, reliable(CM::StartReload{pistol, 1})},
       [](const Game& g) {
         EXPECT_FALSE(g.controls.reload_chord);
         EXPECT_FALSE(g.player.weapons.offhand);
         EXPECT_EQ(g.player.weapons.pistol->ammo, 1u);  // the off hand's pistol, now in the slot
       }},
      {"reload with a full magazine does nothing",
       [](game::WeaponInventory& w) {
         // The reserve is still 24, so only the full magazine can be what stops the reload.
         with_pistol(w);
         w.pistol->ammo = w.pistol->def().magazine_size;
       },
       reload_tap,
       {},
       [](const Game& g) { EXPECT_FALSE(g.player.weapons.pistol->is_reloading); }},
      {"reload without reserve does nothing",
       [](game::WeaponInventory& w) {
         with_pistol(w);
         w.pistol->reserve = 0;
       },
       reload_tap,
       {},
       nothing_more},
      {"reload with a grenade in hand does nothing",
       [](game::WeaponInventory& w) {
         w.utility.push_back(Weapon::full(WeaponType::HE));
         w.switch_to_slot(WeaponSlot::HE);
       },
       reload_tap,
       {},
       nothing_more},
      {"a reload with a round chambered takes the tactical time",
       with_pistol,
       reload_tap,
       {reload_sound, reliable(CM::StartReload{pistol, 0})},
       [](const Game& g) {
         const Weapon& p = *g.player.weapons.pistol;
         EXPECT_TRUE(p.is_reloading);
         EXPECT_FLOAT_EQ(p.reload_timer, p.def().tactical_reload_time);
         // Were the two times equal, this case and the next could not tell the two kinds of reload
         // apart.
         EXPECT_NE(p.def().tactical_reload_time, p.def().reload_time);
       }},
      {"an empty chamber takes the full time",
       [](game::WeaponInventory& w) {
         with_pistol(w);
         // The magazine still holds 3 rounds: the chamber flag, not the ammo count, selects the
         // longer reload.
         w.pistol->chamber_loaded = false;
       },
       reload_tap,
       {reload_sound, reliable(CM::StartReload{pistol, 0})},
       [](const Game& g) {
         EXPECT_FLOAT_EQ(g.player.weapons.pistol->reload_timer, g.player.weapons.pistol->def().reload_time);
       }},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh game for each row, so no held key, weapon or message carries over into the next.
    TickGame t;
    t.game.ground.pickup_target = 11;
    c.inventory(t.game.player.weapons);
    c.events(t.game);
    // received() runs the network's resends but no game update, so the reload timers that `check`
    // reads still hold their starting values.
    EXPECT_EQ(received(t), c.sent);
    c.check(t.game);
  }
}

TEST(PlayerActions, LoadingTheOffHandNamesTheSlotsWeapon) {
  struct Case {
    WeaponSlot slot;
    std::optional<WeaponType> sent;
  };
  // Pistol expects BigPistol because that is the weapon put into the slot below, so the message
  // follows the slot's content. Primary, left unfilled, and Bomb send nothing.
  const Case cases[] = {
      {WeaponSlot::Primary, std::nullopt},
      {WeaponSlot::Pistol, WeaponType::BigPistol},
      {WeaponSlot::Knife, WeaponType::Knife},
      {WeaponSlot::Molotov, WeaponType::Molotov},
      {WeaponSlot::Flashbang, WeaponType::Flashbang},
      {WeaponSlot::Bomb, std::nullopt},
  };
  // The rows can share one game because received() returns only what came since its last call.
  TickGame t;
  t.game.player.weapons.pistol = Weapon::full(WeaponType::BigPistol);
  for (const Case& c : cases) {
    request_load_offhand(t.game.player.weapons, t.game.network.get(), c.slot);
    std::vector<Sent> expected;
    if (c.sent) expected.push_back(reliable(CM::LoadOffhand{game::weapon_index(*c.sent)}));
    EXPECT_EQ(received(t), expected) << game::weapon_slot_name(c.slot);
  }
  // Nothing is taken locally: the server's inventory brings the result.
  EXPECT_FALSE(t.game.player.weapons.offhand);
}

}  // namespace
}  // namespace varlen::client::tick_test
