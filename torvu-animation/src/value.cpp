/*
 * Describes what an animated value is bound to, converts sampled values to the type of a target
 * property, and blends values and root motion. To apply a value, a path is resolved on a reflected
 * object, the value type selects a component count and an element type, and the components are
 * converted and stored only if the target has exactly that type. Blending works in place on the
 * left operand and skips pairs of different kinds. Failures to resolve or store go to a report
 * callback, which logs them by default. The text helpers at each level build on one another for
 * debug output.
 */
#include "torvu-animation/value.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "torvu-core/log.hpp"
#include "torvu-core/reflect/path.hpp"

namespace torvu {

namespace {

// Indexed by the numeric value of ValueType, so the order must follow the enum. Scalars take 0 to
// 10, two-component vectors 11 to 21, three 22 to 32, four 33 to 43, and the quaternions 44 and
// 45. Within each vector group the elements come in the same order as the scalars, which
// apply_track_value_to_any depends on.
constexpr std::array<std::string_view, kValueTypeCount> kValueTypeNames{
    "Bool",        "F32",         "F64",         "U64",         "I64",         "U32",         "I32",
    "U16",         "I16",         "U8",          "I8",          "Vector2Bool", "Vector2F32",  "Vector2F64",
    "Vector2U64",  "Vector2I64",  "Vector2U32",  "Vector2I32",  "Vector2U16",  "Vector2I16",  "Vector2U8",
    "Vector2I8",   "Vector3Bool", "Vector3F32",  "Vector3F64",  "Vector3U64",  "Vector3I64",  "Vector3U32",
    "Vector3I32",  "Vector3U16",  "Vector3I16",  "Vector3U8",   "Vector3I8",   "Vector4Bool", "Vector4F32",
    "Vector4F64",  "Vector4U64",  "Vector4I64",  "Vector4U32",  "Vector4I32",  "Vector4U16",  "Vector4I16",
    "Vector4U8",   "Vector4I8",   "UnitQuaternionF32", "UnitQuaternionF64"};

}  // namespace

// A number past the table, which a cast can produce, yields "?" rather than a read out of bounds.
std::string_view value_type_name(ValueType type) {
  const auto index = static_cast<usize>(type);
  return index < kValueTypeNames.size() ? kValueTypeNames[index] : std::string_view("?");
}

VisitResult visit_value_type(std::string_view name, ValueType& type, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(type);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    // Checked before the cast, so an unknown id leaves the caller's type unchanged.
    if (id >= kValueTypeCount) {
      return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `ValueType`: `{}`", id)));
    }
    type = static_cast<ValueType>(id);
  }
  return {};
}

// On reading, the id first replaces the current case with a default one of the right kind. Only a
// property has more to store: its name and value type follow the id in the same region.
VisitResult ValueBinding::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id_value = id();
  TORVU_VISIT_TRY(torvu::visit("Id", id_value, visitor));
  if (visitor.is_reading()) {
    switch (id_value) {
      case 0:
        cases_.emplace<Position>();
        break;
      case 1:
        cases_.emplace<Scale>();
        break;
      case 2:
        cases_.emplace<Rotation>();
        break;
      case 3:
        cases_.emplace<Property>();
        break;
      default:
        return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `ValueBinding`: `{}`", id_value)));
    }
  }
  // Looked up after the switch, so that reading fills the new property and not the one it
  // replaced.
  if (Property* property = std::get_if<Property>(&cases_)) {
    TORVU_VISIT_TRY(torvu::visit("Name", property->name, visitor));
    TORVU_VISIT_TRY(visit_value_type("ValueType", property->value_type, visitor));
  }
  return {};
}

// Only the property case differs between the two layouts: alternate spreads its fields over
// several lines.
std::string ValueBinding::debug(bool alternate) const {
  switch (cases_.index()) {
    case 0:
      return "Position";
    case 1:
      return "Scale";
    case 2:
      return "Rotation";
    default:
      break;
  }
  const Property& p = std::get<Property>(cases_);
  if (alternate) {
    return fmt::format("Property {{\n    name: {},\n    value_type: {},\n}}", p.name.debug(), value_type_name(p.value_type));
  }
  return fmt::format("Property {{ name: {}, value_type: {} }}", p.name.debug(), value_type_name(p.value_type));
}

}  // namespace torvu

