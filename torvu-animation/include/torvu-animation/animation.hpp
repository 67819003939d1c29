#pragma once

// Keyframe animations over the objects of a graph, generic over the handle type that names the
// animated objects (scene nodes or widgets): the tracks (shared resource data), the target of
// each track, the played stretch of the timeline, speed, looping, signals, and the pool of
// animations a player owns.
#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "torvu-animation/serial.hpp"
#include "torvu-animation/pose.hpp"
#include "torvu-animation/pose_plan.hpp"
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
          " An id of the animation signal. Any event produced by the signal will have this id."),
      TORVU_FIELD(name).doc(" Name of the animation signal. Could be used to find the signal in a container "
                            "of signals."),
      TORVU_FIELD(time).doc(" A position (in seconds) on an animation time line."),
      TORVU_FIELD(enabled).doc(" The flag defines whether the signal is enabled or not. Disabled signals "
                               "won't produce any events."))
};
// Built once, in the library (tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(AnimationSignal)

// One firing of a signal.
struct AnimationEvent {
  Uuid signal_id;
  ImmutableString name;

  friend bool operator==(const AnimationEvent&, const AnimationEvent&) = default;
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
                TORVU_FIELD(node).doc(" A handle to a node which movement will be extracted and put in root motion "
                                      "field of an animation to which these settings were set to."),
                TORVU_FIELD(ignore_x_movement).doc(" Keeps X part of the translational part of the motion."),
                TORVU_FIELD(ignore_y_movement).doc(" Keeps Y part of the translational part of the motion."),
                TORVU_FIELD(ignore_z_movement).doc(" Keeps Z part of the translational part of the motion."),
                TORVU_FIELD(ignore_rotations).doc(" Keeps rotational part of the motion."))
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
      TORVU_FIELD(enabled).doc(" The binding could be disabled to temporarily prevent animation from "
                               "affecting the target."),
      TORVU_FIELD(target).doc(" A target bound to a track. The actual track id is stored as a key in hash "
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
// Calls `f` once with the loaded track list of `tracks_data`, holding its lock; false (and no
// call) when the resource holds no loaded track list.
bool with_tracks(const AnimationTracksDataResource& tracks_data, FunctionRef<void(std::span<const Track>)> f);
// The first track of `tracks` bound to `binding_id` (0 position, 2 rotation) sampled at `time`.
glm::vec3 first_position_at(std::span<const Track> tracks, f32 time);
glm::quat first_rotation_at(std::span<const Track> tracks, f32 time);
// `time + step`, or `time` when the step is not finite (a broken speed must not leave the
// position NaN for good).
f32 advanced_time(f32 time, f32 step);
}  // namespace animation_detail

inline constexpr usize kDefaultMaxEventCapacity = 32;

// The track bindings of an animation: the map from track id to binding, stamped anew by every
// access that could change it (a non-const lookup or iteration hands out a binding to write
// through), so that a tick tells whether the bindings may have changed without reading them
// all. A binding reference kept across ticks and written later is not seen: look it up again.
template <class H>
class TrackBindings : public EngineMap<Uuid, TrackBinding<H>> {
 public:
  using Map = EngineMap<Uuid, TrackBinding<H>>;
  using iterator = typename Map::iterator;
  using const_iterator = typename Map::const_iterator;

  TrackBindings() = default;
  TrackBindings(std::initializer_list<typename Map::value_type> entries) : Map(entries) {}
  template <class It>
  TrackBindings(It first, It last) : Map(first, last) {}
  TrackBindings(const TrackBindings& other) : Map(other) {}
  TrackBindings(TrackBindings&& other) noexcept : Map(std::move(other)) { other.touch(); }
  TrackBindings& operator=(const TrackBindings& other) {
    Map::operator=(other);
    touch();
    return *this;
  }
  TrackBindings& operator=(TrackBindings&& other) noexcept {
    Map::operator=(std::move(other));
    touch();
    other.touch();
    return *this;
  }

  u64 stamp() const { return stamp_; }
  void touch() { stamp_ = next_animation_serial(); }

