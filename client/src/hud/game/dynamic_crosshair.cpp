/*
 * Once per call this picks the crosshair config in force, ages the fire and move pulses by the
 * frame time, and turns the held weapon's movement spread into a ring radius in pixels. The
 * pulses, radius and move_t live in the view's CrosshairRuntime, so what one call stores is what
 * the next compares against. Nothing is drawn here: the call raises crosshair_pending_rebuild or
 * crosshair_visual_dirty and leaves the numbers in the view.
 */
#include <algorithm>
#include <cmath>

#include "client/hud/game/dynamic_crosshair.hpp"
#include "client/hud/game/hud_build.hpp"
#include "client/ui/ui_host.hpp"
#include "game/tuning.hpp"
#include "game/weapon/spread.hpp"
#include "torvu-impl/engine/plugin_context.hpp"

namespace varlen::client {

namespace dynamic_crosshair_cpp {

using game::f32;
using game::WeaponType;

constexpr f32 kMovingSpeedSquared = 0.25f;
constexpr f32 kMinDecay = 0.05f;
constexpr f32 kPulseRedraw = 0.005f;
constexpr f32 kRadiusRedrawPx = 0.5f;
constexpr f32 kMoveRedraw = 0.01f;
constexpr f32 kDegreesToRadians = 0.017453292f;

// An editor slot returns before the weapon comparison, so a weapon switch made meanwhile requests
// its rebuild on the first call after the slot clears.
const CrosshairConfig& chosen_config(CrosshairView& view, const CrosshairReads& reads, std::optional<WeaponType> held) {
  const CrosshairLoadout& set = reads.loadout;
  if (reads.editor_slot) return set.effective(*reads.editor_slot);
  if (held != view.crosshair_last_weapon) {
    view.crosshair_pending_rebuild = true;
    view.crosshair_last_weapon = held;
  }
  return held ? set.effective_for_weapon(*held) : set.default_;
}

// Without an interface (a headless run) the screen counts as empty.
glm::vec2 first_screen_size(const torvu::UiContainer& container) {
  // The break ends the search at the first container even when the cast fails, which also gives 0
  // by 0.
  for (const torvu::UiBox& host : container) {
    if (const auto* ui = dynamic_cast<const UserInterfaceHost*>(host.get())) return ui->screen_size();
    break;
  }
  return glm::vec2(0.0f);
}

f32 decayed(f32 pulse, f32 step) {
  const f32 next = pulse - step;
  return next > 0.0f ? next : 0.0f;  // NaN falls to 0 too
}

bool shows_ring(WeaponType t) {
  return t == WeaponType::Pistol || t == WeaponType::BigPistol || t == WeaponType::SMG ||
         t == WeaponType::Rifle;
}

}  // namespace dynamic_crosshair_cpp

void update_dynamic_crosshair(CrosshairView& view, const CrosshairReads& reads, torvu::PluginContext& context) {
  using namespace dynamic_crosshair_cpp;
  const game::WeaponInventory& weapons = reads.weapons;
  const game::Weapon* held_weapon = selected_weapon(weapons);
  const std::optional<WeaponType> held =
      held_weapon != nullptr ? std::optional(held_weapon->type()) : std::nullopt;
  const CrosshairConfig& config = chosen_config(view, reads, held);
  CrosshairRuntime& rt = view.crosshair_runtime;

  const glm::vec3 v = reads.state.velocity.vec();
  const bool moving = v.x * v.x + v.y * v.y + v.z * v.z > kMovingSpeedSquared;
  const bool on_fire =
      config.dynamic == DynamicMode::ExpandOnFire || config.dynamic == DynamicMode::ExpandAll;
  const bool on_move =
      config.dynamic == DynamicMode::ExpandOnMove || config.dynamic == DynamicMode::ExpandAll;
  if (moving && on_move) rt.move_pulse = 1.0f;
  view.crosshair_last_moving = moving;

  // With expand_decay 0.25 and dt 0.016 the step is 0.064, so a pulse refilled to 1 above leaves
  // this call at 0.936. The floor keeps a zero setting from dividing by zero.
  const f32 step = context.dt / std::max(config.expand_decay, kMinDecay);
  rt.fire_pulse = decayed(rt.fire_pulse, step);
  rt.move_pulse = decayed(rt.move_pulse, step);
  const f32 pulse = on_fire && on_move ? std::max(rt.fire_pulse, rt.move_pulse)
                    : on_fire          ? rt.fire_pulse
                    : on_move          ? rt.move_pulse
                                       : 0.0f;
  if (pulse > kPulseRedraw) view.crosshair_visual_dirty = true;

  // The ring shows the angle the shot will spread by, computed as the server computes it.
  const f32 h = std::sqrt(v.x * v.x + v.z * v.z);
  const f32 hand = weapons.offhand && weapons.offhand_held
                       ? game::tuned(game::TunableId::weapon_dual_wield_spread_mult)
                       : 1.0f;
  const f32 angle = held && shows_ring(*held) ? hand * game::movement_spread_radians(*held, h) : 0.0f;

  const glm::vec2 screen = first_screen_size(context.user_interfaces);
  const f32 height = std::max(screen.y, 1.0f);
  const f32 aspect = std::max(screen.x / height, 0.1f);
  const f32 h_fov = reads.camera_h_fov > 1.0f ? reads.camera_h_fov : reads.fov_degrees;
  // Horizontal to vertical angle: 90 degrees at 16:9 gives 2 * atan(1 / 1.778), about 58.7
  // degrees.
  const f32 v_fov = 2.0f * std::atan(std::tan(h_fov * kDegreesToRadians * 0.5f) / aspect);
  const f32 k = std::max(std::tan(std::max(v_fov, 0.001f) * 0.5f), 0.001f);
  // The angle as a share of half the screen height: height 1080, k 0.5625 and 0.05 radians give
  // 540 * 0.05 / 0.5625, about 48 px.
  const f32 radius = std::max(height * 0.5f * std::tan(angle) / k, 0.0f);
  const f32 move_t = std::min(std::sqrt(game::movement_spread_ramp(h)), 1.0f);

  // Must run before the two stores below, or both differences would be 0.
  if (std::fabs(radius - rt.spread_ring_radius_px) > kRadiusRedrawPx ||
      std::fabs(move_t - rt.move_t) > kMoveRedraw)
    view.crosshair_visual_dirty = true;
  rt.spread_ring_radius_px = radius;
  rt.move_t = move_t;
}

}  // namespace varlen::client
