/*
 * Opens a window that lists the style properties fitting one value type and reports the one the
 * user picks. The names are copied out of the style under its lock, and the widgets are built
 * after the lock is released. List positions and property_list share their indices, so a selection
 * message is turned into a name by indexing. The choice stays inside the window until OK sends it
 * and closes; Cancel closes without a report. StyledPropertyEditor opens the window and listens
 * for that report.
 */
#include "torvu-ui/inspector/editors/style/selector.hpp"

#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-resource/resource_header.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/dropdown_list.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace styled_selector_cpp {

// The style a locked header holds, or null when it is pending, failed, unloaded or not a style.
const Style* loaded_style(const UntypedResource::Guard& guard) {
  // The resource's state is reached through the guard, so the returned pointer may be used only
  // while the caller holds it.
  const ResourceState::Ok* loaded = guard->state.as_ok();
  // A resource of another type can be loaded under this header; this test is what makes the
  // static_cast below valid.
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Style>()) return nullptr;
  return static_cast<const Style*>(&loaded->data.get());
}

// The names of the entries (own ones over inherited ones) that serve `value_type`, in the
// style's order; none when the style is not loaded. The lock is held only here.
std::optional<std::vector<ImmutableString>> matching_names(const StyleResource& style, TypeId value_type) {
  const auto guard = style.untyped.lock();
  const Style* data = loaded_style(guard);
  if (data == nullptr) return std::nullopt;
  // A separate Style with inherited entries merged in, so that the loop sees own and inherited
  // names in one list.
  const Style all = data->all_properties(style.untyped.identity());
  std::vector<ImmutableString> names;
  for (const StylePropertyContainer& entry : all.properties) {
    if (style_property_serves(entry.value, value_type)) names.push_back(entry.name);
  }
  // A loaded style without a fitting entry gives an empty list, not nullopt. The window then opens
  // with nothing to choose, whereas an unloaded style opens no window.
  return names;
}

}  // namespace styled_selector_cpp

std::string StyledPropertySelectorMessage::debug() const { return "PropertyName(" + value.name.debug() + ")"; }

// Compares the type held by the active case with value_type, exactly and without conversions: a
// property holding an f32 serves f32 and not f64.
bool style_property_serves(const StyleProperty& property, TypeId value_type) {
  return std::visit(
      [&](const auto& c) { return TypeId::of<std::decay_t<decltype(c.value)>>() == value_type; }, property.cases());
}

