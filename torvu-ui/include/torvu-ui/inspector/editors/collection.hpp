#pragma once

// Growable lists in the inspector. A list field is an expander: the field's name and an add
// button in its header, a `CollectionEditor<T>` beneath, one row per element (the element's
// editor, made by the registry's definition of T as if the element were a field named
// "field[i]", beside a remove button). The editor reports additions, removals and every message
// of an element editor (wrapped with the element's index); `VecCollectionPropertyEditorDefinition`
// turns those into change records, and at a refresh either rebuilds every row (the length
// changed) or pushes each element into its editor.
//
// Everything that does not depend on T works over an erased element view (`ElementType` and
// the elements' address and count) and is compiled once, in src/inspector/editors/collection/;
// the templates add the cast, the type identity, the names and the new item. The fifteen
// members are declared in collection_members.hpp and made in collection/members.cpp.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/inspector/editors/definition.hpp"
#include "torvu-ui/inspector/value.hpp"
#include "torvu-ui/inspector/value_table.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/widget_identity.hpp"

namespace torvu {

namespace collection {

// One element's row: what the element's definition built, and the row's remove button.
struct Item {
  PropertyEditorInstance editor_instance;
  Handle<Button> remove;

  friend bool operator==(const Item&, const Item&) = default;
  // Item { editor_instance: Simple { editor: ... }, remove: ... }
  std::string debug(bool alternate = false) const;
  // Region `name` holding "EditorInstance", then the handle "Remove".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(Item, "torvu_ui::inspector::editors::collection::Item", "torvu-ui",
                TORVU_FIELD(editor_instance).display_name("Editor Instance"),
                TORVU_FIELD(remove).display_name("Remove"))
};

}  // namespace collection

struct CollectionEditorMessage {
  // ToWidget, to the collection editor: a whole new set of rows replacing the shown ones.
  struct Items {
    std::vector<collection::Item> items;
    friend bool operator==(const Items&, const Items&) = default;
  };
  // FromWidget: a copy of a message addressed to the editor of element `index`.
  struct ItemChanged {
    usize index = 0;
    UiMessage message;
    friend bool operator==(const ItemChanged&, const ItemChanged&) = default;
  };
  using Cases = std::variant<Items, ItemChanged>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, CollectionEditorMessage>) CollectionEditorMessage(C c)  // NOLINT
      : value(std::move(c)) {}
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const CollectionEditorMessage&, const CollectionEditorMessage&) = default;
  // Items([Item { ... }]), ItemChanged { index: 3, message: ... }
  std::string debug(bool alternate = false) const;
};

namespace collection_detail {

// What the untyped code needs of the element type.
struct ElementType {
  TypeId id;
  std::string_view name;  // the full type name
  const ReflectVTable* vtable;
  usize size;
  inspector::Value (*make_new_item)();  // what the add button proposes
};

// The elements of a list: `count` of them at `data`, `size` bytes apart.
struct Elements {
  const void* data = nullptr;
  usize count = 0;
};

}  // namespace collection_detail

// The value the add button proposes: T's own default, but for the types whose default is not
// the empty value (an interned text is made by interning, a default glm matrix is not zero).
template <class T>
struct CollectionNewItem {
  static T make() { return T{}; }
};

// What every collection editor holds whatever T is, and the code over it.
struct CollectionEditorState {
  // Out of line, so that the units making the typed editors do not each compile the widget's.
  CollectionEditorState();
  CollectionEditorState(const CollectionEditorState&);
  CollectionEditorState(CollectionEditorState&&) noexcept;
  CollectionEditorState& operator=(const CollectionEditorState&);
  CollectionEditorState& operator=(CollectionEditorState&&) noexcept;
  ~CollectionEditorState();

  Widget widget;  // one child: the panel; previews messages
  Handle<Button> add;  // in the expander's header, not a descendant
  std::vector<collection::Item> items;  // item i is element i's row
  Handle<StackPanel> panel;
  // Not reflected, not saved.
  usize layer_index = 0;
  // The row views the last swap linked to the panel: until the UI has processed the links they
  // are not the panel's children, and a second swap before then removes them from here.
  std::vector<Handle<UiNode>> linked_rows;

  // A click on the add button becomes `CollectionAction::Add` with a new item.
  // Takes only the item maker: every previewed message of every list editor passes here.
  void preview(const UserInterface& ui, const UiMessage& message, inspector::Value (*make_new_item)()) const;
  // Remove clicks, the `Items` swap, and element editors' messages wrapped in `ItemChanged`.
  void route(UserInterface& ui, const UiMessage& message);
  // Region `name` with "Widget", "Add", "Items" and "Panel".
  VisitResult visit_fields(std::string_view name, Visitor& visitor);
  // CollectionEditor { widget: ..., add: ..., items: [...], panel: ..., layer_index: 0, phantom: PhantomData<T> }
  std::string debug_text(std::string_view element_type_name, bool alternate) const;
};

