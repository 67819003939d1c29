/*
 * Checks how mesh surfaces are merged into batches, from moving the bytes of one vertex up to
 * collecting a whole graph. The first tests feed small geometry straight to the container and the
 * transform functions. The later ones build a graph, update it, and then have a mesh node collect
 * its render data into a storage that notes what arrives. Such a storage has two ways in: push
 * takes a whole surface drawn as an instance, push_triangles takes a callback that writes geometry
 * into a shared batch. Which one is reached shows how the mesh was treated.
 */
#include "torvu-impl/scene/mesh/batch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "torvu-core/reflect/reflect.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"

namespace torvu::batch_test {

template <class F>
void with_surface(const SurfaceResource& r, F&& f) {
  // The lock is held until the callback returns, so the reference must not be kept beyond it. The
  // state is dereferenced without a check and the cast is unchecked: the resource has to be loaded
  // and hold SurfaceData. Nested calls in these tests lock different resources.
  auto guard = r.untyped.lock();
  f(static_cast<const SurfaceData&>(guard->state.as_ok()->data.get()));
}

// Surfaces share a batch when layout, material, render path and sort index agree. Two cubes with
// equal keys give one batch; a second material and then a second layout add one batch each, three
// in the end.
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
    // One cube has 24 vertices and 12 triangles, so two of them give 48 and 24.
    ASSERT_EQ(batch.vertex_buffer.vertex_count, 48u);
    ASSERT_EQ(batch.geometry_buffer.triangles.size(), 24u);
    with_surface(cube, [&](const SurfaceData& source) {
      const TriangleDefinition t = source.geometry_buffer.triangles[0];
      // Triangle 12 is the first one of the second cube. Its indices are shifted by the 24
      // vertices already in the batch, so (0, 1, 2) would become (24, 25, 26); without the shift
      // it would draw the first cube again.
      EXPECT_EQ(batch.geometry_buffer.triangles[12],
                (TriangleDefinition{{t.indices[0] + 24, t.indices[1] + 24, t.indices[2] + 24}}));
      const glm::vec3 p = *source.vertex_buffer.read_vec3(0, VertexAttributeUsage::Position);
      // Vertex 0 belongs to the first cube and vertex 24 to the second, each moved by its own
      // instance's matrix. Exact comparison works because the cube's coordinates and these
      // whole-number offsets add without rounding.
      EXPECT_EQ(*batch.vertex_buffer.read_vec3(0, VertexAttributeUsage::Position), p + glm::vec3(10, 0, 0));
      EXPECT_EQ(*batch.vertex_buffer.read_vec3(24, VertexAttributeUsage::Position), p + glm::vec3(0, 0, -4));
    });
  });

  container.push(cube, other, RenderPath::Deferred, 0, first);
  const std::vector<glm::vec3> line{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
  // Three vertices of three 4-byte floats make 36 bytes, the tight layout that
  // position_only_layout describes.
  std::vector<u8> bytes(36);
  std::memcpy(bytes.data(), line.data(), 36);
  const SurfaceResource positions = SurfaceResource::new_embedded(SurfaceData(
      *VertexBuffer::new_with_layout(position_only_layout(), 3, bytes), TriangleBuffer{{{{0, 1, 2}}}, 0}));
  // Same material, path and index as the first batch; the layout alone keeps this triangle apart,
  // since one vertex buffer has a single layout.
  container.push(positions, shared, RenderPath::Deferred, 0, first);
  EXPECT_EQ(container.batches.size(), 3u);
}

