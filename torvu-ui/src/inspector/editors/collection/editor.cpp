// The collection editor widget, its records and rows, and the list definitions' build, refresh
// and reports, once for every element type: the widgets a row is made of (grids, image buttons,
// the expander) cost their headers only here.
#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/image_button.hpp"
#include "torvu-ui/inspector/context.hpp"
#include "torvu-ui/inspector/editors/collection.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/ui_access.hpp"
#include "torvu-ui/user_interface.hpp"

#include "row_parts.hpp"

namespace torvu {

namespace collection_editor_cpp {

// Renders a value through its reflection table, so handles and the base widget need no text
// function of their own here.
template <class V>
std::string debug_of(const V& value, bool alternate) {
  std::string out;
  ReflectRef::of(value).fmt(out, alternate);
  return out;
}

// The payload test comes first because a routed message may carry something other than a button
// message; a button message that is not a click also gives false.
bool is_click(const UiMessage& message) {
  const auto* button = message.data<ButtonMessage>();
  return button != nullptr && button->as<ButtonMessage::Click>() != nullptr;
}

}  // namespace collection_editor_cpp

// ---------------------------------------------------------------------------------------------
// Records

std::string collection::Item::debug(bool alternate) const {
  // The instance's text is made without the `alternate` flag, so it is the same in both forms,
  // while the handle and the surrounding struct follow the flag.
  const debug_text::Field fields[] = {{"editor_instance", editor_instance.debug()},
                                      {"remove", collection_editor_cpp::debug_of(remove, alternate)}};
  return debug_text::struct_text("Item", fields, alternate);
}

VisitResult collection::Item::visit(std::string_view name, Visitor& visitor) {
  // The region object is held until the return, so both fields are visited while it is alive. A
  // region that cannot be entered ends the visit before any field is touched.
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(editor_instance.visit("EditorInstance", visitor));
  return remove.visit("Remove", visitor);
}

std::string CollectionEditorMessage::debug(bool alternate) const {
  if (const Items* items = as<Items>()) {
    std::vector<std::string> texts;
    texts.reserve(items->items.size());
    for (const collection::Item& item : items->items) texts.push_back(item.debug(alternate));
    return "Items(" + debug_text::list_text(texts, alternate) + ")";
  }
  // Whatever is not `Items` is taken to be `ItemChanged` without a test. A further alternative
  // added to the message needs its own branch before this dereference.
  const ItemChanged& changed = *as<ItemChanged>();
  const debug_text::Field fields[] = {{"index", std::to_string(changed.index)}, {"message", changed.message.debug()}};
  return debug_text::struct_text("ItemChanged", fields, alternate);
}

// ---------------------------------------------------------------------------------------------
// The widget

template const ReflectVTable* reflect_detail::field_vtable_of<Widget>();
// These explicit instantiations emit the table functions of the widget's field types in this unit,
// so other units can link to them without instantiating them again.
template const ReflectVTable* reflect_detail::field_vtable_of<Handle<Button>>();
template const ReflectVTable* reflect_detail::field_vtable_of<std::vector<collection::Item>>();
template const ReflectVTable* reflect_detail::field_vtable_of<Handle<StackPanel>>();

// The special members are defaulted out of line, so they are generated once in this unit and not
// in each unit that uses the state.
CollectionEditorState::CollectionEditorState() = default;
CollectionEditorState::CollectionEditorState(const CollectionEditorState&) = default;
CollectionEditorState::CollectionEditorState(CollectionEditorState&&) noexcept = default;
CollectionEditorState& CollectionEditorState::operator=(const CollectionEditorState&) = default;
CollectionEditorState& CollectionEditorState::operator=(CollectionEditorState&&) noexcept = default;
CollectionEditorState::~CollectionEditorState() = default;

// Turns a click on the add button into an `Add` action sent in the editor widget's name. The
// button sits in the expander's header, beside the editor and not below it, so the click is looked
// for among previewed messages, which `build` turns on for the widget.
void CollectionEditorState::preview(const UserInterface& ui, const UiMessage& message,
                                    inspector::Value (*make_new_item)()) const {
  // Neither direction nor the handled flag is looked at: any click on the add button counts.
  if (message.destination() != Handle<UiNode>(add) || !collection_editor_cpp::is_click(message)) return;
  // The new element is made after the click test, so previewing unrelated messages costs no
  // construction.
  ui.send_message(UiMessage::from_widget(
      widget.handle, CollectionAction(CollectionAction::Add{ObjectValue(make_new_item())})));
}

// Sorts a message into one of three uses: a click on a remove button becomes a `Remove` action, an
// `Items` request replaces the rows, and a message of an element's editor is wrapped as
// `ItemChanged`. The tests run in that order and the first kind that fits ends the call, so a
// click cannot reach the element search at the end.
void CollectionEditorState::route(UserInterface& ui, const UiMessage& message) {
  const Handle<UiNode> destination = message.destination();
  if (collection_editor_cpp::is_click(message)) {
    // A click on an element's own editor button is not an element change.
    for (usize index = 0; index < items.size(); ++index) {
      if (Handle<UiNode>(items[index].remove) != destination) continue;
      // The index is the position in `items` at this moment. Neither the row nor the item is
      // dropped here: once the list itself has shrunk, `create_message` sees the differing counts
      // and asks for a swap.
      ui.post(widget.handle, CollectionAction(CollectionAction::Remove{index}));
      return;
    }
    return;
  }
  if (const auto* request = message.data<CollectionEditorMessage>()) {
    const auto* swap = request->as<CollectionEditorMessage::Items>();
    // The destination test keeps a swap meant for another collection editor from replacing the
    // rows of this one.
    if (swap == nullptr || destination != widget.handle) return;
    BuildContext ctx(ui);
    // The rows are built before the panel is looked up, because building adds nodes to the UI and
    // no pointer to the panel should be held across that.
    std::vector<Handle<UiNode>> views = collection_detail::create_item_views(swap->items, ctx);
    const StackPanel* stack = ui.try_get_of(panel);
    if (stack == nullptr) {
      // Nowhere to put the rows (a loaded editor whose panel is gone): drop them, keep the items.
      for (const Handle<UiNode> view : views) collection_rows::queue_remove(ui, view);
      // Emptied so that `linked_rows` below does not keep handles of rows that are already on
      // their way out.
      views.clear();
    } else {
      // This is a reference to the panel's live child list. Walking it while asking for removals
      // relies on `queue_remove` putting them off; a direct removal would change the list under
      // the loop.
      const std::vector<Handle<UiNode>>& children = stack->widget.children;
      for (const Handle<UiNode> child : children) collection_rows::queue_remove(ui, child);
      // Rows linked by a swap whose links the UI has not processed yet are no children yet.
      const auto by_record = [](Handle<UiNode> a, Handle<UiNode> b) {
        // Index first, then generation: two handles are equivalent here only if both agree, so a
        // node that reuses a slot, such as (7, 3) after (7, 2), is not mistaken for the earlier
        // one.
        return std::pair(a.index(), a.generation()) < std::pair(b.index(), b.generation());
      };
      // A sorted copy, because the panel's own order is the order of the rows and must stay. Each
      // pending row is then found by binary search and not by a walk over the children.
      std::vector<Handle<UiNode>> sorted_children = children;
      std::sort(sorted_children.begin(), sorted_children.end(), by_record);
      // A row that is already a child was handled by the loop above and must not be removed twice.
      // With `linked_rows` {a, b} and children {a}, the loop above takes a and this one takes b.
      for (const Handle<UiNode> pending : linked_rows) {
        if (!std::binary_search(sorted_children.begin(), sorted_children.end(), pending, by_record))
          collection_rows::queue_remove(ui, pending);
      }
      // The links follow the removals and go out in item order, which is the order the rows are
      // meant to have in the panel.
      for (const Handle<UiNode> view : views)
        ui.send(view, WidgetMessage(WidgetMessage::LinkWith{Handle<UiNode>(panel)}));
    }
    // Kept until the next swap, which compares them with the panel's children to find those still
    // waiting for their link.
    linked_rows = std::move(views);
    // Copied, since the message is const here and may still be read by others. From this line on,
    // the indices in reports refer to the new items.
    items = swap->items;
    return;
  }
  // A row itself (the panel's child, what a swap removes) holds an element's editor and is none:
  // without this each of a swap's removals would walk every item.
  const Handle<UiNode> rows_panel(panel);
  // The `is_some` test matters when the editor has no panel: a target without a parent would
  // otherwise compare equal to the empty panel handle and its message would be dropped.
  if (const UiNode* target = ui.try_get(destination);
      rows_panel.is_some() && target != nullptr && target->widget().parent == rows_panel)
    return;
  // The match is exact: a message addressed to a widget deeper inside an element's editor gives no
  // report, and the first item that matches ends the search.
  for (usize index = 0; index < items.size(); ++index) {
    if (items[index].editor_instance.editor() != destination) continue;
    ui.post(widget.handle, CollectionEditorMessage(CollectionEditorMessage::ItemChanged{
                               index, UiMessage(message).with_delivery(MessageDelivery::FullCycle)}));
    return;
  }
}

// `layer_index` and `linked_rows` take no part in the visit, so loading leaves them as they were
// in the state. The field names are part of the stored form and must not change freely.
VisitResult CollectionEditorState::visit_fields(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(add.visit("Add", visitor));
  TORVU_VISIT_TRY(torvu::visit("Items", items, visitor));
  return panel.visit("Panel", visitor);
}

// The element type's name comes in as text because the state is shared by the editors of every
// element type and does not know its own.
std::string CollectionEditorState::debug_text(std::string_view element_type_name, bool alternate) const {
  std::vector<std::string> item_texts;
  item_texts.reserve(items.size());
  for (const collection::Item& item : items) item_texts.push_back(item.debug(alternate));
  const debug_text::Field fields[] = {
      {"widget", collection_editor_cpp::debug_of(widget, alternate)},
      {"add", collection_editor_cpp::debug_of(add, alternate)},
      {"items", debug_text::list_text(item_texts, alternate)},
      {"panel", collection_editor_cpp::debug_of(panel, alternate)},
      {"layer_index", std::to_string(layer_index)},
      {"phantom", "PhantomData<" + std::string(element_type_name) + ">"}};
  return debug_text::struct_text("CollectionEditor", fields, alternate);
}

// ---------------------------------------------------------------------------------------------
// The list definitions' reports

std::optional<PropertyChanged> collection_detail::translate_message(TypeId element_type,
                                                                    PropertyEditorTranslationContext& ctx) {
  // Requests sent to the editor, such as a swap, travel the other way and must not be read as
  // edits of the property.
  if (ctx.message.direction() != MessageDirection::FromWidget) return std::nullopt;
  // Adding and removing concern the list and not an element's value, so they pass on unchanged and
  // need no element definition. That is why this comes before the registry is tested.
  if (const auto* action = ctx.message.data<CollectionAction>())
    return PropertyChanged{std::string(ctx.name), FieldAction::collection(*action)};
  const auto* report = ctx.message.data<CollectionEditorMessage>();
  const auto* changed = report != nullptr ? report->as<CollectionEditorMessage::ItemChanged>() : nullptr;
  if (changed == nullptr || ctx.definition_container == nullptr) return std::nullopt;
  const std::shared_ptr<const PropertyEditorDefinition> definition =
      ctx.definition_container->definition_of(element_type);
  if (definition == nullptr) return std::nullopt;
  // The element's name is left empty because only the action of the result is used. For a list
  // named "points", a change of its third element comes out under "points" as `ItemChanged` with
  // index 2 around the element's action.
  std::optional<PropertyChanged> element = definition->translate_message(PropertyEditorTranslationContext{
      .name = "",
      .message = changed->message,
      .definition_container = ctx.definition_container,
      .environment = ctx.environment,
  });
  // The element's definition did not take the message for an edit, so the list reports none
  // either.
  if (!element) return std::nullopt;
  return PropertyChanged{std::string(ctx.name), FieldAction::collection(CollectionAction::ItemChanged{
                                                    changed->index, std::move(element->action)})};
}

namespace collection_rows_cpp {

// "name[i]"
std::string indexed(std::string_view base, usize index) {
  std::string out;
  // Room for two brackets and four digits, enough up to index 9999; a longer index still works and
  // merely lets the string grow.
  out.reserve(base.size() + 6);
  out.append(base);
  out.push_back('[');
  out.append(std::to_string(index));
  out.push_back(']');
  return out;
}

// Element i presented as a field of its own: the list's descriptor with the element's names.
// The texts it points at live as long as the view.
struct ElementView {
  // The order of the members matters: they are initialised as declared, and `field` takes the
  // address of `descriptor`, which in turn is pointed at the strings above it.
  std::string name;
  std::string display_name;
  std::string path;
  FieldDescriptor descriptor;
  FieldRef field;