// Returns the handle of the opened window, or a none handle when the style is not loaded, which
// the caller must test before storing it.
Handle<UiNode> StyledPropertySelector::build(const BuildContext& ctx, const StyleResource& style, TypeId value_type,
                                             const ImmutableString& bound_name) {
  std::optional<std::vector<ImmutableString>> names = styled_selector_cpp::matching_names(style, value_type);
  if (!names) {
    Log::err("Unable to open the style property selector: the style is not loaded");
    return Handle<UiNode>();
  }

  std::vector<Handle<UiNode>> items;
  items.reserve(names->size());
  // Stays empty when the bound name is empty or no longer among the fitting names; the list then
  // starts without a selection.
  std::optional<usize> selected;
  for (usize i = 0; i < names->size(); ++i) {
    items.push_back(make_dropdown_list_option(ctx, (*names)[i].as_str()));
    // The first match wins, so a name that occurs twice selects its earlier entry.
    if (!selected && (*names)[i] == bound_name) selected = i;
  }
  // Taken now because items is moved into the list view in the next statement.
  const Handle<UiNode> selected_item = selected ? items[*selected] : Handle<UiNode>();
  const Handle<UiNode> properties = ListViewBuilder(WidgetBuilder().with_row(0).with_column(0).with_margin(
                                                        Thickness::uniform(1.0f)))
                                        .with_items(std::move(items))
                                        .with_selection(selected ? std::vector<usize>{*selected} : std::vector<usize>{})
                                        .build(ctx);
  const auto button = [&](std::string_view text) {
    return ButtonBuilder(WidgetBuilder().with_width(100.0f).with_margin(Thickness::uniform(1.0f)))
        .with_text(text)
        .build(ctx);
  };
  const Handle<UiNode> ok = button("OK");
  const Handle<UiNode> cancel = button("Cancel");
  const Handle<UiNode> buttons = StackPanelBuilder(WidgetBuilder()
                                                       .with_row(1)
                                                       .with_column(0)
                                                       .with_horizontal_alignment(HorizontalAlignment::Right)
                                                       .with_child(ok)
                                                       .with_child(cancel))
                                     .with_orientation(Orientation::Horizontal)
                                     .build(ctx);
  const Handle<UiNode> content = GridBuilder(WidgetBuilder().with_child(properties).with_child(buttons))
                                     .add_row(GridDimension::stretch())
                                     .add_row(GridDimension::automatic())
                                     .add_column(GridDimension::stretch())
                                     .build(ctx);

  // Built closed, since the Open message below both shows and centres it. It is removed on closing
  // because each click on the bind button builds a new window.
  StyledPropertySelector selector(WindowBuilder(WidgetBuilder().with_width(300.0f).with_height(200.0f))
                                      .with_title(WindowTitle::text("Select A Style Property"))
                                      .open(false)
                                      .with_remove_on_close(true)
                                      .with_content(content)
                                      .build_window(ctx));
  selector.properties = properties.transmute<ListView>();
  // Kept in the order in which the items were made: item i must stay the name at index i for the
  // selection handler.
  selector.property_list = std::move(*names);
  selector.ok = ok.transmute<Button>();
  selector.cancel = cancel.transmute<Button>();
  // The choice starts as the current binding, so OK without a selection reports the same name
  // again.
  selector.style_property_name = bound_name;

  UserInterface& ui = ctx.ui();
  if (selected_item.is_some()) ui.send(properties, ListViewMessage(ListViewMessage::BringItemIntoView{selected_item}));
  // The window has a handle only once it is added, so the Open message has to come after this.
  const Handle<UiNode> handle = ctx.add(std::move(selector));
  ui.send(handle, WindowMessage(WindowMessage::Open{WindowAlignment::center(), true, true}));
  return handle;
}

void StyledPropertySelector::handle_routed_message(UserInterface& ui, UiMessage& message) {
  window.handle_routed_message(ui, message);
  const Handle<UiNode> self = window.widget.handle;

  if (const ListViewMessage* list = message.data<ListViewMessage>()) {
    // The first index counts when several are selected, and an emptied selection keeps the earlier
    // choice. With three names, index 2 is taken and index 3 is ignored. Selection messages of
    // other lists end here too.
    if (const auto* selection = list->as<ListViewMessage::Selection>()) {
      // An index past the names (items added from elsewhere) keeps the choice.
      if (message.destination() == properties.transmute<UiNode>() && !selection->indices.empty() &&
          selection->indices.front() < property_list.size()) {
        style_property_name = property_list[selection->indices.front()];
      }
      return;
    }
  }

  const ButtonMessage* button = message.data<ButtonMessage>();
  // Only a click reported by a button goes further; other button messages and requests sent to one
  // are dropped.
  if (button == nullptr || !button->as<ButtonMessage::Click>() || message.direction() != MessageDirection::FromWidget) {
    return;
  }
  if (message.destination() == ok.transmute<UiNode>()) {
    // The name is sent before the close, because closing removes this window. It goes out under
    // the window's own handle, which is what StyledPropertyEditor compares with its stored
    // selector.
    ui.post(self, StyledPropertySelectorMessage(StyledPropertySelectorMessage::PropertyName{style_property_name}));
    ui.send(self, WindowMessage(WindowMessage::Close{}));
  } else if (message.destination() == cancel.transmute<UiNode>()) {
    // No name is sent, so the binding stays as it was.
    ui.send(self, WindowMessage(WindowMessage::Close{}));
  }
}

VisitResult StyledPropertySelector::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(window.visit("Window", visitor));
  TORVU_VISIT_TRY(torvu::visit("Properties", properties, visitor));
  TORVU_VISIT_TRY(torvu::visit("PropertyList", property_list, visitor));
  TORVU_VISIT_TRY(torvu::visit("Ok", ok, visitor));
  TORVU_VISIT_TRY(torvu::visit("Cancel", cancel, visitor));
  return torvu::visit("StylePropertyName", style_property_name, visitor);
}

TORVU_INSTANTIATE_WIDGET(StyledPropertySelector, OwnTypeOnly)

}  // namespace torvu