// Works on the raw bytes of a single vertex: a translation has to change the position and leave
// the other attributes as they were, while a scale has to reach the normal too.
TEST(BatchContainer, TransformVertex) {
  SurfaceData cube = make_cube(glm::mat4(1.0f));
  VertexBuffer& vb = cube.vertex_buffer;
  std::vector<u8> vertex(vb.data.begin(), vb.data.begin() + vb.vertex_size);
  const std::vector<u8> original = vertex;
  // Copies the given number of floats from the attribute's offset, at most four. The rest of the
  // vector stays zero, so whole vectors can be compared even for attributes of two or three
  // floats.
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
  // The translation was written into the same bytes, so the vertex is restored before the next
  // transform.
  vertex = original;
  transform_vertex(vertex, vb.sparse_layout, glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)));
  // Normals are not brought back to unit length: scaling by 2 doubles them. Code that reads a
  // batch has to normalise for itself.
  EXPECT_FLOAT_EQ(glm::length(glm::vec3(read(VertexAttributeUsage::Normal, 3))), 2.0f * glm::length(glm::vec3(n0)));

  // A position of four floats is not a point this knows how to move.
  const VertexAttributeDescriptor wide[] = {{VertexAttributeUsage::Position, VertexAttributeDataType::F32, 4, 0, 0, false}};
  VertexBuffer four = *VertexBuffer::new_with_layout(wide, 1, std::vector<u8>(16, 0));
  std::vector<u8> v4(16, 0);
  // The expected result is 16 untouched zero bytes. Had the position been treated as a point, the
  // first three floats would hold 1, 2 and 3.
  transform_vertex(v4, four.sparse_layout, glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)));
  EXPECT_EQ(v4, std::vector<u8>(16, 0));
}

// The moved attributes are glm's own products, to the bit: batched geometry must land on the
// pixels an instance drawn with the same matrix would (a depth test between the two ties).
TEST(BatchContainer, MovesAsGlmMultiplies) {
  const SurfaceData sphere = make_sphere(6, 6, 0.7f, glm::mat4(1.0f));
  const VertexBuffer& vb = sphere.vertex_buffer;
  glm::mat4 projective = glm::translate(glm::mat4(1.0f), glm::vec3(0.3f, -2.0f, 5.0f));
  // glm indexes by column first, so these three lines fill the bottom row with 0.25, 0, -0.5 and
  // 1.5. The resulting w then depends on the vertex: the point (0.4, 0, 0.2) gives 0.1 - 0.1 + 1.5
  // = 1.5.
  projective[0][3] = 0.25f;
  projective[2][3] = -0.5f;
  projective[3][3] = 1.5f;
  // A usual placement, an uneven scale with a mirrored axis, and two matrices whose w is not
  // constant, so both the plain path and the one with a division are compared.
  const glm::mat4 cases[] = {
      glm::translate(glm::mat4(1.0f), glm::vec3(-20.0f, 0.05f, -18.0f)) *
          glm::mat4_cast(glm::angleAxis(1.234f, glm::vec3(0.0f, 1.0f, 0.0f))) * glm::scale(glm::mat4(1.0f), glm::vec3(0.7f)),
      glm::scale(glm::mat4(1.0f), glm::vec3(1e-3f, 3.0f, -2.0f)),
      projective,
      glm::perspective(1.2f, 1.5f, 0.1f, 50.0f),
  };
  for (const glm::mat4& m : cases) {
    // The copy is taken for its layout. Its bytes and count are cleared, so the appended vertices
    // start at index 0 and line up with those of the source.
    VertexBuffer moved = vb;
    TriangleBuffer triangles;
    moved.data.clear();
    moved.vertex_count = 0;
    ASSERT_TRUE(append_transformed(sphere, m, moved, triangles));
    ASSERT_EQ(moved.vertex_count, vb.vertex_count);
    for (u32 v = 0; v < vb.vertex_count; ++v) {
      const glm::vec3 p = *vb.read_vec3(v, VertexAttributeUsage::Position);
      const glm::vec4 h = m * glm::vec4(p, 1.0f);
      const glm::vec3 point = h.w != 0.0f ? glm::vec3(h) / h.w : glm::vec3(h);
      const auto direction = [&](glm::vec3 d) {
        // A direction takes no translation, so w leaves out the last column; for an affine matrix
        // it is 0 and the division is skipped. With the projective matrix, (1, 0, 0) gives w =
        // 0.25 and becomes (4, 0, 0) before the 3x3 product. Dividing first matters, because the
        // results are compared exactly and another order could round differently.
        const float w = m[0][3] * d.x + m[1][3] * d.y + m[2][3] * d.z;
        return glm::mat3(m) * (w != 0.0f ? d / w : d);
      };
      const glm::vec3 n = *vb.read_vec3(v, VertexAttributeUsage::Normal);
      const glm::vec4 t = *vb.read_vec4(v, VertexAttributeUsage::Tangent);
      EXPECT_EQ(*moved.read_vec3(v, VertexAttributeUsage::Position), point) << v;
      EXPECT_EQ(*moved.read_vec3(v, VertexAttributeUsage::Normal), direction(n)) << v;
      // The fourth component of a tangent is carried over unchanged; the matrix applies to the
      // first three.
      EXPECT_EQ(*moved.read_vec4(v, VertexAttributeUsage::Tangent), glm::vec4(direction(glm::vec3(t)), t.w)) << v;
    }
  }
}

