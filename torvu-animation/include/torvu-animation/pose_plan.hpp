#pragma once

// What the tracks of an animation give when they are sampled, worked out once per change of its
// tracks or bindings: the target of each track, the layout of the pose the tracks make, and the
// range of every track's samples. A tick only records the time of its pose (the plan and the
// time make the pose whenever it is read), and a blend that takes in a clip at weight 0 can tell
// from the plan what that blend does without sampling the clip.
#include <array>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec4.hpp>

#include "torvu-animation/serial.hpp"
#include "torvu-animation/pose.hpp"
#include "torvu-animation/track.hpp"
#include "torvu-core/function_ref.hpp"

namespace torvu {

template <class H>
struct TrackBinding;

namespace animation_detail {

inline constexpr u8 kNoValue = 0xff;

// What one track samples to.
struct TrackFacts {
  // The alternative of `TrackValue` the track gives, or kNoValue when it lacks curves.
  u8 variant = kNoValue;
  // Every sample is finite and lies in [lo, hi] component by component (X, Y, Z, W as the curves
  // go); the components of a rotation are never all close to zero. Only sorted keys with
  // constant and linear spans are bounded like this.
  bool bounded = false;
  // The curves have their keys at the same locations: one key search samples them all.
  bool shared_keys = false;
  glm::vec4 lo{0.0f};
  glm::vec4 hi{0.0f};
  // The rounding margin of a side test against [lo, hi] (see `box_margin`).
  f64 margin = 0.0;
  // The track's keys packed into its plan (see `TrackDataContainer::pack_shared_keys`): the
  // first float and the count of keys, none when 0.
  u32 packed_at = 0;
  u32 packed_keys = 0;
};

// What a rotation's dot product with a normalised sample of the box [lo, hi] may lose to rounding,
// many times over: worked out once per box, since every weight-0 blend of a rotation tests one.
f64 box_margin(const glm::vec4& lo, const glm::vec4& hi);

TrackFacts track_facts(const TrackDataContainer& frames);
// The same, with the keys of a track whose curves share their key locations packed onto `packed`.
TrackFacts track_facts(const TrackDataContainer& frames, std::vector<f32>& packed);

// The shape of a pose: its node poses in order and their values, each with what `blend_with`
// pairs it with. Two plans with equal layouts make poses of the same shape; equal layouts are
// one shared object (see `intern_layout`), so that comparing them is comparing pointers.
struct PoseLayout {
  struct Node {
    u64 key = 0;    // handle index in the high half, generation in the low half
    u32 first = 0;  // first value
    u32 count = 0;
  };
  struct Value {
    u32 node = 0;
    // The first value of the same node with the same binding: the one a value of another pose
    // of this layout is moved toward.
    u32 partner = 0;
    u8 variant = 0;
    ValueBinding binding;
  };
  std::vector<Node> nodes;
  std::vector<Value> values;
  u64 hash = 0;

  friend bool operator==(const PoseLayout& a, const PoseLayout& b);
};

// The one live layout equal to `layout`, made from it when there is none.
std::shared_ptr<const PoseLayout> intern_layout(PoseLayout layout);

// The layout the enabled tracks make (`targets[i]` none for a track that adds nothing), and for
// each of its values the track that gives it.
std::pair<std::shared_ptr<const PoseLayout>, std::vector<u32>> build_layout(std::span<const Track> tracks,
                                                                           std::span<const std::optional<u64>> targets,
                                                                           std::span<const TrackFacts> facts);

// Runs `f` with the loaded track list of `tracks_data`, holding its lock; false without one.
bool with_track_list(const AnimationTracksDataResource& tracks_data, FunctionRef<void(const AnimationTracksData&)> f);

// The union of the ranges of the samples of several tracks of one kind.
struct SampleBounds {
  bool bounded = false;
  glm::vec4 lo{0.0f};
  glm::vec4 hi{0.0f};
  f64 margin = 0.0;

  void widen(const TrackFacts& facts, bool first);
};

// Applies `count` blends at weight +0 of samples that lie in `bounds` to `value`, bit for bit as
// `BoundValueCollection::blend_with` would; false (and `value` unchanged) when what they give
// cannot be told without the samples.
bool apply_unsampled_zero_blends(TrackValue& value, const SampleBounds& bounds, u32 count);
// The same, for blends of one value applied in several calls: `settled` (false at first, then
// kept by the caller) records that normalising the rotation no longer changes it, which later
// calls then skip.
bool apply_unsampled_zero_blends(TrackValue& value, const SampleBounds& bounds, u32 count, bool& settled);

// What a run of `count` blends at weight +0 does to a rotation without a zero component, when
// every blend's sample is finite: each one only turns the rotation to its sample's side of the
// sphere and normalises it, so the side of the last sample alone decides the result.
enum class ZeroRunRotation : u8 {
  Applied,          // the last sample's range `last` told its side: `q` holds the run's result
  NeedsLastSample,  // `q` unchanged; `finish_zero_run_rotation` with the last sample ends the run
  Refused,          // `q` unchanged; the run must be applied another way
};
ZeroRunRotation apply_zero_run_to_rotation(glm::quat& q, const TrackFacts& last, u32 count);
// Ends a run `apply_zero_run_to_rotation` left to the last blend's sample `last`; false, with `q`
// unchanged, when that sample cannot tell the side.
bool finish_zero_run_rotation(glm::quat& q, const glm::quat& last, u32 count);

inline u64 handle_key(u32 index, u32 generation) { return (static_cast<u64>(index) << 32) | generation; }

}  // namespace animation_detail

// Which track drives which target, made for one track list and one state of an animation's
// bindings, with the facts of its tracks. Never changed once made; ticks and node outputs share it.
template <class H>
struct SamplePlan {
  struct Target {
    bool enabled = false;
    H node;
  };

