/*
 * Prints a handle's index and generation, and visits them for erased handles through a helper that
 * works on two plain references.
 */
#include "torvu-core/pool/handle.hpp"

#include <fmt/format.h>

namespace torvu {

std::string ErasedHandle::debug(bool alternate) const {
  if (alternate)
    return fmt::format("ErasedHandle {{\n    index: {},\n    generation: {},\n}}", index_, generation_);
  return fmt::format("ErasedHandle {{ index: {}, generation: {} }}", index_, generation_);
}

VisitResult ErasedHandle::visit(std::string_view name, Visitor& visitor) {
  return handle_detail::visit_pair(name, index_, generation_, visitor);
}

namespace handle_detail {

// Both numbers sit in a region called name, Index first and then Generation; if the region cannot
// be entered, its error is returned and neither is visited.
VisitResult visit_pair(std::string_view name, u32& index, u32& generation, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Index", index, visitor));
  return torvu::visit("Generation", generation, visitor);
}

std::string typed_debug_text(u32 index, u32 generation) {
  return fmt::format("[Idx: {}; Gen: {}]", index, generation);
}

}  // namespace handle_detail
}  // namespace torvu
