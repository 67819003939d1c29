/*
 * Gives animation code its access to a shared track list and its arithmetic on playback time. The
 * list functions go the same way: lock the resource, stop unless it is loaded, compare the
 * reflected type and only then cast. Callbacks run under that lock, on the live list. The two
 * samplers at the end work on a span of tracks, such as `with_tracks` hands out, and take no lock
 * themselves.
 */
#include "torvu-animation/animation.hpp"

#include <algorithm>
#include <cmath>

namespace torvu::animation_detail {

AnimationTracksDataResource new_tracks_data() {
  return AnimationTracksDataResource::new_embedded(AnimationTracksData{});
}

// Looping wraps the offset from the start. With slice 1 to 3, time 6.5 is offset 5.5, less two
// lengths of 2, giving 2.5; time 0.5 is offset -0.5, plus one length, also giving 2.5.
f32 time_in_slice(f32 time, const Range<f32>& slice, bool looped) {
  const f32 s = slice.start;
  const f32 e = slice.end;
  if (!looped) {
    // A slice read reversed from a file cannot be clamped into; its start wins.
    if (!(s <= e)) return s;
    return std::clamp(time, s, e);
  }
  // Both ends count as inside, so a looped time exactly at the end stays there instead of jumping
  // to the start.
  if (s <= time && time <= e) return time;
  if (s == 0.0f && e == 0.0f) return 0.0f;
  const f32 length = e - s;
  // A single instant (or a reversed slice) has nothing to wrap over.
  if (!(length > 0.0f)) return s;
  f32 x = time - s;
  const f32 q = std::floor(std::fabs(x / length));
  if (x >= length) {
    x -= length * q;
  } else if (x < 0.0f) {
    x += length * (q + 1.0f);
  }
  return s + x;
}

// False means the list was not loaded or holds other data, and the track is dropped.
bool add_track(const AnimationTracksDataResource& tracks_data, Track track) {
  auto guard = tracks_data.untyped.lock();
  ResourceState::Ok* loaded = guard->state.as_ok();
  if (loaded == nullptr) return false;
  ResourceData& data = loaded->data.get();
  if (data.reflect().type_id() != TypeId::of<AnimationTracksData>()) return false;
  auto& list = static_cast<AnimationTracksData&>(data);
  list.tracks.push_back(std::move(track));
  // Without a new stamp, animations would go on using what they worked out before this track was
  // added.
  list.touch();
  return true;
}

// The loop walks the live vector with the lock held, so `f` must not add tracks to the same list.
void for_each_track(const AnimationTracksDataResource& tracks_data, FunctionRef<void(const Track&)> f) {
  const auto guard = tracks_data.untyped.lock_for_reading();
  const ResourceState::Ok* loaded = guard->state.as_ok();
  if (loaded == nullptr) return;
  const ResourceData& data = loaded->data.get();
  if (data.reflect().type_id() != TypeId::of<AnimationTracksData>()) return;
  for (const Track& track : static_cast<const AnimationTracksData&>(data).tracks) f(track);
}

// The span is good only during the call to `f`; false means `f` was never called.
bool with_tracks(const AnimationTracksDataResource& tracks_data, FunctionRef<void(std::span<const Track>)> f) {
  const auto guard = tracks_data.untyped.lock_for_reading();
  const ResourceState::Ok* loaded = guard->state.as_ok();
  if (loaded == nullptr) return false;
  const ResourceData& data = loaded->data.get();
  if (data.reflect().type_id() != TypeId::of<AnimationTracksData>()) return false;
  f(static_cast<const AnimationTracksData&>(data).tracks);
  return true;
}

// The first position track decides alone: if it gives no Vector3, the result is zero and later
// position tracks are not tried.
glm::vec3 first_position_at(std::span<const Track> tracks, f32 time) {
  for (const Track& track : tracks) {
    if (track.binding.id() != 0) continue;
    const std::optional<TrackValue> value = track.frames.fetch(time);
    const glm::vec3* v = value ? std::get_if<glm::vec3>(&*value) : nullptr;
    return v ? *v : glm::vec3(0.0f);
  }
  return glm::vec3(0.0f);
}

glm::quat first_rotation_at(std::span<const Track> tracks, f32 time) {
  for (const Track& track : tracks) {
    if (track.binding.id() != 2) continue;
    const std::optional<TrackValue> value = track.frames.fetch(time);
    const glm::quat* q = value ? std::get_if<glm::quat>(&*value) : nullptr;
    return q ? *q : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  }
  return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
}

// A NaN or infinite step is ignored, since once added it would spoil the time for every later
// step.
f32 advanced_time(f32 time, f32 step) { return std::isfinite(step) ? time + step : time; }

}  // namespace torvu::animation_detail

namespace torvu {

VisitResult AnimationSignal::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
  TORVU_VISIT_TRY(torvu::visit("Time", time, visitor));
  return torvu::visit("Enabled", enabled, visitor);
}

}  // namespace torvu
