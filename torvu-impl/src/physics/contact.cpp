/*
 * Turns native contact manifolds into ones that name scene nodes instead of native bodies.
 */
#include "torvu-impl/physics/contact.hpp"

namespace torvu {

std::vector<ContactManifold> ContactPair::from_native(
    std::span<const NativeContactManifold> manifolds,
    FunctionRef<std::optional<Handle<Node>>(u64 native_body)> node_of_body) {
  std::vector<ContactManifold> out;
  for (const NativeContactManifold& native : manifolds) {
    if (!native.body1 || !native.body2) continue;
    const std::optional<Handle<Node>> first = node_of_body(*native.body1);
    const std::optional<Handle<Node>> second = node_of_body(*native.body2);
    // A manifold is dropped when either body is unset or has no node, so the result can be shorter
    // than the input and indices need not match.
    if (!first || !second) continue;
    out.push_back(ContactManifold{native.points, *first, *second, native.local_n1, native.local_n2, native.normal});
  }
  return out;
}

}  // namespace torvu