// Counts the surfaces that arrive as instances and passes merged geometry on to a real
// BatchContainer, so a test can look at both outcomes of one collection.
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
  // Makes n - 2 overlapping triangles from n vertices, 8 for 10. The bound is written as i + 2 <
  // vertices because subtracting 2 from an unsigned count below 2 would wrap around.
  for (u32 i = 0; i + 2 < vertices; ++i) t.push_back({{i, i + 1, i + 2}});
  return SurfaceResource::new_embedded(SurfaceData(*VertexBuffer::from_vertices<StaticVertex>(v), TriangleBuffer{t, 0}));
}

TEST(DynamicBatching, SmallUnskinnedSurfacesAreMergedEveryFrame) {
  Graph graph;
  const MaterialResource material = Surface::make_default().material.get();
  // One surface just under the limit and one exactly at it. The limit is exclusive: the first is
  // merged, the second goes out as an instance.
  std::vector<Surface> surfaces{Surface(strip_of(kDynamicBatchMaxVertices - 1), material),
                                Surface(strip_of(kDynamicBatchMaxVertices), material)};
  // Small enough to merge, but it lists a bone while its geometry is made of StaticVertex. It is
  // drawn as an instance, whereas the AnimatedVertex mesh of TwoBones further down does merge.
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
  EXPECT_EQ(storage.instances, 2);  // the surface at the limit and the skinned one
  ASSERT_EQ(storage.merged.batches.size(), 1u);
  with_surface(storage.merged.batches.begin()->second.data, [](const SurfaceData& merged) {
    // The merged batch holds just the surface under the limit, which shows that nothing of the
    // other two leaked into it.
    EXPECT_EQ(merged.vertex_buffer.vertex_count, kDynamicBatchMaxVertices - 1);
  });
}

// Records what reaches the renderer's storage.
// Two bones, one moved and one turned, each with a bind pose of its own, and a mesh over them
// whose vertices take the first bone, both by halves, the second bone, and both by a quarter and
// three quarters.
struct TwoBones {
  Graph graph;
  Handle<Node> bones[2], mesh;
  MaterialResource material = Surface::make_default().material.get();