  iterator begin() {
    touch();
    return Map::begin();
  }
  const_iterator begin() const { return Map::begin(); }
  iterator find(const Uuid& id) {
    touch();
    return Map::find(id);
  }
  const_iterator find(const Uuid& id) const { return Map::find(id); }
  std::pair<iterator, iterator> equal_range(const Uuid& id) {
    touch();
    return Map::equal_range(id);
  }
  std::pair<const_iterator, const_iterator> equal_range(const Uuid& id) const { return Map::equal_range(id); }
  TrackBinding<H>& at(const Uuid& id) {
    touch();
    return Map::at(id);
  }
  const TrackBinding<H>& at(const Uuid& id) const { return Map::at(id); }
  TrackBinding<H>& operator[](const Uuid& id) {
    touch();
    return Map::operator[](id);
  }
  template <class... Args>
  auto emplace(Args&&... args) {
    touch();
    return Map::emplace(std::forward<Args>(args)...);
  }
  template <class... Args>
  auto try_emplace(Args&&... args) {
    touch();
    return Map::try_emplace(std::forward<Args>(args)...);
  }
  template <class... Args>
  auto insert(Args&&... args) {
    touch();
    return Map::insert(std::forward<Args>(args)...);
  }
  template <class... Args>
  auto insert_or_assign(Args&&... args) {
    touch();
    return Map::insert_or_assign(std::forward<Args>(args)...);
  }
  template <class... Args>
  auto erase(Args&&... args) {
    touch();
    return Map::erase(std::forward<Args>(args)...);
  }
  template <class... Args>
  auto extract(Args&&... args) {
    touch();
    return Map::extract(std::forward<Args>(args)...);
  }
  void clear() {
    touch();
    Map::clear();
  }
  void swap(TrackBindings& other) noexcept {
    Map::swap(other);
    touch();
    other.touch();
  }
  template <class Pred>
  friend usize erase_if(TrackBindings& bindings, Pred pred) {
    bindings.touch();
    return std::erase_if(static_cast<Map&>(bindings), pred);
  }

  // The saved form of the map.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    touch();
    return torvu::visit(name, static_cast<Map&>(*this), visitor);
  }

 private:
  u64 stamp_ = next_animation_serial();
};

// Reflected as the map it is; every way in that can write stamps it.
template <class H>
struct Reflector<TrackBindings<H>> : Reflector<typename TrackBindings<H>::Map> {
  using Self = TrackBindings<H>;
  using Base = Reflector<typename TrackBindings<H>::Map>;
  struct HashMapShape : Base::HashMapShape {
    using Shape = typename Base::HashMapShape;
    static std::optional<ReflectBox> reflect_insert(Self& m, ReflectBox key, ReflectBox value) {
      m.touch();
      return Shape::reflect_insert(m, std::move(key), std::move(value));
    }
    static void reflect_get_mut(Self& m, ReflectRef key, FunctionRef<void(std::optional<ReflectMut>)> f) {
      m.touch();
      Shape::reflect_get_mut(m, key, f);
    }
    static std::optional<ReflectMut> reflect_get_nth_value_mut(Self& m, usize i, MapCursor& c) {
      m.touch();
      return Shape::reflect_get_nth_value_mut(m, i, c);
    }
    static std::optional<std::pair<ReflectRef, ReflectMut>> reflect_get_at_mut(Self& m, usize i,
                                                                               MapCursor& c) {
      m.touch();
      return Shape::reflect_get_at_mut(m, i, c);
    }
    static void reflect_remove(Self& m, ReflectRef key, FunctionRef<void(std::optional<ReflectBox>)> f) {
      m.touch();
      Shape::reflect_remove(m, key, f);
    }
  };
  static void as_any_mut(Self& self, FunctionRef<void(AnyMut)> f) {
    self.touch();
    f(AnyMut{&self, TypeId::of<Self>()});
  }
};

template <class H>
struct ReflectCopyable<TrackBindings<H>> : ReflectCopyable<typename TrackBindings<H>::Map> {};

template <class H>
class Animation {
 public:
  ImmutableString name;
  // Shared with every copy of the animation.
  AnimationTracksDataResource tracks_data = animation_detail::new_tracks_data();
  TrackBindings<H> track_bindings;
  f32 time_position = 0.0f;
  Range<f32> time_slice{0.0f, 0.0f};
  f32 speed = 1.0f;
  bool looped = true;
  bool enabled = true;
  std::vector<AnimationSignal> signals;
  std::optional<RootMotionSettings<H>> root_motion_settings;
  usize max_event_capacity = kDefaultMaxEventCapacity;

