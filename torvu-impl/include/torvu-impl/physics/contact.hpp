#pragma once

// Contacts between physics bodies in the engine's own terms: the bodies named by their scene
// nodes. The physics engine reports its manifolds in native form; `ContactPair::from_native`
// turns them into these records.
#include <optional>
#include <span>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/function_ref.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {

class Node;

struct ContactData {
  // The contact point on each of the two colliders, in their local spaces.
  glm::vec3 local_p1{0.0f};
  glm::vec3 local_p2{0.0f};
  // Signed distance between the two points (negative: penetration).
  f32 dist = 0.0f;
  // The impulses the solver applied: along the normal, then along the two tangents.
  f32 impulse = 0.0f;
  glm::vec2 tangent_impulse{0.0f};

  friend bool operator==(const ContactData&, const ContactData&) = default;
};

struct ContactManifold {
  std::vector<ContactData> points;
  Handle<Node> rigid_body1;
  Handle<Node> rigid_body2;
  glm::vec3 local_n1{0.0f};
  glm::vec3 local_n2{0.0f};
  glm::vec3 normal{0.0f};
};

// A manifold as the physics engine reports it: its bodies are native body handles, or none for
// a collider without a body.
struct NativeContactManifold {
  std::vector<ContactData> points;
  std::optional<u64> body1;
  std::optional<u64> body2;
  glm::vec3 local_n1{0.0f};
  glm::vec3 local_n2{0.0f};
  glm::vec3 normal{0.0f};
};

struct ContactPair {
  Handle<Node> collider1;
  Handle<Node> collider2;
  std::vector<ContactManifold> manifolds;
  bool has_any_active_contact = false;

  // The manifolds of one pair in order; a manifold is kept only when both bodies are set and
  // `node_of_body` still knows each of them (the node handle kept in the body's user data).
  static std::vector<ContactManifold> from_native(
      std::span<const NativeContactManifold> manifolds,
      FunctionRef<std::optional<Handle<Node>>(u64 native_body)> node_of_body);
};

}  // namespace torvu
