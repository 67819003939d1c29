#pragma once

// The definitions of numbers and of the values made of them: scalars, vectors, quaternions (shown
// as Euler angles in degrees), square matrices, ranges and rectangles, 110 in all. One template,
// `ValueEditorDefinition<Family>`, gives the five operations; a family names the value type and
// the definition's name here, and its editor, message, base widget and the descriptor numbers
// the editor takes in src/inspector/editors/, where the instances are compiled (a few families
// per unit). This header names no widget.
#include <string>
#include <string_view>
#include <type_traits>

#include <glm/fwd.hpp>

#include "torvu-core/type_list.hpp"
#include "torvu-ui/inspector/editors/definition.hpp"
#include "torvu-ui/numeric/scalar_traits.hpp"

namespace torvu {

template <class T>
struct Range;
template <class T>
struct Rect;
class PropertyEditorDefinitionContainer;

// Ties a definition to its scalar type and holds nothing; its debug text is the type's name.
template <NumericScalar T>
struct ScalarMarker {
  friend bool operator==(ScalarMarker, ScalarMarker) = default;
  std::string_view debug() const { return ScalarTraits<T>::name; }
};

namespace value_editors {

template <NumericScalar T>
struct Numeric {
  using Scalar = T;
  using Value = T;
  static constexpr std::string_view kName = "NumericPropertyEditorDefinition";
};

template <NumericScalar T, usize N>
requires(N >= 2 && N <= 4)
struct Vector {
  using Scalar = T;
  using Value = glm::vec<static_cast<glm::length_t>(N), T, glm::defaultp>;
  static constexpr std::string_view kName = "VecPropertyEditorDefinition";
};

template <class T>
requires(std::is_same_v<T, f32> || std::is_same_v<T, f64>)
struct Quaternion {
  using Scalar = T;
  using Value = glm::qua<T, glm::defaultp>;
  static constexpr std::string_view kName = "QuatPropertyEditorDefinition";
};

// R rows and C columns: glm names the columns first.
template <usize R, usize C, NumericScalar T>
requires(R == C && R >= 2 && R <= 4)
struct Matrix {
  using Scalar = T;
  using Value = glm::mat<static_cast<glm::length_t>(C), static_cast<glm::length_t>(R), T, glm::defaultp>;
  static constexpr std::string_view kName = "MatrixPropertyEditorDefinition";
};

template <NumericScalar T>
struct RangeOf {
  using Scalar = T;
  using Value = Range<T>;
  static constexpr std::string_view kName = "RangePropertyEditorDefinition";
};

template <NumericScalar T>
struct RectOf {
  using Scalar = T;
  using Value = Rect<T>;
  static constexpr std::string_view kName = "RectPropertyEditorDefinition";
};

}  // namespace value_editors

// Stateless: one object serves every field of its value type, in every inspector and thread.
template <class Family>
class ValueEditorDefinition final : public PropertyEditorDefinition {
 public:
  using Scalar = typename Family::Scalar;
  using Value = typename Family::Value;

  [[no_unique_address]] ScalarMarker<Scalar> phantom{};

