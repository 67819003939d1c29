#pragma once

// Editors of values that are exactly one of a fixed, ordered list of alternatives (enumerations,
// with or without data). A field of such a type T is shown as an expander: a drop-down of the
// alternatives' names in its header and, beneath, an `EnumPropertyEditor<T>` holding a nested
// inspector over the current alternative's fields. A pick rebuilds the nested inspector over a
// fresh value of that alternative and becomes one change record; an edit inside it is relayed.
//
// Everything that does not depend on T (building, synchronising, translating, the message
// preview and routing, the saved form) is plain code over `ErasedVariantFunctions`; the
// templates add the cast, the type identity, the name and the UUID. The members are compiled in
// src/inspector/editors/enumeration/members.cpp.
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "torvu-core/reflect/names_table.hpp"
#include "torvu-core/type_list.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/inspector/editors/definition.hpp"
#include "torvu-ui/inspector/editors/enumeration_registration.hpp"
#include "torvu-ui/inspector/value.hpp"

namespace torvu {

class Inspector;
class PropertyEditorDefinitionContainer;
struct EnumDefinitionType;

// The three functions that tell the editors a type's alternatives. They must agree: index i of
// `make_variant` and `variant_index` is the alternative named by entry i of `variant_names`.
template <class T>
struct EnumVariantFunctions {
  // A new value of alternative `index` with its default payload; an index past the list stops.
  T (*make_variant)(usize index);
  usize (*variant_index)(const T& value);
  // A new list of the alternatives' display names, in index order.
  std::vector<std::string> (*variant_names)();
};

// The same functions seen without T, for the code every type shares.
struct ErasedVariantFunctions {
  const void* functions;  // the EnumVariantFunctions<T>
  TypeId value_type;
  inspector::Value (*make_boxed)(const void* functions, usize index);
  usize (*index_of)(const void* functions, const void* value);
  std::vector<std::string> (*names)(const void* functions);

  inspector::Value make(usize index) const { return make_boxed(functions, index); }
  usize index(const void* value) const { return index_of(functions, value); }
  std::vector<std::string> variant_names() const { return names(functions); }
};

// The functions of a reflected enumeration: its names table, made by index.
template <HasNamesTable T>
std::vector<std::string> names_table_names() {
  const auto& names = NamesTable<T>::names;
  return std::vector<std::string>(names.begin(), names.end());
}
template <HasNamesTable T>
constexpr EnumVariantFunctions<T> names_table_functions() {
  return {&NamesTable<T>::make, &NamesTable<T>::index_of, &names_table_names<T>};
}

// The functions of an enumeration's definition: its names table, but where a case's default
// payload is more than its value-initialised form.
template <class T>
EnumVariantFunctions<T> default_variant_functions() {
  return names_table_functions<T>();
}
class StyleProperty;
// "Texture" makes a new embedded texture resource (a default texture, a fresh UUID).
template <>
EnumVariantFunctions<StyleProperty> default_variant_functions<StyleProperty>();

// An editor's functions when no definition made it: T's own, never null ones, where T has them.
// A plain function rather than a member of the editor, so that it is not compiled once a member.
template <class T>
EnumVariantFunctions<T> editor_own_functions() {
  if constexpr (HasNamesTable<T>) {
    return default_variant_functions<T>();
  } else {
    return {};
  }
}

// ---- Messages ----------------------------------------------------------------------------------

struct EnumPropertyEditorMessage {
  // ToWidget: show a new value of this alternative. FromWidget: done (the answer).
  struct Variant {
    usize index = 0;
    friend bool operator==(const Variant&, const Variant&) = default;
  };
  // FromWidget: the nested inspector changed a field of the alternative.
  struct PropertyChanged {
    ::torvu::PropertyChanged changed;
    friend bool operator==(const PropertyChanged&, const PropertyChanged&) = default;
  };
  using Cases = std::variant<Variant, PropertyChanged>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, EnumPropertyEditorMessage>) EnumPropertyEditorMessage(C c)  // NOLINT
      : value(std::move(c)) {}
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const EnumPropertyEditorMessage&, const EnumPropertyEditorMessage&) = default;
  // "Variant(2)", "PropertyChanged(PropertyChanged { ... })"; the alternate form puts the payload
  // on its own indented line.
  std::string debug(bool alternate = false) const;
};

// ---- The editor widget -------------------------------------------------------------------------

// What every editor holds whatever T is, and the code over it.
struct EnumPropertyEditorState {
  // Out of line (editor.cpp): each member's widget copies, moves and destroys its state through
  // these rather than compiling the field-by-field code once per member.
  EnumPropertyEditorState();
  EnumPropertyEditorState(const EnumPropertyEditorState&);
  EnumPropertyEditorState(EnumPropertyEditorState&&) noexcept;
  EnumPropertyEditorState& operator=(const EnumPropertyEditorState&);
  EnumPropertyEditorState& operator=(EnumPropertyEditorState&&) noexcept;
  ~EnumPropertyEditorState();

