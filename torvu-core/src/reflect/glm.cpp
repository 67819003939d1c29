// The one instantiation of the matrix family's and the quaternions' reflectors.
//
// How the aliasing stays defined: "data" views a GLM vector or matrix as its MatrixStorage and
// "0" views a storage as its column array, without a copy. All three are standard-layout values
// of R * C scalars of one type T, column after column, with no padding (checked below). Whole
// values are only ever read or written with memcpy, which may copy any object's bytes, and single
// scalars only through lvalues of T itself (the column array's elements), so every access the
// compiler sees has the scalar's own type.
#include "torvu-core/reflect/glm.hpp"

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

namespace {

constexpr FieldDescriptor kMatrixFieldRef{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "data",
                                          "Data",       "",           "",           false,        false};
constexpr FieldDescriptor kMatrixFieldMut{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "data",
                                          "Data",       "",           "",           false,        false};
constexpr FieldDescriptor kStorageFieldRef{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "0",
                                           "0",          "",           "",           false,        false};
constexpr FieldDescriptor kStorageFieldMut{std::nullopt, std::nullopt, std::nullopt, std::nullopt, "0",
                                           "0",          "",           "",           false,        false};

template <class V>
constexpr bool kIsStorage = false;
template <class T, usize R, usize C>
constexpr bool kIsStorage<MatrixStorage<T, R, C>> = true;

// The column array behind a storage, or behind the storage of a matrix.
template <class Field>
struct ColumnsType {
  using type = Field;
};
template <class T, usize R, usize C>
struct ColumnsType<MatrixStorage<T, R, C>> {
  using type = std::array<std::array<T, R>, C>;
};

template <class V>
constexpr std::string_view field_name() {
  return kIsStorage<V> ? std::string_view("0") : std::string_view("data");
}

template <class V>
const FieldDescriptor& field_descriptor_ref() {
  return kIsStorage<V> ? kStorageFieldRef : kMatrixFieldRef;
}
template <class V>
const FieldDescriptor& field_descriptor_mut() {
  return kIsStorage<V> ? kStorageFieldMut : kMatrixFieldMut;
}

// The field in the value's own memory.
template <class Field, class V>
const Field* field_of(const V& value) {
  return reinterpret_cast<const Field*>(&value);
}
template <class Field, class V>
Field* field_of(V& value) {
  return reinterpret_cast<Field*>(&value);
}

// A new heap value holding a bitwise copy of `source`.
template <class V>
V* copy_to_heap(const V& source) {
  V* out = new V;  // NOLINT(cppcoreguidelines-owning-memory)
  std::memcpy(static_cast<void*>(out), static_cast<const void*>(&source), sizeof(V));
  return out;
}

// Replaces `target` by the boxed value of exactly type V: the previous value comes back in a new
// box, the given box's allocation is released.
template <class V>
SetResult replace_whole(V& target, ReflectBox given) {
  if (given.type_id() != TypeId::of<V>()) return std::unexpected(std::move(given));
  ReflectBox previous(copy_to_heap(target), &reflect_vtable<V>);
  std::memcpy(static_cast<void*>(&target), given.get().data(), sizeof(V));
  return previous;  // `given` is released on return
}

template <class T, glm::length_t L>
void check_vector_layout() {
  using G = glm::vec<L, T, glm::defaultp>;
  using S = MatrixStorage<T, static_cast<usize>(L), 1>;
  static_assert(std::is_standard_layout_v<S> && std::is_trivially_copyable_v<S>);
  static_assert(std::is_trivially_copyable_v<G>);
  static_assert(sizeof(G) == sizeof(S) && alignof(G) == alignof(S) && sizeof(S) == sizeof(T) * L);
  static_assert(offsetof(S, columns) == 0);
}

template <class T, glm::length_t L>
void check_matrix_layout() {
  using G = glm::mat<L, L, T, glm::defaultp>;
  using S = MatrixStorage<T, static_cast<usize>(L), static_cast<usize>(L)>;
  static_assert(std::is_standard_layout_v<S> && std::is_trivially_copyable_v<S>);
  static_assert(std::is_trivially_copyable_v<G>);
  static_assert(sizeof(G) == sizeof(S) && alignof(G) == alignof(S) && sizeof(S) == sizeof(T) * L * L);
  static_assert(sizeof(typename G::col_type) == sizeof(std::array<T, static_cast<usize>(L)>));
}

template <class T>
void check_layouts() {
  check_vector_layout<T, 2>();
  check_vector_layout<T, 3>();
  check_vector_layout<T, 4>();
  check_matrix_layout<T, 2>();
  check_matrix_layout<T, 3>();
  check_matrix_layout<T, 4>();
}

[[maybe_unused]] void check_all_layouts() {
#define TORVU_CHECK_LAYOUT(T) check_layouts<T>();
  TORVU_REFLECT_MATRIX_SCALARS(TORVU_CHECK_LAYOUT)
#undef TORVU_CHECK_LAYOUT
}

}  // namespace

std::span<const TypeId> matrix_derived_types() {
  static const std::vector<TypeId> list;  // function-local static: built once, under a guard
  return list;
}
std::span<const TypeId> storage_derived_types() {
  static const std::vector<TypeId> list;
  return list;
}
std::span<const TypeId> quaternion_derived_types() {
  static const std::vector<TypeId> list;
  return list;
}

// ---- Matrix family -------------------------------------------------------------------------

