/*
 * Samples a track's curves into one value, by three routes. `fetch` asks each curve separately;
 * `fetch_on_shared_keys` finds the key span once, in the first curve, and uses it for the others;
 * `fetch_packed` does the same over a flat array written by `pack_shared_keys`. The second route
 * needs `keys_share_locations` to hold, and packing checks it itself. All three build their result
 * in `assemble_track_value`, so a kind is put together the same way whichever route is taken.
 */
#include "torvu-animation/container.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <span>

#include <fmt/format.h>

#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu {

// The number of curves a kind needs, not the size of its result: Euler angles take three curves
// but sample to a quaternion. A value outside the enum gives 0, which the packing functions treat
// as nothing to do.
usize track_value_kind_components(TrackValueKind kind) {
  switch (kind) {
    case TrackValueKind::Real:
      return 1;
    case TrackValueKind::Vector2:
      return 2;
    case TrackValueKind::Vector3:
    case TrackValueKind::UnitQuaternionEuler:
      return 3;
    case TrackValueKind::Vector4:
    case TrackValueKind::UnitQuaternion:
      return 4;
  }
  return 0;
}

std::string_view track_value_kind_name(TrackValueKind kind) {
  switch (kind) {
    case TrackValueKind::Real:
      return "Real";
    case TrackValueKind::Vector2:
      return "Vector2";
    case TrackValueKind::Vector3:
      return "Vector3";
    case TrackValueKind::Vector4:
      return "Vector4";
    case TrackValueKind::UnitQuaternionEuler:
      return "UnitQuaternionEuler";
    case TrackValueKind::UnitQuaternion:
      return "UnitQuaternion";
  }
  return "?";
}

// Starts with one empty curve per component, so that `fetch` finds enough curves and `set_curve`
// has its slots from the start.
TrackDataContainer::TrackDataContainer(TrackValueKind kind) : kind(kind) {
  const usize count = track_value_kind_components(kind);
  curves.reserve(count);
  for (usize i = 0; i < count; ++i) curves.emplace_back(std::vector<CurveKey>{});
}

// An index past the last curve is ignored; the list never grows here.
void TrackDataContainer::set_curve(usize index, Curve curve) {
  if (index < curves.size()) curves[index] = std::move(curve);
}

namespace {

// The value of `kind` from its components `c(0)`, `c(1)`, ...
template <class Component>
std::optional<TrackValue> assemble_track_value(TrackValueKind kind, Component&& c) {
  switch (kind) {
    case TrackValueKind::Real:
      return TrackValue(c(0));
    case TrackValueKind::Vector2:
      return TrackValue(glm::vec2(c(0), c(1)));
    case TrackValueKind::Vector3:
      return TrackValue(glm::vec3(c(0), c(1), c(2)));
    case TrackValueKind::Vector4:
      return TrackValue(glm::vec4(c(0), c(1), c(2), c(3)));
    // The angles are radians. The product turns about X first, then Y, then Z; another order would
    // give a different rotation as soon as two angles are nonzero.
    case TrackValueKind::UnitQuaternionEuler: {
      const f32 x = c(0);
      const f32 y = c(1);
      const f32 z = c(2);
      const glm::quat qx(std::cos(x / 2.0f), std::sin(x / 2.0f), 0.0f, 0.0f);
      const glm::quat qy(std::cos(y / 2.0f), 0.0f, std::sin(y / 2.0f), 0.0f);
      const glm::quat qz(std::cos(z / 2.0f), 0.0f, 0.0f, std::sin(z / 2.0f));
      return TrackValue(qz * qy * qx);
    }
    // The curves hold x, y, z, w, while the glm constructor takes w first. Curves are interpolated
    // separately, which shortens the result: halfway from (0, 0, 0, 1) to (1, 0, 0, 0) is (0.5, 0,
    // 0, 0.5), of length about 0.707, so it is scaled back to 1. A zero or non-finite length has
    // no direction and becomes the identity.
    case TrackValueKind::UnitQuaternion: {
      const glm::vec4 v(c(0), c(1), c(2), c(3));
      const f32 length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w);
      if (!(length > 0.0f) || !std::isfinite(length)) return TrackValue(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
      return TrackValue(glm::quat(v.w / length, v.x / length, v.y / length, v.z / length));
    }
  }
  return std::nullopt;
}

}  // namespace

