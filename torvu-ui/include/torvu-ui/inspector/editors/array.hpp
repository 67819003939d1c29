#pragma once

// Fixed-size arrays in the inspector: `ArrayEditor` shows one element editor per element, each
// built through the registry by the definition of the element type as if the element were a
// field of its own named "field[i]", and wraps every message addressed to an element editor in
// `ArrayEditorMessage::ItemChanged` with the element's index. `ArrayPropertyEditorDefinition<T, N>`
// edits `std::array<T, N>` with it inside a collapsible row.
//
// The definitions themselves are in array_definition.hpp, which reads no widget header.
#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "torvu-ui/control.hpp"
#include "torvu-ui/inspector/editors/array_definition.hpp"
#include "torvu-ui/inspector/editors/default_editors.hpp"
#include "torvu-ui/widget_identity.hpp"

namespace torvu {

namespace array {

// One element editor: what the element's definition built.
struct Item {
  PropertyEditorInstance editor_instance;

  friend bool operator==(const Item&, const Item&) = default;
  // Item { editor_instance: Simple { editor: ... } }
  std::string debug(bool alternate = false) const;
  // Region `name` holding "EditorInstance".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(Item, "torvu_ui::inspector::editors::array::Item", "torvu-ui",
                TORVU_FIELD(editor_instance).display_name("Editor Instance"))
};

}  // namespace array

struct ArrayEditorMessage {
  // A copy of a message whose destination was the editor of item `index` (posted by the array
  // editor, FromWidget).
  struct ItemChanged {
    usize index = 0;
    UiMessage message;

    ItemChanged(usize item, UiMessage inner) : index(item), message(std::move(inner)) {}
    // A copy keeps the inner message's delivery (a plain message copy is full cycle): a report of
    // a value pushed by a sync-only request must not become an edit wherever it is copied.
    ItemChanged(const ItemChanged& other)
        : index(other.index), message(UiMessage(other.message).with_delivery(other.message.delivery())) {}
    ItemChanged(ItemChanged&&) noexcept = default;
    ItemChanged& operator=(const ItemChanged& other) {
      if (this != &other) *this = ItemChanged(other);
      return *this;
    }
    ItemChanged& operator=(ItemChanged&&) noexcept = default;
    ~ItemChanged() = default;

    // The inner messages compare as messages do: delivery takes no part.
    friend bool operator==(const ItemChanged&, const ItemChanged&) = default;
  };
  ItemChanged value;

  ArrayEditorMessage(ItemChanged changed) : value(std::move(changed)) {}  // NOLINT: the one case
  friend bool operator==(const ArrayEditorMessage&, const ArrayEditorMessage&) = default;
  // ItemChanged { index: 2, message: UiMessage(...) }
  std::string debug() const;
};

class ArrayEditor final : public ControlOf<ArrayEditor, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::inspector::editors::array::ArrayEditor");

  Widget widget;
  std::vector<array::Item> items;  // item i edits element i

  ArrayEditor() = default;
  ArrayEditor(Widget base, std::vector<array::Item> built) : widget(std::move(base)), items(std::move(built)) {}

  // Wraps each message addressed to an item's editor, whatever its direction or handled flag,
  // with the routed message's delivery.
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // "Widget", then "Items" in the list layout.
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(ArrayEditor, "torvu_ui::inspector::editors::array::ArrayEditor", "torvu-ui",
                reflect_derived<UiNode>(), TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(items).display_name("Items"))
};

// The settings of an array editor that do not depend on the element type.
struct ArrayEditorSettings {
  std::shared_ptr<EditorEnvironment> environment{};
  std::shared_ptr<PropertyEditorDefinitionContainer> definition_container{};  // none: a default set
  usize layer_index = 0;
  bool generate_property_string_values = false;
  FieldFilter filter{};
};

namespace array_editor_detail {

// The elements at `elements` (count of them, none when `elements` is null).
std::expected<Handle<UiNode>, InspectorError> build(WidgetBuilder widget, ArrayEditorSettings settings,
                                                    const ElementType& type, const void* elements, usize count,
                                                    BuildContext& ctx, const FieldDescriptor& descriptor,
                                                    std::string property_path, bool has_parent_object,
                                                    f32 name_column_width);

}  // namespace array_editor_detail

template <NumericScalar T>
class ArrayEditorBuilder {
 public:
  explicit ArrayEditorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  ArrayEditorBuilder&& with_collection(std::span<const T> elements) && {
    collection_ = elements;
    return std::move(*this);
  }
  ArrayEditorBuilder&& with_environment(std::shared_ptr<EditorEnvironment> environment) && {
    settings_.environment = std::move(environment);
    return std::move(*this);
  }
  ArrayEditorBuilder&& with_definition_container(std::shared_ptr<PropertyEditorDefinitionContainer> container) && {
    settings_.definition_container = std::move(container);
    return std::move(*this);
  }
  ArrayEditorBuilder&& with_layer_index(usize layer_index) && {
    settings_.layer_index = layer_index;
    return std::move(*this);
  }
  ArrayEditorBuilder&& with_generate_property_string_values(bool generate) && {
    settings_.generate_property_string_values = generate;
    return std::move(*this);
  }
  ArrayEditorBuilder&& with_filter(FieldFilter filter) && {
    settings_.filter = std::move(filter);
    return std::move(*this);
  }

  // Builds an element editor per element (layer index + 2) and the editor holding them in a
  // column. Fails, building nothing, when the registry has no definition for T ("Missing
  // property editor of type u8") or an element's definition fails.
  std::expected<Handle<UiNode>, InspectorError> build(BuildContext& ctx, const FieldDescriptor& descriptor,
                                                      std::string property_path, bool has_parent_object,
                                                      f32 name_column_width) && {
    return array_editor_detail::build(std::move(widget_builder_), std::move(settings_),
                                      array_editor_detail::element_type_of<T>,
                                      collection_ ? collection_->data() : nullptr,
                                      collection_ ? collection_->size() : 0, ctx, descriptor,
                                      std::move(property_path), has_parent_object, name_column_width);
  }

 private:
  WidgetBuilder widget_builder_;
  std::optional<std::span<const T>> collection_;
  ArrayEditorSettings settings_;
};

TORVU_EXTERN_WIDGET(ArrayEditor, OwnTypeOnly)

}  // namespace torvu
