// The collection editor widget, its records and the list definitions' reports, once for every
// element type. The rows and the definitions' build and refresh are in rows.cpp.
#include <algorithm>
#include <utility>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/inspector/editors/collection.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/user_interface.hpp"

#include "row_parts.hpp"

namespace torvu {

namespace collection_editor_cpp {

template <class V>
std::string debug_of(const V& value, bool alternate) {
  std::string out;
  ReflectRef::of(value).fmt(out, alternate);
  return out;
}

bool is_click(const UiMessage& message) {
  const auto* button = message.data<ButtonMessage>();
  return button != nullptr && button->as<ButtonMessage::Click>() != nullptr;
}

}  // namespace collection_editor_cpp

// ---------------------------------------------------------------------------------------------
// Records

std::string collection::Item::debug(bool alternate) const {
  const debug_text::Field fields[] = {{"editor_instance", editor_instance.debug()},
                                      {"remove", collection_editor_cpp::debug_of(remove, alternate)}};
  return debug_text::struct_text("Item", fields, alternate);
}

VisitResult collection::Item::visit(std::string_view name, Visitor& visitor) {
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
  const ItemChanged& changed = *as<ItemChanged>();
  const debug_text::Field fields[] = {{"index", std::to_string(changed.index)}, {"message", changed.message.debug()}};
  return debug_text::struct_text("ItemChanged", fields, alternate);
}

// ---------------------------------------------------------------------------------------------
// The widget

template const ReflectVTable* reflect_detail::field_vtable_of<Widget>();
template const ReflectVTable* reflect_detail::field_vtable_of<Handle<Button>>();
template const ReflectVTable* reflect_detail::field_vtable_of<std::vector<collection::Item>>();
template const ReflectVTable* reflect_detail::field_vtable_of<Handle<StackPanel>>();

CollectionEditorState::CollectionEditorState() = default;
CollectionEditorState::CollectionEditorState(const CollectionEditorState&) = default;
CollectionEditorState::CollectionEditorState(CollectionEditorState&&) noexcept = default;
CollectionEditorState& CollectionEditorState::operator=(const CollectionEditorState&) = default;
CollectionEditorState& CollectionEditorState::operator=(CollectionEditorState&&) noexcept = default;
CollectionEditorState::~CollectionEditorState() = default;

void CollectionEditorState::preview(const UserInterface& ui, const UiMessage& message,
                                    inspector::Value (*make_new_item)()) const {
  // Neither direction nor the handled flag is looked at: any click on the add button counts.
  if (message.destination() != Handle<UiNode>(add) || !collection_editor_cpp::is_click(message)) return;
  ui.send_message(UiMessage::from_widget(
      widget.handle, CollectionAction(CollectionAction::Add{ObjectValue(make_new_item())})));
}

void CollectionEditorState::route(UserInterface& ui, const UiMessage& message) {
  const Handle<UiNode> destination = message.destination();
  if (collection_editor_cpp::is_click(message)) {
    // A click on an element's own editor button is not an element change.
    for (usize index = 0; index < items.size(); ++index) {
      if (Handle<UiNode>(items[index].remove) != destination) continue;
      ui.post(widget.handle, CollectionAction(CollectionAction::Remove{index}));
      return;
    }
    return;
  }
  if (const auto* request = message.data<CollectionEditorMessage>()) {
    const auto* swap = request->as<CollectionEditorMessage::Items>();
    if (swap == nullptr || destination != widget.handle) return;
    BuildContext ctx(ui);
    std::vector<Handle<UiNode>> views = collection_detail::create_item_views(swap->items, ctx);
    const StackPanel* stack = ui.try_get_of(panel);
    if (stack == nullptr) {
      // Nowhere to put the rows (a loaded editor whose panel is gone): drop them, keep the items.
      for (const Handle<UiNode> view : views) collection_rows::queue_remove(ui, view);
      views.clear();
    } else {
      const std::vector<Handle<UiNode>>& children = stack->widget.children;
      for (const Handle<UiNode> child : children) collection_rows::queue_remove(ui, child);
      // Rows linked by a swap whose links the UI has not processed yet are no children yet.
      const auto by_record = [](Handle<UiNode> a, Handle<UiNode> b) {
        return std::pair(a.index(), a.generation()) < std::pair(b.index(), b.generation());
      };
      std::vector<Handle<UiNode>> sorted_children = children;
      std::sort(sorted_children.begin(), sorted_children.end(), by_record);
      for (const Handle<UiNode> pending : linked_rows) {
        if (!std::binary_search(sorted_children.begin(), sorted_children.end(), pending, by_record))
          collection_rows::queue_remove(ui, pending);
      }
      for (const Handle<UiNode> view : views)
        ui.send(view, WidgetMessage(WidgetMessage::LinkWith{Handle<UiNode>(panel)}));
    }
    linked_rows = std::move(views);
    items = swap->items;
    return;
  }
  // A row itself (the panel's child, what a swap removes) holds an element's editor and is none:
  // without this each of a swap's removals would walk every item.
  const Handle<UiNode> rows_panel(panel);
  if (const UiNode* target = ui.try_get(destination);
      rows_panel.is_some() && target != nullptr && target->widget().parent == rows_panel)
    return;
  for (usize index = 0; index < items.size(); ++index) {
    if (items[index].editor_instance.editor() != destination) continue;
    ui.post(widget.handle, CollectionEditorMessage(CollectionEditorMessage::ItemChanged{
                               index, UiMessage(message).with_delivery(MessageDelivery::FullCycle)}));
    return;
  }
}

VisitResult CollectionEditorState::visit_fields(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(add.visit("Add", visitor));
  TORVU_VISIT_TRY(torvu::visit("Items", items, visitor));
  return panel.visit("Panel", visitor);
}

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
  if (ctx.message.direction() != MessageDirection::FromWidget) return std::nullopt;
  if (const auto* action = ctx.message.data<CollectionAction>())
    return PropertyChanged{std::string(ctx.name), FieldAction::collection(*action)};
  const auto* report = ctx.message.data<CollectionEditorMessage>();
  const auto* changed = report != nullptr ? report->as<CollectionEditorMessage::ItemChanged>() : nullptr;
  if (changed == nullptr || ctx.definition_container == nullptr) return std::nullopt;
  const std::shared_ptr<const PropertyEditorDefinition> definition =
      ctx.definition_container->definition_of(element_type);
  if (definition == nullptr) return std::nullopt;
  std::optional<PropertyChanged> element = definition->translate_message(PropertyEditorTranslationContext{
      .name = "",
      .message = changed->message,
      .definition_container = ctx.definition_container,
      .environment = ctx.environment,
  });
  if (!element) return std::nullopt;
  return PropertyChanged{std::string(ctx.name), FieldAction::collection(CollectionAction::ItemChanged{
                                                    changed->index, std::move(element->action)})};
}

}  // namespace torvu
