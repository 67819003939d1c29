#pragma once

// Levels of detail: which nodes are drawn at which distance from the camera.
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

class Node;

// One level: its objects are drawn only while the normalised camera distance lies in
// [begin, end] (0 nearest the camera, 1 at the far plane of the current projection).
struct LevelOfDetail {
  f32 begin = 0.0f;
  f32 end = 0.0f;
  std::vector<Handle<Node>> objects;

  friend bool operator==(const LevelOfDetail&, const LevelOfDetail&) = default;

  // Region with f32 "Begin", f32 "End" and the list "Objects".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(LevelOfDetail, "torvu_impl::scene::base::LevelOfDetail", "torvu-impl",
                reflect_doc(" Level of detail is a set of objects that will be rendered on a specific distance "
                            "range.\n The distance is normalized: 0.0 is the closest to the camera, 1.0 is the "
                            "farthest, the real distance\n being the normalized one times the far plane distance "
                            "of the current projection."),
                TORVU_FIELD(begin).doc(" Beginning of the range in normalized coordinates (0.0 - closest to "
                                       "the camera, 1.0 - farthest)."),
                TORVU_FIELD(end).doc(" End of the range in normalized coordinates (0.0 - closest to the camera, "
                                     "1.0 - farthest)."),
                TORVU_FIELD(objects).doc(" List of objects, where each object represents level of detail of "
                                         "parent's LOD group."))
};

// A set of cascades, meant not to overlap (nothing enforces it).
struct LodGroup {
  std::vector<LevelOfDetail> levels;

  friend bool operator==(const LodGroup&, const LodGroup&) = default;

  // Region with the list "Levels".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(LodGroup, "torvu_impl::scene::base::LodGroup", "torvu-impl",
                reflect_doc(" LOD (Level-Of-Detail) group is a set of cascades (levels), where each cascade "
                            "defines a distance\n range and a set of objects drawn inside it. Cascades must not "
                            "overlap, otherwise the objects\n of several levels are drawn at once."),
                TORVU_FIELD(levels).doc(" Set of cascades."))
};

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(LodGroup)
TORVU_REFLECT_TABLE_ELSEWHERE(LevelOfDetail)

}  // namespace torvu