// Too few curves for the kind give no value; surplus curves are ignored.
std::optional<TrackValue> TrackDataContainer::fetch(f32 time) const {
  if (curves.size() < track_value_kind_components(kind)) return std::nullopt;
  return assemble_track_value(kind, [&](usize i) { return curves[i].value_at(time); });
}

bool TrackDataContainer::keys_share_locations() const {
  const usize count = track_value_kind_components(kind);
  if (curves.size() < count) return false;
  const std::span<const CurveKey> first = curves[0].keys();
  for (usize c = 1; c < count; ++c) {
    const std::span<const CurveKey> keys = curves[c].keys();
    if (keys.size() != first.size()) return false;
    for (usize k = 0; k < keys.size(); ++k) {
      // Bits are compared, not numbers, so 0.0 and -0.0 count as different. This exactness lets
      // one curve's locations stand in for those of the others.
      if (std::bit_cast<u32>(keys[k].location) != std::bit_cast<u32>(first[k].location)) return false;
    }
  }
  return true;
}

namespace {

// Component `i`'s sample in the span from key `left` to key `at`; `s0` is the fraction of the
// first curve's span, which a curve whose span has the very same ends shares bit for bit.
[[gnu::always_inline]] inline f32 shared_component(const Curve& curve, usize left, usize at, f32 time, u32 l0,
                                                   u32 r0, f32 s0) {
  const std::span<const CurveKey> own = curve.keys();
  const CurveKey& r = own[at];
  const CurveKey& l = own[left];
  // Two keys at 1 and 3 with time 2 give 0.5. The division is repeated only for a curve whose ends
  // differ in their bits from the first curve's.
  const f32 s = std::bit_cast<u32>(l.location) == l0 && std::bit_cast<u32>(r.location) == r0
                    ? s0
                    : (time - l.location) / (r.location - l.location);
  switch (l.kind.tag()) {
    case CurveKeyKindTag::Constant:
      // The span includes its right end, so a held value gives way to the next key's once the
      // fraction reaches 1.
      return s == 1.0f ? r.value : l.value;
    case CurveKeyKindTag::Linear:
      return s * (r.value - l.value) + l.value;
    case CurveKeyKindTag::Cubic:
      break;
  }
  // A cubic span needs more than the two values and the fraction, so the curve evaluates it with a
  // search of its own.
  return curve.value_at(time);
}

// The sample of a kind of `N` components inside the keys. The count is known when compiled, so
// that the components' key loads are issued together: they, not the arithmetic, are what a
// blended pose waits on.
template <usize N>
[[gnu::always_inline]] inline std::optional<TrackValue> shared_inside(const TrackDataContainer& frames, usize left,
                                                                      usize at, f32 time) {
  const std::vector<Curve>& curves = frames.curves;
  const std::span<const CurveKey> keys = curves[0].keys();
  const u32 l0 = std::bit_cast<u32>(keys[left].location);
  const u32 r0 = std::bit_cast<u32>(keys[at].location);
  const f32 s0 = (time - keys[left].location) / (keys[at].location - keys[left].location);
  std::array<f32, 4> c{};
#pragma GCC unroll 4
  for (usize i = 0; i < N; ++i) c[i] = shared_component(curves[i], left, at, time, l0, r0, s0);
  return assemble_track_value(frames.kind, [&](usize i) { return c[i]; });
}

// `left` and `at` come from the first curve and index the others unchecked, so the curves must
// have equal key counts and locations. `hint` may be null; otherwise it carries the right key's
// index from one sample to the next.
std::optional<TrackValue> fetch_shared(const TrackDataContainer& frames, f32 time, usize* hint) {
  const std::vector<Curve>& curves = frames.curves;
  const TrackValueKind kind = frames.kind;
  const usize count = track_value_kind_components(kind);
  if (curves.size() < count) return std::nullopt;
  const std::span<const CurveKey> keys = curves[0].keys();
  // With no keys there is no front or back to read, so the curves themselves decide the value.
  if (keys.empty()) return frames.fetch(time);
  // The edges as `Curve::fetch_at` takes them, then the span's right key found once.
  if (time <= keys.front().location) {
    return assemble_track_value(kind, [&](usize i) { return curves[i].keys().front().value; });
  }
  if (time >= keys.back().location) {
    return assemble_track_value(kind, [&](usize i) { return curves[i].keys().back().value; });
  }
  // Over sorted keys the span is the one whose left key lies before `time` and whose right key
  // does not.
  usize at = 0;
  // The hint is taken only if it meets the condition the search would, so a stale one costs time
  // but not correctness. With keys at 0, 1, 2, 3 and time 1.5 the hint becomes 2; time 1.8 reuses
  // it, and time 2.1 fails the second test and searches again, giving 3.
  if (hint != nullptr && *hint > 0 && *hint < keys.size() && keys[*hint - 1].location < time &&
      !(keys[*hint].location < time)) {
    at = *hint;
  } else {
    const auto right = std::partition_point(keys.begin(), keys.end(),
                                            [time](const CurveKey& k) { return k.location < time; });
    at = static_cast<usize>(right - keys.begin());
    if (hint != nullptr) *hint = at;
  }
  // An ordinary time here lies after the first key, so `at` is at least 1. A NaN passes both edge
  // tests, finds no key before it and ends at 0, where subtracting 1 would wrap around.
  const usize left = at == 0 ? 0 : at - 1;
  // Turns the run-time count into a template argument, so each loop over components has a fixed
  // length.
  switch (count) {
    case 1:
      return shared_inside<1>(frames, left, at, time);
    case 2:
      return shared_inside<2>(frames, left, at, time);
    case 3:
      return shared_inside<3>(frames, left, at, time);
    case 4:
      return shared_inside<4>(frames, left, at, time);
    default:
      return std::nullopt;
  }
}

// The packed twin of `shared_inside`: the span's two records, side by side.
template <usize N>
[[gnu::always_inline]] inline std::optional<TrackValue> packed_inside(TrackValueKind kind, const f32* l,
                                                                      const f32* r, f32 time) {
  const f32 s = (time - l[0]) / (r[0] - l[0]);
  // The left key's mask, one bit per component: 5 (binary 101) holds components 0 and 2 and
  // interpolates component 1.
  const u32 constant = std::bit_cast<u32>(l[1]);
  std::array<f32, 4> c{};
#pragma GCC unroll 4
  for (usize i = 0; i < N; ++i) {
    const f32 lv = l[2 + i];
    const f32 rv = r[2 + i];
    c[i] = (constant >> i & 1u) != 0 ? (s == 1.0f ? rv : lv) : s * (rv - lv) + lv;
  }
  return assemble_track_value(kind, [&](usize i) { return c[i]; });
}

// The values of one packed key.
template <usize N>
[[gnu::always_inline]] inline std::optional<TrackValue> packed_at(TrackValueKind kind, const f32* record) {
  std::array<f32, 4> c{};
#pragma GCC unroll 4
  for (usize i = 0; i < N; ++i) c[i] = record[2 + i];
  return assemble_track_value(kind, [&](usize i) { return c[i]; });
}

}  // namespace