  Animation() = default;
  // The name and the track list are shared; the pose and the events start empty and the event
  // capacity afresh.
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
        root_motion_settings(other.root_motion_settings),
        root_motion_(other.root_motion_) {}
  Animation& operator=(const Animation& other) {
    if (this != &other) *this = Animation(other);
    return *this;
  }
  Animation(Animation&&) noexcept = default;
  Animation& operator=(Animation&&) noexcept = default;

  // The pose of the last tick: the values at the time position before that tick's advance, with
  // the bindings as they were at the tick. The tracks are sampled when the pose is first read.
  const AnimationPose<H>& pose() const {
    if (pose_due_) {
      pose_due_ = false;
      animation_detail::make_pose(sample_, pose_);
    }
    return pose_;
  }
  // What the pose is made from when it is the plain sample of the tracks (not after root motion
  // took the root's movement out of it, nor before the first tick).
  const PoseSample<H>* pose_sample() const { return pose_is_sample_ ? &sample_ : nullptr; }
  // The root motion of the last tick that had settings and loaded tracks.
  const std::optional<RootMotion>& root_motion() const { return root_motion_; }
  // Takes the oldest event not yet taken.
  std::optional<AnimationEvent> pop_event() {
    if (events_.empty()) return std::nullopt;
    AnimationEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
  }
  usize event_count() const { return events_.size(); }

  bool is_enabled() const { return enabled; }
  void set_enabled(bool flag) { enabled = flag; }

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

  // Takes the time position as that of the pose (whose enabled tracks are sampled when it is
  // read), advances the time position by `dt` times the speed (wrapped into the slice when
  // looped, clamped otherwise), fires the signals passed and, with root-motion settings, extracts
  // the root's movement. Callers skip disabled animations.
  [[gnu::always_inline]] void tick(f32 dt) {
    // Most ticks of a machine's clips: a plan that still holds, no signals to fire, no root
    // motion to extract and a time that stays inside the slice. Kept inline, the rest out of line.
    if (signals.empty() && !root_motion_settings && plan_still_current()) {
      const f32 old_time = time_position;
      const f32 step = dt * speed;
      const f32 new_time = std::isfinite(step) ? old_time + step : old_time;
      if (time_slice.start <= new_time && new_time <= time_slice.end) {
        sample_.time = old_time;
        pose_due_ = true;
        pose_is_sample_ = true;
        time_position = new_time;
        return;
      }
    }
    tick_in_full(dt);
  }

 private:
  [[gnu::noinline]] void tick_in_full(f32 dt) {
    const auto take_sample = [&] {
      sample_.time = time_position;
      pose_due_ = true;
      pose_is_sample_ = true;
    };
    if (plan_still_current()) {
      take_sample();
    } else {
      animation_detail::with_track_list(tracks_data, [&](const AnimationTracksData& data) {
        refresh_plan(data);
        checked_changes_ = tracks_data.untyped.change_count();
        take_sample();
      });
    }
    const f32 old_time = time_position;
    const f32 step = dt * speed;
    // As `advanced_time` gives it.
    const f32 new_time = std::isfinite(step) ? old_time + step : old_time;
    for (const AnimationSignal& signal : signals) {
      if (!signal.enabled || events_.size() >= max_event_capacity) continue;
      const bool crossed = speed >= 0.0f ? (old_time < signal.time && new_time >= signal.time)
                                         : (old_time > signal.time && new_time <= signal.time);
      if (crossed) events_.push_back(AnimationEvent{signal.id, signal.name});
    }
    // A time inside the slice stays as it is, looped or clamped (`time_in_slice`).
    if (time_slice.start <= new_time && new_time <= time_slice.end)
      time_position = new_time;
    else
      set_time_position(new_time);
    if (root_motion_settings) {
      (void)pose();  // made before the list is locked again
      animation_detail::with_tracks(tracks_data, [&](std::span<const Track> tracks) {
        pose_is_sample_ = false;
        extract_root_motion(old_time, tracks);
      });
    }
  }

 public:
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

 private:
  // Nothing could have written the list since the plan was last checked against it under its
  // lock, and the bindings carry the plan's stamp: the plan holds without locking the list.
  bool plan_still_current() const {
    const SamplePlan<H>* plan = sample_.plan.get();
    return plan != nullptr && plan->bindings_stamp == track_bindings.stamp() && plan->tracks_data == tracks_data &&
           tracks_data.untyped.change_count() == checked_changes_;
  }

