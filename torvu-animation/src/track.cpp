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
  tracks.clear();
  VisitResult result = torvu::visit(name, tracks, visitor);
  touch();
  return result;
}

std::expected<void, io::FileError> AnimationTracksData::save(const std::filesystem::path&) { return {}; }

}  // namespace torvu
