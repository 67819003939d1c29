#include "torvu-ui/control.hpp"

#include <fmt/format.h>

#include "layout_math.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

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

AnyBox Control::into_any(std::unique_ptr<Control> control) {
  if (!control) panic("into_any needs a widget");
  return control.release()->into_any_owned();
}

UiNode::UiNode(std::unique_ptr<Control> object) : object_(std::move(object)) {
  if (!object_) panic("a UI node must hold a widget");
}

std::string UiNode::debug(bool alternate) const {
  std::string out;
  object_->reflect().fmt(out, alternate);
  return out;
}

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