  // Every editor (of any T) is placed in regions of its own kind (editor.cpp) instead of among the
  // other nodes: an inspector can hold thousands, and every message previewed reads the first
  // line of each, which scattered one to a page cost an address translation miss per editor.
  static void* operator new(std::size_t size);
  static void operator delete(void* block, std::size_t size) noexcept;

  // First in memory, next to the object's vtable pointer: the preview of every message reads it,
  // so one cache line per editor answers a message that is not its list's.
  Handle<UiNode> variant_selector;  // the drop-down in the expander's header (not a descendant)
  Widget widget;  // one child: the nested inspector; previews messages
  Handle<Inspector> inspector;
  // Not reflected, not saved; fixed when built.
  // Null only in an editor not made by its builder: a default registry is made when needed.
  std::shared_ptr<PropertyEditorDefinitionContainer> definition_container;
  std::shared_ptr<EditorEnvironment> environment;
  usize layer_index = 0;  // the nested inspector's
  FieldFilter filter;
  f32 name_column_width = 0.0f;
  bool generate_property_string_values = false;
  bool has_parent_object = false;
  std::string base_path;

  // Turns the drop-down's report of a user's pick into a `Variant` request to the editor.
  void preview_variant_pick(const UserInterface& ui, const UiMessage& message) const;
  // Answers `Variant` requests (rebuilding the nested inspector) and relays the nested
  // inspector's change records.
  void route(UserInterface& ui, const UiMessage& message, const ErasedVariantFunctions& functions) const;
  // What every editor does with a routed message: the widget's reaction, then `route` over the
  // editor's functions (`functions`, an EnumVariantFunctions of the type `type` describes).
  void handle_routed(UserInterface& ui, UiMessage& message, const EnumDefinitionType& type,
                     const void* functions);
  // Region `name` with "Widget", "VariantSelector" and "Inspector"; the hidden fields stay.
  VisitResult visit_fields(std::string_view name, Visitor& visitor);
  // Exchanges the two states (the editor types' tables swap whole editors through it).
  void swap_state(EnumPropertyEditorState& other) noexcept;
  // "EnumPropertyEditor\n": every editor's text, whatever its T.
  std::string debug(bool alternate = false) const;

  // The fields every editor type reflects, listed once: the editor types' tables list them
  // through this one listing (editor.cpp) instead of building their own.
  TORVU_REFLECT(EnumPropertyEditorState, "torvu_ui::inspector::editors::enumeration::EnumPropertyEditorState",
                "torvu-ui", TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(variant_selector).display_name("Variant Selector"),
                TORVU_FIELD(inspector).display_name("Inspector"))
};

namespace enumeration_editors {
inline constexpr std::string_view kEditorDebugText = "EnumPropertyEditor\n";
}  // namespace enumeration_editors

// The editor type's name and type UUID for each edited type: `type_name`
// "torvu_ui::inspector::editors::enumeration::EnumPropertyEditor<{argument}>" and `uuid`, as the
// widget identity table has them.
template <class T>
struct EnumEditorIdentity;

