#pragma once

// The loaded map's image-based-lighting probes, a lighting-capture run, and the cache of the
// map's custom shaders.
#include <string>
#include <vector>

#include "client/map/custom_shaders.hpp"
#include "client/map/zone_easing.hpp"
#include "torvu-math/aabb.hpp"

namespace torvu {
class Scene;
}

namespace varlen::client {

namespace hdri_probes {
// One "hdri_" marker of the map: its cube map is the scene's probe `probe_index`.
struct Marker {
  std::string raw_name;  // as stored in the map, copy suffix included
  Easing easing = Easing::Default;
  torvu::AxisAlignedBoundingBox aabb;
  game::usize probe_index = 0;
  game::f32 current_weight = 0.0f;  // smoothed, 0 to 1
  game::i32 prev_logged_bucket = -1;
};
}  // namespace hdri_probes

struct HdriProbeSystem {
  std::vector<hdri_probes::Marker> markers;  // in probe order

  // One update of the blend at the listener: each zone's weight eased and normalised (the
  // default probe where no zone reaches), smoothed with a half-life of 0.2 s, logged per 0.05
  // step, and the two strongest probes with the second's share written into the scene's
  // `active_hdri_probes` and `hdri_probe_blend`. Nothing without markers.
  void tick(torvu::Scene& scene, glm::vec3 listener, game::f32 dt);
};
struct CaptureIblState {};

}  // namespace varlen::client
