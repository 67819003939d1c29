// The typed editors' field lists, written out and visited.
#include "editor_fields.hpp"

#include <vector>

#include "torvu-core/reflect/debug_text.hpp"

namespace torvu::editor_fields {

std::string struct_debug(std::string_view type_name, std::span<const Shown> fields, bool alternate) {
  std::vector<debug_text::Field> texts;
  texts.reserve(fields.size());
  // Nested values get the same `alternate` flag as the struct around them, so both follow one
  // layout.
  for (const Shown& field : fields) texts.emplace_back(field.name, field.value.debug(alternate));
  return debug_text::struct_text(type_name, texts, alternate);
}

VisitResult visit_region(Visitor& visitor, std::string_view name, std::span<const Visited> fields) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  for (const Visited& field : fields) {
    // `variable` has lost its type, and `visit` casts it back, so both must come from the same
    // `visited` call. A failure leaves the later fields unvisited.
    TORVU_VISIT_TRY(field.visit(field.variable, field.name, visitor));
  }
  return {};
}

}  // namespace torvu::editor_fields
