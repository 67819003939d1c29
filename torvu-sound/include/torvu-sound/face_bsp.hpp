#pragma once

// The sphere the HRTF renderer works with: the points' spectra and a partition tree over the
// triangles by planes through the origin (the listener), so that a direction finds the
// triangle it points into and blends its three points' spectra with barycentric weights.
#include <complex>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-sound/hrir.hpp"

namespace torvu::sound {

using Complex = std::complex<f32>;

struct HrtfPoint {
  glm::vec3 pos{0.0f};
  std::vector<Complex> left_hrtf;
  std::vector<Complex> right_hrtf;
};

struct FaceBspNode {
  struct Split {
    glm::vec3 normal{0.0f};  // of a plane through the origin, not normalised
    u32 left_idx = 0;
    u32 right_idx = 0;
  };
  struct Leaf {
    std::optional<Face> face;  // empty only for an empty face set
  };
  std::variant<Split, Leaf> value;

  std::string debug() const;
};

class FaceBsp {
 public:
  std::vector<FaceBspNode> nodes;  // node 0 is the root

  // Fails with "No more remaining edges,\nnodes: {},\nfaces: {}" when a face set has no
  // splitting edge (a single face, no faces at all), or when the tree would grow too deep.
  static std::expected<FaceBsp, std::string> create(std::span<const Face> faces, std::span<const glm::vec3> positions);
  // The distinct undirected edges, sorted, with the first one swapped by a fixed shuffle.
  static std::vector<std::pair<usize, usize>> edges_for_faces(std::span<const Face> faces);

  // The face of the leaf that `ray` falls into, or null for an empty tree.
  const Face* find(glm::vec3 ray) const;
};

struct HrtfSphere {
  usize length = 0;
  std::vector<HrtfPoint> points;
  FaceBsp face_bsp;

  // Writes the spectra interpolated for `direction` (listener frame) into `left` and `right`
  // (resized to the points' spectrum length); gives false and leaves them as they were when
  // the direction's segment misses the face the tree finds.
  bool sample_bilinear(std::vector<Complex>& left, std::vector<Complex>& right, glm::vec3 direction) const;
};

}  // namespace torvu::sound
