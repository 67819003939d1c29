#pragma once

// What a track drives and what sampling it gives: the binding of a track to a property of its
// target, the numeric type of a bound property, and the sampled value.
#include <string>
#include <string_view>
#include <variant>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/immutable_string.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// The numeric type of a bound property; the index is what files store.
enum class ValueType : u32 {
  Bool, F32, F64, U64, I64, U32, I32, U16, I16, U8, I8,
  Vector2Bool, Vector2F32, Vector2F64, Vector2U64, Vector2I64, Vector2U32, Vector2I32, Vector2U16, Vector2I16,
  Vector2U8, Vector2I8,
  Vector3Bool, Vector3F32, Vector3F64, Vector3U64, Vector3I64, Vector3U32, Vector3I32, Vector3U16, Vector3I16,
  Vector3U8, Vector3I8,
  Vector4Bool, Vector4F32, Vector4F64, Vector4U64, Vector4I64, Vector4U32, Vector4I32, Vector4U16, Vector4I16,
  Vector4U8, Vector4I8,
  UnitQuaternionF32, UnitQuaternionF64,
};
inline constexpr u32 kValueTypeCount = 46;

TORVU_REFLECT_ENUM(ValueType, "torvu_animation::value::ValueType", "torvu-animation", "Bool", "F32", "F64", "U64",
                   "I64", "U32", "I32", "U16", "I16", "U8", "I8", "Vector2Bool", "Vector2F32", "Vector2F64",
                   "Vector2U64", "Vector2I64", "Vector2U32", "Vector2I32", "Vector2U16", "Vector2I16", "Vector2U8",
                   "Vector2I8", "Vector3Bool", "Vector3F32", "Vector3F64", "Vector3U64", "Vector3I64", "Vector3U32",
                   "Vector3I32", "Vector3U16", "Vector3I16", "Vector3U8", "Vector3I8", "Vector4Bool", "Vector4F32",
                   "Vector4F64", "Vector4U64", "Vector4I64", "Vector4U32", "Vector4I32", "Vector4U16", "Vector4I16",
                   "Vector4U8", "Vector4I8", "UnitQuaternionF32", "UnitQuaternionF64")

std::string_view value_type_name(ValueType type);

// Region `name` holding "Id"; an id of 46 or more fails with "Unknown ID for type `ValueType`: `{}`".
VisitResult visit_value_type(std::string_view name, ValueType& type, Visitor& visitor);

// Which property of the target a track drives. Position, scale and rotation are set directly;
// every other property is reached through reflection by its path.
class ValueBinding {
 public:
  struct Position {
    friend bool operator==(const Position&, const Position&) = default;
    TORVU_REFLECT_CASE(Position, "Position")
  };
  struct Scale {
    friend bool operator==(const Scale&, const Scale&) = default;
    TORVU_REFLECT_CASE(Scale, "Scale")
  };
  struct Rotation {
    friend bool operator==(const Rotation&, const Rotation&) = default;
    TORVU_REFLECT_CASE(Rotation, "Rotation")
  };
  struct Property {
    // A reflection path such as "blend_shapes[0].weight".
    ImmutableString name;
    ValueType value_type = ValueType::F32;
    friend bool operator==(const Property&, const Property&) = default;
    TORVU_REFLECT_CASE(Property, "Property",
                       TORVU_FIELD(name).doc("A path to a property (`foo.bar.baz[1]user@example.com`)"),
                       TORVU_FIELD(value_type).doc("Actual property type (only numeric properties are supported)."))
  };
  using Cases = std::variant<Position, Scale, Rotation, Property>;

  ValueBinding() = default;
  ValueBinding(Cases cases) : cases_(std::move(cases)) {}  // NOLINT(google-explicit-constructor)

  static ValueBinding position() { return ValueBinding(Position{}); }
  static ValueBinding scale() { return ValueBinding(Scale{}); }
  static ValueBinding rotation() { return ValueBinding(Rotation{}); }
  static ValueBinding property(std::string_view path, ValueType type) {
    return ValueBinding(Property{ImmutableString(path), type});
  }

  // 0 Position, 1 Scale, 2 Rotation, 3 Property.
  u32 id() const { return static_cast<u32>(cases_.index()); }
  const Cases& cases() const { return cases_; }
  const Property* as_property() const { return std::get_if<Property>(&cases_); }

  friend bool operator==(const ValueBinding&, const ValueBinding&) = default;
  friend void swap(ValueBinding& a, ValueBinding& b) noexcept { a.cases_.swap(b.cases_); }

  // Region `name` with "Id" and, for a property, "Name" and region "ValueType".
  VisitResult visit(std::string_view name, Visitor& visitor);
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT_VARIANT(ValueBinding, "torvu_animation::value::ValueBinding", "torvu-animation", cases_,
                        reflect_doc(" A binding to a property of the target: position, scale and rotation are "
                                    "special cases, because reflection is slow."))

 private:
  Cases cases_;
};

// A sampled value.
using TrackValue = std::variant<f32, glm::vec2, glm::vec3, glm::vec4, glm::quat>;

}  // namespace torvu
