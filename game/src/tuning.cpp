/*
 * Holds the table of runtime-adjustable gameplay and audio values and the rules for changing them.
 * Constant rows seed a live table on first use, and reads and writes then go through that one
 * table. A server change is looked up, checked against the developer gate, clamped and stored; a
 * client change skips the gate. The replicated snapshot supplies name and value pairs in the form
 * that client_apply takes.
 */
#include "game/tuning.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include <fmt/format.h>

#include "float_text.hpp"

namespace varlen::game {
namespace {

// Short aliases that keep the rows below readable. A row with only kDev is gated but stays out of
// replicated_snapshot.
constexpr u8 kRep = kTunableReplicated;
constexpr u8 kDev = kTunableDevGated;
using TC = TunableCategory;

// Constant form of a row. It is separate from Tunable because that type also carries the live
// value in an atomic, which can't be copied from a constant table.
struct TunableEntry {
  std::string_view name, description;
  f32 default_value, min, max;
  u8 flags;
  TC category;
};

// Row order must match TunableId, since the id is used directly as the index. Fields are
// positional: name, description, default, min, max, flags, category. Keep each default inside its
// own range, because seeding and resetting store it without clamping. The sv_developer row leaves
// out kDev on purpose: it starts at 0, and if it were gated by itself, server_apply could never
// turn it on.
constexpr std::array<TunableEntry, kTunableCount> kEntries = {{
    {"snd_occlusion_lpf_base", "1-wall LPF cutoff anchor (Hz): f_occ = base * per_wall^walls", 2200, 60,
     22000, kDev, TC::Audio},
    {"snd_occlusion_lpf_floor", "minimum occluded LPF cutoff (Hz) — floors the deepest muffle", 60, 20, 2000,
     kDev, TC::Audio},
    {"snd_air_absorption_scale", "HF air-absorption distance scale (m): f_air = 22kHz*exp(-dist/scale)", 30,
     1, 500, kDev, TC::Audio},
    {"snd_occlusion_lpf_per_wall", "LPF cutoff multiplier per occluding wall (0.5 = halve per wall)", 0.5f,
     0.1f, 1, kDev, TC::Audio},
    {"snd_occlusion_gain_per_wall", "linear gain multiplier per occluding wall (0.65 ~= -3.7 dB/wall)", 0.65f,
     0.1f, 1, kDev, TC::Audio},
    {"snd_diffraction_meters_per_wall", "diffraction detour metres equivalent to one occluding wall", 1.6f,
     0.1f, 10, kDev, TC::Audio},
    {"movement_air_accel", "air-strafe acceleration — the bhop strafe-accumulation knob", 18, 0, 100,
     kRep | kDev, TC::Movement},
    {"movement_jump_force", "jump launch velocity (m/s upward)", 5.67f, 0, 20, kRep | kDev, TC::Movement},
    {"movement_stop_speed", "minimum control speed for the ground-friction drop (m/s)", 1, 0, 10, kRep | kDev,
     TC::Movement},
    {"movement_air_control", "air-control multiplier — caps per-tick strafe wish-speed", 0.4f, 0, 2,
     kRep | kDev, TC::Movement},
    {"movement_coyote_time", "grace period to jump after leaving the ground (s)", 0.05f, 0, 0.5f, kRep | kDev,
     TC::Movement},
    {"movement_ground_accel", "ground acceleration (per second, times the speed limit)", 40, 0, 200,
     kRep | kDev, TC::Movement},
    {"movement_ground_friction", "ground friction (higher = less slippery)", 8.5f, 0, 30, kRep | kDev,
     TC::Movement},
    {"movement_min_jump_interval", "minimum interval between consecutive jump fires (s)", 0.25f, 0, 2,
     kRep | kDev, TC::Movement},
    {"movement_bhop_friction_mult", "friction multiplier on a bhop tick (lower = higher bhop ceiling)", 0.1f,
     0, 1, kRep | kDev, TC::Movement},
    {"movement_reversal_accel_mult",
     "accel multiplier while velocity opposes input (counter-strafe commitment)", 0.3f, 0, 1, kRep | kDev,
     TC::Movement},
    {"audio_supersonic_threshold", "muzzle velocity above which a round produces a supersonic crack (m/s)",
     500, 0, 2000, kRep | kDev, TC::Audio},
    {"grenade_throw_speed", "grenade full-strength throw speed (m/s)", 15, 0, 40, kRep | kDev, TC::Grenade},
    {"grenade_wall_bounce", "wall restitution (0=stick, 1=perfect bounce)", 0.6f, 0, 1, kRep | kDev,
     TC::Grenade},
    {"grenade_rolling_drag", "speed-proportional rolling drag (per m/s)", 1.5f, 0, 20, kRep | kDev,
     TC::Grenade},
    {"grenade_ground_bounce", "ground restitution (0=stick, 1=perfect bounce)", 0.4f, 0, 1, kRep | kDev,
     TC::Grenade},
    {"grenade_rolling_friction", "constant rolling deceleration floor (m/s^2)", 3, 0, 30, kRep | kDev,
     TC::Grenade},
    {"grenade_throw_upward_bias", "upward arc added to the throw direction before normalize", 0.25f, 0, 2,
     kRep | kDev, TC::Grenade},
    {"grenade_throw_strength_hard", "full-throw strength multiplier (left-click, long throw)", 1, 0, 1,
     kRep | kDev, TC::Grenade},
    {"grenade_throw_strength_soft", "lob strength multiplier (right-click only, short throw)", 0.54f, 0, 1,
     kRep | kDev, TC::Grenade},
    {"grenade_throw_strength_medium", "underhand strength multiplier (both buttons, medium throw)", 0.72f, 0,
     1, kRep | kDev, TC::Grenade},
    {"weapon_movement_spread_ceil",
     "horizontal speed at which movement spread saturates at the per-weapon max (m/s)", 10, 0, 40,
     kRep | kDev, TC::Weapon},
    {"weapon_movement_spread_floor",
     "horizontal speed below which single-ray weapons are perfectly accurate (m/s)", 3.3f, 0, 20, kRep | kDev,
     TC::Weapon},
    {"weapon_shotgun_cone_rad", "shotgun base pellet-cone half-angle (radians)", 0.05f, 0, 0.5f, kRep | kDev,
     TC::Weapon},
    {"weapon_dual_wield_spread_mult", "movement-spread multiplier applied per hand while dual-wielding", 1.5f,
     0, 10, kRep | kDev, TC::Weapon},
    {"weapon_shotgun_pellet_count", "pellets per shotgun shot (count)", 100, 1, 255, kRep | kDev, TC::Weapon},
    {"weapon_shotgun_full_damage_range", "distance within which the shotgun deals full per-pellet damage (m)",
     7, 0, 100, kRep | kDev, TC::Weapon},
    {"sv_developer", "allow dev-gated tunables to be changed (server-owned)", 0, 0, 1, kRep, TC::Misc},
    {"grenade_min_bounce_velocity", "below this downward speed the grenade rolls instead of bouncing", 2, 0,
     20, kRep | kDev, TC::Grenade},
    {"grenade_rest_threshold", "horizontal speed below which a rolling grenade snaps to rest (m/s)", 0.25f, 0,
     5, kRep | kDev, TC::Grenade},
}};

// Owns the live table. Entries are filled in place by the initializer of a second static, which
// the language runs once, even when several threads make the first call together. Later calls just
// return the same array, so pointers and references to its elements stay valid until program exit.
std::array<Tunable, kTunableCount>& tunable_table() {
  static std::array<Tunable, kTunableCount> entries;
  static const bool filled = [] {
    for (usize i = 0; i < kTunableCount; ++i) {
      const TunableEntry& e = kEntries[i];
      Tunable& t = entries[i];
      t.name = e.name;
      t.description = e.description;
      t.default_value = e.default_value;
      t.min = e.min;
      t.max = e.max;
      t.flags = e.flags;
      t.category = e.category;
      // The float is kept as its 32-bit pattern; Tunable::value reverses the cast.
      t.bits.store(std::bit_cast<u32>(e.default_value), std::memory_order_relaxed);
    }
    return true;
  }();
  (void)filled;
  return entries;
}

// Linear scan with an exact, case-sensitive match; nullptr means no such name.
Tunable* find_tunable(std::string_view name) {
  for (Tunable& t : tunable_table())
    if (t.name == name) return &t;
  return nullptr;
}

// The larger of `min` and the value first, so NaN becomes `min`.
f32 clamped(const Tunable& t, f32 value) { return std::min(std::max(t.min, value), t.max); }

// Doesn't clamp, so callers pass a value already in range. Relaxed order makes each value atomic
// by itself but gives no ordering between tunables: a reader may see one new value beside an old
// one.
void store_value(Tunable& t, f32 value) {
  t.bits.store(std::bit_cast<u32>(value), std::memory_order_relaxed);
}

}  // namespace

f32 Tunable::value() const { return std::bit_cast<f32>(bits.load(std::memory_order_relaxed)); }

// The names are indexed by the enum value and must stay in its order. They are also the strings
// that tunable_listing filters on.
std::string_view tunable_category_name(TunableCategory category) {
  static constexpr std::string_view kNames[] = {"grenade", "weapon", "movement", "audio", "misc"};
  return kNames[static_cast<usize>(category)];
}

// A view of the live table, not a copy.
std::span<Tunable> tunables() { return tunable_table(); }
// The id doubles as the row index, which avoids the name search.
const Tunable& tunable(TunableId id) { return tunable_table()[static_cast<usize>(id)]; }
f32 tuned(TunableId id) { return tunable(id).value(); }
const Tunable* tunable_named(std::string_view name) { return find_tunable(name); }

// Anything other than UnknownTunable gets the developer-only text, so a new error value needs its
// own case here.
std::string_view tune_error_text(TuneError error) {
  return error == TuneError::UnknownTunable ? "unknown tunable"
                                            : "tunable is developer-only (sv_developer is off)";
}

// Returns the value actually stored, which can differ from the request: 300 for
// weapon_shotgun_pellet_count is stored and returned as 255.
std::expected<f32, TuneError> server_apply(std::string_view name, f32 value) {
  Tunable* t = find_tunable(name);
  if (t == nullptr) return std::unexpected(TuneError::UnknownTunable);
  // The switch is a float, so 0.5 is the dividing line: 0.3 still counts as off and 0.5 as on.
  // Ungated rows pass whatever its state.
  if (t->dev_gated() && tuned(TunableId::sv_developer) < 0.5f) return std::unexpected(TuneError::DevGated);
  const f32 stored = clamped(*t, value);
  store_value(*t, stored);
  return stored;
}

// Applies a value without consulting the developer gate, so a client whose own sv_developer is 0
// still takes it. Unknown names are ignored silently, and the range is enforced again.
void client_apply(std::string_view name, f32 value) {
  if (Tunable* t = find_tunable(name)) store_value(*t, clamped(*t, value));
}

// Copies names and current values in table order. Values are loaded one at a time, so a change
// made during the loop may or may not be included.
std::vector<std::pair<std::string, f32>> replicated_snapshot() {
  std::vector<std::pair<std::string, f32>> out;
  for (const Tunable& t : tunable_table())
    if (t.replicated()) out.emplace_back(std::string(t.name), t.value());
  return out;
}

// Without a category every row is listed; a category that matches no name gives an empty list
// rather than an error.
std::vector<std::string> tunable_listing(std::optional<std::string_view> category) {
  std::vector<std::string> lines;
  for (const Tunable& t : tunable_table()) {
    if (category && tunable_category_name(t.category) != *category) continue;
    lines.push_back(
        fmt::format("  {} = {}  [{}]", t.name, text::display(t.value()), tunable_category_name(t.category)));
  }
  return lines;
}

// Ignores the gate and covers sv_developer too, so gated changes through server_apply are refused
// again afterwards.
void reset_tunables_to_defaults() {
  for (Tunable& t : tunable_table()) store_value(t, t.default_value);
}

}  // namespace varlen::game
