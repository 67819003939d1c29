#pragma once

// The definitions of the enumeration editors' typed members. Include it only where members are
// instantiated: src/inspector/editors/enumeration/members.cpp for the thirteen enumerations, a
// test for its probe types.
#include <memory>

#include "torvu-core/type_list.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/enumeration.hpp"
#include "torvu-ui/inspector/editors/ui_access.hpp"
#include "torvu-ui/inspector/mod.hpp"

namespace torvu {

namespace enumeration_members {

template <class T>
const EnumVariantFunctions<T>& typed(const void* functions) {
  return *static_cast<const EnumVariantFunctions<T>*>(functions);
}
template <class T>
inspector::Value make_boxed(const void* functions, usize index) {
  return inspector::Value::of(typed<T>(functions).make_variant(index));
}
template <class T>
usize index_of(const void* functions, const void* value) {
  return typed<T>(functions).variant_index(*static_cast<const T*>(value));
}
template <class T>
std::vector<std::string> names(const void* functions) {
  return typed<T>(functions).variant_names();
}
template <class T>
Handle<UiNode> add_editor(BuildContext& ctx, EnumPropertyEditorState state, const void* functions) {
  // Not make_unique: that would be one more function compiled for every member.
  return inspector_ui::add_control(
      ctx, std::unique_ptr<Control>(new EnumPropertyEditor<T>(std::move(state), typed<T>(functions))));
}

// One definition of a registry's block: an enumeration's own, or an optional value's.
template <class T>
struct DefinitionSlot {
  static EnumPropertyEditorDefinition<T> made() {
    if constexpr (HasNamesTable<T>) {
      return EnumPropertyEditorDefinition<T>();
    } else {
      return EnumPropertyEditorDefinition<T>::new_optional();
    }
  }
  EnumPropertyEditorDefinition<T> definition = made();
};
template <class... Ts>
struct DefinitionBlock : DefinitionSlot<Ts>... {};

// A registry's definitions of one family are made in one allocation; each entry shares its owner.
template <class... Ts>
void register_block(PropertyEditorDefinitionContainer& container, TypeList<Ts...>) {
  const auto block = std::make_shared<const DefinitionBlock<Ts...>>();
  std::shared_ptr<const PropertyEditorDefinition> definitions[] = {std::shared_ptr<const PropertyEditorDefinition>(
      block, &static_cast<const DefinitionSlot<Ts>&>(*block).definition)...};
  container.insert_shared_all(definitions);
}

}  // namespace enumeration_members

template <class T>
const ReflectVTable* own_value_table() {
  return &reflect_vtable<T>;
}

// The edited type's table. A member whose table the value family or the type's own unit already
// makes (value_table.hpp) names that table instead of building it again.
template <class T>
struct EnumValueTable {
  static constexpr const ReflectVTable* (*source)() = &own_value_table<T>;
  static const ReflectVTable& get() { return *source(); }
};

// ---- The editor widget -------------------------------------------------------------------------

template <class T>
void EnumPropertyEditor<T>::handle_routed_message(UserInterface& ui, UiMessage& message) {
  handle_routed(ui, message, enum_definition_type<T>(), &editor_definition);
}

template <class T>
void EnumPropertyEditor<T>::preview_message(const UserInterface& ui, UiMessage& message) {
  // Nearly every previewed message is for another widget than the drop-down: answered here by
  // the index alone (generations mostly agree, so testing them first costs a compare more at any
  // level of optimisation), without a further call; the whole handle is checked in the call.
  if (message.destination().index() != variant_selector.index()) return;
  preview_variant_pick(ui, message);
}

template <class T>
VisitResult EnumPropertyEditor<T>::visit(std::string_view name, Visitor& visitor) {
  return visit_fields(name, visitor);
}

// ---- The builder -------------------------------------------------------------------------------

template <class T>
Handle<UiNode> EnumPropertyEditorBuilder::build(BuildContext& ctx, const EnumPropertyEditorDefinition<T>& definition,
                                                const T& value, f32 name_column_width, std::string_view base_path,
                                                bool has_parent_object) && {
  return std::move(*this).build_erased(ctx, ReflectRef(&value, EnumValueTable<T>::source()),
                                       &definition.functions,
                                       &enumeration_members::add_editor<T>, name_column_width, base_path,
                                       has_parent_object);
}

// ---- The definition ----------------------------------------------------------------------------

template <class T>
const EnumDefinitionType& enum_definition_type() {
  static constexpr EnumDefinitionType kType{TypeId::of<T>(),
                                            EnumValueTable<T>::source,
                                            &enumeration_members::make_boxed<T>,
                                            &enumeration_members::index_of<T>,
                                            &enumeration_members::names<T>,
                                            &enumeration_members::add_editor<T>,
                                            TypeId::of<EnumPropertyEditor<T>>()};
  return kType;
}

}  // namespace torvu
