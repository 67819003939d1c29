#pragma once

// The curves of one track: up to four parametric curves sampled at one time together, bound to
// the value's components in the fixed order X = 0, Y = 1, Z = 2, W = 3.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-animation/value.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-math/curve.hpp"

namespace torvu {

// What a container produces; the index is what files store.
enum class TrackValueKind : u32 { Real, Vector2, Vector3, Vector4, UnitQuaternionEuler, UnitQuaternion };
inline constexpr u32 kTrackValueKindCount = 6;

TORVU_REFLECT_ENUM(TrackValueKind, "torvu_animation::container::TrackValueKind", "torvu-animation", "Real",
                   "Vector2", "Vector3", "Vector4", "UnitQuaternionEuler", "UnitQuaternion")

// The curves a kind reads: 1, 2, 3, 4, 3 and 4.
usize track_value_kind_components(TrackValueKind kind);
std::string_view track_value_kind_name(TrackValueKind kind);

struct TrackDataContainer {
  std::vector<Curve> curves;
  TrackValueKind kind = TrackValueKind::Vector3;

  TrackDataContainer() = default;
  // As many new, empty curves as the kind has components.
  explicit TrackDataContainer(TrackValueKind kind);

  // Replaces curve `index`; an index past the curves is ignored.
  void set_curve(usize index, Curve curve);

  // Each needed curve sampled at `time`; none with fewer curves than the kind needs. A
  // quaternion of zero length is the identity.
  std::optional<TrackValue> fetch(f32 time) const;

  // Whether the needed curves have their keys at the very same locations (as imported clips
  // have): `fetch_on_shared_keys` then gives what `fetch` does with one key search for them all.
  bool keys_share_locations() const;
  std::optional<TrackValue> fetch_on_shared_keys(f32 time) const;
  // The same for curves whose keys are known to be sorted and at finite locations, trying span
  // `hint` (the index of its right key) before searching, and setting it to the span found: the
  // tracks of one clip sampled at one time mostly share their spans.
  std::optional<TrackValue> fetch_on_shared_keys(f32 time, usize& hint) const;

  // The floats a key takes when packed by `pack_shared_keys`: its location, a mask of the
  // components that hold their value to the next key, then one value a component.
  static usize packed_key_size(TrackValueKind kind) { return 2 + track_value_kind_components(kind); }
  // Appends the keys, packed one record after another, when the needed curves share their key
  // locations, have keys and none is cubic; the count of keys appended (0 and nothing appended
  // otherwise). A sample then reads two adjacent records rather than a key of every curve.
  u32 pack_shared_keys(std::vector<f32>& out) const;
  // What `fetch_on_shared_keys` gives at `time` (with `hint` when not null), bit for bit, from
  // `count` keys a container of `kind` packed at `keys`.
  static std::optional<TrackValue> fetch_packed(TrackValueKind kind, const f32* keys, u32 count, f32 time,
                                                usize* hint);

  friend bool operator==(const TrackDataContainer&, const TrackDataContainer&) = default;

  // Region `name` with region "Curves" (a list) and region "Kind" holding "Id".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(TrackDataContainer, "torvu_animation::container::TrackDataContainer", "torvu-animation",
                reflect_doc(" A set of parametric curves fetched at one time position together, up to four of "
                            "them, bound to components in the fixed order X = 0, Y = 1, Z = 2, W = 3."),
                TORVU_FIELD(curves), TORVU_FIELD(kind))
};

// Built once, in the library (tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(TrackDataContainer)

}  // namespace torvu
