/*
 * Serialises tracks and track lists, and reports changes to a list made by loading or through
 * reflection. Each mutable reflection entry calls touch before handing over to the base reflector,
 * whereas reading calls it after the list has been replaced.
 */
#include "torvu-animation/track.hpp"


#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu {

VisitResult Track::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(binding.visit("Binding", visitor));
  TORVU_VISIT_TRY(frames.visit("Frames", visitor));
  return torvu::visit("Id", id, visitor);
}

VisitResult AnimationTracksData::visit(std::string_view name, Visitor& visitor) {
  if (!visitor.is_reading()) return torvu::visit(name, tracks, visitor);
  // Reading starts from an empty list, so no track from before the load survives, even if the load
  // fails.
  tracks.clear();
  VisitResult result = torvu::visit(name, tracks, visitor);
  // Comes before the result is returned, so that a failed read, which has already cleared the
  // list, is reported too.
  touch();
  return result;
}

std::expected<void, io::FileError> AnimationTracksData::save(const std::filesystem::path&) { return {}; }

void Reflector<AnimationTracksData>::fields_mut(AnimationTracksData& self, FieldsMutCallback f) {
  // The callback may edit the tracks through the references it gets, so the change is assumed up
  // front.
  self.touch();
  Base::fields_mut(self, f);
}
void Reflector<AnimationTracksData>::field_mut(AnimationTracksData& self, std::string_view name,
                                               FunctionRef<void(std::optional<ReflectMut>)> f) {
  self.touch();
  Base::field_mut(self, name, f);
}
void Reflector<AnimationTracksData>::set_field(AnimationTracksData& self, std::string_view name, ReflectBox value,
                                               FunctionRef<void(SetFieldResult)> f) {
  self.touch();
  Base::set_field(self, name, std::move(value), f);
}

template class ReflectedAs<AnimationTracksData, ResourceData>;

}  // namespace torvu