// The tables of the fields every CollectionEditor<T> shares, made once in the editor's unit.
namespace reflect_detail {
extern template const ReflectVTable* field_vtable_of<Widget>();
extern template const ReflectVTable* field_vtable_of<Handle<Button>>();
extern template const ReflectVTable* field_vtable_of<std::vector<collection::Item>>();
extern template const ReflectVTable* field_vtable_of<Handle<StackPanel>>();
}  // namespace reflect_detail

template <class T>
class CollectionEditor final : public ControlOf<CollectionEditor<T>, ComponentQueries::OwnTypeOnly>,
                               public CollectionEditorState {
 public:
  static constexpr Uuid kTypeUuid =
      generic_widget_type_uuid<"torvu_ui::inspector::editors::collection::CollectionEditor", T>;
  using CollectionEditorState::widget;

  CollectionEditor() = default;
  explicit CollectionEditor(CollectionEditorState state) : CollectionEditorState(std::move(state)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  void preview_message(const UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override { return visit_fields(name, visitor); }
  std::string debug(bool alternate = false) const { return debug_text(type_name_v<T>, alternate); }

  TORVU_REFLECT(CollectionEditor, (generic_type_name_v<"torvu_ui::inspector::editors::collection::CollectionEditor", T>),
                "torvu-ui", reflect_derived<UiNode>(), TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(add).display_name("Add"), TORVU_FIELD(items).display_name("Items"),
                TORVU_FIELD(panel).display_name("Panel"))
};

// The settings of a collection editor that do not depend on the element type.
struct CollectionEditorSettings {
  std::shared_ptr<EditorEnvironment> environment{};
  std::shared_ptr<PropertyEditorDefinitionContainer> definition_container{};  // none: a default set
  Handle<Button> add{};
  usize layer_index = 0;
  FieldFilter filter{};
  bool generate_property_string_values = false;
  bool fixed_collection = false;
};

namespace collection_detail {

// Makes the finished CollectionEditor<T> from the untyped state.
using AddEditor = Handle<UiNode> (*)(BuildContext& ctx, CollectionEditorState state);

template <class T>
inspector::Value make_new_item() {
  return inspector::Value::of(CollectionNewItem<T>::make());
}
template <class T>
ElementType element_type_of() {
  return ElementType{TypeId::of<T>(), type_name_v<T>, inspector::value_table<T>(), sizeof(T), &make_new_item<T>};
}
template <class T>
Elements elements_of(std::span<const T> list) {
  return Elements{list.data(), list.size()};
}
// Defined in collection_members.hpp.
template <class T>
Handle<UiNode> add_editor(BuildContext& ctx, CollectionEditorState state);

// The settings that element rows are built with.
struct ItemSettings {
  std::shared_ptr<EditorEnvironment> environment{};
  std::shared_ptr<PropertyEditorDefinitionContainer> definition_container{};
  usize layer_index = 0;
  bool generate_property_string_values = false;
  FieldFilter filter{};
  bool fixed_collection = false;
  f32 name_column_width = 0.0f;
  bool has_parent_object = false;
};

// One row per element: the element editor (its context at `settings.layer_index` + 1) and a
// remove button. A missing definition for the element type fails with "Missing property editor
// of type {name}", a failing element editor with its error; either way every widget the call
// made is queued for removal before the error returns.
std::expected<std::vector<collection::Item>, InspectorError> create_items(const ElementType& type, Elements elements,
                                                                          const ItemSettings& settings,
                                                                          const FieldDescriptor& descriptor,
                                                                          BuildContext& ctx,
                                                                          std::string_view base_path);
// A two-column grid per item: the row root, then its remove button.
std::vector<Handle<UiNode>> create_item_views(std::span<const collection::Item> items, BuildContext& ctx);

std::expected<Handle<UiNode>, InspectorError> build(WidgetBuilder widget, CollectionEditorSettings settings,
                                                    const ElementType& type, std::optional<Elements> elements,
                                                    AddEditor add_editor, BuildContext& ctx,
                                                    const FieldDescriptor& descriptor, f32 name_column_width,
                                                    std::string base_path, bool has_parent_object);

// The elements of a list field's value, a std::vector of the element type.
using ListElements = Elements (*)(const void* list);
template <class T>
Elements list_elements(const void* list) {
  const std::vector<T>& typed = *static_cast<const std::vector<T>*>(list);
  return Elements{typed.data(), typed.size()};
}

// The list definitions' work, over a field that must be exactly a `list_type` (else the cast
// error). `editor` is the row's editor as a CollectionEditor of T, or null.
CreateInstanceResult create_instance(const ElementType& type, TypeId list_type, ListElements elements,
                                     AddEditor add_editor, PropertyEditorBuildContext& ctx);
CreateMessageResult create_message(const ElementType& type, const CollectionEditorState* editor, TypeId list_type,
                                   ListElements elements, PropertyEditorMessageContext& ctx);
// "VecCollectionPropertyEditorDefinition { phantom: PhantomData<{element type name}> }"
std::string definition_debug(std::string_view element_type_name);
std::optional<PropertyChanged> translate_message(TypeId element_type, PropertyEditorTranslationContext& ctx);

}  // namespace collection_detail

template <class T>
void CollectionEditor<T>::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  route(ui, message);
}

template <class T>
void CollectionEditor<T>::preview_message(const UserInterface& ui, UiMessage& message) {
  preview(ui, message, &collection_detail::make_new_item<T>);
}

template <class T>
class CollectionEditorBuilder {
 public:
  explicit CollectionEditorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  CollectionEditorBuilder&& with_collection(std::span<const T> elements) && {
    collection_ = elements;
    return std::move(*this);
  }
  CollectionEditorBuilder&& with_environment(std::shared_ptr<EditorEnvironment> environment) && {
    settings_.environment = std::move(environment);
    return std::move(*this);
  }
  CollectionEditorBuilder&& with_definition_container(std::shared_ptr<PropertyEditorDefinitionContainer> c) && {
    settings_.definition_container = std::move(c);
    return std::move(*this);
  }
  CollectionEditorBuilder&& with_add(Handle<Button> add) && {
    settings_.add = add;
    return std::move(*this);
  }
  CollectionEditorBuilder&& with_layer_index(usize layer_index) && {
    settings_.layer_index = layer_index;
    return std::move(*this);
  }
  CollectionEditorBuilder&& with_filter(FieldFilter filter) && {
    settings_.filter = std::move(filter);
    return std::move(*this);
  }
  CollectionEditorBuilder&& with_generate_property_string_values(bool generate) && {
    settings_.generate_property_string_values = generate;
    return std::move(*this);
  }
  CollectionEditorBuilder&& with_fixed_collection(bool fixed) && {
    settings_.fixed_collection = fixed;
    return std::move(*this);
  }

  // Rows at layer index + 1 (their element editors at + 2); a failing row fails the build and
  // leaves none of the widgets it made behind.
  std::expected<Handle<UiNode>, InspectorError> build(BuildContext& ctx, const FieldDescriptor& descriptor,
                                                      f32 name_column_width, std::string base_path,
                                                      bool has_parent_object) && {
    std::optional<collection_detail::Elements> elements;
    if (collection_) elements = collection_detail::elements_of(*collection_);
    return collection_detail::build(std::move(widget_builder_), std::move(settings_),
                                    collection_detail::element_type_of<T>(), elements,
                                    &collection_detail::add_editor<T>, ctx, descriptor, name_column_width,
                                    std::move(base_path), has_parent_object);
  }

 private:
  WidgetBuilder widget_builder_;
  std::optional<std::span<const T>> collection_;
  CollectionEditorSettings settings_;
};

// `std::vector<T>` edited row by row by the registry's definition of T.
template <class T>
class VecCollectionPropertyEditorDefinition final : public PropertyEditorDefinition {
 public:
  // "VecCollectionPropertyEditorDefinition { phantom: PhantomData<torvu_ui::brush::GradientPoint> }"
  std::string debug() const override { return collection_detail::definition_debug(type_name_v<T>); }
  TypeId value_type_id() const override { return TypeId::of<std::vector<T>>(); }
  // An expander: the name and the add button in its header, the collection editor beneath.
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    return collection_detail::create_instance(collection_detail::element_type_of<T>(), TypeId::of<std::vector<T>>(),
                                              &collection_detail::list_elements<T>,
                                              &collection_detail::add_editor<T>, ctx);
  }
  // A length change: the `Items` message with new rows. Otherwise each element editor's own
  // request, queued sync-only, and no message.
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override;
  // Add, Remove, or an element's change as ItemChanged, under the list's own name.
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override {
    return collection_detail::translate_message(TypeId::of<T>(), ctx);
  }
};

// Registers the fifteen list definitions and the eighteen holder definitions.
void register_collection_editors(PropertyEditorDefinitionContainer& container);

}  // namespace torvu
