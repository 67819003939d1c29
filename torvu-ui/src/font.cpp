#include "torvu-ui/font.hpp"

namespace torvu {

VisitResult Font::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return {};
}

const FontResource& built_in_font() {
  static const FontResource font = FontResource::new_ok(uuid_literal("77260e8e-f6fa-429c-8009-13dda2673925"),
                                                        ResourceKind::External, Font());
  return font;
}

}  // namespace torvu
