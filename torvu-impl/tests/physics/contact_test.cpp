/*
 * Checks that ContactPair::from_native maps native body ids to node handles through a callback and
 * drops a manifold when either body has no node.
 */
#include "torvu-impl/physics/contact.hpp"

#include <gtest/gtest.h>

namespace torvu::contact_test {
namespace {

TEST(ContactPair, KeepsManifoldsWhoseBodiesBothStillExist) {
  const ContactData point{{1, 0, 0}, {0, 1, 0}, -0.25f, 3.0f, {0.5f, 0.0f}};
  const std::vector<NativeContactManifold> native{
      {{point}, 1u, 2u, {0, 1, 0}, {0, -1, 0}, {0, 1, 0}},
      {{point}, std::nullopt, 2u, {}, {}, {}},
      {{point, point}, 1u, 7u, {}, {}, {}},  // body 7 was removed from the world
      {{}, 2u, 1u, {}, {}, {0, 0, 1}},
  };
  const auto nodes = ContactPair::from_native(native, [](u64 body) -> std::optional<Handle<Node>> {
    if (body == 7) return std::nullopt;
    // The offset keeps ids and handles apart: body 1 becomes 11:1, so an unmapped id would fail
    // below.
    return Handle<Node>(static_cast<u32>(body) + 10, 1);
  });
  // The first and last manifolds remain. An empty point list is no reason to drop one, as the last
  // shows.
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].rigid_body1, Handle<Node>(11, 1));
  EXPECT_EQ(nodes[0].rigid_body2, Handle<Node>(12, 1));
  EXPECT_EQ(nodes[0].points, std::vector<ContactData>{point});
  EXPECT_EQ(nodes[0].local_n2, glm::vec3(0, -1, 0));
  EXPECT_EQ(nodes[1].rigid_body1, Handle<Node>(12, 1));
  EXPECT_EQ(nodes[1].normal, glm::vec3(0, 0, 1));
}

}  // namespace
}  // namespace torvu::contact_test
