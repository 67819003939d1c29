/*
 * Creates, reads and saves the state of a curve resource through a visitor, and wraps file and
 * visitor failures in one error type that keeps their debug text, not the original error.
 */
#include "torvu-impl/resource/curve/curve_resource.hpp"

#include <fmt/format.h>

namespace torvu {

CurveResourceError CurveResourceError::io(io::FileError error) {
  return CurveResourceError(Kind::Io, error.debug());
}

CurveResourceError CurveResourceError::visit(VisitError error) {
  return CurveResourceError(Kind::Visit, error.debug());
}

std::string CurveResourceError::to_string() const {
  if (kind_ == Kind::Io) return fmt::format("A file load error has occurred {}", inner_debug_);
  return fmt::format("An error that may occur due to version incompatibilities. {}", inner_debug_);
}

std::string CurveResourceError::debug() const {
  return fmt::format("{}({})", kind_ == Kind::Io ? "Io" : "Visit", inner_debug_);
}

// Enters a region called name before visiting the curve, whereas CurveFile::read looks for "Curve"
// directly in the visitor it is given.
VisitResult CurveResourceState::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region.error()));
  return curve.visit("Curve", visitor);
}

// A new state gets a random id, so two curves made this way can be told apart.
CurveResourceState CurveFile::make() {
  Curve curve;
  curve.set_id(Uuid::new_v4());
  return CurveResourceState(std::move(curve));
}

VisitResult CurveFile::read(CurveResourceState& state, Visitor& visitor) {
  return state.curve.visit("Curve", visitor);
}

LoadError CurveFile::io_error(io::FileError error) {
  return LoadError::from(CurveResourceError::io(std::move(error)));
}

LoadError CurveFile::visit_error(VisitError error) {
  return LoadError::from(CurveResourceError::visit(std::move(error)));
}

}  // namespace torvu
