#pragma once

// Tracks and the shared track list of an animation. The list is resource data, so that every
// copy of an animation (many instances of one animated model) shares it.
#include <string>
#include <vector>

#include "torvu-animation/serial.hpp"
#include "torvu-animation/container.hpp"
#include "torvu-animation/value.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu {

// One property of one target, animated by up to four curves.
struct Track {
  ValueBinding binding;
  TrackDataContainer frames;
  // What an animation's track bindings refer to; copies keep it.
  Uuid id = Uuid::new_v4();

  Track() = default;
  // A fresh id.
  Track(TrackDataContainer frames, ValueBinding binding)
      : binding(std::move(binding)), frames(std::move(frames)), id(Uuid::new_v4()) {}

  friend bool operator==(const Track&, const Track&) = default;

  // Region `name` with "Binding", "Frames" and "Id".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(Track, "torvu_animation::track::Track", "torvu-animation",
                reflect_doc(" A track animates one property of one node with up to four parametric curves."),
                TORVU_FIELD(binding), TORVU_FIELD(frames), TORVU_FIELD(id))
};

class AnimationTracksData final : public ResourceDataOf<AnimationTracksData> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("044d9f7c-5c6c-4b29-8de9-d0d975a48256");

  std::vector<Track> tracks;

  AnimationTracksData() = default;
  // Copies and moves are new lists with stamps of their own.
  AnimationTracksData(const AnimationTracksData& other) : tracks(other.tracks) {}
  AnimationTracksData(AnimationTracksData&& other) noexcept : tracks(std::move(other.tracks)) { other.touch(); }
  AnimationTracksData& operator=(const AnimationTracksData& other) {
    tracks = other.tracks;
    touch();
    return *this;
  }
  AnimationTracksData& operator=(AnimationTracksData&& other) noexcept {
    tracks = std::move(other.tracks);
    touch();
    other.touch();
    return *this;
  }

  // Animations keep what they work out from a list (which tracks sample to what, the range of
  // their keys) until its stamp changes. Reading the list, adding a track through an animation
  // and every write through reflection give it a new stamp; code that edits `tracks` of a list
  // that animations play in any other way calls `touch` afterwards.
  u64 stamp() const { return stamp_; }
  void touch() { stamp_ = next_animation_serial(); }

  // The list form of the tracks directly under `name`.
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  // Nothing is written: the data lives inside the resources that embed it.
  std::expected<void, io::FileError> save(const std::filesystem::path& path) override;
  bool can_be_saved() const override { return true; }

  TORVU_REFLECT(AnimationTracksData, "torvu_animation::AnimationTracksData", "torvu-animation",
                reflect_doc(" Tracks of an animation; several animations can share one container to save memory."),
                TORVU_FIELD(tracks).doc(" Tracks of the animation. See [`Track`] docs for more info."))

 private:
  // Unique over the whole run, so that no two states of any lists share one.
  u64 stamp_ = next_animation_serial();
};

using AnimationTracksDataResource = Resource<AnimationTracksData>;

// Every write through reflection stamps the list anew. Defined in track.cpp, so that the units
// that only name the list do not build its field listing.
template <>
struct Reflector<AnimationTracksData> : RecordReflector<AnimationTracksData> {
  using Base = RecordReflector<AnimationTracksData>;
  static void fields_mut(AnimationTracksData& self, FieldsMutCallback f);
  // The same fields as the table: what they hold still decides whether the walks look inside.
  static constexpr FieldsMutFn<AnimationTracksData> fields_mut_of_table = &fields_mut;
  // Its extra step is for writers: a walk that only marks variables lists the table's fields.
  static constexpr FieldsMutFn<AnimationTracksData> variable_fields_of = &fields_mut;
  static void field_mut(AnimationTracksData& self, std::string_view name,
                        FunctionRef<void(std::optional<ReflectMut>)> f);
  static void set_field(AnimationTracksData& self, std::string_view name, ReflectBox value,
                        FunctionRef<void(SetFieldResult)> f);
  static void as_any_mut(AnimationTracksData& self, FunctionRef<void(AnyMut)> f) {
    self.touch();
    f(AnyMut{&self, TypeId::of<AnimationTracksData>()});
  }
};

extern template class ReflectedAs<AnimationTracksData, ResourceData>;

// Built once, in the library (tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Track)
TORVU_REFLECT_TABLE_ELSEWHERE(AnimationTracksData)
TORVU_REFLECT_TABLE_ELSEWHERE(AnimationTracksDataResource)

}  // namespace torvu
