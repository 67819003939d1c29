#pragma once

// The matrix family's reflector bodies, instantiated for a few scalars by each glm_family_*.cpp
// (one unit for all 144 would be the slowest of the library to compile).
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/table_home.hpp"

#include "in_place.hpp"

#include <cstddef>
#include <cstring>
#include <new>

#include <glm/ext/quaternion_double.hpp>
#include <glm/ext/quaternion_float.hpp>
#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace torvu {

namespace reflect_detail {

namespace glm_family {

inline constexpr FieldDescriptor kMatrixFieldRef{
    std::nullopt, std::nullopt, std::nullopt, std::nullopt, "data", "Data", "", "", false, false};
inline constexpr FieldDescriptor kMatrixFieldMut{
    std::nullopt, std::nullopt, std::nullopt, std::nullopt, "data", "Data", "", "", false, false};
inline constexpr FieldDescriptor kStorageFieldRef{
    std::nullopt, std::nullopt, std::nullopt, std::nullopt, "0", "0", "", "", false, false};
inline constexpr FieldDescriptor kStorageFieldMut{
    std::nullopt, std::nullopt, std::nullopt, std::nullopt, "0", "0", "", "", false, false};

template <class V>
constexpr bool kIsStorage = false;
template <class T, usize R, usize C>
constexpr bool kIsStorage<math::MatrixStorage<T, R, C>> = true;

// The column array behind a storage, or behind the storage of a matrix.
template <class Field>
struct ColumnsType {
  using type = Field;
};
template <class T, usize R, usize C>
struct ColumnsType<math::MatrixStorage<T, R, C>> {
  using type = std::array<std::array<T, R>, C>;
};

// A new heap value holding a bitwise copy of `source`.
template <class V>
V* copy_to_heap(const V& source) {
  V* out = new V;  // NOLINT(cppcoreguidelines-owning-memory)
  std::memcpy(static_cast<void*>(out), static_cast<const void*>(&source), sizeof(V));
  return out;
}

// Replaces the `size` bytes at `target`, a value of type `type`, by the boxed value when that is
// exactly of `type`. The previous value goes back in the box that brought the new one, as the
// generic `set` does: the answer needs a box of that type, and making a new one while releasing
// this one would be an allocator round trip for nothing. Defined once, in glm.cpp. The shared
// bodies take the box by reference: each by-value hop would move it once more.
SetResult replace_whole(void* target, ReflectBox&& given, TypeId type, usize size);

}  // namespace glm_family

// ---- Matrix family -------------------------------------------------------------------------
// The bodies are written once over a family member's constants, so the 144 instantiations below
// are one-line forwarders (what keeps this unit cheap to compile).

namespace glm_family {

struct FamilyShape {
  const ReflectVTable* self;   // the member's table (its boxes)
  const ReflectVTable* field;  // the one field's table
  const FieldDescriptor* ref_descriptor;
  const FieldDescriptor* mut_descriptor;
  usize size;
  usize rows;
  usize columns;
  usize scalar_size;
  void (*scalar_text)(const void* scalar, std::string& out);
  void* (*allocate)();  // `new` of the member type
  std::span<const TypeId> (*derived_types)();
};

template <class T>
void scalar_text(const void* scalar, std::string& out) {
  Reflector<T>::fmt(*static_cast<const T*>(scalar), out, false);
}

template <class V>
void* allocate() {
  return new V;  // NOLINT(cppcoreguidelines-owning-memory): adopted by a box at once
}

template <class V, class Field, usize R, usize C>
constexpr FamilyShape family_shape() {
  using Scalar = typename ColumnsType<Field>::type::value_type::value_type;
  return FamilyShape{&reflect_vtable<V>,
                     &reflect_vtable<Field>,
                     kIsStorage<V> ? &kStorageFieldRef : &kMatrixFieldRef,
                     kIsStorage<V> ? &kStorageFieldMut : &kMatrixFieldMut,
                     sizeof(V),
                     R,
                     C,
                     sizeof(Scalar),
                     &scalar_text<Scalar>,
                     &allocate<V>,
                     kIsStorage<V> ? &storage_derived_types : &matrix_derived_types};
}

template <class V, class Field, usize R, usize C>
constexpr FamilyShape kShape = family_shape<V, Field, R, C>();

// Defined once, in glm.cpp.
ReflectBox boxed_copy(const void* value, const FamilyShape& shape);
void family_fmt(const void* value, const FamilyShape& shape, std::string& out, bool alternate);
void family_fields_ref(const void* value, FieldsRefCallback f, const FamilyShape& shape);
void family_fields_mut(void* value, FieldsMutCallback f, const FamilyShape& shape);
void family_set_field(void* value, std::string_view name, ReflectBox&& given,
                      FunctionRef<void(SetFieldResult)> f, const FamilyShape& shape);

}  // namespace glm_family

template <class V, class Field, usize R, usize C>
void MatrixFamilyReflector<V, Field, R, C>::fmt(const V& value, std::string& out, bool alternate) {
  glm_family::family_fmt(&value, glm_family::kShape<V, Field, R, C>, out, alternate);
}

template <class V, class Field, usize R, usize C>
std::optional<ReflectBox> MatrixFamilyReflector<V, Field, R, C>::try_clone_box(const V& value) {
  return glm_family::boxed_copy(&value, glm_family::kShape<V, Field, R, C>);
}

template <class V, class Field, usize R, usize C>
std::span<const TypeId> MatrixFamilyReflector<V, Field, R, C>::query_derived_types(const V&) {
  return glm_family::kShape<V, Field, R, C>.derived_types();
}

template <class V, class Field, usize R, usize C>
void MatrixFamilyReflector<V, Field, R, C>::fields_ref(const V& value, FieldsRefCallback f) {
  glm_family::family_fields_ref(&value, f, glm_family::kShape<V, Field, R, C>);
}

template <class V, class Field, usize R, usize C>
void MatrixFamilyReflector<V, Field, R, C>::fields_mut(V& value, FieldsMutCallback f) {
  glm_family::family_fields_mut(&value, f, glm_family::kShape<V, Field, R, C>);
}

template <class V, class Field, usize R, usize C>
SetResult MatrixFamilyReflector<V, Field, R, C>::set(V& value, ReflectBox&& given) {
  return glm_family::replace_whole(&value, std::move(given), TypeId::of<V>(), sizeof(V));
}

template <class V, class Field, usize R, usize C>
void MatrixFamilyReflector<V, Field, R, C>::set_field(V& value, std::string_view name, ReflectBox&& given,
                                                      FunctionRef<void(SetFieldResult)> f) {
  glm_family::family_set_field(&value, name, std::move(given), f, glm_family::kShape<V, Field, R, C>);
}

// The tables of one scalar's members and storages (glm.hpp declares them made here).
#define TORVU_GLM_TABLE_HOMES(T)                         \
  TORVU_REFLECT_TABLE_HOME(Vector2<T>)                   \
  TORVU_REFLECT_TABLE_HOME(Vector3<T>)                   \
  TORVU_REFLECT_TABLE_HOME(Vector4<T>)                   \
  TORVU_REFLECT_TABLE_HOME(Matrix2<T>)                   \
  TORVU_REFLECT_TABLE_HOME(Matrix3<T>)                   \
  TORVU_REFLECT_TABLE_HOME(Matrix4<T>)                   \
  TORVU_REFLECT_TABLE_HOME(math::MatrixStorage<T, 2, 1>) \
  TORVU_REFLECT_TABLE_HOME(math::MatrixStorage<T, 3, 1>) \
  TORVU_REFLECT_TABLE_HOME(math::MatrixStorage<T, 4, 1>) \
  TORVU_REFLECT_TABLE_HOME(math::MatrixStorage<T, 2, 2>) \
  TORVU_REFLECT_TABLE_HOME(math::MatrixStorage<T, 3, 3>) \
  TORVU_REFLECT_TABLE_HOME(math::MatrixStorage<T, 4, 4>)

// ---- Parts in place ------------------------------------------------------------------------
// "data" and "0" are the value's own bytes (see glm.cpp); a column array's columns and a column's
// scalars are plain array elements. Listed by the units that make these tables anyway (making
// them again in glm.cpp cost it 17 s of compile).

struct InPlaceEntry {
  const ReflectVTable* table;
  InPlaceParts parts;
};

namespace glm_family {

template <class T, usize R, usize C, class V>
void add_in_place_member(std::vector<InPlaceEntry>& out) {
  using Storage = math::MatrixStorage<T, R, C>;
  using Column = std::array<T, R>;
  using Columns = std::array<Column, C>;
  out.push_back({&reflect_vtable<V>, InPlaceParts{.field_name = "data", .field = &reflect_vtable<Storage>}});
  out.push_back({&reflect_vtable<Storage>, InPlaceParts{.field_name = "0", .field = &reflect_vtable<Columns>}});
  out.push_back({&reflect_vtable<Columns>, InPlaceParts{.indexed = true,
                                                        .length = C,
                                                        .stride = sizeof(Column),
                                                        .element = &reflect_vtable<Column>}});
  out.push_back({&reflect_vtable<Column>, InPlaceParts{.indexed = true,
                                                       .length = R,
                                                       .stride = sizeof(T),
                                                       .element = &reflect_vtable<T>}});
}

template <class T>
void add_in_place_family(std::vector<InPlaceEntry>& out) {
  add_in_place_member<T, 2, 1, Vector2<T>>(out);
  add_in_place_member<T, 3, 1, Vector3<T>>(out);
  add_in_place_member<T, 4, 1, Vector4<T>>(out);
  add_in_place_member<T, 2, 2, Matrix2<T>>(out);
  add_in_place_member<T, 3, 3, Matrix3<T>>(out);
  add_in_place_member<T, 4, 4, Matrix4<T>>(out);
}

// One per glm_family_*.cpp, for its scalars.
void add_in_place_a(std::vector<InPlaceEntry>& out);
void add_in_place_b(std::vector<InPlaceEntry>& out);
void add_in_place_c(std::vector<InPlaceEntry>& out);

}  // namespace glm_family

}  // namespace reflect_detail
}  // namespace torvu
