#pragma once

// Keyframe animations over the objects of a graph, generic over the handle type that names the
// animated objects (scene nodes or widgets): the tracks (shared resource data), the target of
// each track, the played stretch of the timeline, speed, looping, signals, and the pool of
// animations a player owns.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "torvu-animation/track.hpp"
#include "torvu-core/function_ref.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/pool/pool.hpp"
#include "torvu-core/pool/pool_reflect.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/range.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/visitor/range.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu {

// A named marker on the timeline that emits an event when playback passes it.
struct AnimationSignal {
  Uuid id = Uuid::new_v4();
  ImmutableString name;
  f32 time = 0.0f;
  bool enabled = true;

  friend bool operator==(const AnimationSignal&, const AnimationSignal&) = default;

  // Region `name` with "Id", "Name", "Time" and "Enabled".
  VisitResult visit(std::string_view region_name, Visitor& visitor);

  TORVU_REFLECT(
      AnimationSignal, "torvu_animation::signal::AnimationSignal", "torvu-animation",
      reflect_doc(" A named marker that emits an event when playback passes its position in either "
                  "direction."),
      TORVU_FIELD(id).doc(
          "An id of the animation signal. Any event produced by the signal will have this id."),
      TORVU_FIELD(name).doc("Name of the animation signal. Could be used to find the signal in a container "
                            "of signals."),
      TORVU_FIELD(time).doc("A position (in seconds) on an animation time line."),
      TORVU_FIELD(enabled).doc("The flag defines whether the signal is enabled or not. Disabled signals "
                               "won't produce any events."))
};

// The root object whose movement an animation extracts, and which parts of it stay in the pose.
template <class H>
struct RootMotionSettings {
  H node;
  bool ignore_x_movement = false;
  bool ignore_y_movement = false;
  bool ignore_z_movement = false;
  bool ignore_rotations = false;

  friend bool operator==(const RootMotionSettings&, const RootMotionSettings&) = default;

  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("Node", node, visitor));
    TORVU_VISIT_TRY(torvu::visit("IgnoreXMovement", ignore_x_movement, visitor));
    TORVU_VISIT_TRY(torvu::visit("IgnoreYMovement", ignore_y_movement, visitor));
    TORVU_VISIT_TRY(torvu::visit("IgnoreZMovement", ignore_z_movement, visitor));
    return torvu::visit("IgnoreRotations", ignore_rotations, visitor);
  }

  TORVU_REFLECT(RootMotionSettings, (generic_type_name_v<"torvu_animation::RootMotionSettings", H>),
                "torvu-animation", reflect_doc(" Names the root node and filters parts of its motion."),
                TORVU_FIELD(node), TORVU_FIELD(ignore_x_movement), TORVU_FIELD(ignore_y_movement),
                TORVU_FIELD(ignore_z_movement), TORVU_FIELD(ignore_rotations))
};

// The target of one track; a disabled binding keeps the track from affecting its target.
template <class H>
struct TrackBinding {
  bool enabled = true;
  H target;

  TrackBinding() = default;
  explicit TrackBinding(H target) : target(target) {}

  friend bool operator==(const TrackBinding&, const TrackBinding&) = default;

  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("Enabled", enabled, visitor));
    return torvu::visit("Target", target, visitor);
  }

  TORVU_REFLECT(
      TrackBinding, (generic_type_name_v<"torvu_animation::track::TrackBinding", H>), "torvu-animation",
      reflect_doc(" Holds the target of a track and can be disabled."),
      TORVU_FIELD(enabled).doc("The binding could be disabled to temporarily prevent animation from "
                               "affecting the target."),
      TORVU_FIELD(target).doc("A target bound to a track. The actual track id is stored as a key in hash "
                              "map of bindings in the animation."))
};

