#pragma once

// What a track drives and what sampling it gives: the binding of a track to a property of its
// target, the numeric type of a bound property, and the sampled value.
#include <bit>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/ext/quaternion_geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/function_ref.hpp"
#include "torvu-core/immutable_string.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/reflect.hpp"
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
                       TORVU_FIELD(name).doc(" A path to a property (`foo.bar.baz[1].Some@0`)"),
                       TORVU_FIELD(value_type).doc(" Actual property type (only numeric properties are supported)."))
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

// A sampled value: Real, Vector2, Vector3, Vector4 or UnitQuaternion, in that order.
using TrackValue = std::variant<f32, glm::vec2, glm::vec3, glm::vec4, glm::quat>;

// "Real(1.0)", "Vector3([1.0, 2.0, 3.0])", "UnitQuaternion([x, y, z, w])".
std::string track_value_debug(const TrackValue& value);

// Equal variants with equal components; a rotation also equals its exact negation.
bool track_values_equal(const TrackValue& a, const TrackValue& b);

// Converts `value` to `type` and stores it into `target` when the target's actual type is that
// type; false (with an ERROR line on a type mismatch) otherwise. A value of another family than
// `type` (a real for a vector type) is refused silently.
bool apply_track_value_to_any(const TrackValue& value, AnyMut target, ValueType type);
// The same, handing the text of a failure to `report` instead of the log.
bool apply_track_value_to_any(const TrackValue& value, AnyMut target, ValueType type,
                              FunctionRef<void(std::string)> report);

// A sampled value with the property it is for.
struct BoundValue {
  ValueBinding binding;
  TrackValue value;

  // Writes the value into the property at `path` from `object`, converted to `value_type`;
  // failures are logged at ERROR level and leave the object unchanged. A stored inheritable
  // property is marked modified.
  void apply_to_object(ReflectMut object, std::string_view path, ValueType value_type) const;
  // The same, handing the text of each failure to `report` instead of the log (a caller that
  // applies every frame logs each distinct failure once).
  void apply_to_object(ReflectMut object, std::string_view path, ValueType value_type,
                       FunctionRef<void(std::string)> report) const;

  friend bool operator==(const BoundValue& a, const BoundValue& b) {
    return a.binding == b.binding && track_values_equal(a.value, b.value);
  }
  std::string debug() const;
};

// The values of one animated object, in the order its tracks added them.
struct BoundValueCollection {
  std::vector<BoundValue> values;

  // Moves each value toward the first value of `other` with the same binding and variant by
  // `weight` (the share of `other`); values only `other` has are not added.
  void blend_with(const BoundValueCollection& other, f32 weight);

  friend bool operator==(const BoundValueCollection&, const BoundValueCollection&) = default;
  std::string debug() const;
};

// Moves `a` toward `b` by `weight` as `BoundValueCollection::blend_with` moves a value toward its
// partner; nothing when the two are of different alternatives.
void blend_track_value(TrackValue& a, const TrackValue& b, f32 weight);

// The movement of an animation's root object, extracted from the pose.
struct RootMotion {
  glm::vec3 delta_position{0.0f};
  glm::quat delta_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 prev_position{0.0f};
  std::optional<glm::vec3> position_offset_remainder;
  glm::quat prev_rotation{1.0f, 0.0f, 0.0f, 0.0f};
  std::optional<glm::quat> rotation_remainder;

  // Mixes `other`'s deltas in by `weight`; the previous samples and remainders stay.
  void blend_with(const RootMotion& other, f32 weight) {
    if (std::bit_cast<u32>(weight) == 0u && std::bit_cast<u32>(other.delta_position.x) == 0u &&
        std::bit_cast<u32>(other.delta_position.y) == 0u &&
        std::bit_cast<u32>(other.delta_position.z) == 0u && is_identity(other.delta_rotation)) {
      blend_none_at_zero();
      return;
    }
    blend_moving(other, weight);
  }
  // The same, an absent motion counting as none.
  void blend_with(const std::optional<RootMotion>& other, f32 weight) {
    if (other) {
      blend_with(*other, weight);
    } else if (std::bit_cast<u32>(weight) == 0u) {
      blend_none_at_zero();
    } else {
      blend_moving(RootMotion{}, weight);
    }
  }

  // Rotations equal up to sign; NaN never equal.
  friend bool operator==(const RootMotion& a, const RootMotion& b);
  std::string debug() const;

 private:
  static bool is_identity(const glm::quat& q) {
    return std::bit_cast<u32>(q.w) == std::bit_cast<u32>(1.0f) && std::bit_cast<u32>(q.x) == 0u &&
           std::bit_cast<u32>(q.y) == 0u && std::bit_cast<u32>(q.z) == 0u;
  }
  // No motion at weight +0, the most common blend by far: b·0 + a·1 with b = +0 is a + 0 (a −0
  // comes out +0), and an identity rotation stays one.
  void blend_none_at_zero() {
    if (!is_identity(delta_rotation)) {
      blend_moving(RootMotion{}, 0.0f);
      return;
    }
    delta_position = delta_position + glm::vec3(0.0f);
  }
  void blend_moving(const RootMotion& other, f32 weight);
};

// Normalised linear interpolation along the shorter arc; `weight` is b's share.
glm::quat nlerp_shortest(const glm::quat& a, const glm::quat& b, f32 weight);

namespace value_detail {

// `nlerp_shortest`, inlined where a pose's rotations are blended one value after another.
[[gnu::always_inline]] inline glm::quat nlerp_shortest_inline(const glm::quat& a_in, const glm::quat& b,
                                                              f32 weight) {
  glm::quat a = a_in;
  if (glm::dot(a, b) < 0.0f) a = -a;
  const f32 rest = 1.0f - weight;
  glm::quat r(b.w * weight + a.w * rest, b.x * weight + a.x * rest, b.y * weight + a.y * rest,
              b.z * weight + a.z * rest);
  const f32 length = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
  // Opposite rotations can meet at zero only through NaN weights; keep the receiving value.
  if (!(length > 0.0f)) return a_in;
  return glm::quat(r.w / length, r.x / length, r.y / length, r.z / length);
}

}  // namespace value_detail

// Built once, in the library (tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(ValueBinding)

}  // namespace torvu
