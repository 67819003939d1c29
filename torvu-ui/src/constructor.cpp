#include "torvu-ui/constructor.hpp"

#include "torvu-graph/widget_constructor.hpp"
#include "torvu-ui/canvas.hpp"


namespace torvu {

WidgetConstructorContainer new_widget_constructor_container() {
  WidgetConstructorContainer container;
  container.add<Canvas>();
  return container;
}

}  // namespace torvu