  // The element is found by byte offset: index 3 of an 8-byte type starts 24 bytes into the data.
  // Nothing checks the range here, so the caller must keep `index` below the element count.
  ElementView(const FieldDescriptor& list_descriptor, std::string_view base_path, usize index,
              const collection_detail::ElementType& type, collection_detail::Elements elements)
      : name(indexed(list_descriptor.name, index)),
        display_name(indexed(list_descriptor.display_name, index)),
        path(indexed(base_path, index)),
        descriptor(list_descriptor),
        field{&descriptor,
              FieldValueRef(static_cast<const unsigned char*>(elements.data) + index * type.size, type.vtable)} {
    // Until here the copied descriptor still carries the list's own names. The rest of the list's
    // metadata stays and so applies to the element as well.
    descriptor.name = name;
    descriptor.display_name = display_name;
  }
  // A copy's `field` would still point at the descriptor of the view it was copied from, so
  // copying is ruled out.
  ElementView(const ElementView&) = delete;
  ElementView& operator=(const ElementView&) = delete;
};

// Takes every node of `nodes` out of its parent, one pass over each parent's children. The
// parts of many rows sit among the many children of one parent (the root canvas, where built
// widgets start); taken out one at a time from the middle of that list, as linking each into its
// row does, the moves of the list's tail made building many rows quadratic.
void detach_all(UserInterface& ui, std::span<const Handle<UiNode>> nodes) {
  // The sort and the binary search below must use this same order, or children that should leave
  // would be missed.
  const auto by_record = [](Handle<UiNode> a, Handle<UiNode> b) {
    return std::pair(a.index(), a.generation()) < std::pair(b.index(), b.generation());
  };
  std::vector<std::pair<Handle<UiNode>, Handle<UiNode>>> placed;  // (parent, node)
  placed.reserve(nodes.size());
  for (const Handle<UiNode> h : nodes) {
    // Handles that name no node and nodes without a parent have nothing to be taken out of and are
    // skipped.
    const UiNode* n = ui.try_get(h);
    if (n != nullptr && n->widget().parent.is_some()) placed.emplace_back(n->widget().parent, h);
  }
  // Ordering by parent and then by node gives one run per parent, already sorted for the search.
  // The pairs (P2, b), (P1, c), (P2, a) become the runs {c} for P1 and {a, b} for P2.
  std::sort(placed.begin(), placed.end(),
            [&](const auto& a, const auto& b) { return by_record(a.first, b.first) || (a.first == b.first && by_record(a.second, b.second)); });
  std::vector<Handle<UiNode>> leaving;
  // The loop has no step of its own because the inner loop moves `run` to the start of the next
  // parent. It takes at least one entry each time, so the outer loop ends.
  for (usize run = 0; run < placed.size();) {
    const Handle<UiNode> parent = placed[run].first;
    leaving.clear();
    for (; run < placed.size() && placed[run].first == parent; ++run) leaving.push_back(placed[run].second);
    UiNode* p = ui.try_get_mut(parent);
    if (p == nullptr) continue;  // left to the link, as before
    Widget& w = p->widget_mut();
    // One pass drops the leaving children and keeps the order of those that stay.
    const usize erased = std::erase_if(w.children, [&](Handle<UiNode> child) {
      return std::binary_search(leaving.begin(), leaving.end(), child, by_record);
    });
    if (erased != 0) w.invalidate_layout();
    // The nodes were found alive when `placed` was filled and nothing has been removed since, so
    // the lookup is not tested. Clearing the parent keeps both sides of the relation in step.
    for (const Handle<UiNode> h : leaving) ui.try_get_mut(h)->widget_mut().parent = Handle<UiNode>::NONE;
  }
}

}  // namespace collection_rows_cpp

// ---------------------------------------------------------------------------------------------
// Rows

std::expected<std::vector<collection::Item>, InspectorError> collection_detail::create_items(
    const ElementType& type, Elements elements, const ItemSettings& settings, const FieldDescriptor& descriptor,
    BuildContext& ctx, std::string_view base_path) {
  std::vector<collection::Item> items;
  // An empty list returns before the definition is looked up, so it can be shown even if its
  // element type has no editor.
  if (elements.count == 0) return items;
  items.reserve(elements.count);
  // Rows made before a failure would stay at the UI's root with no owner: they go with it.
  const auto fail = [&](InspectorError error) -> std::expected<std::vector<collection::Item>, InspectorError> {
    // A row enters `items` once both its editor and its button exist, so this walk meets complete
    // rows. An element whose own creation failed is not among them.
    for (const collection::Item& item : items) {
      collection_rows::queue_remove(ctx.ui(), collection_rows::row_root(item.editor_instance));
      collection_rows::queue_remove(ctx.ui(), item.remove);
    }
    return std::unexpected(std::move(error));
  };
  // Looked up once for the whole list, as the elements share one type. A missing registry is
  // reported in the same way as a missing definition.
  const std::shared_ptr<const PropertyEditorDefinition> definition =
      settings.definition_container != nullptr ? settings.definition_container->definition_of(type.id) : nullptr;
  if (definition == nullptr) {
    return fail(InspectorError::custom("Missing property editor of type " + std::string(type.name)));
  }
  const usize element_layer = settings.layer_index + 1;
  for (usize index = 0; index < elements.count; ++index) {
    // The view and its texts end with this pass of the loop, so a definition must copy any name it
    // wants to keep beyond `create_instance`.
    const collection_rows_cpp::ElementView view(descriptor, base_path, index, type, elements);
    CreateInstanceResult instance = definition->create_instance(PropertyEditorBuildContext{
        .build_ctx = ctx,
        .property = view.field,
        .environment = settings.environment,
        .definition_container = settings.definition_container,
        .layer_index = element_layer,
        .generate_property_string_values = settings.generate_property_string_values,
        .filter = settings.filter,
        .name_column_width = settings.name_column_width,
        .base_path = view.path,
        .has_parent_object = settings.has_parent_object,
    });
    if (!instance) return fail(std::move(instance).error());
    // Only a simple instance is indented here; a custom one has a container of its own and keeps
    // the margin that it was built with. The lookup guards the access to the widget that follows.
    if (const auto* simple = instance->as_simple(); simple != nullptr && ctx.ui().try_get(simple->editor)) {
      // Ten units per layer after a fixed 12: an element at layer 3 gets a left margin of 42.
      const f32 left = 12.0f + 10.0f * static_cast<f32>(element_layer);
      ctx[simple->editor].widget_mut().margin.replace_and_mark(
          Thickness::left_top_right_bottom(left, 1.0f, 4.0f, 1.0f));
    }
    ImageButtonBuilder remove;
    remove.tooltip = "Remove Item";
    remove.texture = *REMOVE;
    remove.image_color = StyledProperty<Brush>(Brush::solid(Color::from_rgba(200, 0, 0, 255)));
    remove.size = glm::vec2(18.0f, 18.0f);
    remove.image_size = glm::vec2(12.0f, 12.0f);
    remove.margin = Thickness::uniform(1.0f);
    // Matches the second, automatic column that `create_item_views` gives a row's grid.
    remove.column = 1;
    remove.horizontal_alignment = HorizontalAlignment::Right;
    remove.vertical_alignment = VerticalAlignment::Top;
    // For a fixed collection the button is hidden but still built, so an item's `remove` handle
    // has a widget behind it in both cases.
    remove.visibility = !settings.fixed_collection;
    const Handle<UiNode> button = remove.build_button(ctx);
    // The instance is moved last, since the margin code above still reads it through a pointer.
    items.push_back(collection::Item{std::move(*instance), button.transmute<Button>()});
  }
  return items;
}

std::vector<Handle<UiNode>> collection_detail::create_item_views(std::span<const collection::Item> items,
                                                                  BuildContext& ctx) {
  std::vector<Handle<UiNode>> parts;
  parts.reserve(items.size() * 2);
  for (const collection::Item& item : items) {
    parts.push_back(collection_rows::row_root(item.editor_instance));
    parts.push_back(Handle<UiNode>(item.remove));
  }
  // Must come before the grids are built, so that linking the parts into their rows finds them
  // without a parent and does not search a long child list for each one.
  collection_rows_cpp::detach_all(ctx.ui(), parts);
  std::vector<Handle<UiNode>> views;
  views.reserve(items.size());
  for (const collection::Item& item : items) {
    std::vector<Handle<UiNode>> children;
    children.reserve(2);
    // Empty handles are left out of the children, yet the item still gets a grid, so the views
    // match the items one for one.
    if (const Handle<UiNode> root = collection_rows::row_root(item.editor_instance); root.is_some())
      children.push_back(root);
    if (item.remove.is_some()) children.push_back(Handle<UiNode>(item.remove));
    views.push_back(GridBuilder(WidgetBuilder().with_children(children))
                        .add_row(GridDimension::stretch())
                        .add_column(GridDimension::stretch())
                        .add_column(GridDimension::automatic())
                        .draw_border(false)
                        .with_border_thickness(1.0f)
                        .build(ctx));
  }
  return views;
}

std::expected<Handle<UiNode>, InspectorError> collection_detail::build(
    WidgetBuilder widget, CollectionEditorSettings settings, const ElementType& type, std::optional<Elements> elements,
    AddEditor add_editor, BuildContext& ctx, const FieldDescriptor& descriptor, f32 name_column_width,
    std::string base_path, bool has_parent_object) {
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = std::move(settings.definition_container);
  // Without a registry in the settings, the shared default editors serve this list and are handed
  // on to its elements too.
  if (registry == nullptr) registry = PropertyEditorDefinitionContainer::shared_default_editors();
  std::vector<collection::Item> items;
  // No elements at all and a list of length zero both lead to an editor with an empty panel.
  if (elements) {
    auto made = create_items(type, *elements,
                             ItemSettings{
                                 .environment = settings.environment,
                                 .definition_container = registry,
                                 .layer_index = settings.layer_index + 1,
                                 .generate_property_string_values = settings.generate_property_string_values,
                                 .filter = settings.filter,
                                 .fixed_collection = settings.fixed_collection,
                                 .name_column_width = name_column_width,
                                 .has_parent_object = has_parent_object,
                             },
                             descriptor, ctx, base_path);
    // `create_items` has already asked for the removal of its rows and this function has built
    // nothing yet, so returning the error is enough.
    if (!made) return std::unexpected(std::move(made).error());
    items = std::move(*made);
  }
  const std::vector<Handle<UiNode>> views = create_item_views(items, ctx);
  // These first rows become the panel's children directly, so `linked_rows` starts empty; it is
  // filled by swaps.
  const Handle<UiNode> panel = StackPanelBuilder(WidgetBuilder().with_children(views)).build(ctx);
  CollectionEditorState state;
  state.widget = std::move(widget).with_preview_messages(true).with_child(panel).build(ctx);
  state.add = settings.add;
  state.items = std::move(items);
  state.panel = panel.transmute<StackPanel>();
  state.layer_index = settings.layer_index;
  // The state is the untyped part of the editor. The callback wraps it into the widget of the
  // caller's element type and adds that to the UI.
  return add_editor(ctx, std::move(state));
}

// ---------------------------------------------------------------------------------------------
// The list definitions' work

std::string collection_detail::definition_debug(std::string_view element_type_name) {
  return "VecCollectionPropertyEditorDefinition { phantom: PhantomData<" + std::string(element_type_name) + "> }";
}

// Builds from the inside out: the add button first, because the editor's state stores its handle,
// then the editor, then the expander that holds the button as header and the editor as content.
// The list is cast before any widget is made, so a field of the wrong type leaves nothing behind.
CreateInstanceResult collection_detail::create_instance(const ElementType& type, TypeId list_type,
                                                        ListElements list_elements, AddEditor add_editor,
                                                        PropertyEditorBuildContext& ctx) {
  const auto list = inspector_ui::cast_field(ctx.property, list_type);
  if (!list) return std::unexpected(InspectorError(list.error()));
  const Elements elements = list_elements(*list);
  const FieldDescriptor& descriptor = *ctx.property.descriptor;
  ImageButtonBuilder add;
  add.tooltip = "Add Item";
  add.texture = *ADD;
  add.image_color = StyledProperty<Brush>(Brush::solid(Color::from_rgba(0, 200, 0, 255)));
  add.column = 1;
  add.horizontal_alignment = HorizontalAlignment::Right;
  add.size = glm::vec2(18.0f, 18.0f);
  add.image_size = glm::vec2(12.0f, 12.0f);
  add.margin = Thickness::left_top_right_bottom(1.0f, 1.0f, 2.0f, 1.0f);
  add.visibility = !descriptor.fixed_collection;
  // Disabled with the row: the inspector disables the editor of a read-only field, and the
  // header is outside it.
  const Handle<UiNode> add_button = add.build_button(ctx.build_ctx);
  if (descriptor.read_only) ctx.build_ctx[add_button].widget_mut().enabled.replace_and_mark(false);

  CollectionEditorSettings settings{
      .environment = ctx.environment,
      .definition_container = ctx.definition_container,
      .add = add_button.transmute<Button>(),
      .layer_index = ctx.layer_index + 1,
      .filter = ctx.filter,
      .generate_property_string_values = ctx.generate_property_string_values,
      .fixed_collection = descriptor.fixed_collection,
  };
  auto editor = build(WidgetBuilder().with_margin(Thickness::uniform(1.0f)), std::move(settings), type, elements,
                      add_editor, ctx.build_ctx, descriptor, ctx.name_column_width, ctx.base_path,
                      ctx.has_parent_object);
  if (!editor) {
    // The button has not been put into an expander yet, so nothing else would take it away when
    // the editor fails.
    collection_rows::queue_remove(ctx.build_ctx.ui(), add_button);
    return std::unexpected(std::move(editor).error());
  }
  const Handle<UiNode> toggle =
      make_expander_check_box(ctx.layer_index, descriptor.display_name, descriptor.doc, ctx.build_ctx);
  const Handle<UiNode> expander = ExpanderBuilder(WidgetBuilder())
                                      .with_checkbox(toggle)
                                      .with_expander_column(GridDimension::strict(ctx.name_column_width))
                                      .with_header(add_button)
                                      .with_content(*editor)
                                      .with_expanded(true)
                                      .build(ctx.build_ctx);
  // The expander is what gets placed in the surrounding layout, while the editor inside it is the
  // widget that messages are matched against and sent to.
  return PropertyEditorInstance::custom(expander, *editor);
}

CreateMessageResult collection_detail::create_message(const ElementType& type, const CollectionEditorState* editor,
                                                      TypeId list_type, ListElements list_elements,
                                                      PropertyEditorMessageContext& ctx) {
  // A row whose editor is not a list editor reports that before a cast error.
  const auto list = inspector_ui::cast_field(ctx.property, list_type);
  if (editor == nullptr) return std::unexpected(InspectorError::custom("Property editor is not CollectionEditor!"));
  if (!list) return std::unexpected(InspectorError(list.error()));
  const Elements elements = list_elements(*list);
  const FieldDescriptor& descriptor = *ctx.property.descriptor;

  // A different count replaces all rows and does not patch single ones. If the editor has 3 items
  // and the list 4, four new editors are made here and sent as one `Items` request, and `route`
  // then builds their rows and drops the old three. Equal counts go on to the refresh in place
  // below.
  if (elements.count != editor->items.size()) {
    BuildContext build_ctx(ctx.ui);
    auto items = create_items(type, elements,
                              ItemSettings{
                                  .environment = ctx.environment,
                                  .definition_container = ctx.definition_container,
                                  .layer_index = ctx.layer_index + 1,
                                  .generate_property_string_values = ctx.generate_property_string_values,
                                  .filter = ctx.filter,
                                  .fixed_collection = descriptor.fixed_collection,
                                  .name_column_width = ctx.name_column_width,
                                  .has_parent_object = ctx.has_parent_object,
                              },
                              descriptor, build_ctx, ctx.base_path);
    if (!items) return std::unexpected(std::move(items).error());
    // The new editors exist already but have no row yet; the message carries their handles to
    // `route`, which gives them one.
    return UiMessage::to_widget(ctx.editor, CollectionEditorMessage(CollectionEditorMessage::Items{std::move(*items)}));
  }

  // With the counts equal, a missing registry or definition means that there is nothing to refresh
  // and is no error, unlike in `create_items`.
  if (ctx.definition_container == nullptr) return std::nullopt;
  const std::shared_ptr<const PropertyEditorDefinition> definition = ctx.definition_container->definition_of(type.id);
  if (definition == nullptr) return std::nullopt;
  // Sending may reach widgets that change the editor; walk a copy.
  const std::vector<collection::Item> items = editor->items;
  // The counts were found equal above, so one index is valid for both the copied items and the
  // list's elements.
  for (usize index = 0; index < items.size(); ++index) {
    const collection_rows_cpp::ElementView view(descriptor, ctx.base_path, index, type, elements);
    CreateMessageResult message =
        definition->create_message(ctx.element(items[index].editor_instance.editor(), view.field, view.path));
    // The first failing element ends the refresh; messages for the elements before it have already
    // been sent.
    if (!message) return std::unexpected(std::move(message).error());
    if (*message) ctx.ui.send_message(std::move(**message).with_delivery(MessageDelivery::SyncOnly));
  }
  // The element messages were sent directly, so the caller has none left to send for the list
  // itself.
  return std::nullopt;
}

}  // namespace torvu
