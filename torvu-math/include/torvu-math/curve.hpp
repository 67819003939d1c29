#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// How a curve runs from a key to the next one. The numbers are the saved ids and the positions
// of the cases in `CurveKeyKind::Cases`.
enum class CurveKeyKindTag : u32 { Constant = 0, Linear = 1, Cubic = 2 };

// The interpolation from a key to the next: the value holds (`Constant`), a straight line
// (`Linear`), or a cubic Hermite segment (`Cubic`). Tangents are relative: sampling scales them
// by the absolute difference of the two keys' values, so a tangent of 1 means one value
// difference per span. `left_tangent` arrives at the key, `right_tangent` leaves it.
class CurveKeyKind {
 public:
  struct Constant {
    friend constexpr bool operator==(const Constant&, const Constant&) = default;
    TORVU_REFLECT_CASE(Constant, "Constant")
  };
  struct Linear {
    friend constexpr bool operator==(const Linear&, const Linear&) = default;
    TORVU_REFLECT_CASE(Linear, "Linear")
  };
  struct Cubic {
    f32 left_tangent = 0.0f;
    f32 right_tangent = 0.0f;
    friend constexpr bool operator==(const Cubic&, const Cubic&) = default;
    TORVU_REFLECT_CASE(Cubic, "Cubic", TORVU_FIELD(left_tangent), TORVU_FIELD(right_tangent))
  };
  using Cases = std::variant<Constant, Linear, Cubic>;

  constexpr CurveKeyKind() = default;
  constexpr CurveKeyKind(Cases cases) : cases_(cases) {}

  static constexpr CurveKeyKind constant() { return CurveKeyKind(Constant{}); }
  static constexpr CurveKeyKind linear() { return CurveKeyKind(Linear{}); }
  static constexpr CurveKeyKind cubic(f32 left_tangent, f32 right_tangent) {
    return CurveKeyKind(Cubic{left_tangent, right_tangent});
  }

  constexpr CurveKeyKindTag tag() const { return static_cast<CurveKeyKindTag>(cases_.index()); }
  constexpr bool is_cubic() const { return std::holds_alternative<Cubic>(cases_); }
  // The tangents of a cubic kind; 0 for the others.
  constexpr f32 left_tangent() const {
    const Cubic* c = std::get_if<Cubic>(&cases_);
    return c ? c->left_tangent : 0.0f;
  }
  constexpr f32 right_tangent() const {
    const Cubic* c = std::get_if<Cubic>(&cases_);
    return c ? c->right_tangent : 0.0f;
  }
  constexpr const Cases& cases() const { return cases_; }
  constexpr Cases& cases_mut() { return cases_; }

  // Constant, Linear, or Cubic { left_tangent: 0.0, right_tangent: 0.0 }.
  std::string debug(bool alternate = false) const;

  // A region holding the kind's number as "Id" and, for `Cubic`, "LeftTangent" and
  // "RightTangent". Reading an unknown number fails.
  VisitResult visit(std::string_view name, Visitor& visitor);

  friend constexpr bool operator==(const CurveKeyKind&, const CurveKeyKind&) = default;

  TORVU_REFLECT_VARIANT(CurveKeyKind, "torvu_math::curve::CurveKeyKind", "torvu-core", cases_)

 private:
  Cases cases_;
};

struct CurveKey {
  Uuid id;              // identity of the key
  f32 location = 0.0f;  // position on the curve's axis (for animation tracks, the time)
  f32 value = 0.0f;     // value of the curve at `location`
  CurveKeyKind kind;    // interpolation from this key to the next

  // The all-zero key: nil id, location and value 0, `Constant`.
  CurveKey() = default;
  // A key with a fresh id.
  CurveKey(f32 location, f32 value, CurveKeyKind kind) : CurveKey(Uuid::new_v4(), location, value, kind) {}
  CurveKey(const Uuid& id, f32 location, f32 value, CurveKeyKind kind)
      : id(id), location(location), value(value), kind(kind) {}

  // CurveKey { id: 00000000-0000-0000-0000-000000000000, location: 0.0, value: 0.0, kind: Constant }.
  std::string debug(bool alternate = false) const;

  // A region holding "Id", "Location", "Value" and the region "Kind".
  VisitResult visit(std::string_view name, Visitor& visitor);

  friend bool operator==(const CurveKey&, const CurveKey&) = default;
};

// A one-dimensional keyframe curve. Animation tracks sample one per animated component every
// frame. `keys` are ascending by location; sampling relies on it and never sorts.
class Curve {
 public:
  // No keys, no name, the nil id (what a curve is before it is loaded).
  Curve() = default;
  // A fresh id; sorts the keys (see `sort_keys`).
  explicit Curve(std::vector<CurveKey> keys);

  // Stable, ascending by location; a NaN location never counts as less than another.
  static void sort_keys(std::vector<CurveKey>& keys);

  // 0 without keys; the first or last value outside them; otherwise the span around `location`
  // interpolated by its left key's kind. Allocates nothing; finds the span by binary search.
  f32 value_at(f32 location) const;

  // The lookup under the sampling: handles the empty curve and both ends, and otherwise calls
  // `interpolate(left, right, location)` with left.location < location <= right.location.
  template <class Interpolate>
  f32 fetch_at(f32 location, Interpolate&& interpolate) const {
    if (keys_.empty()) return 0.0f;
    const CurveKey& first = keys_.front();
    if (location <= first.location) return first.value;
    const CurveKey& last = keys_.back();
    if (location >= last.location) return last.value;
    const auto right = std::partition_point(keys_.begin(), keys_.end(),
                                            [location](const CurveKey& k) { return k.location < location; });
    const auto left = right == keys_.begin() ? right : right - 1;
    return interpolate(*left, *right, location);
  }

  // Copies keep the id: a copy is the same curve.
  const Uuid& id() const { return id_; }
  void set_id(const Uuid& id) { id_ = id; }
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  std::span<const CurveKey> keys() const { return keys_; }
  // Whoever edits the keys keeps them sorted.
  std::vector<CurveKey>& keys_mut() { return keys_; }

  // Curve { id: 00000000-0000-0000-0000-000000000000, name: "", keys: [...] }.
  std::string debug(bool alternate = false) const;

  // A region holding "Id", "Name" and the list "Keys". Loading does not sort: a saved curve was
  // sorted when it was saved. Keys read before a failure stay; the failing one is dropped.
  VisitResult visit(std::string_view name, Visitor& visitor);

  friend bool operator==(const Curve&, const Curve&) = default;

 private:
  Uuid id_;
  std::string name_;
  std::vector<CurveKey> keys_;
};

// Edited as a whole (by the curve editor), not field by field.
template <>
struct Reflector<Curve> : OpaqueReflector {
  static constexpr std::string_view type_name_text = "torvu_math::curve::Curve";
};

}  // namespace torvu