  // The argument replaces the bone indices of the fourth vertex, which lets a test name a bone
  // outside the list of two; the default matches the other vertices.
  explicit TwoBones(std::array<u8, 4> last_indices = {0, 1, 0, 0}) {
    bones[0] = PivotBuilder(BaseBuilder().with_local_transform(
                                TransformBuilder().with_local_position({1, 2, 3}).build()))
                   .build(graph);
    bones[1] = PivotBuilder(BaseBuilder().with_local_transform(
                                TransformBuilder()
                                    .with_local_position({-4, 0, 1})
                                    .with_local_rotation(glm::angleAxis(0.7f, glm::vec3(0, 1, 0)))
                                    .build()))
                   .build(graph);
    // Both inverse bind poses differ from the identity and from each other, so leaving them out or
    // swapping the bones would move the merged vertices.
    graph.node_mut(bones[0]).base_mut().set_inv_bind_pose_transform(glm::translate(glm::mat4(1.0f), {0, -1, 0}));
    graph.node_mut(bones[1]).base_mut().set_inv_bind_pose_transform(
        glm::rotate(glm::mat4(1.0f), -0.3f, glm::vec3(1, 0, 0)));
    std::vector<AnimatedVertex> v(4);
    // One row per vertex, each adding up to 1. The last two weights are zero throughout, so two
    // bones are enough to work out the expected result.
    const glm::vec4 weights[] = {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}, {0.25f, 0.75f, 0, 0}};
    for (usize i = 0; i < v.size(); ++i) {
      v[i].position = glm::vec3(0.5f * f32(i), 1.0f, -0.25f * f32(i));
      v[i].normal = glm::normalize(glm::vec3(0.2f, 1.0f, 0.1f * f32(i)));
      v[i].tangent = glm::vec4(1, 0, 0, 1);
      v[i].bone_weights = weights[i];
      v[i].bone_indices = {0, 1, 0, 0};
    }
    v[3].bone_indices = last_indices;
    const SurfaceResource data = SurfaceResource::new_embedded(SurfaceData(
        *VertexBuffer::from_vertices<AnimatedVertex>(v), TriangleBuffer{{{{0, 1, 2}}, {{1, 2, 3}}}, 0}));
    // The order of this bone list gives the indices in the vertices their meaning: index 0 is the
    // moved bone, index 1 the turned one.
    mesh = MeshBuilder(BaseBuilder())
               .with_surfaces({Surface(data, material, {bones[0], bones[1]})})
               .with_batching_mode(BatchingMode::Dynamic)
               .build(graph);
    // Comes last, when the bones and the mesh are all in the graph, so that collecting starts from
    // updated transforms.
    graph.update({1, 1}, 0.0f, {});
  }
};

