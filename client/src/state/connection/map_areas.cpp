/*
 * Finds the callout for a point by scanning the areas and keeping the smallest box that contains
 * it, borders included.
 */
#include "client/state/connection/map_areas.hpp"

namespace varlen::client {

// Returns null when no box matches. The pointer leads into the caller's areas, so they must
// outlive it; on equal volumes the earlier area wins.
const std::string* resolve_callout(glm::vec3 point, std::span<const Area> areas) {
  const Area* best = nullptr;
  for (const Area& area : areas) {
    const glm::vec3& lo = area.aabb.min;
    const glm::vec3& hi = area.aabb.max;
    const bool inside = point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y &&
                        point.z >= lo.z && point.z <= hi.z;
    if (inside && (best == nullptr || area.volume < best->volume)) best = &area;
  }
  return best != nullptr ? &best->callout : nullptr;
}

}  // namespace varlen::client