namespace animation_detail {
// A new embedded, loaded track list without tracks under a fresh UUID.
AnimationTracksDataResource new_tracks_data();
// The time position of `time` in a slice: clamped when not looped, otherwise wrapped into it.
f32 time_in_slice(f32 time, const Range<f32>& slice, bool looped);
// Appends `track` to the loaded list of `tracks_data` and gives true; false (the track dropped)
// when the resource holds no loaded track list.
bool add_track(const AnimationTracksDataResource& tracks_data, Track track);
// Calls `f` with each track of the loaded list of `tracks_data`, holding its lock; nothing when
// the resource holds no loaded track list.
void for_each_track(const AnimationTracksDataResource& tracks_data, FunctionRef<void(const Track&)> f);
// `time + step`, or `time` when the step is not finite (a broken speed must not leave the
// position NaN for good).
f32 advanced_time(f32 time, f32 step);
}  // namespace animation_detail

inline constexpr usize kDefaultMaxEventCapacity = 32;

template <class H>
class Animation {
 public:
  ImmutableString name;
  // Shared with every copy of the animation.
  AnimationTracksDataResource tracks_data = animation_detail::new_tracks_data();
  std::unordered_map<Uuid, TrackBinding<H>> track_bindings;
  f32 time_position = 0.0f;
  Range<f32> time_slice{0.0f, 0.0f};
  f32 speed = 1.0f;
  bool looped = true;
  bool enabled = true;
  std::vector<AnimationSignal> signals;
  std::optional<RootMotionSettings<H>> root_motion_settings;
  usize max_event_capacity = kDefaultMaxEventCapacity;

  Animation() = default;
  // The name and the track list are shared; the event capacity starts afresh.
  Animation(const Animation& other)
      : name(other.name),
        tracks_data(other.tracks_data),
        track_bindings(other.track_bindings),
        time_position(other.time_position),
        time_slice(other.time_slice),
        speed(other.speed),
        looped(other.looped),
        enabled(other.enabled),
        signals(other.signals),
        root_motion_settings(other.root_motion_settings) {}
  Animation& operator=(const Animation& other) {
    if (this != &other) *this = Animation(other);
    return *this;
  }
  Animation(Animation&&) noexcept = default;
  Animation& operator=(Animation&&) noexcept = default;

  void set_name(std::string_view text) { name = ImmutableString(text); }

  // Field by field; the track list by identity.
  friend bool operator==(const Animation& a, const Animation& b) {
    return a.name == b.name && a.tracks_data == b.tracks_data && a.track_bindings == b.track_bindings &&
           a.time_position == b.time_position && a.time_slice == b.time_slice && a.speed == b.speed &&
           a.looped == b.looped && a.enabled == b.enabled && a.signals == b.signals &&
           a.root_motion_settings == b.root_motion_settings && a.max_event_capacity == b.max_event_capacity;
  }

  // Requires start <= end; the time position is then brought into the slice.
  void set_time_slice(Range<f32> slice) {
    if (!(slice.start <= slice.end)) panic("assertion failed: time_slice.start <= time_slice.end");
    time_slice = slice;
    set_time_position(time_position);
  }
  void set_time_position(f32 time) {
    time_position = animation_detail::time_in_slice(time, time_slice, looped);
  }

  // Moves the time position by `dt` times the speed, wrapped into the slice when looped and
  // clamped to it otherwise. A disabled animation keeps its place.
  void tick(f32 dt) {
    if (enabled) set_time_position(animation_detail::advanced_time(time_position, dt * speed));
  }

  // Calls `f(target, value_binding, value)` for every track whose binding is enabled, with the
  // track sampled at the time position. Runs under the track list's lock.
  template <class F>
  void sample(F&& f) const {
    animation_detail::for_each_track(tracks_data, [&](const Track& track) {
      const auto bound = track_bindings.find(track.id);
      if (bound == track_bindings.end() || !bound->second.enabled) return;
      if (const std::optional<TrackValue> value = track.frames.fetch(time_position)) {
        f(bound->second.target, track.binding, *value);
      }
    });
  }

  // Appends the track to the shared list and binds its id to `binding`; without a loaded list
  // the track is dropped.
  void add_track_with_binding(TrackBinding<H> binding, Track track) {
    const Uuid id = track.id;
    if (animation_detail::add_track(tracks_data, std::move(track)))
      track_bindings.insert_or_assign(id, binding);
  }

