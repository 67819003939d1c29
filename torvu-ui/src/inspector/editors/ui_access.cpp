/*
 * Node lookup, type-checked access and node creation for inspector editors, with types compared by
 * runtime id rather than by template.
 */
#include "torvu-ui/inspector/editors/ui_access.hpp"

#include <string>
#include <utility>

#include "torvu-core/reflect/reflect.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu::inspector_ui {

const UiNode* try_get(const UserInterface& ui, Handle<UiNode> handle) { return ui.try_get(handle); }

// Null both when the handle has no node and when the control's reflected type is not exactly the
// given one.
const Control* control_of_type(const UserInterface& ui, Handle<UiNode> handle, TypeId type) {
  const UiNode* node = ui.try_get(handle);
  if (node == nullptr) return nullptr;
  const Control& control = node->object();
  return control.reflect().type_id() == type ? &control : nullptr;
}

// Ids must match exactly; otherwise the error carries the field's name, the expected type and the
// actual one.
std::expected<const void*, CastError> cast_field(const FieldRef& property, TypeId type) {
  const AnyRef any = property.value.field_value_as_any_ref();
  if (any.id == type) return any.ptr;
  return std::unexpected(CastError{std::string(property.descriptor->name), type, property.value.type_id()});
}

Handle<UiNode> add_control(BuildContext& ctx, std::unique_ptr<Control> widget) {
  return ctx.add_node(UiNode(std::move(widget)));
}

}  // namespace torvu::inspector_ui
