#include "torvu-ui/constructor.hpp"

#include "torvu-graph/widget_constructor.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/dropdown_list.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/key_binding.hpp"
#include "torvu-ui/nine_patch.hpp"
#include "torvu-ui/path_editor.hpp"
#include "torvu-ui/progress_bar.hpp"
#include "torvu-ui/screen.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/scroll_panel.hpp"
#include "torvu-ui/scroll_viewer.hpp"
#include "torvu-ui/search_bar.hpp"
#include "torvu-ui/selector.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/text_box.hpp"
#include "torvu-ui/toggle_button.hpp"
#include "torvu-ui/vector_image.hpp"
#include "torvu-ui/uuid_editor.hpp"

namespace torvu {

WidgetConstructorContainer new_widget_constructor_container() {
  WidgetConstructorContainer container;
  container.add<Border>();
  container.add<Button>();
  container.add<ToggleButton>();
  container.add<Canvas>();
  container.add<CheckBox>();
  container.add<Decorator>();
  container.add<Expander>();
  container.add<Grid>();
  container.add<Image>();
  container.add<ProgressBar>();
  container.add<StackPanel>();
  container.add<WrapPanel>();
  container.add<Text>();
  container.add<TextBox>();
  container.add<Screen>();
  container.add<ScrollBar>();
  container.add<ScrollPanel>();
  container.add<ScrollViewer>();
  container.add<HotKeyEditor>();
  container.add<KeyBindingEditor>();
  container.add<UuidEditor>();
  container.add<VectorImage>();
  container.add<NinePatch>();
  container.add<Selector>();
  container.add<SearchBar>();
  container.add<DropdownList>();
  container.add<PathEditor>();
  return container;
}

}  // namespace torvu