  // Keeps the plan while the track list is the one it was made from, unchanged, and the bindings
  // carry the stamp they had when it was made.
  void refresh_plan(const AnimationTracksData& data) {
    if (const SamplePlan<H>* plan = sample_.plan.get();
        plan != nullptr && plan->made_from(data) && plan->bindings_stamp == track_bindings.stamp())
      return;
    auto plan = std::make_shared<SamplePlan<H>>();
    plan->tracks_data = tracks_data;
    plan->list = &data;
    plan->stamp = data.stamp();
    plan->first_track = data.tracks.data();
    plan->track_count = data.tracks.size();
    const TrackBindings<H>& bindings = track_bindings;
    plan->bindings_stamp = bindings.stamp();
    plan->bindings.assign(bindings.begin(), bindings.end());
    std::vector<std::optional<u64>> keys;
    keys.reserve(data.tracks.size());
    plan->targets.reserve(data.tracks.size());
    plan->facts.reserve(data.tracks.size());
    plan->all_bounded = true;
    for (const Track& track : data.tracks) {
      const auto bound = bindings.find(track.id);
      typename SamplePlan<H>::Target target;
      if (bound != bindings.end()) target = {bound->second.enabled, bound->second.target};
      plan->targets.push_back(target);
      plan->facts.push_back(animation_detail::track_facts(track.frames, plan->packed_keys));
      const bool adds = target.enabled && plan->facts.back().variant != animation_detail::kNoValue;
      keys.push_back(adds ? std::optional<u64>(animation_detail::handle_key(target.node.index(),
                                                                            target.node.generation()))
                          : std::nullopt);
      if (adds && !plan->facts.back().bounded) plan->all_bounded = false;
    }
    std::tie(plan->layout, plan->value_tracks) = animation_detail::build_layout(data.tracks, keys, plan->facts);
    plan->constant_in_time = std::ranges::all_of(
        plan->value_tracks, [&](u32 track) { return plan->facts[track].packed_keys == 1; });
    sample_.plan = std::move(plan);
  }

  // Turns the root's movement since the previous tick into root motion and pins the root to its
  // place at the start of the slice on the axes that are not ignored.
  void extract_root_motion(f32 old_time, std::span<const Track> tracks) {
    const RootMotionSettings<H>& settings = *root_motion_settings;
    const RootMotion prev = root_motion_.value_or(RootMotion{});
    const f32 now = time_position;
    const f32 s = time_slice.start;
    const f32 e = time_slice.end;
    const bool new_cycle = looped && ((speed > 0.0f && old_time > now) || (speed < 0.0f && now > old_time));
    const f32 cycle_start = speed > 0.0f ? s : e;
    const f32 cycle_end = speed > 0.0f ? e : s;
    RootMotion rm;
    if (NodePose<H>* node_pose = pose_.node_pose_mut(settings.node)) {
      bool position_remainder_used = false;
      bool rotation_remainder_used = false;
      for (BoundValue& bound : node_pose->values.values) {
        if (bound.binding.id() == 0) {
          const glm::vec3* p = std::get_if<glm::vec3>(&bound.value);
          if (p == nullptr) continue;
          const glm::vec3 position = *p;
          if (new_cycle) {
            rm.prev_position = animation_detail::first_position_at(tracks, cycle_start);
            rm.position_offset_remainder = animation_detail::first_position_at(tracks, cycle_end) - position;
          } else {
            rm.prev_position = position;
          }
          glm::vec3 movement = position - prev.prev_position;
          if (prev.position_offset_remainder && !position_remainder_used) {
            movement += *prev.position_offset_remainder;
            position_remainder_used = true;
          }
          rm.delta_position = glm::vec3(settings.ignore_x_movement ? 0.0f : movement.x,
                                        settings.ignore_y_movement ? 0.0f : movement.y,
                                        settings.ignore_z_movement ? 0.0f : movement.z);
          const glm::vec3 start = animation_detail::first_position_at(tracks, s);
          bound.value = glm::vec3(settings.ignore_x_movement ? position.x : start.x,
                                  settings.ignore_y_movement ? position.y : start.y,
                                  settings.ignore_z_movement ? position.z : start.z);
        } else if (bound.binding.id() == 2 && !settings.ignore_rotations) {
          const glm::quat* q = std::get_if<glm::quat>(&bound.value);
          if (q == nullptr) continue;
          const glm::quat rotation = *q;
          if (new_cycle) {
            rm.prev_rotation = animation_detail::first_rotation_at(tracks, cycle_start);
            rm.rotation_remainder =
                glm::conjugate(animation_detail::first_rotation_at(tracks, cycle_end)) * rotation;
          } else {
            rm.prev_rotation = rotation;
          }
          glm::quat remainder(1.0f, 0.0f, 0.0f, 0.0f);
          if (prev.rotation_remainder && !rotation_remainder_used) {
            remainder = *prev.rotation_remainder;
            rotation_remainder_used = true;
          }
          rm.delta_rotation = remainder * glm::conjugate(prev.prev_rotation) * rotation;
          bound.value = animation_detail::first_rotation_at(tracks, s);
        }
      }
    }
    root_motion_ = rm;
  }

