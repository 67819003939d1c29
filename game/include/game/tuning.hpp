#pragma once

// The named, bounded game settings that can change while the game runs: from the server's admin
// console, a client's developer console on a development server, and by replication from the
// server so that prediction uses the server's values. One table, in one fixed order (the order
// of console listings and of the replicated snapshot); the simulation reads a value at every use.
// Values are atomic cells: any thread may read them, and a write replaces a whole value.
#include <atomic>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::game {

inline constexpr u8 kTunableReplicated = 1;  // sent by the server to clients
inline constexpr u8 kTunableDevGated = 2;    // the server accepts changes only while sv_developer is on

enum class TunableCategory : u8 { Grenade = 0, Weapon = 1, Movement = 2, Audio = 3, Misc = 4 };
// "grenade", "weapon", "movement", "audio", "misc"
std::string_view tunable_category_name(TunableCategory category);

// The entries in table order.
enum class TunableId : u8 {
  snd_occlusion_lpf_base,
  snd_occlusion_lpf_floor,
  snd_air_absorption_scale,
  snd_occlusion_lpf_per_wall,
  snd_occlusion_gain_per_wall,
  snd_diffraction_meters_per_wall,
  movement_air_accel,
  movement_jump_force,
  movement_stop_speed,
  movement_air_control,
  movement_coyote_time,
  movement_ground_accel,
  movement_ground_friction,
  movement_min_jump_interval,
  movement_bhop_friction_mult,
  movement_reversal_accel_mult,
  audio_supersonic_threshold,
  grenade_throw_speed,
  grenade_wall_bounce,
  grenade_rolling_drag,
  grenade_ground_bounce,
  grenade_rolling_friction,
  grenade_throw_upward_bias,
  grenade_throw_strength_hard,
  grenade_throw_strength_soft,
  grenade_throw_strength_medium,
  weapon_movement_spread_ceil,
  weapon_movement_spread_floor,
  weapon_shotgun_cone_rad,
  weapon_dual_wield_spread_mult,
  weapon_shotgun_pellet_count,
  weapon_shotgun_full_damage_range,
  sv_developer,
  grenade_min_bounce_velocity,
  grenade_rest_threshold,
};
inline constexpr usize kTunableCount = 35;

struct Tunable {
  std::string_view name;
  std::string_view description;
  f32 default_value = 0.0f;
  f32 min = 0.0f;
  f32 max = 0.0f;
  u8 flags = 0;
  TunableCategory category = TunableCategory::Misc;
  // The current value's bits.
  std::atomic<u32> bits{0};

  f32 value() const;
  bool replicated() const { return (flags & kTunableReplicated) != 0; }
  bool dev_gated() const { return (flags & kTunableDevGated) != 0; }
};

// The whole table, in its fixed order.
std::span<Tunable> tunables();
const Tunable& tunable(TunableId id);
// The current value.
f32 tuned(TunableId id);
// The entry named exactly `name` (byte for byte); none when there is no such entry.
const Tunable* tunable_named(std::string_view name);

enum class TuneError : u8 { UnknownTunable, DevGated };
std::string_view tune_error_text(TuneError error);

// The server's setter: the entry named exactly `name` (byte for byte) takes the value clamped to
// its bounds (NaN as `min`), which is returned. A DEV_GATED entry is refused while sv_developer
// is below 0.5.
std::expected<f32, TuneError> server_apply(std::string_view name, f32 value);
// The client's setter for values from the server: clamped, never gated; an unknown name is
// ignored.
void client_apply(std::string_view name, f32 value);
// (name, value) of every REPLICATED entry, in table order.
std::vector<std::pair<std::string, f32>> replicated_snapshot();
// "  {name} = {value}  [{category}]" per entry, only those of the category word when given.
std::vector<std::string> tunable_listing(std::optional<std::string_view> category = std::nullopt);
// Every entry back at its default (a new map, a test).
void reset_tunables_to_defaults();

}  // namespace varlen::game
