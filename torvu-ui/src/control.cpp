/*
 * Supplies the behaviour a widget has unless it overrides it, and the node that owns a widget.
 * Layout passes go down the tree through the UserInterface, which measures and arranges child
 * nodes by handle. Questions about type, and conversions to untyped references and boxes, rest on
 * concrete(), which pairs the object's address with its type record, while copying and destruction
 * go through the reflection table. Loading a node needs a WidgetConstructorContainer on the
 * visitor's blackboard to turn a type uuid into a widget.
 */
#include "torvu-ui/control.hpp"

#include <fmt/format.h>

#include "layout_math.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

// Children overlap instead of sharing the space: each is offered all of `available`, and the
// result is the larger desired size per axis. Children wanting 100x20 and 40x50 give 100x50; no
// children give zero. measure_node must come before desired_size is read.
glm::vec2 Control::measure_override(const UserInterface& ui, glm::vec2 available) const {
  glm::vec2 size(0.0f);
  for (const Handle<UiNode> child : widget().children) {
    ui.measure_node(child, available);
    const glm::vec2 desired = ui.node(child).widget().desired_size;
    size.x = layout_math::max_ignore_nan(size.x, desired.x);
    size.y = layout_math::max_ignore_nan(size.y, desired.y);
  }
  return size;
}

// Every child gets the same rectangle from the origin, and the full final_size is reported
// whatever the children use.
glm::vec2 Control::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  const Rect<f32> rect(glm::vec2(0.0f), final_size);
  for (const Handle<UiNode> child : widget().children) ui.arrange_node(child, rect);
  return final_size;
}

std::string widget_summary(const Widget& widget, std::string_view type_name) {
  constexpr std::string_view kPrefix = "torvu_ui::";
  if (type_name.starts_with(kPrefix)) type_name.remove_prefix(kPrefix.size());
  std::string out = fmt::format("{} {}<{}>", widget.handle, widget.name.as_str(), type_name);
  const usize children = widget.children.size();
  if (children == 1) {
    out += " 1 child";
  } else if (children > 1) {
    fmt::format_to(std::back_inserter(out), " {} children", children);
  }
  return out;
}

AnyRef Control::as_any() const {
  const ControlSelf self = concrete();
  return AnyRef{self.object, self.type->type};
}

AnyMut Control::as_any_mut() {
  const ControlSelf self = concrete();
  return AnyMut{self.object, self.type->type};
}

std::string_view Control::type_name() const { return concrete().type->type_name; }

Uuid Control::id() const { return concrete().type->uuid; }

usize Control::self_size() const { return concrete().type->size; }

// Moves ownership from the unique_ptr to the box; null panics.
AnyBox Control::into_any(std::unique_ptr<Control> control) {
  if (!control) panic("into_any needs a widget");
  const ControlSelf self = control->concrete();
  // Read before release(), which leaves `control` null.
  void (*const destroy)(void*) = control->reflect().vtable()->destroy;
  control.release();  // now owned through its concrete type
  return AnyBox(self.object, self.type->type, destroy);
}

std::unique_ptr<Control> Control::clone_boxed() const {
  const ReflectRef self = reflect();
  std::optional<ReflectBox> copy = self.try_clone_box();
  if (!copy) panic(fmt::format("the widget type {} cannot be copied", self.type_name()));
  // The copy is a new object of the same concrete type, so its Control part sits at the same
  // offset from its start as ours does.
  const std::ptrdiff_t offset = reinterpret_cast<const char*>(this) - static_cast<const char*>(self.data());
  // release() ends the box's ownership, so the returned pointer is the copy's only owner.
  return std::unique_ptr<Control>(reinterpret_cast<Control*>(static_cast<char*>(copy->release()) + offset));
}

// The own type is always answered; Widget only when the type record's `queries` allows it. Any
// other type gives nullopt.
std::optional<AnyRef> Control::query_component_ref(TypeId type) const {
  const ControlSelf self = concrete();
  if (type == self.type->type) return AnyRef{self.object, type};
  if (self.type->queries == ComponentQueries::OwnTypeAndWidget && type == TypeId::of<Widget>())
    return AnyRef{&widget(), type};
  return std::nullopt;
}

std::optional<AnyMut> Control::query_component_mut(TypeId type) {
  const ControlSelf self = concrete();
  if (type == self.type->type) return AnyMut{self.object, type};
  if (self.type->queries == ComponentQueries::OwnTypeAndWidget && type == TypeId::of<Widget>())
    return AnyMut{&widget_mut(), type};
  return std::nullopt;
}

// Rejecting null here lets debug() use object_ without a check.
UiNode::UiNode(std::unique_ptr<Control> object) : object_(std::move(object)) {
  if (!object_) panic("a UI node must hold a widget");
}

std::string UiNode::debug(bool alternate) const {
  std::string out;
  object_->reflect().fmt(out, alternate);
  return out;
}

// A missing registry and an unknown uuid both come back as errors, so bad saved data does not
// panic here.
std::expected<UiNode, VisitError> UiNodeKind::make(const Uuid& type_uuid, Visitor& visitor) {
  const auto registry = visitor.blackboard().get<WidgetConstructorContainer>();
  if (!registry)
    return std::unexpected(VisitError::user("Visitor environment must contain serialization context!"));
  std::optional<UiNode> node = registry->try_create(type_uuid);
  if (!node)
    return std::unexpected(
        VisitError::user(fmt::format("Unknown widget type uuid {}!", type_uuid.to_string())));
  return std::move(*node);
}

TORVU_REFLECT_TABLE_HOME(UiNode)

}  // namespace torvu
