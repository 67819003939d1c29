#pragma once

// Tracks and the shared track list of an animation. The list is resource data, so that every
// copy of an animation (many instances of one animated model) shares it.
#include <string>
#include <vector>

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

  // The list form of the tracks directly under `name`.
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  // Nothing is written: the data lives inside the resources that embed it.
  std::expected<void, io::FileError> save(const std::filesystem::path& path) override;
  bool can_be_saved() const override { return true; }

  TORVU_REFLECT(AnimationTracksData, "torvu_animation::AnimationTracksData", "torvu-animation",
                reflect_doc(" Tracks of an animation; several animations can share one container to save memory."),
                TORVU_FIELD(tracks).doc("Tracks of the animation. See [`Track`] docs for more info."))
};

using AnimationTracksDataResource = Resource<AnimationTracksData>;

}  // namespace torvu
