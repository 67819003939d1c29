#pragma once

// The widget constructor registry: every widget type of the toolkit by its type UUID, what
// readers of saved user interfaces create blank widgets through.
#include <memory>
#include <span>
#include <string_view>

#include "torvu-ui/control.hpp"

namespace torvu {

// A new registry with the widget types, registered in the order of the widget entry table.
WidgetConstructorContainer new_widget_constructor_container();

// Every built widget type, registered or not, in the order of `BuiltWidgetTypes`: for code that
// walks them all without their headers (built_widgets.hpp alone costs a unit seconds).
struct BuiltWidgetType {
  std::string_view type_name;
  Uuid type_uuid;
  TypeId type_id;
  usize size;
};
std::span<const BuiltWidgetType> built_widget_types();

// A default widget of the built type whose reflected type name is `type_name`; null for any other
// name. Made where the registry's constructors are, which build every widget type anyway, so that
// code walking all of them need not.
std::unique_ptr<Control> new_built_widget(std::string_view type_name);

}  // namespace torvu