template <class T>
class EnumPropertyEditor final : public ControlOf<EnumPropertyEditor<T>, ComponentQueries::OwnTypeOnly>,
                                 public EnumPropertyEditorState {
 public:
  static constexpr Uuid kTypeUuid = EnumEditorIdentity<T>::uuid;
  using EnumPropertyEditorState::widget;

  // A copy of the definition's functions that built the editor; only `make_variant` is called.
  // An editor made otherwise (a default one) has T's own, never null ones.
  EnumVariantFunctions<T> editor_definition = editor_own_functions<T>();

  EnumPropertyEditor() = default;
  EnumPropertyEditor(EnumPropertyEditorState state, EnumVariantFunctions<T> functions)
      : EnumPropertyEditorState(std::move(state)), editor_definition(functions) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  void preview_message(const UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(EnumPropertyEditor, EnumEditorIdentity<T>::type_name, "torvu-ui", reflect_derived<UiNode>(),
                TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(variant_selector).display_name("Variant Selector"),
                TORVU_FIELD(inspector).display_name("Inspector"))
};

namespace enumeration_editors {

// Where every editor type keeps its state: right after the widget base's table pointer, the one
// thing that base holds (checked where each type's table is made). The editor types' reflection
// tables then share one body over the state's listing (editor.cpp).
inline constexpr usize kEditorStateOffset = sizeof(void*);
// An editor's functions (three pointers, whatever T is) follow its state.
inline constexpr usize kEditorFunctionsOffset = kEditorStateOffset + sizeof(EnumPropertyEditorState);
inline constexpr usize kEditorFunctionsSize = 3 * sizeof(void*);
namespace editor_table {
void fmt(const void* self, std::string& out, bool alternate);
std::span<const TypeId> derived_types(const void* self);
void fields_ref(const void* self, FieldsRefCallback f);
void fields_mut(void* self, FieldsMutCallback f);
void variable_fields_mut(void* self, FieldsMutCallback f);
void field(const void* self, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f);
void field_mut(void* self, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f);
void set_field(void* self, std::string_view name, ReflectBox value, FunctionRef<void(SetFieldResult)> f);
// Swaps the editor of type `type` at `self` with the one `value` holds (if of that type): their
// states and the functions after them, `kEditorFunctionsSize` bytes of pointers.
SetResult set(void* self, ReflectBox value, TypeId type);
}  // namespace editor_table

}  // namespace enumeration_editors

// An editor type's table: what needs T (identity, copy, swap, release) and the shared body.
template <class T>
struct Reflector<EnumPropertyEditor<T>> : RecordReflector<EnumPropertyEditor<T>> {
  struct SharedTable {
    using E = EnumPropertyEditor<T>;
    using R = Reflector<E>;
    static std::optional<ReflectBox> clone(const void* s) { return ReflectBox::make<E>(*static_cast<const E*>(s)); }
    // The previous value goes back in the box that brought the new one.
    static SetResult set(void* s, ReflectBox v) {
      return enumeration_editors::editor_table::set(s, std::move(v), TypeId::of<E>());
    }
    static AnyBox into_any(void* owned) { return AnyBox(owned, TypeId::of<E>(), &reflect_detail::destroy<E>); }

    static constexpr ReflectVTable make() {
      namespace et = enumeration_editors::editor_table;
      static_assert(std::is_swappable_v<E> && ReflectCopyable<E>::value && reflect_detail::copyable<R>());
      // The state follows the base's table pointer (the Itanium layout of a dynamic primary base
      // of that size and a second base aligned no stricter).
      using Base = ControlOf<E, ComponentQueries::OwnTypeOnly>;
      static_assert(std::is_polymorphic_v<Base> && sizeof(Base) == enumeration_editors::kEditorStateOffset &&
                    !std::is_polymorphic_v<EnumPropertyEditorState> &&
                    alignof(EnumPropertyEditorState) <= enumeration_editors::kEditorStateOffset);
      // ...and the functions, the one member, follow the state: the table's set swaps them as bytes.
      constexpr usize kFunctionsSize = enumeration_editors::kEditorFunctionsSize;
      static_assert(std::is_trivially_copyable_v<EnumVariantFunctions<T>> &&
                    sizeof(EnumVariantFunctions<T>) == kFunctionsSize &&
                    sizeof(E) == enumeration_editors::kEditorFunctionsOffset + kFunctionsSize);
      // The state's own table answers the views (none) and what the fields hold; the rest is
      // the editor type's.
      ReflectVTable t = reflect_detail::VTableBuilder<EnumPropertyEditorState>::make();
      t.type_id = TypeId::of<E>();
      t.own_type_name = R::type_name_text;
      t.doc_text = R::doc_text;
      t.assembly_name_text = R::assembly_name_text;
      t.destroy = &reflect_detail::destroy<E>;
      t.fmt = &et::fmt;
      t.try_clone_box = &clone;
      t.query_derived_types = &et::derived_types;
      t.fields_ref = &et::fields_ref;
      t.fields_mut = &et::fields_mut;
      t.variable_fields_mut = &et::variable_fields_mut;
      t.into_any = &into_any;
      t.set = &set;
      t.set_field = &et::set_field;
      t.field = &et::field;
      t.field_mut = &et::field_mut;
      return t;
    }
  };
};

// ---- The builder -------------------------------------------------------------------------------

template <class T>
class EnumPropertyEditorDefinition;

class EnumPropertyEditorBuilder {
 public:
  EnumPropertyEditorBuilder(WidgetBuilder widget_builder, Handle<UiNode> variant_selector)
      : widget_builder_(std::move(widget_builder)), variant_selector_(variant_selector) {}

  EnumPropertyEditorBuilder&& with_definition_container(std::shared_ptr<PropertyEditorDefinitionContainer> c) && {
    definition_container_ = std::move(c);
    return std::move(*this);
  }
  EnumPropertyEditorBuilder&& with_environment(std::shared_ptr<EditorEnvironment> environment) && {
    environment_ = std::move(environment);
    return std::move(*this);
  }
  EnumPropertyEditorBuilder&& with_layer_index(usize layer_index) && {
    layer_index_ = layer_index;
    return std::move(*this);
  }
  EnumPropertyEditorBuilder&& with_filter(FieldFilter filter) && {
    filter_ = std::move(filter);
    return std::move(*this);
  }
  EnumPropertyEditorBuilder&& with_generate_property_string_values(bool value) && {
    generate_property_string_values_ = value;
    return std::move(*this);
  }

  // Builds the nested inspector over `value` (a new default registry when none was given) and the
  // editor around it; returns the editor's handle.
  template <class T>
  Handle<UiNode> build(BuildContext& ctx, const EnumPropertyEditorDefinition<T>& definition, const T& value,
                       f32 name_column_width, std::string_view base_path, bool has_parent_object) &&;

  // The T-independent part: `add` stores the finished editor.
  using AddEditor = Handle<UiNode> (*)(BuildContext& ctx, EnumPropertyEditorState state, const void* functions);
  Handle<UiNode> build_erased(BuildContext& ctx, ReflectRef value, const void* functions, AddEditor add,
                              f32 name_column_width, std::string_view base_path, bool has_parent_object) &&;

 private:
  WidgetBuilder widget_builder_;
  std::shared_ptr<PropertyEditorDefinitionContainer> definition_container_;
  std::shared_ptr<EditorEnvironment> environment_;
  Handle<UiNode> variant_selector_;
  usize layer_index_ = 0;
  FieldFilter filter_;
  bool generate_property_string_values_ = false;
};

// ---- The definition ----------------------------------------------------------------------------

// What a definition needs of its value type T, one constant a type (enumeration_impl.hpp): the
// definitions' virtual members are compiled once, in editor.cpp, over it.
struct EnumDefinitionType {
  TypeId value_type;
  const ReflectVTable* (*value_table)();  // T's own table
  inspector::Value (*make_boxed)(const void* functions, usize index);
  usize (*index_of)(const void* functions, const void* value);
  std::vector<std::string> (*names)(const void* functions);
  EnumPropertyEditorBuilder::AddEditor add_editor;
  TypeId editor_type;  // EnumPropertyEditor<T>'s
};
template <class T>
const EnumDefinitionType& enum_definition_type();

// The part of every definition that does not depend on T. A definition's typed functions follow
// it in memory (checked where each definition type is made).
class EnumPropertyEditorDefinitionCore : public PropertyEditorDefinition {
 public:
  std::string debug() const final;
  TypeId value_type_id() const final;
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const final;
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const final;
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const final;

 protected:
  explicit EnumPropertyEditorDefinitionCore(const EnumDefinitionType& type) : type_(&type) {}

 private:
  ErasedVariantFunctions erased() const;

  const EnumDefinitionType* type_;
};

template <class T>
class EnumPropertyEditorDefinition final : public EnumPropertyEditorDefinitionCore {
 public:
  EnumVariantFunctions<T> functions;

  // An enumeration's definition: its names table.
  EnumPropertyEditorDefinition()
  requires HasNamesTable<T>
      : EnumPropertyEditorDefinition(default_variant_functions<T>()) {}
  explicit EnumPropertyEditorDefinition(EnumVariantFunctions<T> f)
      : EnumPropertyEditorDefinitionCore(enum_definition_type<T>()), functions(f) {
    // Nothing between the shared part and the functions: the shared part finds them right after it.
    static_assert(sizeof(EnumPropertyEditorDefinition) ==
                  sizeof(EnumPropertyEditorDefinitionCore) + sizeof(EnumVariantFunctions<T>));
  }
  // The definition of an optional value, T = std::optional<X>: "None" and "Some"
  // (inspector/editors/enumeration_optional.hpp).
  static EnumPropertyEditorDefinition new_optional()
  requires std::is_same_v<T, std::optional<typename T::value_type>>;
};

namespace enumeration_editors {

// What the definitions share whatever T is.
using AddEditor = EnumPropertyEditorBuilder::AddEditor;
// Each first takes the field as exactly the functions' value type (else the cast error), seen
// through `value_vtable`, the type's own table; the row's editor must be of type `editor_type`.
CreateInstanceResult create_instance(PropertyEditorBuildContext& ctx, const ReflectVTable& value_vtable,
                                     const ErasedVariantFunctions& functions, AddEditor add);
CreateMessageResult create_message(PropertyEditorMessageContext& ctx, const ReflectVTable& value_vtable,
                                   TypeId editor_type, const ErasedVariantFunctions& functions);
std::optional<PropertyChanged> translate_message(const PropertyEditorTranslationContext& ctx,
                                                 const ErasedVariantFunctions& functions);
[[noreturn]] void panic_not_an_enum_editor();
[[noreturn]] void panic_unwrap_err();

}  // namespace enumeration_editors

}  // namespace torvu
