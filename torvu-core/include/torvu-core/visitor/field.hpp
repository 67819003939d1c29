#pragma once

// One named, typed value of a visitor node and the closed set of kinds such values have.
// Heavier than visitor.hpp (full GLM types): included by code that builds or inspects trees.
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/types.hpp"
#include "torvu-core/uuid.hpp"

namespace torvu {

// The kinds in declaration order; the number is the kind's ordinal.
enum class FieldType : u8 {
  Bool, U8, I8, U16, I16, U32, I32, U64, I64, F32, F64,
  UnitQuaternion, Matrix4, BinaryBlob, Matrix3, Uuid, UnitComplex, PodArray, Matrix2,
  Vector2F32, Vector3F32, Vector4F32,
  Vector2F64, Vector3F64, Vector4F64,
  Vector2U8, Vector3U8, Vector4U8,
  Vector2I8, Vector3I8, Vector4I8,
  Vector2U16, Vector3U16, Vector4U16,
  Vector2I16, Vector3I16, Vector4I16,
  Vector2U32, Vector3U32, Vector4U32,
  Vector2I32, Vector3I32, Vector4I32,
  Vector2U64, Vector3U64, Vector4U64,
  Vector2I64, Vector3I64, Vector4I64,
  String,
};
inline constexpr usize kFieldTypeCount = 50;

// "Vector3F32", "Bool", ...
std::string_view field_type_name(FieldType type);

// A unit complex number: a rotation in the plane.
struct UnitComplex {
  f32 re = 1.0f;
  f32 im = 0.0f;
  friend bool operator==(const UnitComplex&, const UnitComplex&) = default;
};

// A typed array of plain numbers: element type code, bytes per element, the elements' storage.
struct PodArray {
  u8 type_id = 0;
  u32 element_size = 0;
  std::vector<u8> bytes;
  friend bool operator==(const PodArray&, const PodArray&) = default;
};

template <glm::length_t N, class T>
using FieldVec = glm::vec<N, T, glm::defaultp>;

// Alternatives in ordinal order, one distinct C++ type per kind.
using FieldValue = std::variant<
    bool, u8, i8, u16, i16, u32, i32, u64, i64, f32, f64,
    glm::quat, glm::mat4, std::vector<u8>, glm::mat3, Uuid, UnitComplex, PodArray, glm::mat2,
    FieldVec<2, f32>, FieldVec<3, f32>, FieldVec<4, f32>,
    FieldVec<2, f64>, FieldVec<3, f64>, FieldVec<4, f64>,
    FieldVec<2, u8>, FieldVec<3, u8>, FieldVec<4, u8>,
    FieldVec<2, i8>, FieldVec<3, i8>, FieldVec<4, i8>,
    FieldVec<2, u16>, FieldVec<3, u16>, FieldVec<4, u16>,
    FieldVec<2, i16>, FieldVec<3, i16>, FieldVec<4, i16>,
    FieldVec<2, u32>, FieldVec<3, u32>, FieldVec<4, u32>,
    FieldVec<2, i32>, FieldVec<3, i32>, FieldVec<4, i32>,
    FieldVec<2, u64>, FieldVec<3, u64>, FieldVec<4, u64>,
    FieldVec<2, i64>, FieldVec<3, i64>, FieldVec<4, i64>,
    std::string>;
static_assert(std::variant_size_v<FieldValue> == kFieldTypeCount);

// A value with its kind. `BinaryBlob` is the std::vector<u8> alternative, `String` std::string.
class FieldKind : public FieldValue {
 public:
  using FieldValue::FieldValue;
  FieldKind() : FieldValue(false) {}

  FieldType type() const { return static_cast<FieldType>(index()); }
  const FieldValue& value() const { return *this; }
  FieldValue& value() { return *this; }

  template <class T>
  const T* get_if() const {
    return std::get_if<T>(static_cast<const FieldValue*>(this));
  }
  template <class T>
  T* get_if() {
    return std::get_if<T>(static_cast<FieldValue*>(this));
  }

  // The kind's name and its value in parentheses: F32(1.5), U32(7), Vector2F32([[1.0, 2.0]]),
  // String("a\nb"), PodArray(PodArray { type_id: 0, element_size: 1, bytes: [1] }).
  std::string debug() const;
};

struct Field {
  std::string name;
  FieldKind kind;

  Field() = default;
  Field(std::string field_name, FieldKind field_kind) : name(std::move(field_name)), kind(std::move(field_kind)) {}
};

}  // namespace torvu
