#include "torvu-ui/constructor.hpp"

#include "torvu-graph/widget_constructor.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"


namespace torvu {

WidgetConstructorContainer new_widget_constructor_container() {
  WidgetConstructorContainer container;
  container.add<Canvas>();
  container.add<Text>();
  container.add<TextBox>();
  return container;
}

}  // namespace torvu
