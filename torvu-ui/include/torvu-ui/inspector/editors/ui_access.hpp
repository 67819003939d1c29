#pragma once

// What the inspector's editor templates need of the user interface, reached without its header
// (which costs seconds in every unit instantiating an editor): the node at a handle, the widget at a
// handle when it is exactly of a type, and a finished widget added as a node.
#include <expected>
#include <memory>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/reflect/type_id.hpp"

namespace torvu {

class BuildContext;
struct CastError;
class Control;
struct FieldRef;
class UiNode;
class UserInterface;

namespace inspector_ui {

// `UserInterface::try_get`: the node at `handle`, or null when it names none.
const UiNode* try_get(const UserInterface& ui, Handle<UiNode> handle);

// The widget at `handle` when it names a live node whose widget is exactly of type `type`, else
// null.
const Control* control_of_type(const UserInterface& ui, Handle<UiNode> handle, TypeId type);

// `UserInterface::try_get_of<W>`: the widget at `handle` as exactly a W, or null.
template <class W>
const W* try_get_of(const UserInterface& ui, Handle<UiNode> handle) {
  return static_cast<const W*>(control_of_type(ui, handle, TypeId::of<W>()));
}

// `FieldRef::cast_value` by type id: the field's value when it is exactly of type `type`, else
// which types differed.
std::expected<const void*, CastError> cast_field(const FieldRef& property, TypeId type);

// `BuildContext::add`: boxes the widget as a node at the next free handle. `widget` is not null.
Handle<UiNode> add_control(BuildContext& ctx, std::unique_ptr<Control> widget);

}  // namespace inspector_ui

}  // namespace torvu
