#pragma once

// `ArrayPropertyEditorDefinition<T, N>`: `std::array<T, N>` in the inspector, an open expander row
// around an `ArrayEditor` (array.hpp) with one element editor per element, each the registry's
// editor of T.
//
// A member is a shell over a constant shape (the array's and the element's types, the length and
// the stride); the three operations run once, untyped, in array.cpp. The members of the twelve
// scalars (N = 1 to 16) are instantiated in three units: isize, usize, i8, u8 in array.cpp;
// i16, u16, i32, u32 and i64, u64, f32, f64 in array/. This header reads no widget header.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "torvu-core/reflect/reflector.hpp"
#include "torvu-ui/inspector/editors/definition.hpp"
#include "torvu-ui/numeric/scalar_traits.hpp"

namespace torvu {

class PropertyEditorDefinitionContainer;

namespace array_editor_detail {

// What the untyped builder needs of the element type.
struct ElementType {
  TypeId id;
  std::string_view name;
  const ReflectVTable* vtable;
  usize size;  // the stride between elements
};

template <class T>
inline constexpr ElementType element_type_of{TypeId::of<T>(), ScalarTraits<T>::name, &reflect_vtable<T>, sizeof(T)};

// What the operations need of `std::array<T, N>`.
struct ArrayShape {
  TypeId array_id;
  ElementType element;
  usize length;
};

template <class T, usize N>
inline constexpr ArrayShape array_shape_of{TypeId::of<std::array<T, N>>(), element_type_of<T>, N};

// `layer` + `by`; a nesting depth at the top of its type is a broken invariant, never a wrap.
usize deeper_layer(usize layer, usize by);

// "ArrayPropertyEditorDefinition { phantom: PhantomDataSendSync(PhantomData<u8>) }", or its
// five-line alternate form.
std::string definition_debug(std::string_view element_name, bool alternate);

// The field's value is read as the shape's array type (a cast error builds or sends nothing).
CreateInstanceResult create_instance(const ArrayShape& shape, PropertyEditorBuildContext& ctx);
CreateMessageResult create_message(const ArrayShape& shape, PropertyEditorMessageContext& ctx);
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
  static constexpr const array_editor_detail::ArrayShape& shape = array_editor_detail::array_shape_of<T, N>;

  // "ArrayPropertyEditorDefinition { phantom: PhantomDataSendSync(PhantomData<u8>) }"
  std::string debug() const override { return array_editor_detail::definition_debug(shape.element.name, false); }
  std::string debug(bool alternate) const { return array_editor_detail::definition_debug(shape.element.name, alternate); }
  TypeId value_type_id() const override { return shape.array_id; }
  // An expander row whose content is the array editor.
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    return array_editor_detail::create_instance(shape, ctx);
  }
  // Sends each element editor its sync-only request itself; yields no message.
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override {
    return array_editor_detail::create_message(shape, ctx);
  }
  // An element's edit as CollectionAction::ItemChanged of the field.
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override {
    return array_editor_detail::translate_message(shape.element.id, ctx);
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
