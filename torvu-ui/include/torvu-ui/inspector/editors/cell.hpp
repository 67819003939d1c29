#pragma once

// Fields whose value sits in a `Cell` or a `RefCell` are edited as if they held the value
// itself: each call finds the registry's definition of the inner type and hands it the field
// with the inner value in place of the holder (a copy for a Cell, a shared borrow for a
// RefCell, ended before the call returns). No row, level or record of their own.
//
// The members of the default set are made in src/inspector/editors/cell.cpp.
#include <memory>
#include <string>

#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/cells.hpp"
#include "torvu-ui/inspector/editors/definition.hpp"

namespace torvu {

namespace holder_editors {

// The definition registered for the inner type, or null.
std::shared_ptr<const PropertyEditorDefinition> inner_definition(
    const std::shared_ptr<PropertyEditorDefinitionContainer>& registry, TypeId inner);
InspectorError no_editor();

// The calls into the inner definition with `value` as the field's value.
CreateInstanceResult create_instance(const PropertyEditorDefinition& inner, PropertyEditorBuildContext& ctx,
                                     FieldValueRef value);
CreateMessageResult create_message(const PropertyEditorDefinition& inner, PropertyEditorMessageContext& ctx,
                                   FieldValueRef value);
std::optional<PropertyChanged> translate_message(TypeId inner, PropertyEditorTranslationContext& ctx);

// The held value's table. A member whose value has a large field graph names the table built with
// the inspector's nested records (value_table.hpp) instead of building that graph again.
template <class T>
const ReflectVTable* inner_table() {
  return &reflect_vtable<T>;
}

}  // namespace holder_editors

class FormattedText;
template <>
const ReflectVTable* holder_editors::inner_table<FormattedText>();

// `Cell<T>`, edited by the registry's definition of T over a copy of the held value.
template <class T>
class CellPropertyEditorDefinition final : public PropertyEditorDefinition {
 public:
  std::string debug() const override { return "CellPropertyEditorDefinition\n"; }
  TypeId value_type_id() const override { return TypeId::of<Cell<T>>(); }
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    const auto inner = holder_editors::inner_definition(ctx.definition_container, TypeId::of<T>());
    if (inner == nullptr) return std::unexpected(holder_editors::no_editor());
    const auto cell = ctx.property.template cast_value<Cell<T>>();
    if (!cell) return std::unexpected(InspectorError(cell.error()));
    const T value = (*cell)->get();
    return holder_editors::create_instance(*inner, ctx, FieldValueRef(&value, &reflect_vtable<T>));
  }
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override {
    const auto inner = holder_editors::inner_definition(ctx.definition_container, TypeId::of<T>());
    if (inner == nullptr) return std::unexpected(holder_editors::no_editor());
    const auto cell = ctx.property.template cast_value<Cell<T>>();
    if (!cell) return std::unexpected(InspectorError(cell.error()));
    const T value = (*cell)->get();
    return holder_editors::create_message(*inner, ctx, FieldValueRef(&value, &reflect_vtable<T>));
  }
  // T's own record under the field's name: the action holds a T, not a cell.
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override {
    return holder_editors::translate_message(TypeId::of<T>(), ctx);
  }
};

// `RefCell<T>`, edited by the registry's definition of T over the held value, borrowed shared
// for the call. A cell lent out for writing meanwhile is a broken invariant: the program stops.
template <class T>
class RefCellPropertyEditorDefinition final : public PropertyEditorDefinition {
 public:
  std::string debug() const override { return "RefCellPropertyEditorDefinition\n"; }
  TypeId value_type_id() const override { return TypeId::of<RefCell<T>>(); }
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    const auto inner = holder_editors::inner_definition(ctx.definition_container, TypeId::of<T>());
    if (inner == nullptr) return std::unexpected(holder_editors::no_editor());
    const auto cell = ctx.property.template cast_value<RefCell<T>>();
    if (!cell) return std::unexpected(InspectorError(cell.error()));
    const auto borrow = borrow_of(**cell);
    return holder_editors::create_instance(*inner, ctx, FieldValueRef(&*borrow, holder_editors::inner_table<T>()));
  }
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override {
    const auto inner = holder_editors::inner_definition(ctx.definition_container, TypeId::of<T>());
    if (inner == nullptr) return std::unexpected(holder_editors::no_editor());
    const auto cell = ctx.property.template cast_value<RefCell<T>>();
    if (!cell) return std::unexpected(InspectorError(cell.error()));
    const auto borrow = borrow_of(**cell);
    return holder_editors::create_message(*inner, ctx, FieldValueRef(&*borrow, holder_editors::inner_table<T>()));
  }
  // Never borrows: works while the cell is lent out for writing.
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override {
    return holder_editors::translate_message(TypeId::of<T>(), ctx);
  }

 private:
  static typename RefCell<T>::Ref borrow_of(const RefCell<T>& cell) {
    auto borrow = cell.try_borrow();
    if (!borrow) panic("already mutably borrowed");
    return std::move(*borrow);
  }
};

// Registers the sixteen Cell and the two RefCell definitions of the default set.
void register_cell_editors(PropertyEditorDefinitionContainer& container);

}  // namespace torvu