  // "NumericPropertyEditorDefinition { phantom: f32 }"; the sizes and orders are not written.
  std::string debug() const override { return debug(false); }
  // The pretty form puts the field on its own line, indented by four spaces, with a comma.
  std::string debug(bool alternate) const;
  TypeId value_type_id() const override;
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override;
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override;
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override;
};

// The struct form of a definition with its one marker field.
std::string marker_definition_debug(std::string_view name, std::string_view scalar, bool alternate);

template <NumericScalar T>
using NumericPropertyEditorDefinition = ValueEditorDefinition<value_editors::Numeric<T>>;
template <NumericScalar T, usize N>
using VecPropertyEditorDefinition = ValueEditorDefinition<value_editors::Vector<T, N>>;
template <class T>
using QuatPropertyEditorDefinition = ValueEditorDefinition<value_editors::Quaternion<T>>;
template <usize R, usize C, NumericScalar T>
using MatrixPropertyEditorDefinition = ValueEditorDefinition<value_editors::Matrix<R, C, T>>;
template <NumericScalar T>
using RangePropertyEditorDefinition = ValueEditorDefinition<value_editors::RangeOf<T>>;
template <NumericScalar T>
using RectPropertyEditorDefinition = ValueEditorDefinition<value_editors::RectOf<T>>;

#define TORVU_VALUE_EDITORS_EXTERN(T)                                  \
  extern template class ValueEditorDefinition<value_editors::Numeric<T>>;   \
  extern template class ValueEditorDefinition<value_editors::Vector<T, 2>>; \
  extern template class ValueEditorDefinition<value_editors::Vector<T, 3>>; \
  extern template class ValueEditorDefinition<value_editors::Vector<T, 4>>; \
  extern template class ValueEditorDefinition<value_editors::Matrix<2, 2, T>>; \
  extern template class ValueEditorDefinition<value_editors::Matrix<3, 3, T>>; \
  extern template class ValueEditorDefinition<value_editors::Matrix<4, 4, T>>; \
  extern template class ValueEditorDefinition<value_editors::RangeOf<T>>;   \
  extern template class ValueEditorDefinition<value_editors::RectOf<T>>;
TORVU_NUMERIC_SCALARS(TORVU_VALUE_EDITORS_EXTERN)
#undef TORVU_VALUE_EDITORS_EXTERN
extern template class ValueEditorDefinition<value_editors::Quaternion<f32>>;
extern template class ValueEditorDefinition<value_editors::Quaternion<f64>>;

// The rotation shown for a quaternion: roll, pitch and yaw in degrees (R = Rz(yaw) Ry(pitch)
// Rx(roll)), pitch within [-90, 90].
template <class T>
glm::vec<3, T, glm::defaultp> quat_to_euler_degrees(const glm::qua<T, glm::defaultp>& q);
// The quaternion qZ(yaw) * qY(pitch) * qX(roll), not renormalised. One out-of-line body per T
// (src/inspector/editors/quat_angles.cpp, compiled without floating-point contraction), so every
// caller gets the same bits for the same angles.
template <class T>
glm::qua<T, glm::defaultp> euler_degrees_to_quat(const glm::vec<3, T, glm::defaultp>& angles);
extern template glm::vec<3, f32, glm::defaultp> quat_to_euler_degrees<f32>(const glm::qua<f32, glm::defaultp>&);
extern template glm::vec<3, f64, glm::defaultp> quat_to_euler_degrees<f64>(const glm::qua<f64, glm::defaultp>&);
extern template glm::qua<f32, glm::defaultp> euler_degrees_to_quat<f32>(const glm::vec<3, f32, glm::defaultp>&);
extern template glm::qua<f64, glm::defaultp> euler_degrees_to_quat<f64>(const glm::vec<3, f64, glm::defaultp>&);

template <class Family>
std::string ValueEditorDefinition<Family>::debug(bool alternate) const {
  return marker_definition_debug(Family::kName, phantom.debug(), alternate);
}

namespace value_editors {

using Scalars = TypeList<i8, u8, i16, u16, i32, u32, i64, u64, isize, usize, f32, f64>;

// The 110 families, in registration order: numbers, vectors of 2, 3 and 4 components, the two
// rotations, matrices of order 2, 3 and 4, ranges, rectangles. (Unconstrained aliases: a list
// map takes any one-type template.)
template <class T>
using NumericOf = Numeric<T>;
template <usize N>
struct VectorsOf {
  template <class T>
  using Of = Vector<T, N>;
};
template <usize N>
struct MatricesOf {
  template <class T>
  using Of = Matrix<N, N, T>;
};
template <class T>
using RangesOf = RangeOf<T>;
template <class T>
using RectsOf = RectOf<T>;
using Families =
    type_list_concat<type_list_map<NumericOf, Scalars>, type_list_map<VectorsOf<2>::Of, Scalars>,
                     type_list_map<VectorsOf<3>::Of, Scalars>, type_list_map<VectorsOf<4>::Of, Scalars>,
                     TypeList<Quaternion<f32>, Quaternion<f64>>, type_list_map<MatricesOf<2>::Of, Scalars>,
                     type_list_map<MatricesOf<3>::Of, Scalars>, type_list_map<MatricesOf<4>::Of, Scalars>,
                     type_list_map<RangesOf, Scalars>, type_list_map<RectsOf, Scalars>>;
static_assert(Families::size == 110);

}  // namespace value_editors

// Inserts the 110 definitions, each a new object of this registry's own.
void register_value_editors(PropertyEditorDefinitionContainer& container);

}  // namespace torvu
