// The view target's health, weapon, ammunition, pick-up prompt, speed, weight and grenades.
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "client/hud/game/hud_build.hpp"
#include "client/hud/game/hud_refresh.hpp"
#include "client/hud/hud_values.hpp"

namespace varlen::client::hud_refresh {

namespace hud_status_lines_cpp {

bool bears_ammo(WeaponType type) { return type != WeaponType::Knife && type != WeaponType::Bomb; }

// The count pair reads like "30 / 90"; a knife or the bomb gives an empty string, which also
// blanks the ammunition line when it is the only thing in hand.
std::string ammo_of(WeaponType type, u32 ammo, u32 reserve) {
  return bears_ammo(type) ? fmt::format("{} / {}", ammo, reserve) : std::string();
}

std::optional<WeaponType> remote_type(u8 index) { return game::weapon_type_from_index(index); }

// An engaged off_ammo is also the flag for two-handed display: status_lines tests it for both the
// ammunition and the weapon line. It is therefore set even when the off hand holds something
// without ammunition, and then contains an empty string.
struct Hands {
  std::string ammo;    // main hand
  std::string name;
  std::optional<std::string> off_ammo;  // set while the off hand is raised
  std::string off_name;
};

// The local player wins over the remote one. With neither, the result stays blank, so both lines
// are cleared rather than left showing the last target.
Hands hands_of(const Step& step) {
  Hands h;
  if (step.local != nullptr) {
    const game::WeaponInventory& inv = step.local->weapons;
    if (const game::Weapon* held = selected_weapon(inv)) {
      h.ammo = ammo_of(held->type(), held->ammo, held->reserve);
      h.name = std::string(held->def().name);
    }
    if (inv.offhand && inv.offhand_held) {
      h.off_ammo = ammo_of(inv.offhand->type(), inv.offhand->ammo, inv.offhand->reserve);
      h.off_name = std::string(inv.offhand->def().name);
    }
  } else if (const proto::NetworkPlayer* p = step.remote) {
    // The index comes from the network record, so it may match no weapon type; the main hand then
    // stays blank while the off hand is still tried.
    if (const auto type = remote_type(p->current_weapon)) {
      h.ammo = ammo_of(*type, p->ammo, p->reserve);
      h.name = std::string(game::weapon_def(*type).name);
    }
    if (const auto type = remote_type(p->offhand_weapon); type && p->offhand_drawn) {
      h.off_ammo = ammo_of(*type, p->offhand_ammo, p->offhand_reserve);
      h.off_name = std::string(game::weapon_def(*type).name);
    }
  }
  return h;
}

// Empty when nothing is targeted, and also when the targeted id is not among the ground guns.
std::string pickup_prompt(const HudReads& game) {
  if (!game.pickup_target) return {};
  for (const GroundGun& gun : game.ground_guns) {
    if (gun.id != *game.pickup_target) continue;
    const std::string_view name = game::weapon_def(gun.weapon_type).name;
    // Grenades leave early because the longer prompt carries ammunition counts and a choice of
    // hand.
    if (game::is_grenade(gun.weapon_type)) return fmt::format("[E] pick up {}", name);
    return fmt::format("[E] pick up {} {}/{} (hold E + LMB: left hand, RMB: right hand)", name, gun.ammo,
                       gun.reserve);
  }
  return {};
}

}  // namespace hud_status_lines_cpp

// A widget whose handle is none is skipped. The others get their text set on every call, with an
// empty string when there is nothing to show, which is what removes stale text after the target
// changes.
void status_lines(const Step& step) {
  using namespace hud_status_lines_cpp;
  const HudReads& game = step.game;
  if (!step.hud.health_text.is_none()) {
    std::string text;
    if (step.local != nullptr) text = fmt::format("{}", hud_whole(step.local->state.health.get()));
    else if (step.remote != nullptr) text = fmt::format("{}", hud_whole(step.remote->health));
    step.set_text(step.hud.health_text, std::move(text));
  }
  // Both lines draw on the same Hands, so it is built once, and not at all if neither widget
  // exists.
  const bool want_hands = !step.hud.ammo_text.is_none() || !step.hud.weapon_text.is_none();
  const Hands hands = want_hands ? hands_of(step) : Hands{};
  if (!step.hud.ammo_text.is_none())
    step.set_text(step.hud.ammo_text,
                  hands.off_ammo ? fmt::format("L {} | R {}", *hands.off_ammo, hands.ammo) : hands.ammo);
  if (!step.hud.weapon_text.is_none())
    step.set_text(step.hud.weapon_text,
                  hands.off_ammo ? fmt::format("{} + {}", hands.off_name, hands.name) : hands.name);
  if (!step.hud.pickup_prompt_text.is_none())
    step.set_text(step.hud.pickup_prompt_text, step.local != nullptr ? pickup_prompt(game) : std::string());
  if (!step.hud.speed_text.is_none()) {
    std::string text;
    if (step.has_target()) {
      // The second arm dereferences step.remote, so has_target() must be true only when one of the
      // two pointers is set.
      const glm::vec3 v = step.local != nullptr ? step.local->state.velocity.vec() : step.remote->velocity;
      // Vertical motion counts too: a velocity of (3, 4, 0) prints "5 m/s", and falling raises the
      // figure.
      text = fmt::format("{:.0f} m/s", std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
    }
    step.set_text(step.hud.speed_text, std::move(text));
  }
  if (!step.hud.weight_text.is_none()) {
    std::optional<std::pair<f32, f32>> load;  // kg, speed multiplier
    if (step.local != nullptr)
      load = {step.local->weapons.carried_weight_kg(), step.local->weapons.weight_speed_multiplier()};
    else if (step.remote != nullptr && step.economy != nullptr)
      load = {step.economy->weight_kg, step.economy->speed_mult};
    std::string text;
    // Shown only while the load slows the player: a multiplier of 0.85 prints "SPD 85%", while 1.0
    // leaves the line empty.
    if (load && load->second < 1.0f) text = fmt::format("{:.1f} kg SPD {:.0f}%", load->first, load->second * 100.0f);
    step.set_text(step.hud.weight_text, std::move(text));
  }
  if (!step.hud.utility_count_text.is_none()) {
    std::string text;
    std::optional<std::array<u32, 4>> counts;
    if (step.local != nullptr) {
      const game::WeaponInventory& inv = step.local->weapons;
      counts = {inv.count_of_type(WeaponType::Flashbang), inv.count_of_type(WeaponType::Smoke),
                inv.count_of_type(WeaponType::Molotov), inv.count_of_type(WeaponType::HE)};
    } else if (const proto::SpectatorEconomyEntry* e = step.economy; e != nullptr && step.remote != nullptr) {
      counts = {e->flash, e->smoke, e->molotov, e->he};
    }
    if (counts) {
      // The labels pair with counts by position, so both initialisers above must keep the order
      // flash, smoke, molotov, HE.
      const std::array<std::pair<std::string_view, u32>, 4> pairs{
          {{"FL", (*counts)[0]}, {"SM", (*counts)[1]}, {"MO", (*counts)[2]}, {"HE", (*counts)[3]}}};
      text = format_utility_counts(pairs);
    }
    step.set_text(step.hud.utility_count_text, std::move(text));
  }
}

}  // namespace varlen::client::hud_refresh
