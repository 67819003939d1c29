#pragma once

// Reflection of GLM vectors, square matrices and unit quaternions.
//
// A `Vector2..4<T>` or `Matrix2..4<T>` over one of the twelve numeric scalars reflects one field,
// "data": its `math::MatrixStorage<T, R, C>`, which reflects one field, "0": the column array
// `std::array<std::array<T, R>, C>`, an array of columns, each an array of scalars. So "data.0[c][r]"
// is the scalar at row r, column c. Both views are the GLM value's own memory (see glm.cpp for why
// that stays defined). `set` and `set_field` take only exactly the target's type.
//
// A `UnitQuaternion<f32>` or `<f64>` is a whole value without fields. Other GLM shapes (1-vectors,
// non-square matrices, other scalars) stay opaque: their own name, copies and `set` only.
//
// The reflectors of the 144 matrix-family types and the two quaternions are instantiated once, in
// glm.cpp; this header only declares them, so that it stays cheap to include.
//
// Debug texts: a vector or matrix as its columns, each a bracketed list of its scalars
// ([[1.0, 2.0, 3.0]] for a 3-vector), a quaternion as its four stored components i, j, k, w.
#include <array>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <glm/fwd.hpp>

#include "torvu-core/reflect/array.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/scalars.hpp"

namespace torvu {

template <class T>
using Vector2 = glm::vec<2, T, glm::defaultp>;
template <class T>
using Vector3 = glm::vec<3, T, glm::defaultp>;
template <class T>
using Vector4 = glm::vec<4, T, glm::defaultp>;
template <class T>
using Matrix2 = glm::mat<2, 2, T, glm::defaultp>;
template <class T>
using Matrix3 = glm::mat<3, 3, T, glm::defaultp>;
template <class T>
using Matrix4 = glm::mat<4, 4, T, glm::defaultp>;
template <class T>
using UnitQuaternion = glm::qua<T, glm::defaultp>;

// The scalars of a vector or matrix of R rows and C columns, column after column: the same bytes
// as the GLM value (checked in glm.cpp). In `math` as its type name says: the renderer has a
// `MatrixStorage` of its own.
namespace math {
template <class T, usize R, usize C>
struct MatrixStorage {
  std::array<std::array<T, R>, C> columns;

  friend bool operator==(const MatrixStorage&, const MatrixStorage&) = default;
};
}  // namespace math

namespace reflect_detail {

template <class T>
concept MatrixScalar =
    std::is_same_v<T, i8> || std::is_same_v<T, u8> || std::is_same_v<T, i16> || std::is_same_v<T, u16> ||
    std::is_same_v<T, i32> || std::is_same_v<T, u32> || std::is_same_v<T, i64> || std::is_same_v<T, u64> ||
    std::is_same_v<T, isize> || std::is_same_v<T, usize> || std::is_same_v<T, f32> || std::is_same_v<T, f64>;

template <glm::length_t L>
concept MatrixDim = L >= 2 && L <= 4;

// The name of a dimension argument: "torvu_core::math::Dim<3>".
template <usize N>
struct MathDim {};
template <usize N>
struct TypeNamePart<MathDim<N>> {
  static constexpr std::string_view text =
      generic_type_name_v<"torvu_core::math::Dim", std::integral_constant<usize, N>>;
};

template <class T, usize R, usize C>
inline constexpr std::string_view storage_type_name =
    generic_type_name_v<"torvu_core::math::MatrixStorage", T, std::integral_constant<usize, R>,
                        std::integral_constant<usize, C>>;

template <class T, usize R, usize C>
inline constexpr std::string_view matrix_type_name =
    generic_type_name_v<"torvu_core::math::Matrix", T, MathDim<R>, MathDim<C>, math::MatrixStorage<T, R, C>>;

template <class T>
std::string glm_scalar_text(T value) {
  std::string out;
  Reflector<T>::fmt(value, out, false);
  return out;
}

template <class Column>
std::string glm_column_text(const Column& column, glm::length_t rows, bool alternate) {
  std::vector<std::string> items;
  items.reserve(static_cast<usize>(rows));
  for (glm::length_t r = 0; r < rows; ++r) items.push_back(glm_scalar_text(column[r]));
  return debug_text::list_text(items, alternate);
}

// The one derived-type list of every matrix, of every storage and of both quaternions: empty,
// built once.
std::span<const TypeId> matrix_derived_types();
std::span<const TypeId> storage_derived_types();
std::span<const TypeId> quaternion_derived_types();

// A storage's one field is its column array ("0"); a vector's or matrix's is its storage ("data").
template <class Field>
inline constexpr bool kIsColumnArray = false;
template <class T, usize R, usize C>
inline constexpr bool kIsColumnArray<std::array<std::array<T, R>, C>> = true;

// The one operation body of the matrix family: a value `V` of R x C scalars T whose one field
// `field_name` is a `Field` held in V's own memory. Defined in src/reflect/glm_family.hpp, except
// the by-name reads: a path or an editor descends "data", "0" on every read, so they are a
// comparison and the callback, inlined into the operation table.
template <class V, class Field, usize R, usize C>
struct MatrixFamilyReflector : ReflectorDefaults {
  static constexpr bool holds_no_variables = true;
  static constexpr std::string_view field_name = kIsColumnArray<Field> ? "0" : "data";

