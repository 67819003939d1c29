/*
 * Evaluates curves between neighbouring keys, keeps keys ordered by location, and prints and
 * serialises them. `value_at` hands `curve_interpolate` to `fetch_at`, and the constructor sorts
 * the keys it is given. The `visit` methods nest: a curve visits its keys, a key visits its kind,
 * and the first error ends the visit.
 */
#include "torvu-math/curve.hpp"

#include <fmt/format.h>

#include <cmath>

#include "math_debug_text.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu {
namespace {

// The left key's kind decides the shape of the span. The two locations must differ, since their
// distance is the divisor. Linear keys (2, 10) and (4, 20) at t = 2.5 give s = 0.25 and the value
// 12.5.
f32 curve_interpolate(const CurveKey& l, const CurveKey& r, f32 t) {
  const f32 s = (t - l.location) / (r.location - l.location);
  switch (l.kind.tag()) {
    case CurveKeyKindTag::Constant:
      // A constant span holds the left value and jumps only when s reaches exactly 1.
      return s == 1.0f ? r.value : l.value;
    case CurveKeyKindTag::Linear:
      return s * (r.value - l.value) + l.value;
    case CurveKeyKindTag::Cubic:
      break;
  }
  // Hermite form with both tangents scaled by the value difference of the span.
  const f32 u = std::fabs(r.value - l.value);
  // A span uses the tangents facing into it: the right one of `l` and the left one of `r`. A right
  // key that is not cubic has no tangents, so the curve arrives flat.
  const f32 m0 = l.kind.right_tangent();
  const f32 m1 = r.kind.is_cubic() ? r.kind.left_tangent() : 0.0f;
  const f32 s2 = s * s;
  const f32 s3 = s2 * s;
  // With values 10 and 20, m0 = 1, m1 = 0 and s = 0.5, the value terms give 15 and the left
  // tangent adds 0.125 · 10, so the result is 16.25. Equal end values make `u` zero and the span
  // flat.
  return (2.0f * s3 - 3.0f * s2 + 1.0f) * l.value + (s3 - 2.0f * s2 + s) * m0 * u +
         (3.0f * s2 - 2.0f * s3) * r.value + (s3 - s2) * m1 * u;
}

}  // namespace

Curve::Curve(std::vector<CurveKey> keys) : id_(Uuid::new_v4()), keys_(std::move(keys)) { sort_keys(keys_); }

void Curve::sort_keys(std::vector<CurveKey>& keys) {
  // A merge sort by hand: with NaN locations `<` is no strict weak order, which the standard
  // sorts do not allow; merging stays well defined and stable with any comparison.
  const usize n = keys.size();
  if (n < 2) return;
  std::vector<CurveKey> buffer(n);
  std::vector<CurveKey>* from = &keys;
  std::vector<CurveKey>* to = &buffer;
  // Each pass merges sorted runs of `width` keys into runs twice as long; five keys take passes of
  // width 1, 2 and 4.
  for (usize width = 1; width < n; width *= 2) {
    for (usize begin = 0; begin < n; begin += 2 * width) {
      // Clamping to `n` handles a short tail: the last run may have no partner and is then just
      // copied across.
      const usize mid = std::min(begin + width, n);
      const usize end = std::min(begin + 2 * width, n);
      usize i = begin;
      usize j = mid;
      usize out = begin;
      while (i < mid && j < end) {
        // Take from the right run only when it is strictly less: equal keys keep their order.
        if ((*from)[j].location < (*from)[i].location) {
          (*to)[out++] = (*from)[j++];
        } else {
          (*to)[out++] = (*from)[i++];
        }
      }
      while (i < mid) (*to)[out++] = (*from)[i++];
      while (j < end) (*to)[out++] = (*from)[j++];
    }
    // After the swap `from` names the list just written.
    std::swap(from, to);
  }
  // An odd number of passes leaves the result in `buffer`, as with five keys, so it is moved back.
  if (from != &keys) keys = std::move(*from);
}

f32 Curve::value_at(f32 location) const { return fetch_at(location, curve_interpolate); }

std::string CurveKeyKind::debug(bool alternate) const {
  using namespace math_debug_text;
  switch (tag()) {
    case CurveKeyKindTag::Constant:
      return "Constant";
    case CurveKeyKindTag::Linear:
      return "Linear";
    case CurveKeyKindTag::Cubic:
      break;
  }
  return struct_text(
      "Cubic", {{"left_tangent", float_text(left_tangent())}, {"right_tangent", float_text(right_tangent())}},
      alternate);
}

std::string CurveKey::debug(bool alternate) const {
  using namespace math_debug_text;
  return struct_text("CurveKey",
                     {{"id", id.to_string()},
                      {"location", float_text(location)},
                      {"value", float_text(value)},
                      {"kind", kind.debug(alternate)}},
                     alternate);
}

std::string Curve::debug(bool alternate) const {
  using namespace math_debug_text;
  std::vector<std::string> items;
  items.reserve(keys_.size());
  for (const auto& key : keys_) items.push_back(key.debug(alternate));
  return struct_text(
      "Curve", {{"id", id_.to_string()}, {"name", quoted_text(name_)}, {"keys", list_text(items, alternate)}},
      alternate);
}

VisitResult CurveKeyKind::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // Writing stores the tag's number; reading replaces it, and the switch below turns it back into
  // a kind.
  u32 id = static_cast<u32>(tag());
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    switch (id) {
      case 0:
        *this = constant();
        break;
      case 1:
        *this = linear();
        break;
      // The cubic case has to be active before the tangents are visited, because they are read
      // straight into it.
      case 2:
        *this = cubic(0.0f, 0.0f);
        break;
      default:
        // An unknown id leaves the kind as it was.
        return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `CurveKeyKind`: `{}`", id)));
    }
  }
  // Constant and linear kinds store no tangents.
  if (Cubic* c = std::get_if<Cubic>(&cases_)) {
    TORVU_VISIT_TRY(torvu::visit("LeftTangent", c->left_tangent, visitor));
    TORVU_VISIT_TRY(torvu::visit("RightTangent", c->right_tangent, visitor));
  }
  return {};
}

VisitResult CurveKey::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  TORVU_VISIT_TRY(torvu::visit("Location", location, visitor));
  TORVU_VISIT_TRY(torvu::visit("Value", value, visitor));
  return kind.visit("Kind", visitor);
}

VisitResult Curve::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Id", id_, visitor));
  TORVU_VISIT_TRY(torvu::visit("Name", name_, visitor));
  // Emptied before the list is looked at, so a curve whose keys cannot be read has none.
  if (visitor.is_reading()) keys_.clear();
  return torvu::visit("Keys", keys_, visitor);
}

}  // namespace torvu