// Appends one record per key: location, mask, then a value for each component, so two Vector3 keys
// take 10 floats. Returns the number of keys, or 0 with `out` untouched when the track cannot be
// packed.
u32 TrackDataContainer::pack_shared_keys(std::vector<f32>& out) const {
  const usize count = track_value_kind_components(kind);
  if (count == 0 || !keys_share_locations()) return 0;
  const usize keys = curves[0].keys().size();
  // A record is at most 6 floats, so this bound keeps both the key count and the number of floats
  // within 32 bits.
  if (keys == 0 || keys > std::numeric_limits<u32>::max() / 8) return 0;
  for (usize c = 0; c < count; ++c) {
    // A record has no room for what a cubic key needs besides its value, so one such key rules out
    // the whole track. This is checked before anything is appended.
    for (const CurveKey& key : curves[c].keys())
      if (key.kind.is_cubic()) return 0;
  }
  out.reserve(out.size() + keys * packed_key_size(kind));
  for (usize k = 0; k < keys; ++k) {
    u32 constant = 0;
    for (usize c = 0; c < count; ++c)
      if (curves[c].keys()[k].kind.tag() == CurveKeyKindTag::Constant) constant |= 1u << c;
    // The first curve's location serves for all, as their bits were found equal above.
    out.push_back(curves[0].keys()[k].location);
    // The mask travels as raw bits in a float slot. It must be read back with `bit_cast`;
    // converting it as a number would lose the flags.
    out.push_back(std::bit_cast<f32>(constant));
    for (usize c = 0; c < count; ++c) out.push_back(curves[c].keys()[k].value);
  }
  return static_cast<u32>(keys);
}

