#include "torvu-impl/surface_data.hpp"

#include <gtest/gtest.h>

namespace surface_data_test {

using namespace torvu;

VertexAttribute attribute(VertexAttributeUsage usage, u8 size, u8 location) {
  return VertexAttribute{usage, VertexAttributeDataType::F32, size, 0, 0, location, false};
}

// The layout of the built-in primitives and imported static meshes.
TEST(VertexBuffer, StaticVertexLayout) {
  const VertexAttribute layout[] = {
      attribute(VertexAttributeUsage::Position, 3, 0), attribute(VertexAttributeUsage::TexCoord0, 2, 1),
      attribute(VertexAttributeUsage::Normal, 3, 2), attribute(VertexAttributeUsage::Tangent, 4, 3),
      attribute(VertexAttributeUsage::TexCoord1, 2, 4)};
  const VertexBuffer buffer = VertexBuffer::with_layout(layout, 24, std::vector<u8>(24 * 56));
  EXPECT_EQ(buffer.vertex_size, 56);
  std::vector<u8> offsets;
  for (const VertexAttribute& a : buffer.dense_layout) offsets.push_back(a.offset);
  EXPECT_EQ(offsets, (std::vector<u8>{0, 12, 20, 32, 48}));
  EXPECT_EQ(buffer.attribute(VertexAttributeUsage::TexCoord1)->offset, 48);
  EXPECT_FALSE(buffer.attribute(VertexAttributeUsage::Color).has_value());
  // The hash rule over the count and seven words per attribute, worked out by hand.
  EXPECT_EQ(buffer.layout_hash, 0x7fbebc3477336351ull);
  EXPECT_EQ(VertexBuffer::compute_layout_hash({}), 0u);
}

}  // namespace surface_data_test