// A crowd's skinned bodies draw as one: merged, each vertex where the skinning shader would put
// it with the matrices an instance of its own would carry.
TEST(DynamicBatching, SkinnedSurfacesAreMergedPosedByTheirBones) {
  TwoBones scene;
  ObserverView view;
  DynamicSurfaceCache cache;
  Collected batched;
  RenderCollectContext context{std::nullopt, BitMask::all(), &batched, &view, &scene.graph, "GBuffer", &cache, 0.0f};
  scene.graph.node_mut(scene.mesh)->collect_render_data(context);
  EXPECT_EQ(batched.instances, 0);
  ASSERT_EQ(batched.merged.batches.size(), 1u);

  // The same mesh drawn as an instance: its vertices and the matrices the shader blends.
  (void)scene.graph.try_get_as_mut<Mesh>(scene.mesh)->set_batching_mode(BatchingMode::None);
  // Catches the surface and its bone matrices once batching is switched off. Merged geometry is
  // ignored here, as the mesh is expected to arrive through push.
  struct Instanced : RenderDataBundleStorageTrait {
    std::vector<glm::mat4> matrices;
    SurfaceResource data;
    void push_triangles(DynamicSurfaceCache&, std::span<const VertexAttributeDescriptor>, const MaterialResource&,
                        RenderPath, u64, Handle<Node>, const std::function<void(VertexBuffer&, TriangleBuffer&)>&) override {}
    void push(const SurfaceResource& d, const MaterialResource&, RenderPath, u64, SurfaceInstanceData i) override {
      data = d;
      matrices = i.bone_matrices;
    }
  } instanced;
  RenderCollectContext direct{std::nullopt, BitMask::all(), &instanced, &view, &scene.graph, "GBuffer", &cache, 0.0f};
  scene.graph.node_mut(scene.mesh)->collect_render_data(direct);
  // One matrix per listed bone, in list order; the loop below relies on both being there.
  ASSERT_EQ(instanced.matrices.size(), 2u);

  with_surface(batched.merged.batches.begin()->second.data, [&](const SurfaceData& merged) {
    ASSERT_EQ(merged.vertex_buffer.vertex_count, 4u);
    EXPECT_EQ(merged.geometry_buffer.triangles.size(), 2u);
    with_surface(instanced.data, [&](const SurfaceData& source) {
      for (u32 i = 0; i < 4; ++i) {
        const glm::vec4 w = *source.vertex_buffer.read_vec4(i, VertexAttributeUsage::BoneWeight);
        const glm::vec4 p(*source.vertex_buffer.read_vec3(i, VertexAttributeUsage::Position), 1.0f);
        const glm::vec3 n = *source.vertex_buffer.read_vec3(i, VertexAttributeUsage::Normal);
        const glm::mat4& m0 = instanced.matrices[0];
        const glm::mat4& m1 = instanced.matrices[1];
        // Rebuilds the blend by hand: each bone moves the point and the weights mix the results,
        // so the last vertex is a quarter of m0 * p plus three quarters of m1 * p. The other two
        // weights are zero and left out. The point carries w = 1 to pick up translation, the
        // normal uses the 3x3 part to avoid it.
        const glm::vec3 shader_position = glm::vec3((m0 * p) * w.x + (m1 * p) * w.y);
        const glm::vec3 shader_normal = (glm::mat3(m0) * n) * w.x + (glm::mat3(m1) * n) * w.y;
        const glm::vec3 position = *merged.vertex_buffer.read_vec3(i, VertexAttributeUsage::Position);
        const glm::vec3 normal = *merged.vertex_buffer.read_vec3(i, VertexAttributeUsage::Normal);
        for (int k = 0; k < 3; ++k) {
          // A tolerance and not equality, since blending matrices first or moved points first
          // gives the same value up to rounding.
          EXPECT_NEAR(position[k], shader_position[k], 1e-5f) << "vertex " << i;
          EXPECT_NEAR(normal[k], shader_normal[k], 1e-5f) << "vertex " << i;
        }
      }
    });
  });
}

// A vertex naming a bone the surface does not list cannot be posed on the CPU: the surface is
// drawn as an instance (the shader reads what it reads), nothing merged.
TEST(DynamicBatching, ASkinnedSurfaceWithABoneIndexPastItsBonesIsDrawnOnItsOwn) {
  // The fourth vertex puts a weight of 0.75 on index 2, while the surface lists bones 0 and 1.
  TwoBones scene({0, 2, 0, 0});
  ObserverView view;
  DynamicSurfaceCache cache;
  Collected storage;
  RenderCollectContext context{std::nullopt, BitMask::all(), &storage, &view, &scene.graph, "GBuffer", &cache, 0.0f};
  scene.graph.node_mut(scene.mesh)->collect_render_data(context);
  EXPECT_EQ(storage.instances, 1);
  // One bad vertex out of four sends the whole surface down the instance path, and no half-written
  // batch may remain.
  EXPECT_TRUE(storage.merged.batches.empty());
}

// Keeps the pushed surfaces with their instance data in order of arrival. Geometry offered through
// push_triangles is dropped, so a static batch has to come through push to be seen.
struct Recorded : RenderDataBundleStorageTrait {
  std::vector<std::pair<SurfaceResource, SurfaceInstanceData>> pushed;
  void push_triangles(DynamicSurfaceCache&, std::span<const VertexAttributeDescriptor>, const MaterialResource&,
                      RenderPath, u64, Handle<Node>, const std::function<void(VertexBuffer&, TriangleBuffer&)>&) override {}
  void push(const SurfaceResource& data, const MaterialResource&, RenderPath, u64, SurfaceInstanceData instance) override {
    pushed.emplace_back(data, std::move(instance));
  }
};

