#pragma once

// The widget constructor registry: every widget type of the toolkit by its type UUID, what
// readers of saved user interfaces create blank widgets through.
#include "torvu-ui/control.hpp"

namespace torvu {

// A new registry with the widget types, registered in the order of the widget entry table.
WidgetConstructorContainer new_widget_constructor_container();

}  // namespace torvu
