/*
 * Holds a built property editor in one of two forms, a bare editor widget or an editor inside a
 * container, and handles its lookup, debug text and saving.
 */
#include "torvu-ui/inspector/editors/definition.hpp"

#include "saved_form.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

Handle<UiNode> PropertyEditorInstance::editor() const {
  if (const Simple* s = as_simple()) return s->editor;
  return as_custom()->editor;
}

std::string PropertyEditorInstance::debug() const {
  if (const Simple* s = as_simple()) return "Simple { editor: " + s->editor.debug() + " }";
  const Custom& c = *as_custom();
  return "Custom { container: " + c.container.debug() + ", editor: " + c.editor.debug() + " }";
}

VisitResult PropertyEditorInstance::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(value.index());
  // The id is the variant index, 0 for Simple and 1 for Custom, so reordering the alternatives
  // would change the meaning of saved data.
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    if (id > 1) return std::unexpected(saved_form::unknown_id("PropertyEditorInstance", id));
    // When reading, the alternative is replaced before its handles are visited, so nothing of the
    // old value remains.
    if (id == 0) {
      value = Simple{};
    } else {
      value = Custom{};
    }
  }
  if (Custom* c = std::get_if<Custom>(&value)) {
    TORVU_VISIT_TRY(torvu::visit("Container", c->container, visitor));
    return torvu::visit("Editor", c->editor, visitor);
  }
  return torvu::visit("Editor", std::get<Simple>(value).editor, visitor);
}

}  // namespace torvu