  // Region `name` with "Name", "TracksData", "TrackBindings", "TimePosition", "TimeSlice",
  // "Speed", "Looped", "Enabled", "Signals", "RootMotionSettings" and "MaxEventCapacity".
  VisitResult visit(std::string_view region_name, Visitor& visitor) {
    auto region = visitor.enter_region(region_name);
    if (!region) return std::unexpected(std::move(region).error());
    if (visitor.is_reading()) {
      track_bindings.clear();
      signals.clear();
    }
    TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
    TORVU_VISIT_TRY(torvu::visit("TracksData", tracks_data, visitor));
    TORVU_VISIT_TRY(torvu::visit("TrackBindings", track_bindings, visitor));
    TORVU_VISIT_TRY(torvu::visit("TimePosition", time_position, visitor));
    TORVU_VISIT_TRY(torvu::visit("TimeSlice", time_slice, visitor));
    TORVU_VISIT_TRY(torvu::visit("Speed", speed, visitor));
    TORVU_VISIT_TRY(torvu::visit("Looped", looped, visitor));
    TORVU_VISIT_TRY(torvu::visit("Enabled", enabled, visitor));
    TORVU_VISIT_TRY(torvu::visit("Signals", signals, visitor));
    TORVU_VISIT_TRY(torvu::visit("RootMotionSettings", root_motion_settings, visitor));
    return torvu::visit("MaxEventCapacity", max_event_capacity, visitor);
  }

  TORVU_REFLECT(
      Animation, (generic_type_name_v<"torvu_animation::Animation", H>), "torvu-animation",
      reflect_doc(" A keyframe animation: tracks of parametric curves bound to targets, played over a "
                  "time slice at a speed, looped or not, with signals on its timeline."),
      TORVU_FIELD(name), TORVU_FIELD(tracks_data), TORVU_FIELD(track_bindings), TORVU_FIELD(time_position),
      TORVU_FIELD(time_slice), TORVU_FIELD(speed), TORVU_FIELD(looped), TORVU_FIELD(enabled),
      TORVU_FIELD(signals), TORVU_FIELD(root_motion_settings), TORVU_FIELD(max_event_capacity))
};

// The animations of one player, in a pool: handles stay valid until their animation is removed,
// and spawning in order keeps that order.
template <class H>
class AnimationContainer {
 public:
  Pool<Animation<H>> pool;

  AnimationContainer() = default;

  Handle<Animation<H>> add(Animation<H> animation) { return pool.spawn(std::move(animation)); }
  const Animation<H>* get(Handle<Animation<H>> handle) const {
    auto found = pool.try_borrow(handle);
    return found ? *found : nullptr;
  }
  Animation<H>* get_mut(Handle<Animation<H>> handle) {
    auto found = pool.try_borrow_mut(handle);
    return found ? *found : nullptr;
  }
  u32 len() const { return pool.alive_count(); }

  // The same records, live at the same handles with equal animations.
  friend bool operator==(const AnimationContainer& a, const AnimationContainer& b) {
    if (a.pool.record_count() != b.pool.record_count() || a.pool.alive_count() != b.pool.alive_count())
      return false;
    for (auto [handle, animation] : a.pool.iter_with_handles()) {
      auto other = b.pool.try_borrow(handle);
      if (!other || !(**other == animation)) return false;
    }
    return true;
  }
  bool is_empty() const { return len() == 0; }

  // Region `name` with the pool as "Pool"; reading needs a container without records.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    if (visitor.is_reading() && pool.record_count() != 0) panic("Animation pool must be empty on load!");
    return torvu::visit("Pool", pool, visitor);
  }

  TORVU_REFLECT(
      AnimationContainer, (generic_type_name_v<"torvu_animation::AnimationContainer", H>), "torvu-animation",
      reflect_doc(" A small wrapper around the pool of animations, created and managed by the system."),
      TORVU_FIELD(pool))
};

}  // namespace torvu