// `keys` must point at the first of `count` records made by `pack_shared_keys` for the same
// `kind`, as the stride is worked out from it. `count` is in keys, not floats.
std::optional<TrackValue> TrackDataContainer::fetch_packed(TrackValueKind kind, const f32* keys, u32 count,
                                                           f32 time, usize* hint) {
  const usize components = track_value_kind_components(kind);
  const usize size = 2 + components;
  if (count == 0 || components == 0) return std::nullopt;
  const auto location = [&](usize k) { return keys[k * size]; };
  const auto values_of = [&](usize k) -> std::optional<TrackValue> {
    const f32* record = keys + k * size;
    switch (components) {
      case 1:
        return packed_at<1>(kind, record);
      case 2:
        return packed_at<2>(kind, record);
      case 3:
        return packed_at<3>(kind, record);
      default:
        return packed_at<4>(kind, record);
    }
  };
  // The same edges, search and hint as `fetch_shared`.
  if (time <= location(0)) return values_of(0);
  if (time >= location(count - 1)) return values_of(count - 1);
  usize at = 0;
  if (hint != nullptr && *hint > 0 && *hint < count && location(*hint - 1) < time &&
      !(location(*hint) < time)) {
    at = *hint;
  } else {
    // A lower bound written by hand, because the locations lie a record apart. For locations 0, 1,
    // 2, 3 and time 1.5: key 2 is not before the time, so the length halves to 2; key 1 is, so
    // `first` becomes 2 and the search ends.
    usize first = 0;
    usize length = count;
    while (length > 0) {
      const usize half = length / 2;
      if (location(first + half) < time) {
        first += half + 1;
        length -= half + 1;
      } else {
        length = half;
      }
    }
    at = first;
    if (hint != nullptr) *hint = at;
  }
  const f32* r = keys + at * size;
  // Only a NaN time gets here with `at` 0; using the same record twice avoids reading before the
  // array.
  const f32* l = at == 0 ? r : r - size;
  switch (components) {
    case 1:
      return packed_inside<1>(kind, l, r, time);
    case 2:
      return packed_inside<2>(kind, l, r, time);
    case 3:
      return packed_inside<3>(kind, l, r, time);
    case 4:
      return packed_inside<4>(kind, l, r, time);
    default:
      return std::nullopt;
  }
}

std::optional<TrackValue> TrackDataContainer::fetch_on_shared_keys(f32 time) const {
  return fetch_shared(*this, time, nullptr);
}

// Keep one hint for each track being played: sharing it between tracks still samples correctly but
// brings back the search.
std::optional<TrackValue> TrackDataContainer::fetch_on_shared_keys(f32 time, usize& hint) const {
  return fetch_shared(*this, time, &hint);
}

VisitResult TrackDataContainer::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // Drops the old curves first, so that what is read does not mix with them.
  if (visitor.is_reading()) curves.clear();
  TORVU_VISIT_TRY(torvu::visit("Curves", curves, visitor));
  auto kind_region = visitor.enter_region("Kind");
  if (!kind_region) return std::unexpected(std::move(kind_region).error());
  u32 id = static_cast<u32>(kind);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    // The stored number is checked before the cast, so `kind` never takes a value outside the enum
    // from a file. On this error `kind` keeps its old value, though the curves have already been
    // replaced.
    if (id >= kTrackValueKindCount) {
      return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `TrackValueKind`: `{}`", id)));
    }
    kind = static_cast<TrackValueKind>(id);
  }
  return {};
}

}  // namespace torvu