  // Unique over the run: caches keyed by it cannot mistake a new plan for an old one.
  u64 serial = next_animation_serial();
  // The list the plan was made from, as it was then.
  AnimationTracksDataResource tracks_data;
  const AnimationTracksData* list = nullptr;
  u64 stamp = 0;
  const Track* first_track = nullptr;
  usize track_count = 0;
  // The bindings as they were, in the map's order, and the map's stamp then.
  u64 bindings_stamp = 0;
  std::vector<std::pair<Uuid, TrackBinding<H>>> bindings;
  // Per track.
  std::vector<Target> targets;
  std::vector<animation_detail::TrackFacts> facts;
  std::shared_ptr<const animation_detail::PoseLayout> layout;
  // The track of each layout value.
  std::vector<u32> value_tracks;
  // The packed keys of the tracks whose facts name some.
  std::vector<f32> packed_keys;
  // Every track that gives a value is bounded.
  bool all_bounded = false;
  // Every track that gives a value has one key: its samples at any finite time are the same.
  bool constant_in_time = false;

  // Whether `data` is still the list, unchanged, the plan was made from.
  bool made_from(const AnimationTracksData& data) const {
    return list == &data && stamp == data.stamp() && first_track == data.tracks.data() &&
           track_count == data.tracks.size();
  }
};

// A pose still to be made: the plan's tracks sampled at `time`.
template <class H>
struct PoseSample {
  std::shared_ptr<const SamplePlan<H>> plan;
  f32 time = 0.0f;
};

namespace animation_detail {

// The sample of a track of a plan at `time`, through its facts; `span` is the key search's hint,
// kept across the tracks sampled at one time.
// `packed` is the plan's packed keys.
inline std::optional<TrackValue> fetch_planned(const TrackDataContainer& frames, const TrackFacts& facts,
                                               const std::vector<f32>& packed, f32 time, usize& span) {
  if (!facts.shared_keys) return frames.fetch(time);
  if (facts.packed_keys != 0) {
    return TrackDataContainer::fetch_packed(frames.kind, packed.data() + facts.packed_at, facts.packed_keys,
                                            time, facts.bounded ? &span : nullptr);
  }
  // Bounded tracks have sorted keys at finite locations.
  return facts.bounded ? frames.fetch_on_shared_keys(time, span) : frames.fetch_on_shared_keys(time);
}

// Whether `sample_packed_rotation` makes the track's samples: a bounded unit-quaternion track
// (bounded tracks are never Euler ones) whose keys are packed into its plan.
inline bool packed_rotation(const TrackFacts& facts) {
  return facts.variant == 4 && facts.bounded && facts.shared_keys && facts.packed_keys != 0;
}

// The fraction of the last span sampled at one time, by the bits of its ends: the tracks of a
// clip mostly share their key locations, and the same ends at the same time give the same one.
struct SpanFraction {
  u32 left = 0;
  u32 right = 0;
  f32 s = 0.0f;
  bool known = false;
};

// A sampled quaternion normalised as a unit-quaternion track's samples are; a zero or
// non-finite length gives the identity.
[[gnu::always_inline]] inline glm::quat unit_rotation_of(f32 x, f32 y, f32 z, f32 w) {
  const f32 length = std::sqrt(x * x + y * y + z * z + w * w);
  if (!(length > 0.0f) || !std::isfinite(length)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  return glm::quat(w / length, x / length, y / length, z / length);
}

// What `fetch_planned` gives, bit for bit, for a track `packed_rotation` accepts, made without
// building a `TrackValue`: the same edges, hint and search, the same arithmetic.
[[gnu::always_inline]] inline glm::quat sample_packed_rotation(const f32* keys, u32 count, f32 time,
                                                               usize& span, SpanFraction& fraction) {
  constexpr usize size = 6;  // location, constant mask, four values
  const auto at_key = [&](usize k) {
    const f32* record = keys + k * size;
    return unit_rotation_of(record[2], record[3], record[4], record[5]);
  };
  if (time <= keys[0]) return at_key(0);
  if (time >= keys[(count - 1) * size]) return at_key(count - 1);
  usize at = 0;
  if (span > 0 && span < count && keys[(span - 1) * size] < time && !(keys[span * size] < time)) {
    at = span;
  } else {
    usize first = 0;
    usize length = count;
    while (length > 0) {
      const usize half = length / 2;
      if (keys[(first + half) * size] < time) {
        first += half + 1;
        length -= half + 1;
      } else {
        length = half;
      }
    }
    at = first;
    span = at;
  }
  const f32* r = keys + at * size;
  const f32* l = at == 0 ? r : r - size;
  const u32 left = std::bit_cast<u32>(l[0]);
  const u32 right = std::bit_cast<u32>(r[0]);
  if (!fraction.known || fraction.left != left || fraction.right != right)
    fraction = SpanFraction{left, right, (time - l[0]) / (r[0] - l[0]), true};
  const f32 s = fraction.s;
  const u32 constant = std::bit_cast<u32>(l[1]);
  std::array<f32, 4> c{};
  if (constant == 0) {
    // Every component linear, as imported clips are: one lane each, the same arithmetic.
#pragma GCC unroll 4
    for (usize i = 0; i < 4; ++i) c[i] = s * (r[2 + i] - l[2 + i]) + l[2 + i];
  } else {
#pragma GCC unroll 4
    for (usize i = 0; i < 4; ++i) {
      const f32 lv = l[2 + i];
      const f32 rv = r[2 + i];
      c[i] = (constant >> i & 1u) != 0 ? (s == 1.0f ? rv : lv) : s * (rv - lv) + lv;
    }
  }
  return unit_rotation_of(c[0], c[1], c[2], c[3]);
}

// Replaces the values of `out` (its root motion stays) with those of `sample`; true when they
// were made from the very list the plan was made from, so that `out` has the plan's layout.
// Tracks edited since the plan was made are sampled as they are now, their targets found by
// track id among the plan's bindings. When `out` is refilled in place, the layout's nodes marked
// in `unread` (one entry a node, or none) keep the values they had: no one reads them.
template <class H>
bool make_pose(const PoseSample<H>& sample, AnimationPose<H>& out, std::span<const u8> unread = {}) {
  out.clear();
  const SamplePlan<H>& plan = *sample.plan;
  bool exact = false;
  with_track_list(plan.tracks_data, [&](const AnimationTracksData& data) {
    const std::span<const Track> tracks = data.tracks;
    if (plan.made_from(data)) {
      exact = true;
      // Node by node in the layout's order, which is the order the tracks add them in.
      const PoseLayout& layout = *plan.layout;
      usize span = 0;
      // The same plan's last fill: its objects and bindings are there, only the values change.
      // Every track of the layout gives a value (its curves are all there).
      if (out.refill(plan.serial)) {
        bool whole = true;
        SpanFraction fraction;
        for (usize n = 0; n < layout.nodes.size() && whole; ++n) {
          if (n < unread.size() && unread[n] != 0) continue;
          const std::span<BoundValue> values = out.values_mut(n);
          const u32 first = layout.nodes[n].first;
          for (usize k = 0; k < values.size(); ++k) {
            const u32 track = plan.value_tracks[first + k];
            const TrackFacts& facts = plan.facts[track];
            if (packed_rotation(facts)) {
              const glm::quat q = sample_packed_rotation(plan.packed_keys.data() + facts.packed_at,
                                                         facts.packed_keys, sample.time, span, fraction);
              if (glm::quat* mine = std::get_if<glm::quat>(&values[k].value)) {
                *mine = q;
              } else {
                values[k].value = q;
              }
              continue;
            }
            std::optional<TrackValue> value =
                fetch_planned(tracks[track].frames, plan.facts[track], plan.packed_keys, sample.time, span);
            if (!value) {
              whole = false;
              break;
            }
            values[k].value = *value;
          }
        }
        if (whole) {
          out.tag_fill(plan.serial);
          return;
        }
        out.clear();
        span = 0;
      }
      bool whole = true;
      for (const PoseLayout::Node& node : layout.nodes) {
        NodePose<H>* entry = nullptr;
        for (u32 v = node.first; v < node.first + node.count; ++v) {
          const u32 track = plan.value_tracks[v];
          std::optional<TrackValue> value =
              fetch_planned(tracks[track].frames, plan.facts[track], plan.packed_keys, sample.time, span);
          if (!value) {
            whole = false;
            continue;
          }
          if (entry == nullptr) entry = &out.add_node_pose(plan.targets[track].node);
          entry->values.values.push_back(BoundValue{tracks[track].binding, *value});
        }
      }
      // Only a fill with every value of the layout can be refilled in place.
      if (whole) out.tag_fill(plan.serial);
      return;
    }
    for (const Track& track : tracks) {
      for (const auto& [id, binding] : plan.bindings) {
        if (!(id == track.id)) continue;
        if (binding.enabled) {
          if (std::optional<TrackValue> value = track.frames.fetch(sample.time))
            out.add_bound_value(binding.target, BoundValue{track.binding, *value});
        }
        break;
      }
    }
  });
  return exact;
}

}  // namespace animation_detail

}  // namespace torvu
