#pragma once

#include "sound_test_support.hpp"
#include "torvu-sound/hrir.hpp"

namespace torvu::sound::test {

// An octahedron whose every response is `response` for both ears.
inline HrirSphere uniform_sphere(std::vector<f32> response) {
  HrirSphere sphere;
  sphere.length = response.size();
  for (const glm::vec3& p : kOctahedronPoints) sphere.points.push_back(HrirPoint{p, response, response});
  for (usize k = 0; k < kOctahedronIndices.size(); k += 3) {
    sphere.faces.push_back(Face{kOctahedronIndices[k], kOctahedronIndices[k + 1], kOctahedronIndices[k + 2]});
  }
  return sphere;
}

// A head whose right ear faces -x in the lookup frame (the direction runs from the source to
// the listener): the near ear hears a full impulse at once, the far ear a weaker one later.
inline HrirSphere head_sphere(usize length = 64) {
  HrirSphere sphere = uniform_sphere(std::vector<f32>(length, 0.0f));
  for (HrirPoint& point : sphere.points) {
    const f32 rightness = -point.pos.x;
    std::fill(point.left_hrir.begin(), point.left_hrir.end(), 0.0f);
    std::fill(point.right_hrir.begin(), point.right_hrir.end(), 0.0f);
    if (rightness > 0.5f) {
      point.right_hrir[0] = 1.0f;
      point.left_hrir[20] = 0.3f;
    } else if (rightness < -0.5f) {
      point.left_hrir[0] = 1.0f;
      point.right_hrir[20] = 0.3f;
    } else {
      point.left_hrir[5] = 0.6f;
      point.right_hrir[5] = 0.6f;
    }
  }
  return sphere;
}

}  // namespace torvu::sound::test
