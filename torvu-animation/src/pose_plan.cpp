#include "torvu-animation/pose_plan.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <glm/gtc/quaternion.hpp>

namespace torvu::animation_detail {

namespace {

// Beyond this the rounding margins below stop meaning anything.
constexpr f32 kLargestBoundedValue = 1e30f;

u64 mix_hash(u64 h, u64 v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

u64 binding_hash(const ValueBinding& binding) {
  u64 h = binding.id();
  if (const ValueBinding::Property* property = binding.as_property()) {
    h = mix_hash(h, property->name.key());
    h = mix_hash(h, static_cast<u64>(property->value_type));
  }
  return h;
}

u8 variant_of(TrackValueKind kind) {
  switch (kind) {
    case TrackValueKind::Real:
      return 0;
    case TrackValueKind::Vector2:
      return 1;
    case TrackValueKind::Vector3:
      return 2;
    case TrackValueKind::Vector4:
      return 3;
    case TrackValueKind::UnitQuaternionEuler:
    case TrackValueKind::UnitQuaternion:
      return 4;
  }
  return kNoValue;
}

// The range of a curve's samples, when its keys are sorted, finite and joined by constant or
// linear spans: sampling then never leaves the range of the key values (beyond rounding).
bool curve_range(const Curve& curve, f32& lo, f32& hi) {
  const std::span<const CurveKey> keys = curve.keys();
  if (keys.empty()) {
    lo = hi = 0.0f;  // an empty curve samples to 0
    return true;
  }
  lo = hi = keys[0].value;
  for (usize i = 0; i < keys.size(); ++i) {
    const CurveKey& key = keys[i];
    if (!std::isfinite(key.location) || !(std::fabs(key.value) <= kLargestBoundedValue)) return false;
    if (i > 0 && !(keys[i - 1].location <= key.location)) return false;
    // The last key's kind shapes no span.
    if (i + 1 < keys.size() && key.kind.is_cubic()) return false;
    lo = std::min(lo, key.value);
    hi = std::max(hi, key.value);
  }
  // A linear span rounds to within a few units in the last place of its ends.
  const f32 margin = 1e-6f * std::max(std::fabs(lo), std::fabs(hi));
  lo -= margin;
  hi += margin;
  return true;
}

bool is_negative_zero(f32 x) { return x == 0.0f && std::signbit(x); }

template <class V>
[[gnu::always_inline]] inline bool plain_components(const V& v) {
  for (int i = 0; i < V::length(); ++i) {
    if (!std::isfinite(v[i]) || is_negative_zero(v[i])) return false;
  }
  return true;
}

// What the 0-weight blend leaves of `q` when the partner is on its side of the sphere: the
// normalisation `nlerp_shortest` ends with, repeated `count` times (a unit length ends it).
// `settled` is set once the normalisation gives the value back unchanged: it stays so for the rest
// of the run, and so does its negation.
[[gnu::always_inline]] inline glm::quat renormalised(glm::quat r, u32 count, bool& settled) {
  using Bits = std::array<u32, 4>;
  Bits before{};  // the value one step back, once there is one
  for (u32 i = 0; i < count && !settled; ++i) {
    const f32 length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
    if (!(length > 0.0f)) break;
    if (length == 1.0f) {
      settled = true;
      break;
    }
    const glm::quat next(r.w / length, r.x / length, r.y / length, r.z / length);
    const Bits now = std::bit_cast<Bits>(r);
    const Bits after = std::bit_cast<Bits>(next);
    if (after == now) {
      settled = true;
      break;
    }
    // Rounding may swap two values for good: the steps left decide which one ends the run.
    if (i > 0 && after == before) return (count - i - 1) % 2 == 0 ? next : r;
    before = now;
    r = next;
  }
  return r;
}

// Within this of 1, the squared length of a rotation counts as a unit's: the normalisations of a
// run then move it by rounding only.
constexpr f32 kUnitNormSlack = 1e-5f;

[[gnu::always_inline]] inline bool unit_norm(const glm::quat& q) {
  const f32 norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  return std::fabs(norm - 1.0f) < kUnitNormSlack;
}

// Four lanes, X, Y, Z, W: each lane's arithmetic is the scalar one, so that the results are the
// same bit for bit; only the independent products and tests go side by side.
using Lanes = f32 __attribute__((vector_size(16)));
using LaneMask = i32 __attribute__((vector_size(16)));

[[gnu::always_inline]] inline Lanes lanes_of(const glm::quat& q) { return Lanes{q.x, q.y, q.z, q.w}; }
[[gnu::always_inline]] inline Lanes lanes_of(const glm::vec4& v) { return Lanes{v.x, v.y, v.z, v.w}; }
// X + Y + Z + W, added in that order.
[[gnu::always_inline]] inline f32 lane_sum(Lanes v) { return v[0] + v[1] + v[2] + v[3]; }

// For a unit rotation `q`: 1 when every normalised sample of a box of rotations has a dot product
// with `q` that rounds to a positive number, so that `nlerp_shortest` does not turn `q` round; -1
// when every one rounds to a negative number, so that it does; 0 when the box does not tell.
// Single precision is enough: the bounds' own rounding, a few units in the last place of the box's
// size, stays far inside the margin, which is 1e-4 of that size.
[[gnu::always_inline]] inline int side_of_unit(const glm::quat& q, const glm::vec4& lo, const glm::vec4& hi,
                                               f64 margin_of_box) {
  const Lanes c = lanes_of(q);
  const Lanes at_lo = c * lanes_of(lo);
  const Lanes at_hi = c * lanes_of(hi);
  // std::min and std::max, lane by lane: the second when it is less (greater), else the first.
  const Lanes low = at_hi < at_lo ? at_hi : at_lo;
  const Lanes high = at_lo < at_hi ? at_hi : at_lo;
  const f32 low_dot = lane_sum(low);
  const f32 high_dot = lane_sum(high);
  const f32 margin = static_cast<f32>(margin_of_box);
  if (low_dot > margin) return 1;
  return -high_dot > margin ? -1 : 0;
}

[[gnu::always_inline]] inline int side_of(const glm::quat& q, const SampleBounds& bounds) {
  return unit_norm(q) ? side_of_unit(q, bounds.lo, bounds.hi, bounds.margin) : 0;
}

// Finite, and no component so small that normalising it could round it to zero.
bool rotation_free_of_zeros(const glm::quat& q) {
  constexpr f32 smallest = std::numeric_limits<f32>::min();
  const LaneMask magnitude_bits = std::bit_cast<LaneMask>(lanes_of(q)) & 0x7fffffff;
  const Lanes magnitude = std::bit_cast<Lanes>(magnitude_bits);
  // Both false for a NaN.
  const LaneMask inside = (magnitude >= smallest) & (magnitude <= kLargestBoundedValue);
  return (inside[0] & inside[1] & inside[2] & inside[3]) != 0;
}

}  // namespace

f64 box_margin(const glm::vec4& lo_in, const glm::vec4& hi_in) {
  double longest = 0.0;
  for (int i = 0; i < 4; ++i) {
    const double lo = lo_in[i];
    const double hi = hi_in[i];
    longest += std::max(lo * lo, hi * hi);
  }
  // Covers the rounding of the sample's normalisation and of the dot product many times over.
  return 1e-4 * std::sqrt(longest);
}

bool operator==(const PoseLayout& a, const PoseLayout& b) {
  if (a.hash != b.hash || a.nodes.size() != b.nodes.size() || a.values.size() != b.values.size()) return false;
  for (usize i = 0; i < a.nodes.size(); ++i) {
    const PoseLayout::Node& x = a.nodes[i];
    const PoseLayout::Node& y = b.nodes[i];
    if (x.key != y.key || x.first != y.first || x.count != y.count) return false;
  }
  for (usize i = 0; i < a.values.size(); ++i) {
    const PoseLayout::Value& x = a.values[i];
    const PoseLayout::Value& y = b.values[i];
    if (x.node != y.node || x.partner != y.partner || x.variant != y.variant || !(x.binding == y.binding))
      return false;
  }
  return true;
}

TrackFacts track_facts(const TrackDataContainer& frames) {
  TrackFacts facts;
  const usize components = track_value_kind_components(frames.kind);
  if (frames.curves.size() < components) return facts;
  facts.variant = variant_of(frames.kind);
  facts.shared_keys = frames.keys_share_locations();
  if (frames.kind == TrackValueKind::UnitQuaternionEuler) return facts;
  for (usize c = 0; c < components; ++c) {
    if (!curve_range(frames.curves[c], facts.lo[static_cast<int>(c)], facts.hi[static_cast<int>(c)])) return facts;
  }
  if (frames.kind == TrackValueKind::UnitQuaternion) {
    // Far from a zero length (which samples to the identity) and from overflowing squares.
    double shortest = 0.0;
    double longest = 0.0;
    for (int c = 0; c < 4; ++c) {
      const double lo = facts.lo[c];
      const double hi = facts.hi[c];
      if (lo > 0.0) shortest += lo * lo;
      if (hi < 0.0) shortest += hi * hi;
      longest += std::max(lo * lo, hi * hi);
    }
    if (!(shortest > 1e-20 && longest < 1e36)) return facts;
  }
  facts.bounded = true;
  facts.margin = box_margin(facts.lo, facts.hi);
  return facts;
}

TrackFacts track_facts(const TrackDataContainer& frames, std::vector<f32>& packed) {
  TrackFacts facts = track_facts(frames);
  if (facts.shared_keys && packed.size() <= std::numeric_limits<u32>::max() / 2) {
    const usize at = packed.size();
    facts.packed_keys = frames.pack_shared_keys(packed);
    facts.packed_at = static_cast<u32>(at);
  }
  return facts;
}

void SampleBounds::widen(const TrackFacts& facts, bool first) {
  if (first) {
    bounded = facts.bounded;
    lo = facts.lo;
    hi = facts.hi;
    margin = facts.margin;
    return;
  }
  bounded = bounded && facts.bounded;
  lo = glm::min(lo, facts.lo);
  hi = glm::max(hi, facts.hi);
  margin = box_margin(lo, hi);
}

std::shared_ptr<const PoseLayout> intern_layout(PoseLayout layout) {
  static std::mutex mutex;
  static std::unordered_multimap<u64, std::weak_ptr<const PoseLayout>> live;
  static usize prune_at = 64;
  const std::lock_guard lock(mutex);
  const auto [begin, end] = live.equal_range(layout.hash);
  for (auto it = begin; it != end; ++it) {
    if (std::shared_ptr<const PoseLayout> found = it->second.lock(); found && *found == layout) return found;
  }
  if (live.size() >= prune_at) {
    std::erase_if(live, [](const auto& entry) { return entry.second.expired(); });
    prune_at = std::max<usize>(64, live.size() * 2);
  }
  auto made = std::make_shared<const PoseLayout>(std::move(layout));
  live.emplace(made->hash, made);
  return made;
}

std::pair<std::shared_ptr<const PoseLayout>, std::vector<u32>> build_layout(std::span<const Track> tracks,
                                                                           std::span<const std::optional<u64>> targets,
                                                                           std::span<const TrackFacts> facts) {
  // Node poses in order of their first track, each with its tracks in track order, as sampling
  // adds them.
  std::vector<u64> node_keys;
  std::vector<std::vector<u32>> node_tracks;
  std::unordered_map<u64, u32> node_of;
  for (usize i = 0; i < tracks.size(); ++i) {
    if (!targets[i] || facts[i].variant == kNoValue) continue;
    const auto [at, inserted] = node_of.try_emplace(*targets[i], static_cast<u32>(node_keys.size()));
    if (inserted) {
      node_keys.push_back(*targets[i]);
      node_tracks.emplace_back();
    }
    node_tracks[at->second].push_back(static_cast<u32>(i));
  }
  PoseLayout layout;
  std::vector<u32> value_tracks;
  u64 hash = node_keys.size();
  for (usize n = 0; n < node_keys.size(); ++n) {
    const u32 first = static_cast<u32>(layout.values.size());
    layout.nodes.push_back({node_keys[n], first, static_cast<u32>(node_tracks[n].size())});
    hash = mix_hash(hash, node_keys[n]);
    for (const u32 track : node_tracks[n]) {
      PoseLayout::Value value;
      value.node = static_cast<u32>(n);
      value.variant = facts[track].variant;
      value.binding = tracks[track].binding;
      value.partner = static_cast<u32>(layout.values.size());
      for (u32 j = first; j < layout.values.size(); ++j) {
        if (layout.values[j].binding == value.binding) {
          value.partner = j;
          break;
        }
      }
      hash = mix_hash(mix_hash(mix_hash(hash, binding_hash(value.binding)), value.variant), value.partner);
      layout.values.push_back(std::move(value));
      value_tracks.push_back(track);
    }
  }
  layout.hash = hash;
  return {intern_layout(std::move(layout)), std::move(value_tracks)};
}

bool with_track_list(const AnimationTracksDataResource& tracks_data, FunctionRef<void(const AnimationTracksData&)> f) {
  const auto guard = tracks_data.untyped.lock_for_reading();
  const ResourceState::Ok* loaded = guard->state.as_ok();
  if (loaded == nullptr) return false;
  const ResourceData& data = loaded->data.get();
  if (data.reflect().type_id() != TypeId::of<AnimationTracksData>()) return false;
  f(static_cast<const AnimationTracksData&>(data));
  return true;
}

bool apply_unsampled_zero_blends(TrackValue& value, const SampleBounds& bounds, u32 count) {
  bool settled = false;
  return apply_unsampled_zero_blends(value, bounds, count, settled);
}

bool apply_unsampled_zero_blends(TrackValue& value, const SampleBounds& bounds, u32 count, bool& settled) {
  if (count == 0) return true;
  // Finite partners: b·0 is a zero, so a component other than −0 keeps its value (x + (b − x)·0
  // for a real, b·0 + a·1 for a vector); a −0 would take the partner's sign.
  if (!bounds.bounded) return false;
  switch (value.index()) {
    case 0: {
      const f32 x = std::get<f32>(value);
      return std::fabs(x) <= kLargestBoundedValue && !is_negative_zero(x);
    }
    case 1:
      return plain_components(std::get<glm::vec2>(value));
    case 2:
      return plain_components(std::get<glm::vec3>(value));
    case 3:
      return plain_components(std::get<glm::vec4>(value));
    default: {
      glm::quat& q = std::get<glm::quat>(value);
      if (!plain_components(glm::vec4(q.x, q.y, q.z, q.w))) return false;
      const int side = side_of(q, bounds);
      if (side > 0) {
        q = renormalised(q, count, settled);
        return true;
      }
      // Every sample on the other side: the first blend turns `q` round and the rest keep it
      // there. A zero component would turn into a -0, whose sign the partners decide.
      if (side == 0 || q.x == 0.0f || q.y == 0.0f || q.z == 0.0f || q.w == 0.0f) return false;
      q = renormalised(-q, count, settled);
      return true;
    }
  }
}

// A blend at weight +0 of a finite sample b into a rotation a without zero components gives
// a·1 + b·0 = a, turned round when a·b < 0, normalised; turning round and normalising commute
// exactly. After k blends the rotation is ±N^k(q), N the normalisation, and the last blend turns
// it to its sample's side whatever sign it came with.
ZeroRunRotation apply_zero_run_to_rotation(glm::quat& q, const TrackFacts& last, u32 count) {
  if (count == 0) return ZeroRunRotation::Applied;
  if (!last.bounded || !rotation_free_of_zeros(q)) return ZeroRunRotation::Refused;
  // The squared length `unit_norm` tests and the first normalisation starts from; a turned
  // rotation has the very same one.
  const f32 norm = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (!(std::fabs(norm - 1.0f) < kUnitNormSlack)) return ZeroRunRotation::Refused;
  const int side = side_of_unit(q, last.lo, last.hi, last.margin);
  if (side == 0) return ZeroRunRotation::NeedsLastSample;
  if (std::sqrt(norm) == 1.0f) {
    // Already a unit: every normalisation gives it back.
    if (side < 0) q = -q;
    return ZeroRunRotation::Applied;
  }
  bool settled = false;
  q = renormalised(side > 0 ? q : -q, count, settled);
  return ZeroRunRotation::Applied;
}

bool finish_zero_run_rotation(glm::quat& q, const glm::quat& last, u32 count) {
  if (count == 0 || !plain_components(glm::vec4(last.x, last.y, last.z, last.w))) return false;
  bool settled = false;
  const glm::quat before_last = renormalised(q, count - 1, settled);
  // On a dot product of zero the last blend keeps the sign the rotation came with, which the
  // run's earlier samples decide.
  if (!(glm::dot(before_last, last) != 0.0f)) return false;
  q = nlerp_shortest(before_last, last, 0.0f);
  return true;
}

}  // namespace torvu::animation_detail
