#pragma once

// The curve editor's working copies of curves: each curve as a list of key views (a point in
// curve space, the key's interpolation and its id) with the brush its line is drawn in. The
// editor edits these copies only and turns them back into curves when it reports an edit.
#include <span>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-math/curve.hpp"
#include "torvu-ui/brush.hpp"

namespace torvu::curve {

struct CurveKeyView {
  glm::vec2 position{0.0f};  // (location, value)
  CurveKeyKind kind;
  Uuid id;  // the id of the key it was made from

  CurveKeyView() = default;
  CurveKeyView(glm::vec2 position, CurveKeyKind kind, const Uuid& id) : position(position), kind(kind), id(id) {}
  explicit CurveKeyView(const CurveKey& key) : position(key.location, key.value), kind(key.kind), id(key.id) {}

  friend bool operator==(const CurveKeyView&, const CurveKeyView&) = default;
  // "Position", "Kind", "Id".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(CurveKeyView, "torvu_ui::curve::key::CurveKeyView", "torvu-ui",
                TORVU_FIELD(position).display_name("Position"), TORVU_FIELD(kind).display_name("Kind"),
                TORVU_FIELD(id).display_name("Id"))
};

// Stable, ascending by x; a pair that does not compare (NaN) keeps its order. An insertion sort:
// the lists are nearly sorted whenever the editor sorts them (a drag moves a few keys a little).
void sort_key_views(std::vector<CurveKeyView>& keys);

struct CurveKeyViewContainer {
  Uuid id;  // the curve's id
  Brush brush;
  std::vector<CurveKeyView> keys;
  // The curve's name, given back by `curve()`; neither saved nor reflected.
  std::string name;

  // A nil id, a solid white brush, no keys: what a saved container is read into.
  CurveKeyViewContainer() = default;
  CurveKeyViewContainer(const Curve& curve, Brush brush);

  // The curve of these keys, sorted by location, with the container's id and name.
  Curve curve() const;

  friend bool operator==(const CurveKeyViewContainer&, const CurveKeyViewContainer&) = default;
  // "Id", "Brush", "Keys".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(CurveKeyViewContainer, "torvu_ui::curve::key::CurveKeyViewContainer", "torvu-ui",
                TORVU_FIELD(id).display_name("Id"), TORVU_FIELD(brush).display_name("Brush"),
                TORVU_FIELD(keys).display_name("Keys"))
};

}  // namespace torvu::curve