// A static root (its own cube surface) over two cube children at x = 10 and x = 20.
class StaticBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MeshBuilder(BaseBuilder())
               .with_surfaces({Surface(cube, material)})
               .with_batching_mode(BatchingMode::Static)
               .build(graph);
    // The children set no batching mode of their own; being below a static root is what brings
    // them into the batch.
    for (const f32 x : {10.0f, 20.0f}) children.push_back(child_at(x, material));
    graph.update({1, 1}, 0.0f, {});
  }

  Handle<Node> child_at(f32 x, const MaterialResource& m) {
    const Handle<Node> h =
        MeshBuilder(BaseBuilder().with_local_transform(TransformBuilder().with_local_position({x, 0, 0}).build()))
            .with_surfaces({Surface(cube, m)})
            .build(graph);
    // EXPECT and not ASSERT, because a gtest ASSERT returns without a value and cannot be used in
    // a function that returns a handle.
    EXPECT_TRUE(graph.link_nodes(h, root));
    return h;
  }

  // Through a frustum that sees the children: a root whose batch is not built yet has no box
  // and must not be culled for it.
  RenderCollectFlow render(Recorded& storage) {
    // Tests move and hide nodes between renders, so the graph is updated first on each call.
    graph.update({1, 1}, 0.0f, {});
    // From 30 units away, a field of view of 1 radian reaches 30 * tan(0.5), about 16.4, to either
    // side of x = 15. That is roughly -1.4 to 31.4 and takes in the cubes at 10, 20 and, once
    // moved, 30.
    view.view_matrix = glm::lookAt(glm::vec3(15, 0, 30), glm::vec3(15, 0, 0), glm::vec3(0, 1, 0));
    view.projection_matrix = glm::perspective(1.0f, 1.0f, 0.1f, 100.0f);
    const Frustum frustum = frustum_or_default(view.projection_matrix * view.view_matrix);
    RenderCollectContext context{frustum, BitMask::all(), &storage, &view, &graph, "GBuffer", &cache, 0.0f};
    return graph.node_mut(root)->collect_render_data(context);
  }

  // Reads the batches back as the x centres of the cubes in them. This works for cube geometry
  // alone, since it steps through the vertices 24 at a time and averages each group; corners at
  // 9.5 and 10.5 average to 10.
  std::vector<f32> batched_xs() {
    std::vector<f32> xs;
    auto container = graph.try_get_as<Mesh>(root)->batch_container.lock();
    for (const auto& [key, batch] : container->batches)
      with_surface(batch.data, [&](const SurfaceData& d) {
        // The centre of each cube of 24 vertices.
        for (u32 first = 0; first + 24 <= d.vertex_buffer.vertex_count; first += 24) {
          f32 sum = 0.0f;
          for (u32 i = first; i < first + 24; ++i) sum += d.vertex_buffer.read_vec3(i, VertexAttributeUsage::Position)->x;
          xs.push_back(sum / 24.0f);
        }
      });
    // Sorted so that the expected lists do not depend on the order of the batches or of the
    // children within them.
    std::sort(xs.begin(), xs.end());
    return xs;
  }

  // Root and children share this cube, so their layouts are equal and the material decides how
  // many batches arise.
  const SurfaceResource cube = SurfaceResource::new_embedded(make_cube(glm::mat4(1.0f)));
  const MaterialResource material = Surface::make_default().material.get();
  Graph graph;
  Handle<Node> root;
  std::vector<Handle<Node>> children;
  ObserverView view;
  DynamicSurfaceCache cache;
};

