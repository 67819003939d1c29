#include "torvu-impl/scene/mesh/batch.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "torvu-impl/graph.hpp"
#include "torvu-impl/renderer/cache/geometry_cache.hpp"
#include "torvu-impl/renderer/observer.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/surface_primitives.hpp"

namespace torvu::batch_test {

template <class F>
void with_surface(const SurfaceResource& r, F&& f) {
  auto guard = r.untyped.lock();
  f(static_cast<const SurfaceData&>(guard->state.as_ok()->data.get()));
}

TEST(BatchContainer, MergesByLayoutAndMaterialInWorldSpace) {
  const SurfaceResource cube = SurfaceResource::new_embedded(make_cube(glm::mat4(1.0f)));
  const MaterialResource shared = Surface::make_default().material.get();
  const MaterialResource other = Surface::make_default().material.get();
  BatchContainer container;
  SurfaceInstanceData first, second;
  first.world_transform = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
  second.world_transform = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -4));
  container.push(cube, shared, RenderPath::Deferred, 0, first);
  container.push(cube, shared, RenderPath::Deferred, 0, second);
  ASSERT_EQ(container.batches.size(), 1u);
  with_surface(container.batches.begin()->second.data, [&](const SurfaceData& batch) {
    ASSERT_EQ(batch.vertex_buffer.vertex_count, 48u);
    ASSERT_EQ(batch.geometry_buffer.triangles.size(), 24u);
    with_surface(cube, [&](const SurfaceData& source) {
      const TriangleDefinition t = source.geometry_buffer.triangles[0];
      EXPECT_EQ(batch.geometry_buffer.triangles[12],
                (TriangleDefinition{{t.indices[0] + 24, t.indices[1] + 24, t.indices[2] + 24}}));
      const glm::vec3 p = *source.vertex_buffer.read_vec3(0, VertexAttributeUsage::Position);
      EXPECT_EQ(*batch.vertex_buffer.read_vec3(0, VertexAttributeUsage::Position), p + glm::vec3(10, 0, 0));
      EXPECT_EQ(*batch.vertex_buffer.read_vec3(24, VertexAttributeUsage::Position), p + glm::vec3(0, 0, -4));
    });
  });

  container.push(cube, other, RenderPath::Deferred, 0, first);
  const std::vector<glm::vec3> line{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  std::vector<u8> bytes(36);
  std::memcpy(bytes.data(), line.data(), 36);
  const SurfaceResource positions = SurfaceResource::new_embedded(SurfaceData(
      *VertexBuffer::new_with_layout(position_only_layout(), 3, bytes), TriangleBuffer{{{{0, 1, 2}}}, 0}));
  container.push(positions, shared, RenderPath::Deferred, 0, first);
  EXPECT_EQ(container.batches.size(), 3u);
}

TEST(BatchContainer, TransformVertex) {
  SurfaceData cube = make_cube(glm::mat4(1.0f));
  VertexBuffer& vb = cube.vertex_buffer;
  std::vector<u8> vertex(vb.data.begin(), vb.data.begin() + vb.vertex_size);
  const std::vector<u8> original = vertex;
  auto read = [&](VertexAttributeUsage usage, usize floats) {
    glm::vec4 v(0.0f);
    std::memcpy(&v.x, vertex.data() + vb.attribute(usage)->offset, floats * 4);
    return v;
  };
  const glm::vec4 p0 = read(VertexAttributeUsage::Position, 3), n0 = read(VertexAttributeUsage::Normal, 3);
  const glm::vec4 uv0 = read(VertexAttributeUsage::TexCoord0, 2), t0 = read(VertexAttributeUsage::Tangent, 4);
  transform_vertex(vertex, vb.sparse_layout, glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)));
  EXPECT_EQ(read(VertexAttributeUsage::Position, 3), p0 + glm::vec4(1, 2, 3, 0));
  EXPECT_EQ(read(VertexAttributeUsage::Normal, 3), n0);
  EXPECT_EQ(read(VertexAttributeUsage::TexCoord0, 2), uv0);
  EXPECT_EQ(read(VertexAttributeUsage::Tangent, 4), t0);
  vertex = original;
  transform_vertex(vertex, vb.sparse_layout, glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)));
  EXPECT_FLOAT_EQ(glm::length(glm::vec3(read(VertexAttributeUsage::Normal, 3))), 2.0f * glm::length(glm::vec3(n0)));

  // A position of four floats is not a point this knows how to move.
  const VertexAttributeDescriptor wide[] = {{VertexAttributeUsage::Position, VertexAttributeDataType::F32, 4, 0, 0, false}};
  VertexBuffer four = *VertexBuffer::new_with_layout(wide, 1, std::vector<u8>(16, 0));
  std::vector<u8> v4(16, 0);
  transform_vertex(v4, four.sparse_layout, glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)));
  EXPECT_EQ(v4, std::vector<u8>(16, 0));
}

struct Collected : RenderDataBundleStorageTrait {
  int instances = 0;
  BatchContainer merged;
  void push_triangles(DynamicSurfaceCache& cache, std::span<const VertexAttributeDescriptor> layout,
                      const MaterialResource& m, RenderPath p, u64 s, Handle<Node> h,
                      const std::function<void(VertexBuffer&, TriangleBuffer&)>& fill) override {
    merged.push_triangles(cache, layout, m, p, s, h, fill);
  }
  void push(const SurfaceResource&, const MaterialResource&, RenderPath, u64, SurfaceInstanceData) override {
    ++instances;
  }
};

SurfaceResource strip_of(u32 vertices) {
  std::vector<StaticVertex> v(vertices);
  std::vector<TriangleDefinition> t;
  for (u32 i = 0; i + 2 < vertices; ++i) t.push_back({{i, i + 1, i + 2}});
  return SurfaceResource::new_embedded(SurfaceData(*VertexBuffer::from_vertices<StaticVertex>(v), TriangleBuffer{t, 0}));
}

TEST(DynamicBatching, SmallUnskinnedSurfacesAreMergedEveryFrame) {
  Graph graph;
  const MaterialResource material = Surface::make_default().material.get();
  std::vector<Surface> surfaces{Surface(strip_of(255), material), Surface(strip_of(256), material)};
  Surface skinned(strip_of(10), material, {graph.root()});
  surfaces.push_back(skinned);
  const Handle<Node> h = MeshBuilder(BaseBuilder())
                             .with_surfaces(surfaces)
                             .with_batching_mode(BatchingMode::Dynamic)
                             .build(graph);
  graph.update({1, 1}, 0.0f, {});
  ObserverView view;
  DynamicSurfaceCache cache;
  Collected storage;
  RenderCollectContext context{std::nullopt, BitMask::all(), &storage, &view, &graph, "GBuffer", &cache, 0.0f};
  graph.node_mut(h)->collect_render_data(context);
  EXPECT_EQ(storage.instances, 2);  // the 256-vertex surface and the skinned one
  ASSERT_EQ(storage.merged.batches.size(), 1u);
  with_surface(storage.merged.batches.begin()->second.data,
               [](const SurfaceData& merged) { EXPECT_EQ(merged.vertex_buffer.vertex_count, 255u); });
}

}  // namespace torvu::batch_test