  static void fmt(const V& value, std::string& out, bool alternate);
  static std::optional<ReflectBox> try_clone_box(const V& value);
  static std::span<const TypeId> query_derived_types(const V& value);
  static void fields_ref(const V& value, FieldsRefCallback f);
  static void fields_mut(V& value, FieldsMutCallback f);
  // The box by reference: the operation table's slot owns it, and each by-value hop moves it again.
  static SetResult set(V& value, ReflectBox&& given);
  static void set_field(V& value, std::string_view name, ReflectBox&& given,
                        FunctionRef<void(SetFieldResult)> f);
  // Compared with the length known here, so no call to memcmp is made.
  static bool is_field_name(std::string_view name) {
    return name.size() == field_name.size() &&
           std::memcmp(name.data(), field_name.data(), field_name.size()) == 0;
  }
  static void field(const V& value, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f) {
    if (!is_field_name(name)) return f(std::nullopt);
    f(ReflectRef(static_cast<const void*>(&value), &reflect_vtable<Field>));
  }
  static void field_mut(V& value, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f) {
    if (!is_field_name(name)) return f(std::nullopt);
    f(ReflectMut(static_cast<void*>(&value), &reflect_vtable<Field>));
  }
};

// The operation body of both unit quaternions. Defined in glm.cpp.
template <class T>
struct QuaternionReflector : ReflectorDefaults {
  using Q = glm::qua<T, glm::defaultp>;
  static constexpr bool holds_no_variables = true;
  static void fmt(const Q& value, std::string& out, bool alternate);
  static std::optional<ReflectBox> try_clone_box(const Q& value);
  static std::span<const TypeId> query_derived_types(const Q& value);
  static SetResult set(Q& value, ReflectBox given);
  static void set_field(Q& value, std::string_view name, ReflectBox given,
                        FunctionRef<void(SetFieldResult)> f);
  static void field(const Q& value, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f);
  static void field_mut(Q& value, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f);
};

// "torvu_core::math::Quaternion<f32>", the argument of the unit wrapper's name.
template <class T>
struct MathQuaternion {};
template <class T>
struct TypeNamePart<MathQuaternion<T>> {
  static constexpr std::string_view text = generic_type_name_v<"torvu_core::math::Quaternion", T>;
};

}  // namespace reflect_detail

template <class T, usize R, usize C>
requires reflect_detail::MatrixScalar<T>
struct Reflector<math::MatrixStorage<T, R, C>>
    : reflect_detail::MatrixFamilyReflector<math::MatrixStorage<T, R, C>, std::array<std::array<T, R>, C>, R,
                                            C> {
  static constexpr std::string_view type_name_text = reflect_detail::storage_type_name<T, R, C>;
};

template <glm::length_t L, class T>
requires reflect_detail::MatrixScalar<T> && reflect_detail::MatrixDim<L>
struct Reflector<glm::vec<L, T, glm::defaultp>>
    : reflect_detail::MatrixFamilyReflector<glm::vec<L, T, glm::defaultp>, math::MatrixStorage<T, L, 1>, L,
                                            1> {
  static constexpr std::string_view type_name_text = reflect_detail::matrix_type_name<T, L, 1>;
};

template <glm::length_t L, class T>
requires reflect_detail::MatrixScalar<T> && reflect_detail::MatrixDim<L>
struct Reflector<glm::mat<L, L, T, glm::defaultp>>
    : reflect_detail::MatrixFamilyReflector<glm::mat<L, L, T, glm::defaultp>, math::MatrixStorage<T, L, L>, L,
                                            L> {
  static constexpr std::string_view type_name_text = reflect_detail::matrix_type_name<T, L, L>;
};

// Unit quaternions: whole values, no field, every name refused.
template <class T>
requires std::is_same_v<T, f32> || std::is_same_v<T, f64>
struct Reflector<glm::qua<T, glm::defaultp>> : reflect_detail::QuaternionReflector<T> {
  static constexpr std::string_view type_name_text =
      generic_type_name_v<"torvu_core::math::Unit", reflect_detail::MathQuaternion<T>>;
};

// ---- Opaque shapes -------------------------------------------------------------------------

template <glm::length_t L, class T, glm::qualifier Q>
requires reflect_detail::ReflectScalar<T> &&
    (!(reflect_detail::MatrixScalar<T> && reflect_detail::MatrixDim<L> &&
       Q == glm::defaultp)) struct Reflector<glm::vec<L, T, Q>> : OpaqueReflector {
  static constexpr std::string_view type_name_text =
      generic_type_name_v<"glm::vec", std::integral_constant<usize, static_cast<usize>(L)>, T>;

  static void fmt(const glm::vec<L, T, Q>& value, std::string& out, bool alternate) {
    const std::string column = reflect_detail::glm_column_text(value, L, alternate);
    out += debug_text::list_text(std::span<const std::string>(&column, 1), alternate);
  }
};

template <glm::length_t C, glm::length_t R, class T, glm::qualifier Q>
requires reflect_detail::ReflectScalar<T> &&
    (!(reflect_detail::MatrixScalar<T> && reflect_detail::MatrixDim<C> && C == R &&
       Q == glm::defaultp)) struct Reflector<glm::mat<C, R, T, Q>> : OpaqueReflector {
  static constexpr std::string_view type_name_text =
      generic_type_name_v<"glm::mat", std::integral_constant<usize, static_cast<usize>(C)>,
                          std::integral_constant<usize, static_cast<usize>(R)>, T>;

  static void fmt(const glm::mat<C, R, T, Q>& value, std::string& out, bool alternate) {
    std::vector<std::string> columns;
    columns.reserve(static_cast<usize>(C));
    for (glm::length_t c = 0; c < C; ++c)
      columns.push_back(reflect_detail::glm_column_text(value[c], R, alternate));
    out += debug_text::list_text(columns, alternate);
  }
};

// ---- Instantiated once, in glm.cpp ----------------------------------------------------------

#define TORVU_REFLECT_MATRIX_SCALARS(X) \
  X(i8) X(u8) X(i16) X(u16) X(i32) X(u32) X(i64) X(u64) X(isize) X(usize) X(f32) X(f64)

#define TORVU_REFLECT_MATRIX_FAMILY(EXTERN, T)                                                              \
  EXTERN template struct reflect_detail::MatrixFamilyReflector<Vector2<T>, math::MatrixStorage<T, 2, 1>, 2, \
                                                               1>;                                          \
  EXTERN template struct reflect_detail::MatrixFamilyReflector<Vector3<T>, math::MatrixStorage<T, 3, 1>, 3, \
                                                               1>;                                          \
  EXTERN template struct reflect_detail::MatrixFamilyReflector<Vector4<T>, math::MatrixStorage<T, 4, 1>, 4, \
                                                               1>;                                          \
  EXTERN template struct reflect_detail::MatrixFamilyReflector<Matrix2<T>, math::MatrixStorage<T, 2, 2>, 2, \
                                                               2>;                                          \
  EXTERN template struct reflect_detail::MatrixFamilyReflector<Matrix3<T>, math::MatrixStorage<T, 3, 3>, 3, \
                                                               3>;                                          \
  EXTERN template struct reflect_detail::MatrixFamilyReflector<Matrix4<T>, math::MatrixStorage<T, 4, 4>, 4, \
                                                               4>;                                          \
  EXTERN template struct reflect_detail::MatrixFamilyReflector<math::MatrixStorage<T, 2, 1>,                \
                                                               std::array<std::array<T, 2>, 1>, 2, 1>;      \
  EXTERN template struct reflect_detail::MatrixFamilyReflector<math::MatrixStorage<T, 3, 1>,                \
                                                               std::array<std::array<T, 3>, 1>, 3, 1>;      \
  EXTERN template struct reflect_detail::MatrixFamilyReflector<math::MatrixStorage<T, 4, 1>,                \
                                                               std::array<std::array<T, 4>, 1>, 4, 1>;      \
  EXTERN template struct reflect_detail::MatrixFamilyReflector<math::MatrixStorage<T, 2, 2>,                \
                                                               std::array<std::array<T, 2>, 2>, 2, 2>;      \
  EXTERN template struct reflect_detail::MatrixFamilyReflector<math::MatrixStorage<T, 3, 3>,                \
                                                               std::array<std::array<T, 3>, 3>, 3, 3>;      \
  EXTERN template struct reflect_detail::MatrixFamilyReflector<math::MatrixStorage<T, 4, 4>,                \
                                                               std::array<std::array<T, 4>, 4>, 4, 4>;

#define TORVU_REFLECT_MATRIX_EXTERN(T) TORVU_REFLECT_MATRIX_FAMILY(extern, T)
TORVU_REFLECT_MATRIX_SCALARS(TORVU_REFLECT_MATRIX_EXTERN)
#undef TORVU_REFLECT_MATRIX_EXTERN

extern template struct reflect_detail::QuaternionReflector<f32>;
extern template struct reflect_detail::QuaternionReflector<f64>;

// The tables of the vectors, matrices, their storages and the quaternions are made once, beside
// the bodies above (glm_family.hpp, glm.cpp): a unit that boxes or walks one refers to that table
// instead of building it and its field graph again.
template <glm::length_t L, class T>
requires reflect_detail::MatrixScalar<T> && reflect_detail::MatrixDim<L>
struct ReflectTableElsewhere<glm::vec<L, T, glm::defaultp>> : std::true_type {
};
template <glm::length_t L, class T>
requires reflect_detail::MatrixScalar<T> && reflect_detail::MatrixDim<L>
struct ReflectTableElsewhere<glm::mat<L, L, T, glm::defaultp>> : std::true_type {
};
namespace reflect_detail {
// The storages of the vectors (R x 1) and of the square matrices.
template <usize R, usize C>
concept FamilyStorageShape = R >= 2 && R <= 4 && (C == 1 || C == R);
}  // namespace reflect_detail
template <class T, usize R, usize C>
requires reflect_detail::MatrixScalar<T> && reflect_detail::FamilyStorageShape<R, C>
struct ReflectTableElsewhere<math::MatrixStorage<T, R, C>> : std::true_type {
};
template <class T>
requires std::is_same_v<T, f32> || std::is_same_v<T, f64>
struct ReflectTableElsewhere<glm::qua<T, glm::defaultp>> : std::true_type {
};

}  // namespace torvu