TEST_F(StaticBatch, MergesTheDescendantsOnceAndDrawsOnlyTheBatch) {
  Recorded storage;
  // Break ends the walk at the root: its batch already contains the descendants, and visiting them
  // as well would draw them twice.
  EXPECT_EQ(render(storage), RenderCollectFlow::Break);
  ASSERT_EQ(storage.pushed.size(), 1u);
  // The vertices were moved to world space while merging, so the batch is drawn with the identity;
  // any other matrix would move them a second time.
  EXPECT_EQ(storage.pushed[0].second.world_transform, glm::mat4(1.0f));
  EXPECT_EQ(storage.pushed[0].second.node_handle, root);
  with_surface(storage.pushed[0].first, [](const SurfaceData& batch) {
    EXPECT_EQ(batch.vertex_buffer.vertex_count, 48u);
    EXPECT_EQ(batch.geometry_buffer.triangles.size(), 24u);
  });
  // The root's own cube (around x = 0) is not part of it.
  EXPECT_EQ(batched_xs(), (std::vector<f32>{10.0f, 20.0f}));
  const AxisAlignedBoundingBox box = graph.node(root)->world_bounding_box();
  // The box covers the batch and not the root's own cube: the cubes are one unit wide, giving 10 -
  // 0.5 = 9.5 and 20 + 0.5 = 20.5.
  EXPECT_FLOAT_EQ(box.min.x, 9.5f);
  EXPECT_FLOAT_EQ(box.max.x, 20.5f);

  // Hidden or moved after the first render: the batch stays as built.
  graph.node_mut(children[0])->base_mut().set_visibility(false);
  graph.node_mut(children[1])->base_mut().local_transform_mut().set_position({30, 0, 0});
  Recorded again;
  render(again);
  EXPECT_EQ(again.pushed.size(), 1u);
  EXPECT_EQ(batched_xs(), (std::vector<f32>{10.0f, 20.0f}));

  // Leaving static batching through reflection drops the batch; coming back rebuilds it from
  // what is visible now.
  for (const BatchingMode mode : {BatchingMode::None, BatchingMode::Static}) {
    // Goes through the reflected field and not the setter directly, to show that this route also
    // clears the batch.
    ReflectMut::of(*graph.try_get_as_mut<Mesh>(root))
        .set_field("batching_mode", make_reflect_box<BatchingMode>(mode), [](SetFieldResult r) { EXPECT_TRUE(r); });
    if (mode == BatchingMode::None) {
      EXPECT_TRUE(graph.try_get_as<Mesh>(root)->batch_container.is_empty());
    }
  }
  Recorded rebuilt;
  render(rebuilt);
  // The first child is hidden and drops out; the second was moved to x = 30 and is merged from
  // there.
  EXPECT_EQ(batched_xs(), (std::vector<f32>{30.0f}));
}

TEST_F(StaticBatch, DifferentMaterialsGetBatchesOfTheirOwn) {
  (void)child_at(40.0f, Surface::make_default().material.get());
  // The extra child was linked before the first render, which is when the batch is built. It sits
  // at x = 40, outside the view, and is merged all the same: the frustum does not sort out single
  // children. Its own material accounts for the second push.
  Recorded storage;
  render(storage);
  EXPECT_EQ(storage.pushed.size(), 2u);
  EXPECT_EQ(batched_xs(), (std::vector<f32>{10.0f, 20.0f, 40.0f}));
}

TEST_F(StaticBatch, ACopyOfTheRootSharesItsBatches) {
  Recorded storage;
  render(storage);
  // Copied after a render, so there is a built batch to take along. The comparison looks at the
  // batch data of both meshes while both containers are locked.
  const Mesh copy = *graph.try_get_as<Mesh>(root);
  auto original = graph.try_get_as<Mesh>(root)->batch_container.lock();
  auto copied = copy.batch_container.lock();
  ASSERT_EQ(copied->batches.size(), 1u);
  EXPECT_EQ(copied->batches.begin()->second.data, original->batches.begin()->second.data);
}

}  // namespace torvu::batch_test
