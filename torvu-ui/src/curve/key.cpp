#include "torvu-ui/curve/key.hpp"

#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu::curve {

VisitResult CurveKeyView::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Position", position, visitor));
  TORVU_VISIT_TRY(kind.visit("Kind", visitor));
  return torvu::visit("Id", id, visitor);
}

void sort_key_views(std::vector<CurveKeyView>& keys) {
  // Only a strictly smaller x moves a key left: equal and unordered pairs keep their order, so
  // the sort is stable and well defined with NaN, like Curve::sort_keys.
  for (usize i = 1; i < keys.size(); ++i) {
    if (!(keys[i].position.x < keys[i - 1].position.x)) continue;
    CurveKeyView moved = std::move(keys[i]);
    usize j = i;
    while (j > 0 && moved.position.x < keys[j - 1].position.x) {
      keys[j] = std::move(keys[j - 1]);
      --j;
    }
    keys[j] = std::move(moved);
  }
}

CurveKeyViewContainer::CurveKeyViewContainer(const Curve& curve, Brush brush)
    : id(curve.id()), brush(std::move(brush)), name(curve.name()) {
  keys.reserve(curve.keys().size());
  for (const CurveKey& key : curve.keys()) keys.emplace_back(key);
}

Curve CurveKeyViewContainer::curve() const {
  Curve out;
  out.set_id(id);
  out.set_name(name);
  std::vector<CurveKey>& out_keys = out.keys_mut();
  out_keys.reserve(keys.size());
  for (const CurveKeyView& view : keys) out_keys.emplace_back(view.id, view.position.x, view.position.y, view.kind);
  // The same order as sort_key_views, on keys that are sorted already after every edit.
  for (usize i = 1; i < out_keys.size(); ++i) {
    if (!(out_keys[i].location < out_keys[i - 1].location)) continue;
    CurveKey moved = out_keys[i];
    usize j = i;
    while (j > 0 && moved.location < out_keys[j - 1].location) {
      out_keys[j] = out_keys[j - 1];
      --j;
    }
    out_keys[j] = moved;
  }
  return out;
}

VisitResult CurveKeyViewContainer::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  TORVU_VISIT_TRY(brush.visit("Brush", visitor));
  return torvu::visit("Keys", keys, visitor);
}

}  // namespace torvu::curve