  std::optional<RootMotion> root_motion_;
  // Made from `sample_` when it is first read after a tick.
  mutable AnimationPose<H> pose_;
  mutable bool pose_due_ = false;
  bool pose_is_sample_ = false;
  // The plan of the last tick (rebuilt when the tracks or bindings change) and its time; never
  // copied or saved.
  PoseSample<H> sample_;
  // The list's change count when the plan was last found current under its lock.
  u64 checked_changes_ = 0;
  std::deque<AnimationEvent> events_;
};

// Writes through reflection may reach the bindings: they are stamped anew.
template <class H>
struct Reflector<Animation<H>> : RecordReflector<Animation<H>> {
  using Base = RecordReflector<Animation<H>>;
  static void fields_mut(Animation<H>& self, FieldsMutCallback f) {
    self.track_bindings.touch();
    Base::fields_mut(self, f);
  }
  // The same fields as the table: what they hold still decides whether the walks look inside.
  static constexpr FieldsMutFn<Animation<H>> fields_mut_of_table = &fields_mut;
  // Its extra step is for writers: a walk that only marks variables lists the table's fields.
  static constexpr FieldsMutFn<Animation<H>> variable_fields_of = &fields_mut;
  static void field_mut(Animation<H>& self, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f) {
    self.track_bindings.touch();
    Base::field_mut(self, name, f);
  }
  static void set_field(Animation<H>& self, std::string_view name, ReflectBox value,
                        FunctionRef<void(SetFieldResult)> f) {
    self.track_bindings.touch();
    Base::set_field(self, name, std::move(value), f);
  }
};

// The animations of one player, in a pool: handles stay valid until their animation is removed,
// and spawning in order keeps that order. Pose nodes and state actions name animations by these
// handles.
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

// The animation types over one handle type, made once by the library that owns the handles'
// targets: TORVU_EXTERN_ANIMATIONS(H) in its header (namespace torvu), TORVU_MAKE_ANIMATIONS(H)
// in one of its sources, after torvu-core/reflect/table_home.hpp. The tables are those of the
// types reflected by their own names; the rest of the field graph is built with them.
#define TORVU_EXTERN_ANIMATIONS(...)                             \
  extern template class Animation<__VA_ARGS__>;                  \
  extern template class AnimationContainer<__VA_ARGS__>;         \
  extern template class AnimationPose<__VA_ARGS__>;              \
  TORVU_REFLECT_TABLE_ELSEWHERE(TrackBinding<__VA_ARGS__>)       \
  TORVU_REFLECT_TABLE_ELSEWHERE(RootMotionSettings<__VA_ARGS__>) \
  TORVU_REFLECT_TABLE_ELSEWHERE(Animation<__VA_ARGS__>)          \
  TORVU_REFLECT_TABLE_ELSEWHERE(AnimationContainer<__VA_ARGS__>)
#define TORVU_MAKE_ANIMATIONS(...)                        \
  template class Animation<__VA_ARGS__>;                  \
  template class AnimationContainer<__VA_ARGS__>;         \
  template class AnimationPose<__VA_ARGS__>;              \
  TORVU_REFLECT_TABLE_HOME(TrackBinding<__VA_ARGS__>)       \
  TORVU_REFLECT_TABLE_HOME(RootMotionSettings<__VA_ARGS__>) \
  TORVU_REFLECT_TABLE_HOME(Animation<__VA_ARGS__>)          \
  TORVU_REFLECT_TABLE_HOME(AnimationContainer<__VA_ARGS__>)
