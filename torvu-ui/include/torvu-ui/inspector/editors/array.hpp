#pragma once

// Fixed-size arrays in the inspector: `ArrayEditor` shows one element editor per element, each
// built through the registry by the definition of the element type as if the element were a
// field of its own named "field[i]", and wraps every message addressed to an element editor in
// `ArrayEditorMessage::ItemChanged` with the element's index. `ArrayPropertyEditorDefinition<T, N>`
// edits `std::array<T, N>` with it inside a collapsible row.
//
// Everything that does not depend on T or N is compiled once, in array.cpp; the typed members
// only name the element type and length. The instances for the twelve scalars (N = 1 to 16) are
// made in three units: isize, usize, i8, u8 in array.cpp; i16, u16, i32, u32 and i64, u64, f32,
// f64 in array/.
#include <array>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "torvu-core/reflect/reflector.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/inspector/editors/default_editors.hpp"
#include "torvu-ui/inspector/editors/definition.hpp"
#include "torvu-ui/numeric/scalar_traits.hpp"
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
  std::shared_ptr<InspectorEnvironment> environment{};
  std::shared_ptr<PropertyEditorDefinitionContainer> definition_container{};  // none: a default set
  usize layer_index = 0;
  bool generate_property_string_values = false;
  PropertyFilter filter{};
};

namespace array_editor_detail {

// What the untyped builder needs of the element type.
struct ElementType {
  TypeId id;
  std::string_view name;
  const ReflectVTable* vtable;
  usize size;
};

template <class T>
inline constexpr ElementType element_type_of{TypeId::of<T>(), ScalarTraits<T>::name, &reflect_vtable<T>, sizeof(T)};

// `layer` + `by`; a nesting depth at the top of its type is a broken invariant, never a wrap.
usize deeper_layer(usize layer, usize by);

// "ArrayPropertyEditorDefinition { phantom: PhantomDataSendSync(PhantomData<u8>) }", or its
// five-line alternate form.
std::string definition_debug(std::string_view element_name, bool alternate);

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
  ArrayEditorBuilder&& with_environment(std::shared_ptr<InspectorEnvironment> environment) && {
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
  ArrayEditorBuilder&& with_filter(PropertyFilter filter) && {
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

namespace array_editor_detail {

CreateInstanceResult create_instance(const ElementType& type, const void* elements, usize count,
                                     PropertyEditorBuildContext& ctx);
// `elements` is the field's value as the array, or why it is not one.
CreateMessageResult create_message(const ElementType& type, std::expected<const void*, CastError> elements,
                                   usize count, PropertyEditorMessageContext& ctx);
std::optional<PropertyChanged> translate_message(TypeId element_type, PropertyEditorTranslationContext& ctx);

// The members of i16, u16, i32, u32 and of i64, u64, f32, f64, N = 1 to 16 in turn
// (`register_wide_array_editors` calls both).
void register_int16_int32(PropertyEditorDefinitionContainer& container);
void register_int64_float(PropertyEditorDefinitionContainer& container);

}  // namespace array_editor_detail

// `std::array<T, N>` edited element by element by the registry's definition of T.
template <NumericScalar T, usize N>
requires(N >= 1 && N <= 16)
class ArrayPropertyEditorDefinition final : public PropertyEditorDefinition {
 public:
  // "ArrayPropertyEditorDefinition { phantom: PhantomDataSendSync(PhantomData<u8>) }"
  std::string debug() const override { return debug(false); }
  std::string debug(bool alternate) const {
    return array_editor_detail::definition_debug(ScalarTraits<T>::name, alternate);
  }
  TypeId value_type_id() const override { return TypeId::of<std::array<T, N>>(); }
  // An expander row whose content is the array editor.
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    const auto value = ctx.property.template cast_value<std::array<T, N>>();
    if (!value) return std::unexpected(InspectorError(value.error()));
    return array_editor_detail::create_instance(array_editor_detail::element_type_of<T>, (*value)->data(), N, ctx);
  }
  // Sends each element editor its sync-only request itself; yields no message.
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override {
    const auto value = ctx.property.template cast_value<std::array<T, N>>();
    std::expected<const void*, CastError> elements =
        value ? std::expected<const void*, CastError>((*value)->data()) : std::unexpected(value.error());
    return array_editor_detail::create_message(array_editor_detail::element_type_of<T>, std::move(elements), N, ctx);
  }
  // An element's edit as CollectionAction::ItemChanged of the field.
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override {
    return array_editor_detail::translate_message(TypeId::of<T>(), ctx);
  }
};

// The lengths of every element type's members, for their explicit instantiations.
#define TORVU_ARRAY_EDITOR_LENGTHS(MEMBER, T)                                                                \
  MEMBER(T, 1) MEMBER(T, 2) MEMBER(T, 3) MEMBER(T, 4) MEMBER(T, 5) MEMBER(T, 6) MEMBER(T, 7) MEMBER(T, 8) \
  MEMBER(T, 9) MEMBER(T, 10) MEMBER(T, 11) MEMBER(T, 12) MEMBER(T, 13) MEMBER(T, 14) MEMBER(T, 15) MEMBER(T, 16)
#define TORVU_ARRAY_EDITOR_EXTERN(T, N) extern template class ArrayPropertyEditorDefinition<T, N>;
#define TORVU_ARRAY_EDITOR_INSTANCE(T, N) template class ArrayPropertyEditorDefinition<T, N>;

TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_EXTERN, isize)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_EXTERN, usize)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_EXTERN, i8)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_EXTERN, u8)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_EXTERN, i16)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_EXTERN, u16)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_EXTERN, i32)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_EXTERN, u32)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_EXTERN, i64)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_EXTERN, u64)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_EXTERN, f32)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_EXTERN, f64)

}  // namespace torvu