// ---------------------------------------------------------------------------------------------
// Sampled values, bound values and root motion

namespace torvu {

namespace value_detail {

std::string float_text(f32 v) {
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15f) return fmt::format("{:.1f}", v);
  return fmt::format("{}", v);
}

template <class T>
T convert_component(f32 c) {
  if constexpr (std::is_same_v<T, bool>) {
    return c != 0.0f;
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(c);
  } else {
    // NaN would pass both range tests below and reach an integer cast whose result is undefined.
    if (std::isnan(c)) return T{0};
    const f64 t = std::trunc(static_cast<f64>(c));
    if (t <= static_cast<f64>(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
    // The limits are compared as f64, where the largest u64 rounds up to 2^64. Using >= catches
    // that value itself, which would not fit the cast below.
    if (t >= static_cast<f64>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(t);
  }
}

template <class T>
std::string_view element_name() {
  if constexpr (std::is_same_v<T, bool>) return "bool";
  else if constexpr (std::is_same_v<T, f32>) return "f32";
  else if constexpr (std::is_same_v<T, f64>) return "f64";
  else if constexpr (std::is_same_v<T, u64>) return "u64";
  else if constexpr (std::is_same_v<T, i64>) return "i64";
  else if constexpr (std::is_same_v<T, u32>) return "u32";
  else if constexpr (std::is_same_v<T, i32>) return "i32";
  else if constexpr (std::is_same_v<T, u16>) return "u16";
  else if constexpr (std::is_same_v<T, i16>) return "i16";
  else if constexpr (std::is_same_v<T, u8>) return "u8";
  else return "i8";
}

using ErrorReport = FunctionRef<void(std::string)>;

void log_mismatch(ErrorReport report, std::string_view expected) {
  report(fmt::format("Animation: unable to set value of type {}! Types mismatch!", expected));
}

constexpr auto log_error = [](std::string text) { Log::err(text); };

// N == 0: a scalar; otherwise a vector of N components.
template <class T, int N>
bool store_components(const f32* c, AnyMut target, ErrorReport report) {
  if constexpr (N == 0) {
    // The downcast asks for the exact type, so an f64 target is refused for an f32 element. A
    // refusal is reported and leaves the target as it was.
    T* slot = target.downcast<T>();
    if (slot == nullptr) {
      log_mismatch(report, element_name<T>());
      return false;
    }
    *slot = convert_component<T>(c[0]);
  } else {
    using V = glm::vec<N, T, glm::defaultp>;
    V* slot = target.downcast<V>();
    if (slot == nullptr) {
      log_mismatch(report, fmt::format("glm::vec<{}, {}>", N, element_name<T>()));
      return false;
    }
    for (int i = 0; i < N; ++i) (*slot)[i] = convert_component<T>(c[i]);
  }
  return true;
}

// The case numbers are offsets within a group of eleven value types, from bool at 0 to i8 at 10.
// Anything above 9 lands on i8, so the caller must have checked the range. Turning the number into
// a template argument here gives each element type its own conversion.
template <int N>
bool store_by_element(u32 element, const f32* c, AnyMut target, ErrorReport report) {
  switch (element) {
    case 0: return store_components<bool, N>(c, target, report);
    case 1: return store_components<f32, N>(c, target, report);
    case 2: return store_components<f64, N>(c, target, report);
    case 3: return store_components<u64, N>(c, target, report);
    case 4: return store_components<i64, N>(c, target, report);
    case 5: return store_components<u32, N>(c, target, report);
    case 6: return store_components<i32, N>(c, target, report);
    case 7: return store_components<u16, N>(c, target, report);
    case 8: return store_components<i16, N>(c, target, report);
    case 9: return store_components<u8, N>(c, target, report);
    default: return store_components<i8, N>(c, target, report);
  }
}

// The components are passed with w first, as the glm constructor takes them, although the debug
// text lists x first.
template <class T>
bool store_quat(const glm::quat& q, AnyMut target, ErrorReport report) {
  auto* slot = target.downcast<glm::qua<T, glm::defaultp>>();
  if (slot == nullptr) {
    log_mismatch(report, fmt::format("glm::qua<{}>", element_name<T>()));
    return false;
  }
  *slot = glm::qua<T, glm::defaultp>(static_cast<T>(q.w), static_cast<T>(q.x), static_cast<T>(q.y),
                                     static_cast<T>(q.z));
  return true;
}

// Two properties match only if both name and value type agree; for the other kinds the id settles
// it. Since the ids are equal by then, b is a property whenever a is, and pb needs no null test.
bool same_binding(const ValueBinding& a, const ValueBinding& b) {
  if (a.id() != b.id()) return false;
  const ValueBinding::Property* pa = a.as_property();
  if (pa == nullptr) return true;
  const ValueBinding::Property* pb = b.as_property();
  return pa->name == pb->name && pa->value_type == pb->value_type;
}

// A quaternion and its negation describe the same rotation, so both count as equal. The signs must
// flip together: (0, 0, 0, 1) equals (0, 0, 0, -1), but (1, 0, 0, 1) does not equal (1, 0, 0, -1).
// The comparison is exact, without tolerance.
bool quats_equal(const glm::quat& a, const glm::quat& b) {
  return (a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) ||
         (a.x == -b.x && a.y == -b.y && a.z == -b.z && a.w == -b.w);
}

// Weighted sum of two vectors: a component going from 2 to 6 at weight 0.25 gives 6 * 0.25 + 2 *
// 0.75 = 3. The weight is not clamped.
template <class V>
V lerp_components(const V& a, const V& b, f32 w) {
  const f32 rest = 1.0f - w;
  // At weight 1 the left side is left out entirely, because an infinite or NaN component times 0
  // would put NaN into the result.
  if (rest == 0.0f) return b * w;
  return b * w + a * rest;
}

std::string vec3_text(const glm::vec3& v) {
  return fmt::format("[{}, {}, {}]", float_text(v.x), float_text(v.y), float_text(v.z));
}
std::string quat_text(const glm::quat& q) {
  return fmt::format("[{}, {}, {}, {}]", float_text(q.x), float_text(q.y), float_text(q.z), float_text(q.w));
}

}  // namespace value_detail

std::string track_value_debug(const TrackValue& value) {
  using namespace value_detail;
  switch (value.index()) {
    case 0:
      return fmt::format("Real({})", float_text(std::get<f32>(value)));
    case 1: {
      const glm::vec2 v = std::get<glm::vec2>(value);
      return fmt::format("Vector2([{}, {}])", float_text(v.x), float_text(v.y));
    }
    case 2:
      return fmt::format("Vector3({})", vec3_text(std::get<glm::vec3>(value)));
    case 3: {
      const glm::vec4 v = std::get<glm::vec4>(value);
      return fmt::format("Vector4([{}, {}, {}, {}])", float_text(v.x), float_text(v.y), float_text(v.z),
                         float_text(v.w));
    }
    default:
      return fmt::format("UnitQuaternion({})", quat_text(std::get<glm::quat>(value)));
  }
}

// Quaternions are compared apart because the variant's own equality would tell q from -q. For the
// other kinds it compares the components exactly.
bool track_values_equal(const TrackValue& a, const TrackValue& b) {
  if (a.index() != b.index()) return false;
  if (const glm::quat* qa = std::get_if<glm::quat>(&a)) return value_detail::quats_equal(*qa, std::get<glm::quat>(b));
  return a == b;
}

bool apply_track_value_to_any(const TrackValue& value, AnyMut target, ValueType type) {
  return apply_track_value_to_any(value, target, type, value_detail::log_error);
}

// The kind of the value fixes which group of value types is acceptable, and subtracting the start
// of that group gives the element number. A three-component value with Vector3F32, number 23,
// becomes element 23 - 22 = 1, which is f32. A type from another group returns false without a
// report; only a target of the wrong type is reported.
bool apply_track_value_to_any(const TrackValue& value, AnyMut target, ValueType type,
                              FunctionRef<void(std::string)> report) {
  using namespace value_detail;
  const u32 t = static_cast<u32>(type);
  switch (value.index()) {
    case 0: {
      if (t > 10) return false;
      const f32 c[1] = {std::get<f32>(value)};
      return store_by_element<0>(t, c, target, report);
    }
    case 1: {
      if (t < 11 || t > 21) return false;
      const glm::vec2 v = std::get<glm::vec2>(value);
      const f32 c[2] = {v.x, v.y};
      return store_by_element<2>(t - 11, c, target, report);
    }
    case 2: {
      if (t < 22 || t > 32) return false;
      const glm::vec3 v = std::get<glm::vec3>(value);
      const f32 c[3] = {v.x, v.y, v.z};
      return store_by_element<3>(t - 22, c, target, report);
    }
    case 3: {
      if (t < 33 || t > 43) return false;
      const glm::vec4 v = std::get<glm::vec4>(value);
      const f32 c[4] = {v.x, v.y, v.z, v.w};
      return store_by_element<4>(t - 33, c, target, report);
    }
    // Quaternion types lie outside the numbered vector groups and come in f32 and f64 only, so
    // they are matched by name.
    default: {
      const glm::quat q = std::get<glm::quat>(value);
      if (type == ValueType::UnitQuaternionF32) return store_quat<f32>(q, target, report);
      if (type == ValueType::UnitQuaternionF64) return store_quat<f64>(q, target, report);
      return false;
    }
  }
}

void BoundValue::apply_to_object(ReflectMut object, std::string_view path, ValueType value_type) const {
  apply_to_object(object, path, value_type, value_detail::log_error);
}

// Resolves the path, stores the value and then marks the property as modified. The work happens
// inside callbacks, so the outcome is carried out of the inner one in a local flag.
void BoundValue::apply_to_object(ReflectMut object, std::string_view path, ValueType value_type,
                                 FunctionRef<void(std::string)> report) const {
  resolve_path_mut(object, path, [&](PathResult result) {
    if (!result) {
      report(fmt::format("Failed to set property {}! Reason: {}", path, result.error().debug()));
      return;
    }
    bool stored = false;
    result->as_any_mut([&](AnyMut any) { stored = apply_track_value_to_any(value, any, value_type, report); });
    // A value that was refused must not mark the variable as modified, since nothing was written
    // to it.
    if (!stored) return;
    result->as_inheritable_variable_mut([](std::optional<ReflectInheritableVariableMut> variable) {
      if (variable) variable->mark_modified();
    });
  });
}

std::string BoundValue::debug() const {
  return fmt::format("BoundValue {{ binding: {}, value: {} }}", binding.debug(), track_value_debug(value));
}

// Out-of-line entry to the inline version that the blends below call directly, so both give the
// same result.
glm::quat nlerp_shortest(const glm::quat& a, const glm::quat& b, f32 weight) {
  return value_detail::nlerp_shortest_inline(a, b, weight);
}

// Blends b into a in place. A pair of different kinds leaves a unchanged, since neither operand is
// converted.
void blend_track_value(TrackValue& a, const TrackValue& b, f32 weight) {
  using namespace value_detail;
  if (b.index() != a.index()) return;
  switch (a.index()) {
    case 0: {
      f32& x = std::get<f32>(a);
      // This form rounds differently from the vector one: at weight 1, going from 1e8 to 1 gives
      // 0, since the difference rounds to -1e8. The shortcuts for blends at weight 0 in the pose
      // plan count on these exact formulas, so a change here must be matched there.
      x = x + (std::get<f32>(b) - x) * weight;
      break;
    }
    case 1:
      a = lerp_components(std::get<glm::vec2>(a), std::get<glm::vec2>(b), weight);
      break;
    case 2:
      a = lerp_components(std::get<glm::vec3>(a), std::get<glm::vec3>(b), weight);
      break;
    case 3:
      a = lerp_components(std::get<glm::vec4>(a), std::get<glm::vec4>(b), weight);
      break;
    default:
      a = nlerp_shortest_inline(std::get<glm::quat>(a), std::get<glm::quat>(b), weight);
      break;
  }
}

// The left collection decides which values exist: one without a partner keeps its value, and a
// binding found only in other is not added. With duplicates in other, the first match is used for
// each matching value on the left. The search is linear for each value, so the cost grows with the
// product of the two sizes.
void BoundValueCollection::blend_with(const BoundValueCollection& other, f32 weight) {
  using namespace value_detail;
  for (BoundValue& a : values) {
    for (const BoundValue& candidate : other.values) {
      if (same_binding(a.binding, candidate.binding)) {
        blend_track_value(a.value, candidate.value, weight);
        break;
      }
    }
  }
}

std::string BoundValueCollection::debug() const {
  std::string out = "BoundValueCollection { values: [";
  for (usize i = 0; i < values.size(); ++i) {
    if (i > 0) out += ", ";
    out += values[i].debug();
  }
  return out + "] }";
}

// Blends only the two deltas; the previous position and rotation and the remainders stay those of
// the left operand.
void RootMotion::blend_moving(const RootMotion& other, f32 weight) {
  delta_position = value_detail::lerp_components(delta_position, other.delta_position, weight);
  // Clips without root motion blend identities by the dozen: at these weights the normalised
  // sum is the identity again, bit for bit.
  const bool plain_weight = std::bit_cast<u32>(weight) == 0u || weight == 1.0f;
  // The weight's bits are compared for zero so that -0, which == would accept, takes the full
  // path. Both rotations must be identities, as otherwise the blend could still turn or normalise
  // the left one.
  if (plain_weight && is_identity(delta_rotation) && is_identity(other.delta_rotation)) return;
  delta_rotation = nlerp_shortest(delta_rotation, other.delta_rotation, weight);
}

bool operator==(const RootMotion& a, const RootMotion& b) {
  using value_detail::quats_equal;
  // The presence of both remainders is compared first, so the right one is dereferenced only when
  // it exists too. Two absent remainders count as equal.
  const bool position_remainders =
      a.position_offset_remainder.has_value() == b.position_offset_remainder.has_value() &&
      (!a.position_offset_remainder || *a.position_offset_remainder == *b.position_offset_remainder);
  const bool rotation_remainders =
      a.rotation_remainder.has_value() == b.rotation_remainder.has_value() &&
      (!a.rotation_remainder || quats_equal(*a.rotation_remainder, *b.rotation_remainder));
  // Positions must match exactly, while rotations may differ by an overall sign.
  return a.delta_position == b.delta_position && quats_equal(a.delta_rotation, b.delta_rotation) &&
         a.prev_position == b.prev_position && position_remainders &&
         quats_equal(a.prev_rotation, b.prev_rotation) && rotation_remainders;
}

std::string RootMotion::debug() const {
  using namespace value_detail;
  // An absent remainder prints as None and a present one as Some(...), so a missing value cannot
  // be mistaken for a zero vector or an identity.
  const auto opt_vec = [](const std::optional<glm::vec3>& v) {
    return v ? fmt::format("Some({})", vec3_text(*v)) : std::string("None");
  };
  const auto opt_quat = [](const std::optional<glm::quat>& q) {
    return q ? fmt::format("Some({})", quat_text(*q)) : std::string("None");
  };
  return fmt::format(
      "RootMotion {{ delta_position: {}, delta_rotation: {}, prev_position: {}, position_offset_remainder: {}, "
      "prev_rotation: {}, rotation_remainder: {} }}",
      vec3_text(delta_position), quat_text(delta_rotation), vec3_text(prev_position),
      opt_vec(position_offset_remainder), quat_text(prev_rotation), opt_quat(rotation_remainder));
}

}  // namespace torvu