template <class V, class Field, usize R, usize C>
void MatrixFamilyReflector<V, Field, R, C>::fmt(const V& value, std::string& out, bool alternate) {
  const auto& columns = *field_of<typename ColumnsType<Field>::type>(value);
  std::vector<std::string> texts;
  texts.reserve(C);
  for (const auto& column : columns)
    texts.push_back(glm_column_text(column, static_cast<glm::length_t>(R), alternate));
  out += debug_text::list_text(texts, alternate);
}

template <class V, class Field, usize R, usize C>
std::optional<ReflectBox> MatrixFamilyReflector<V, Field, R, C>::try_clone_box(const V& value) {
  return ReflectBox(copy_to_heap(value), &reflect_vtable<V>);
}

template <class V, class Field, usize R, usize C>
std::span<const TypeId> MatrixFamilyReflector<V, Field, R, C>::query_derived_types(const V&) {
  return kIsStorage<V> ? storage_derived_types() : matrix_derived_types();
}

template <class V, class Field, usize R, usize C>
void MatrixFamilyReflector<V, Field, R, C>::fields_ref(const V& value, FieldsRefCallback f) {
  const FieldRef entry{&field_descriptor_ref<V>(),
                       FieldValueRef(field_of<Field>(value), &reflect_vtable<Field>)};
  f(std::span<const FieldRef>(&entry, 1));
}

template <class V, class Field, usize R, usize C>
void MatrixFamilyReflector<V, Field, R, C>::fields_mut(V& value, FieldsMutCallback f) {
  FieldMut entry{&field_descriptor_mut<V>(), FieldValueMut(field_of<Field>(value), &reflect_vtable<Field>)};
  f(std::span<FieldMut>(&entry, 1));
}

template <class V, class Field, usize R, usize C>
SetResult MatrixFamilyReflector<V, Field, R, C>::set(V& value, ReflectBox given) {
  return replace_whole(value, std::move(given));
}

template <class V, class Field, usize R, usize C>
void MatrixFamilyReflector<V, Field, R, C>::set_field(V& value, std::string_view name, ReflectBox given,
                                                      FunctionRef<void(SetFieldResult)> f) {
  if (name != field_name<V>()) {
    f(std::unexpected(FieldSetError{FieldSetError::MissingField{std::string(name), std::move(given)}}));
    return;
  }
  SetResult result = ReflectMut(field_of<Field>(value), &reflect_vtable<Field>).set(std::move(given));
  if (result) {
    f(std::move(*result));
  } else {
    f(std::unexpected(
        FieldSetError{FieldSetError::WrongValueType{type_name_v<Field>, std::move(result.error())}}));
  }
}

template <class V, class Field, usize R, usize C>
void MatrixFamilyReflector<V, Field, R, C>::field(const V& value, std::string_view name,
                                                  FunctionRef<void(std::optional<ReflectRef>)> f) {
  if (name != field_name<V>()) return f(std::nullopt);
  f(ReflectRef(field_of<Field>(value), &reflect_vtable<Field>));
}

template <class V, class Field, usize R, usize C>
void MatrixFamilyReflector<V, Field, R, C>::field_mut(V& value, std::string_view name,
                                                      FunctionRef<void(std::optional<ReflectMut>)> f) {
  if (name != field_name<V>()) return f(std::nullopt);
  f(ReflectMut(field_of<Field>(value), &reflect_vtable<Field>));
}

// ---- Unit quaternions ----------------------------------------------------------------------

template <class T>
void QuaternionReflector<T>::fmt(const Q& value, std::string& out, bool alternate) {
  const std::string items[4] = {glm_scalar_text(value.x), glm_scalar_text(value.y), glm_scalar_text(value.z),
                                glm_scalar_text(value.w)};
  out += debug_text::list_text(items, alternate);
}

template <class T>
std::optional<ReflectBox> QuaternionReflector<T>::try_clone_box(const Q& value) {
  return ReflectBox(copy_to_heap(value), &reflect_vtable<Q>);
}

template <class T>
std::span<const TypeId> QuaternionReflector<T>::query_derived_types(const Q&) {
  return quaternion_derived_types();
}

template <class T>
SetResult QuaternionReflector<T>::set(Q& value, ReflectBox given) {
  return replace_whole(value, std::move(given));
}

template <class T>
void QuaternionReflector<T>::set_field(Q&, std::string_view name, ReflectBox given,
                                       FunctionRef<void(SetFieldResult)> f) {
  f(std::unexpected(FieldSetError{FieldSetError::MissingField{std::string(name), std::move(given)}}));
}

template <class T>
void QuaternionReflector<T>::field(const Q&, std::string_view,
                                   FunctionRef<void(std::optional<ReflectRef>)> f) {
  f(std::nullopt);
}

template <class T>
void QuaternionReflector<T>::field_mut(Q&, std::string_view, FunctionRef<void(std::optional<ReflectMut>)> f) {
  f(std::nullopt);
}

}  // namespace reflect_detail

#define TORVU_REFLECT_MATRIX_DEFINE(T) TORVU_REFLECT_MATRIX_FAMILY(, T)
TORVU_REFLECT_MATRIX_SCALARS(TORVU_REFLECT_MATRIX_DEFINE)
#undef TORVU_REFLECT_MATRIX_DEFINE

template struct reflect_detail::QuaternionReflector<f32>;
template struct reflect_detail::QuaternionReflector<f64>;

}  // namespace torvu
