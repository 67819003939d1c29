#include "torvu-impl/renderer/bundle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "torvu-core/task_pool.hpp"
#include "torvu-impl/renderer/cache/geometry_cache.hpp"
#include "torvu-impl/renderer/resources.hpp"
#include "torvu-impl/scene/decal.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/mesh/batch.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"

namespace torvu {
namespace {

f32 f32_at(const std::vector<u8>& bytes, usize offset) {
  f32 v = 0.0f;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}
i32 i32_at(const std::vector<u8>& bytes, usize offset) {
  i32 v = 0;
  std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

TEST(UniformBlocks, CameraDataLayout) {
  ObserverView view;
  view.translation = {1.0f, 2.0f, 3.0f};
  view.z_near = 0.5f;
  view.z_far = 100.0f;
  const auto bytes = camera_data_block(view);
  ASSERT_EQ(bytes.size(), 128u);  // 120 bytes padded to 16
  EXPECT_EQ(f32_at(bytes, 64), 1.0f);
  EXPECT_EQ(f32_at(bytes, 72), 3.0f);
  EXPECT_EQ(f32_at(bytes, 84), 1.0f);  // upVector.y of the identity view
  EXPECT_EQ(f32_at(bytes, 96), 1.0f);  // sideVector.x
  EXPECT_EQ(f32_at(bytes, 108), 0.5f);
  EXPECT_EQ(f32_at(bytes, 112), 100.0f);
  EXPECT_EQ(f32_at(bytes, 116), 99.5f);
  // A singular view matrix gives zero up and side vectors.
  view.view_matrix = glm::mat4(0.0f);
  const auto singular = camera_data_block(view);
  EXPECT_EQ(f32_at(singular, 84), 0.0f);
  EXPECT_EQ(f32_at(singular, 96), 0.0f);
}

TEST(UniformBlocks, LightsBlockWritesAtMostSixteen) {
  std::vector<LightSource> lights(20);
  lights[0].kind.value = LightSourceKind::Spot{glm::radians(80.0f), glm::radians(60.0f), 7.0f, 0.0f, {}};
  lights[1].kind.value = LightSourceKind::Directional{};
  lights[2].kind.value = LightSourceKind::Point{3.0f, 0.0f};
  const auto bytes = lights_block(lights);
  ASSERT_EQ(bytes.size(), 1040u);
  EXPECT_EQ(i32_at(bytes, 0), 16);
  EXPECT_EQ(f32_at(bytes, 16 + 12), 7.0f);
  EXPECT_TRUE(std::isinf(f32_at(bytes, 32 + 12)));
  EXPECT_EQ(f32_at(bytes, 48 + 12), 3.0f);
  EXPECT_NEAR(f32_at(bytes, 272), 0.866f, 1e-3f);
  EXPECT_NEAR(f32_at(bytes, 276), 0.766f, 1e-3f);
  EXPECT_EQ(f32_at(bytes, 288), -1.0f);
  const auto empty = lights_block({});
  EXPECT_EQ(i32_at(empty, 0), 0);
  for (usize i = 4; i < empty.size(); ++i) ASSERT_EQ(empty[i], 0) << i;
}

TEST(UniformBlocks, InstanceDataPacksWeightsFourToAnElement) {
  SurfaceInstanceData instance;
  instance.blend_shapes_weights = {1, 2, 3, 4, 5};
  const auto bytes = instance_data_block(instance, glm::mat4(1.0f));
  ASSERT_EQ(bytes.size(), 656u);
  EXPECT_EQ(i32_at(bytes, 128), 5);
  EXPECT_EQ(i32_at(bytes, 132), 0);
  EXPECT_EQ(f32_at(bytes, 144 + 12), 4.0f);
  EXPECT_EQ(f32_at(bytes, 160), 5.0f);
  EXPECT_EQ(f32_at(bytes, 164), 0.0f);
}

TEST(UniformBlocks, BoneMatricesAreTheSkeletonsOwnUpToTheBlocksLength) {
  const std::vector<glm::mat4> one{glm::mat4(2.0f)};
  const auto span = bone_matrices_bytes(one);
  const std::vector<u8> bytes(span.begin(), span.end());
  ASSERT_EQ(bytes.size(), 64u);
  EXPECT_EQ(f32_at(bytes, 0), 2.0f);
  EXPECT_EQ(f32_at(bytes, 20), 2.0f);  // column 1, row 1
  EXPECT_EQ(f32_at(bytes, 4), 0.0f);
  EXPECT_EQ(bone_matrices_bytes(std::vector<glm::mat4>(300, glm::mat4(1.0f))).size(), 255u * 64u);
}

TEST(UniformBlocks, CsmAndIblBlocksWithoutDataAreNeutral) {
  const auto csm = csm_data_block(nullptr);
  ASSERT_EQ(csm.size(), 256u);
  EXPECT_EQ(f32_at(csm, 0), 1.0f);  // identity matrices
  EXPECT_EQ(i32_at(csm, 244), 0);
  const auto ibl = ibl_data_block(nullptr);
  ASSERT_EQ(ibl.size(), 112u);
  for (u8 b : ibl) ASSERT_EQ(b, 0);
}

TEST(UniformMemory, BlocksLandAtAlignedOffsetsOfOnePage) {
  UniformMemoryAllocator allocator(65536, 256);
  const std::vector<u8> block(16, 1);
  EXPECT_EQ(allocator.allocate(block), (UniformBlockLocation{0, 0, 16}));
  EXPECT_EQ(allocator.allocate(block), (UniformBlockLocation{0, 256, 16}));
  allocator.clear();
  EXPECT_EQ(allocator.allocate(std::vector<u8>(5, 1)), (UniformBlockLocation{0, 0, 16}));
}

TEST(Bundles, SameSurfaceAndMaterialShareABundle) {
  RenderDataBundleStorage storage;
  const SurfaceResource surface = SurfaceResource::new_embedded(SurfaceData());
  const MaterialResource material = UntypedResource::new_embedded(std::make_unique<Material>());
  storage.push(surface, material, RenderPath::Deferred, 1, {});
  storage.push(surface, material, RenderPath::Deferred, 1, {});
  storage.push(surface, material, RenderPath::Forward, 1, {});
  ASSERT_EQ(storage.bundles.size(), 2u);
  EXPECT_EQ(storage.bundles[0].instances.size(), 2u);
}

// A view down -Z at three puffs of one surface (a tiny triangle each): the first hides the one
// right behind it, the third stands beside them.
TEST(Bundles, ADeferringCollectionLeavesTheHiddenClustersForLater) {
  const std::array<SurfaceCluster, 3> clusters{{{0, 1, {{0, 0, -5}, 1.0f}, 0.9f},
                                                {1, 1, {{0, 0, -10}, 0.5f}, 0.45f},
                                                {2, 1, {{6, 0, -10}, 0.5f}, 0.45f}}};
  std::vector<StaticVertex> vertices;
  std::vector<TriangleDefinition> triangles;
  for (u32 i = 0; i < clusters.size(); ++i) {
    for (const glm::vec3 d : {glm::vec3(-0.1f, 0, 0), glm::vec3(0.1f, 0, 0), glm::vec3(0, 0.1f, 0)})
      vertices.push_back({clusters[i].ball.centre + d});
    triangles.push_back({{3 * i, 3 * i + 1, 3 * i + 2}});
  }
  SurfaceData data(*VertexBuffer::from_vertices<StaticVertex>(vertices), TriangleBuffer{triangles, 0});
  data.clusters.assign(clusters.begin(), clusters.end());
  Graph graph;
  MeshBuilder(BaseBuilder())
      .with_surfaces({Surface(SurfaceResource::new_embedded(std::move(data)),
                              UntypedResource::new_embedded(std::make_unique<Material>()))})
      .build(graph);
  graph.update({1, 1}, 0.0f, {});
  ObserverView view;
  view.z_near = 0.1f;
  view.z_far = 100.0f;
  view.projection_matrix = glm::perspective(1.0f, 1.0f, 0.1f, 100.0f);
  view.view_projection_matrix = view.projection_matrix;
  DynamicSurfaceCache cache;
  const auto collect = [&](bool defer) {
    return RenderDataBundleStorage::from_graph(graph, BitMask::all(), view, "DirectionalShadow", false, 0.0f, cache,
                                               std::nullopt, nullptr, defer);
  };
  const auto range_of = [](const RenderDataBundleStorage& storage) {
    EXPECT_EQ(storage.bundles.size(), 1u);
    EXPECT_EQ(storage.bundles.empty() ? 0u : storage.bundles[0].instances.size(), 1u);
    return storage.bundles.empty() || storage.bundles[0].instances.empty() ? ElementRange::full()
                                                                          : storage.bundles[0].instances[0].element_range;
  };
  const auto runs = [](const ElementRange& range) {
    std::vector<std::pair<usize, usize>> out;
    if (const auto* several = std::get_if<ElementRange::Several>(&range.value))
      for (const ElementRange::Specific& run : several->runs) out.emplace_back(run.offset, run.count);
    return out;
  };
  const std::vector<std::pair<usize, usize>> unhidden{{0, 1}, {2, 1}};

  RenderDataBundleStorage now = collect(false);
  EXPECT_EQ(runs(range_of(now)), unhidden);
  EXPECT_FALSE(now.leave_out_hidden_clusters());

  RenderDataBundleStorage later = collect(true);
  EXPECT_TRUE(std::holds_alternative<ElementRange::Full>(range_of(later).value));
  EXPECT_TRUE(later.leave_out_hidden_clusters());
  EXPECT_EQ(runs(range_of(later)), unhidden);
  EXPECT_FALSE(later.leave_out_hidden_clusters());
}

TEST(Bundles, PushedTrianglesAccumulateInOneDynamicSurface) {
  RenderDataBundleStorage storage;
  DynamicSurfaceCache cache;
  const MaterialResource material = UntypedResource::new_embedded(std::make_unique<Material>());
  auto red = std::make_unique<Material>();
  red->set_property("diffuseColor", Color{255, 0, 0, 255});
  const MaterialResource other = UntypedResource::new_embedded(std::move(red));
  auto add = [](VertexBuffer&, TriangleBuffer& triangles) { triangles.triangles.push_back({{0, 1, 2}}); };
  // Sort indices order batches but do not split them.
  storage.push_triangles(cache, StaticVertex::layout(), material, RenderPath::Forward, 3, {}, add);
  storage.push_triangles(cache, StaticVertex::layout(), material, RenderPath::Forward, 3, {}, add);
  storage.push_triangles(cache, StaticVertex::layout(), material, RenderPath::Forward, 4, {}, add);
  storage.push_triangles(cache, StaticVertex::layout(), other, RenderPath::Forward, 4, {}, add);
  ASSERT_EQ(storage.bundles.size(), 2u);
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(storage.bundles[0].data.data_ref().get().geometry_buffer.triangles.size(), 3u);

  // A sprite moving for ten frames, its sort index changing every frame, keeps one surface; a
  // batch that stops drawing loses its surface after one frame.
  for (u64 frame = 0; frame < 10; ++frame) {
    cache.drop_unused();
    cache.clear();
    RenderDataBundleStorage next;
    next.push_triangles(cache, StaticVertex::layout(), material, RenderPath::Forward, 100 + frame, {}, add);
    if (frame == 0) next.push_triangles(cache, StaticVertex::layout(), other, RenderPath::Forward, 4, {}, add);
    EXPECT_EQ(next.bundles.front().data.data_ref().get().geometry_buffer.triangles.size(), 1u);
  }
  cache.drop_unused();
  EXPECT_EQ(cache.size(), 1u);
}

// Small meshes with materials of their own, equal in shader and bindings, draw as one batch with
// the first of those materials; a material that differs in any value or texture keeps its own.
TEST(Bundles, MaterialsOfEqualContentShareOneDynamicBatch) {
  const auto material = [](Color colour, std::optional<Resource<Texture>> texture, f32 strength) {
    auto m = std::make_unique<Material>(Material::standard());
    m->set_property("diffuseColor", colour);
    m->set_property("emissionStrength", strength);
    m->bind("diffuseTexture", MaterialResourceBinding(std::move(texture)));
    return MaterialResource(UntypedResource::new_embedded(std::move(m)));
  };
  const Resource<Texture> texture(UntypedResource::new_embedded(std::make_unique<Texture>()));
  const Color orange{255, 120, 0, 255};
  struct Case {
    const char* name;
    MaterialResource second;
    usize batches;
  };
  const Case cases[] = {
      {"equal", material(orange, std::nullopt, 0.5f), 1},
      {"another colour", material(Color{255, 60, 0, 255}, std::nullopt, 0.5f), 2},
      {"the same colour faded", material(Color{255, 120, 0, 128}, std::nullopt, 0.5f), 2},
      {"another value", material(orange, std::nullopt, 0.25f), 2},
      {"a texture", material(orange, texture, 0.5f), 2},
  };
  auto add = [](VertexBuffer&, TriangleBuffer& triangles) { triangles.triangles.push_back({{0, 1, 2}}); };
  for (const Case& c : cases) {
    DynamicSurfaceCache cache;
    RenderDataBundleStorage storage;
    const MaterialResource first = material(orange, std::nullopt, 0.5f);
    for (const MaterialResource& m : {first, c.second, first, c.second})
      storage.push_triangles(cache, StaticVertex::layout(), m, RenderPath::Deferred, 0, {}, add);
    ASSERT_EQ(storage.bundles.size(), c.batches) << c.name;
    EXPECT_EQ(cache.size(), c.batches) << c.name;
    EXPECT_TRUE(storage.bundles[0].material == first) << c.name;
    EXPECT_EQ(storage.bundles[0].data.data_ref().get().geometry_buffer.triangles.size(), 4 / c.batches) << c.name;
  }
}

// A batch's surface keeps what it holds from frame to frame: the parts pushed again from the
// same source with the same signature are not written again, and whatever the next frame pushes,
// the surface then holds what a surface made anew from those pushes would.
TEST(Bundles, DynamicSurfacesKeepThePartsPushedAgainAlike) {
  const MaterialResource material = UntypedResource::new_embedded(std::make_unique<Material>());
  const std::vector<SurfaceResource> sources = {SurfaceResource::new_embedded(SurfaceData()),
                                                SurfaceResource::new_embedded(SurfaceData()),
                                                SurfaceResource::new_embedded(SurfaceData()),
                                                SurfaceResource::new_embedded(SurfaceData())};
  // A part: which source (none: pushed without one), its signature and the byte it writes.
  struct Part {
    std::optional<usize> source;
    u64 signature;
    u8 byte;
  };
  const auto push = [&](RenderDataBundleStorage& storage, DynamicSurfaceCache& cache, const std::vector<Part>& parts) {
    for (const Part& p : parts) {
      const auto fill = [&](VertexBuffer& vertices, TriangleBuffer& triangles) {
        const u32 at = vertices.vertex_count;
        vertices.data.extend_from_slice(std::vector<u8>(usize(vertices.vertex_size) * (1 + p.byte % 2), p.byte));
        vertices.vertex_count += 1 + p.byte % 2;
        ++vertices.modifications_counter;
        triangles.triangles.push_back({{at, at, at}});
        ++triangles.modifications_counter;
      };
      if (p.source)
        storage.push_sourced_triangles(cache, StaticVertex::layout(), material, RenderPath::Deferred, 0, {},
                                       {sources[*p.source], p.signature}, fill);
      else
        storage.push_triangles(cache, StaticVertex::layout(), material, RenderPath::Deferred, 0, {}, fill);
    }
    storage.settle_dynamic_surfaces(cache);
  };
  const auto surface_of = [](const RenderDataBundleStorage& storage) {
    const SurfaceData& data = storage.bundles.front().data.data_ref().get();
    return std::tuple(data.vertex_buffer.vertex_count, data.vertex_buffer.data.bytes, data.geometry_buffer.triangles,
                      data.vertex_buffer.modifications_counter, data.geometry_buffer.modifications_counter);
  };
  const std::vector<Part> first = {{0, 1, 10}, {1, 1, 11}, {2, 1, 12}};
  struct Case {
    const char* name;
    std::vector<Part> next;
    bool kept;
  };
  const Case cases[] = {
      {"the same parts", first, true},
      {"the middle one moved", {{0, 1, 10}, {1, 2, 21}, {2, 1, 12}}, false},
      {"the first one moved", {{0, 2, 20}, {1, 1, 11}, {2, 1, 12}}, false},
      {"one fewer", {{0, 1, 10}, {1, 1, 11}}, false},
      {"one more", {{0, 1, 10}, {1, 1, 11}, {2, 1, 12}, {3, 1, 13}}, false},
      {"two swapped", {{0, 1, 10}, {2, 1, 12}, {1, 1, 11}}, false},
      {"another source alike", {{0, 1, 10}, {3, 1, 11}, {2, 1, 12}}, false},
      {"one without a source", {{0, 1, 10}, {std::nullopt, 1, 11}, {2, 1, 12}}, false},
  };
  for (const Case& c : cases) {
    DynamicSurfaceCache cache;
    RenderDataBundleStorage before;
    push(before, cache, first);
    const auto drawn = surface_of(before);
    cache.drop_unused();
    cache.clear();
    RenderDataBundleStorage next;
    push(next, cache, c.next);
    DynamicSurfaceCache fresh_cache;
    RenderDataBundleStorage fresh;
    push(fresh, fresh_cache, c.next);
    const auto kept = surface_of(next);
    const auto made = surface_of(fresh);
    EXPECT_EQ(std::get<0>(kept), std::get<0>(made)) << c.name;
    EXPECT_EQ(std::get<1>(kept), std::get<1>(made)) << c.name;
    EXPECT_EQ(std::get<2>(kept), std::get<2>(made)) << c.name;
    // Unchanged counters: the GPU keeps the buffers it has.
    const bool untouched = std::get<3>(kept) == std::get<3>(drawn) && std::get<4>(kept) == std::get<4>(drawn);
    EXPECT_EQ(untouched, c.kept) << c.name;
  }
}

// A crowd of moving copies: a copy that moved is written again over its own place, and the kept
// copies after it are not written again, unless it came out another size.
TEST(Bundles, AMovedPartIsWrittenOverItsPlaceAndThePartsAfterItStay) {
  const MaterialResource material = UntypedResource::new_embedded(std::make_unique<Material>());
  std::vector<SurfaceResource> sources;
  for (int i = 0; i < 4; ++i) sources.push_back(SurfaceResource::new_embedded(SurfaceData()));
  // A part: its source, its signature and the byte it writes, as many vertices as `count`.
  struct Part {
    usize source;
    u64 signature;
    u8 byte;
    u32 count;
  };
  usize fills = 0;
  const auto push = [&](RenderDataBundleStorage& storage, DynamicSurfaceCache& cache, const std::vector<Part>& parts) {
    for (const Part& p : parts) {
      const auto fill = [&](VertexBuffer& vertices, TriangleBuffer& triangles) {
        ++fills;
        const u32 at = vertices.vertex_count;
        vertices.data.extend_from_slice(std::vector<u8>(usize(vertices.vertex_size) * p.count, p.byte));
        vertices.vertex_count += p.count;
        ++vertices.modifications_counter;
        for (u32 k = 0; k + 1 < p.count; ++k) triangles.triangles.push_back({{at + k, at + k + 1, at}});
        ++triangles.modifications_counter;
      };
      storage.push_sourced_triangles(cache, StaticVertex::layout(), material, RenderPath::Deferred, 0, {},
                                     {sources[p.source], p.signature}, fill);
    }
    storage.settle_dynamic_surfaces(cache);
  };
  const auto surface_of = [](const RenderDataBundleStorage& storage) {
    const SurfaceData& data = storage.bundles.front().data.data_ref().get();
    return std::tuple(data.vertex_buffer.vertex_count, data.vertex_buffer.data.bytes, data.geometry_buffer.triangles);
  };
  const auto triangle_edits = [](const RenderDataBundleStorage& storage) {
    return storage.bundles.front().data.data_ref().get().geometry_buffer.modifications_counter;
  };
  const std::vector<Part> first = {{0, 1, 10, 3}, {1, 1, 11, 2}, {2, 1, 12, 4}, {3, 1, 13, 3}};
  struct Case {
    const char* name;
    std::vector<Part> next;
    usize fills;
    // Copies moved in place hold the triangles they held: the GPU keeps the index buffer.
    bool triangles_kept;
  };
  const Case cases[] = {
      {"the second and the last moved", {{0, 1, 10, 3}, {1, 2, 21, 2}, {2, 1, 12, 4}, {3, 2, 23, 3}}, 2, true},
      {"all moved", {{0, 2, 20, 3}, {1, 2, 21, 2}, {2, 2, 22, 4}, {3, 2, 23, 3}}, 4, true},
      // Tried in place, then written from its place on.
      {"the second moved and grew", {{0, 1, 10, 3}, {1, 2, 21, 5}, {2, 1, 12, 4}, {3, 1, 13, 3}}, 4, false},
      {"the first moved, the third grew", {{0, 2, 20, 3}, {1, 1, 11, 2}, {2, 2, 22, 1}, {3, 1, 13, 3}}, 4, false},
  };
  for (const Case& c : cases) {
    DynamicSurfaceCache cache;
    RenderDataBundleStorage before;
    push(before, cache, first);
    const u64 drawn_triangles = triangle_edits(before);
    cache.drop_unused();
    cache.clear();
    fills = 0;
    RenderDataBundleStorage next;
    push(next, cache, c.next);
    EXPECT_EQ(fills, c.fills) << c.name;
    EXPECT_EQ(triangle_edits(next) == drawn_triangles, c.triangles_kept) << c.name;
    DynamicSurfaceCache fresh_cache;
    RenderDataBundleStorage fresh;
    push(fresh, fresh_cache, c.next);
    EXPECT_EQ(surface_of(next), surface_of(fresh)) << c.name;
  }
}

// Moved copies placed first and written together, on pool threads or none, come out as the
// copies appended one by one would: same bytes, same order, in every collection of every frame,
// whether a copy moved among copies that did not, grew, shrank or went away.
TEST(Bundles, PlacedCopiesComeOutAsAppendedCopies) {
  const MaterialResource material = UntypedResource::new_embedded(std::make_unique<Material>());
  // Skinned sources of 3, 4 and 6 vertices (two bones), and a rigid one.
  const auto skinned = [](u32 count) {
    std::vector<AnimatedVertex> v(count);
    std::vector<TriangleDefinition> t;
    for (u32 i = 0; i < count; ++i) {
      v[i].position = glm::vec3(0.5f * f32(i), 1.0f + 0.1f * f32(count), -0.25f * f32(i));
      v[i].normal = glm::normalize(glm::vec3(0.2f, 1.0f, 0.1f * f32(i)));
      v[i].tangent = glm::vec4(1, 0, 0, 1);
      v[i].bone_weights = glm::vec4(0.25f * f32(i % 5), 1.0f - 0.25f * f32(i % 5), 0, 0);
      v[i].bone_indices = {0, 1, 0, 0};
      if (i + 2 < count) t.push_back({{i, i + 1, i + 2}});
    }
    return SurfaceResource::new_embedded(
        SurfaceData(*VertexBuffer::from_vertices<AnimatedVertex>(v), TriangleBuffer{std::move(t), 0}));
  };
  const std::vector<SurfaceResource> sources = {skinned(3), skinned(4), skinned(6),
                                                SurfaceResource::new_embedded(make_cube(glm::mat4(1.0f)))};
  const auto rigid = [](usize source) { return source == 3; };
  // A copy: its source and the pose that moves it (its signature too).
  struct Copy {
    usize source;
    u32 pose;
  };
  const auto bones_of = [](u32 pose) {
    const f32 a = 0.3f * f32(pose);
    return std::vector<glm::mat4>{glm::translate(glm::mat4(1.0f), {f32(pose), 0.5f, -1.0f}),
                                  glm::rotate(glm::mat4(1.0f), a, glm::vec3(0.0f, 1.0f, 0.2f))};
  };
  const auto world_of = [](u32 pose) {
    return glm::rotate(glm::translate(glm::mat4(1.0f), {0.0f, f32(pose), 2.0f}), 0.1f * f32(pose), glm::vec3(1, 0, 0));
  };
  const auto push = [&](RenderDataBundleStorage& storage, DynamicSurfaceCache& cache, const std::vector<Copy>& copies) {
    for (const Copy& c : copies) {
      auto guard = sources[c.source].untyped.lock();
      const SurfaceData& data = static_cast<const SurfaceData&>(guard->state.as_ok()->data.get());
      const std::vector<glm::mat4> bones = rigid(c.source) ? std::vector<glm::mat4>{} : bones_of(c.pose);
      storage.push_moved(cache, rigid(c.source) ? StaticVertex::layout() : AnimatedVertex::layout(), material,
                         RenderPath::Deferred, 0, {}, {sources[c.source], c.pose}, data, bones, world_of(c.pose));
    }
    storage.settle_dynamic_surfaces(cache);
  };
  // What appending the copies of one layout one by one writes.
  const auto appended = [&](const std::vector<Copy>& copies, bool rigid_ones) {
    auto vertices = VertexBuffer::new_with_layout(rigid_ones ? StaticVertex::layout() : AnimatedVertex::layout(), 0, {});
    TriangleBuffer triangles;
    for (const Copy& c : copies) {
      if (rigid(c.source) != rigid_ones) continue;
      const SurfaceData& data = sources[c.source].data_ref().get();
      EXPECT_TRUE(rigid_ones ? append_transformed(data, world_of(c.pose), *vertices, triangles)
                             : append_skinned(data, bones_of(c.pose), *vertices, triangles));
    }
    return std::tuple(vertices->vertex_count, vertices->data.bytes, triangles.triangles);
  };
  const auto drawn = [](const RenderDataBundleStorage& storage, bool rigid_ones) {
    for (const RenderDataBundle& b : storage.bundles) {
      const SurfaceData& data = b.data.data_ref().get();
      if ((data.vertex_buffer.vertex_size == sizeof(StaticVertex)) == rigid_ones)
        return std::tuple(data.vertex_buffer.vertex_count, data.vertex_buffer.data.bytes, data.geometry_buffer.triangles);
    }
    return std::tuple(u32(0), std::vector<u8>{}, std::vector<TriangleDefinition>{});
  };
  // Frames of the view's copies; a shadow map meets every other one.
  const std::vector<std::vector<Copy>> frames = {
      {{0, 1}, {1, 1}, {3, 1}, {2, 1}, {0, 2}},
      {{0, 1}, {1, 5}, {3, 1}, {2, 1}, {0, 2}},  // one moved among the others
      {{0, 1}, {1, 5}, {3, 2}, {2, 1}, {0, 2}},  // the rigid one moved
      {{0, 1}, {2, 5}, {3, 2}, {2, 1}, {0, 2}},  // the second grew
      {{0, 1}, {0, 6}, {3, 2}, {2, 1}, {0, 3}},  // it shrank, the last moved
      {{0, 1}, {0, 6}, {3, 2}, {0, 3}},          // one went away
      {{0, 1}, {0, 6}, {3, 2}, {0, 3}},          // nothing moved
      {{1, 7}, {0, 7}, {3, 7}, {2, 7}, {0, 7}, {1, 8}},
  };
  for (const usize threads : {usize(0), usize(1), usize(3)}) {
    std::optional<TaskPool> pool;
    if (threads > 0) pool.emplace(threads);
    DynamicSurfaceCache cache;
    cache.set_task_pool(pool ? &*pool : nullptr);
    for (usize f = 0; f < frames.size(); ++f) {
      cache.drop_unused();
      cache.clear();
      std::vector<Copy> shadowed;
      for (usize i = 0; i < frames[f].size(); i += 2) shadowed.push_back(frames[f][i]);
      RenderDataBundleStorage view, shadow;
      push(view, cache, frames[f]);
      push(shadow, cache, shadowed);
      for (const bool rigid_ones : {false, true}) {
        const std::string at = "threads " + std::to_string(threads) + ", frame " + std::to_string(f) +
                               (rigid_ones ? ", rigid" : ", skinned");
        EXPECT_EQ(drawn(view, rigid_ones), appended(frames[f], rigid_ones)) << at << ", view";
        EXPECT_EQ(drawn(shadow, rigid_ones), appended(shadowed, rigid_ones)) << at << ", shadow";
      }
    }
  }
}

// The passes of one frame (the view, then each shadow map) collect apart: a pass's batch holds
// what that pass pushed and nothing of the pass before it, and keeps its surface frame to frame.
TEST(Bundles, EachCollectionOfAFrameHasDynamicSurfacesOfItsOwn) {
  DynamicSurfaceCache cache;
  const MaterialResource material = UntypedResource::new_embedded(std::make_unique<Material>());
  auto add = [](VertexBuffer&, TriangleBuffer& triangles) { triangles.triangles.push_back({{0, 1, 2}}); };
  const auto triangles_of = [](const RenderDataBundleStorage& s) {
    return s.bundles.front().data.data_ref().get().geometry_buffer.triangles.size();
  };
  for (int frame = 0; frame < 3; ++frame) {
    cache.drop_unused();
    cache.clear();
    RenderDataBundleStorage view, shadow;
    view.push_triangles(cache, StaticVertex::layout(), material, RenderPath::Deferred, 0, {}, add);
    view.push_triangles(cache, StaticVertex::layout(), material, RenderPath::Deferred, 0, {}, add);
    shadow.push_triangles(cache, StaticVertex::layout(), material, RenderPath::Deferred, 0, {}, add);
    EXPECT_EQ(triangles_of(view), 2u);
    EXPECT_EQ(triangles_of(shadow), 1u);
    EXPECT_EQ(cache.size(), 2u);
  }
}

// A crowd walking in and out of view: each frame draws a few of many materials, so batches come
// and go. The surfaces handed out come from a bounded set (one dropped is emptied and given to the
// next new batch of its layout, never to another layout), and a surface given again holds only
// what its new batch pushed.
TEST(Bundles, SurfacesOfBatchesThatComeAndGoAreReused) {
  DynamicSurfaceCache cache;
  std::vector<MaterialResource> materials;
  for (u8 i = 0; i < 40; ++i) {
    auto m = std::make_unique<Material>();
    m->set_property("diffuseColor", Color{i, 0, 0, 255});
    materials.push_back(UntypedResource::new_embedded(std::move(m)));
  }
  auto add = [](VertexBuffer&, TriangleBuffer& triangles) { triangles.triangles.push_back({{0, 1, 2}}); };
  // Held, so that no freed surface's address comes back as another's.
  std::vector<SurfaceResource> seen;
  for (usize frame = 0; frame < 400; ++frame) {
    cache.drop_unused();
    cache.clear();
    RenderDataBundleStorage view;
    for (usize k = 0; k < 3; ++k) {
      const MaterialResource& material = materials[(frame * 7 + k * 13) % materials.size()];
      const bool animated = k == 2;
      for (usize n = 0; n <= k; ++n)
        view.push_triangles(cache, animated ? AnimatedVertex::layout() : StaticVertex::layout(), material,
                            RenderPath::Deferred, 0, {}, add);
    }
    ASSERT_EQ(view.bundles.size(), 3u);
    for (usize k = 0; k < 3; ++k) {
      const SurfaceData& data = view.bundles[k].data.data_ref().get();
      EXPECT_EQ(data.geometry_buffer.triangles.size(), k + 1) << "frame " << frame;
      EXPECT_EQ(data.vertex_buffer.dense_layout.size(), (k == 2 ? AnimatedVertex::layout() : StaticVertex::layout()).size());
      const SurfaceResource& surface = view.bundles[k].data;
      const auto same = [&](const SurfaceResource& s) { return s.untyped.identity() == surface.untyped.identity(); };
      if (std::ranges::none_of(seen, same)) seen.push_back(surface);
    }
    EXPECT_LE(cache.spare_count(), DynamicSurfaceCache::kMaxSpareSurfaces);
  }
  EXPECT_LE(seen.size(), 3u + DynamicSurfaceCache::kMaxSpareSurfaces);
}

// A crowd's nameplates and pieces each make a batch of a few triangles: a new batch's surface
// holds room for what it carries, not for a large batch (256 of them held 37 MB).
TEST(Bundles, ANewSmallBatchHoldsRoomForWhatItCarries) {
  DynamicSurfaceCache cache;
  RenderDataBundleStorage view;
  auto quad = [](VertexBuffer& vertices, TriangleBuffer& triangles) {
    const u32 first = vertices.vertex_count;
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(vertices.push_vertex(StaticVertex{.position = {f32(i & 1), f32(i >> 1), 0}}));
    triangles.triangles.push_back({{first, first + 1, first + 2}});
    triangles.triangles.push_back({{first + 2, first + 1, first + 3}});
  };
  constexpr usize kBatches = 256;
  for (usize i = 0; i < kBatches; ++i) {
    auto m = std::make_unique<Material>();
    m->set_property("diffuseColor", Color{u8(i), u8(i >> 8), 0, 255});
    view.push_triangles(cache, StaticVertex::layout(), UntypedResource::new_embedded(std::move(m)),
                        RenderPath::Forward, 0, {}, quad);
  }
  ASSERT_EQ(view.bundles.size(), kBatches);
  usize room = 0;
  for (const RenderDataBundle& bundle : view.bundles) {
    const SurfaceData& data = bundle.data.data_ref().get();
    EXPECT_EQ(data.geometry_buffer.triangles.size(), 2u);
    room += data.geometry_buffer.triangles.capacity() * sizeof(TriangleDefinition) +
            data.vertex_buffer.data.bytes.capacity();
  }
  EXPECT_LE(room, kBatches * 1024) << "bytes held for " << kBatches << " quads";
}

// The frame's walk hands the decal pass every decal in pool order, hidden and disabled ones and
// ones under a hidden pivot too: the pass itself leaves those out, as it did walking the pool.
TEST(Bundles, TheFramesWalkListsEveryDecalInPoolOrder) {
  Graph graph;
  const Handle<Node> hidden_group = PivotBuilder(BaseBuilder().with_visibility(false)).build(graph);
  const Handle<Node> first = DecalBuilder(BaseBuilder()).build(graph);
  const Handle<Node> pivot = PivotBuilder(BaseBuilder()).build(graph);
  const Handle<Node> under_hidden = DecalBuilder(BaseBuilder()).build(graph);
  (void)graph.link_nodes(under_hidden, hidden_group);
  const Handle<Node> disabled = DecalBuilder(BaseBuilder().with_enabled(false)).build(graph);
  graph.update({1, 1}, 0.0f, {});
  const RenderWalk walk = RenderWalk::of(graph);
  EXPECT_EQ(walk.decals, (std::vector<Handle<Node>>{first, under_hidden, disabled}));
  (void)pivot;
}

// The frame's one walk of the graph gives each collection what its own walk of the tree gives: the
// same pushes in the same order, the same drawn nodes; and it holds no pivot, nothing hidden or
// disabled, nothing a static batch took in.
TEST(Bundles, OneWalkOfTheFrameCollectsWhatEachTreeWalkDoes) {
  Graph graph;
  (void)PivotBuilder(BaseBuilder()).build(graph);
  const auto mesh = [&](glm::vec3 at, Handle<Node> parent, BatchingMode mode = BatchingMode::None) {
    const Handle<Node> h =
        MeshBuilder(BaseBuilder().with_local_transform(TransformBuilder().with_local_position(at).build()))
            .with_surfaces({Surface(built_in_surfaces()[0]->resource, placeholder_material())})
            .with_batching_mode(mode)
            .build(graph);
    (void)graph.link_nodes(h, parent);
    return h;
  };
  const auto pivot = [&](Handle<Node> parent, bool visible = true, bool enabled = true) {
    const Handle<Node> h = PivotBuilder(BaseBuilder().with_visibility(visible).with_enabled(enabled)).build(graph);
    (void)graph.link_nodes(h, parent);
    return h;
  };
  const Handle<Node> group = pivot(graph.root());
  const Handle<Node> a = mesh({0, 0, -5}, group);
  const Handle<Node> b = mesh({0, 1, 0}, pivot(a));
  const Handle<Node> hidden = mesh({0, 0, -5}, pivot(group, false));
  const Handle<Node> batch = mesh({2, 0, -6}, graph.root(), BatchingMode::Static);
  const Handle<Node> batched = mesh({0, 1, 0}, batch);
  const Handle<Node> behind = mesh({0, 0, 50}, graph.root());
  const Handle<Node> before = mesh({0, 0, -55}, behind);
  const Handle<Node> disabled = mesh({0, 0, -5}, pivot(graph.root(), true, false));
  // A mesh that casts no shadow, over one that does: the shadow passes skip the first only.
  const Handle<Node> shadowless = mesh({1, 0, -5}, graph.root());
  graph[shadowless].base_mut().set_cast_shadows(false);
  const Handle<Node> under = mesh({0, 0.5f, 0}, shadowless);
  graph.update({1, 1}, 0.0f, {});

  const RenderWalk walk = RenderWalk::of(graph);
  std::vector<Handle<Node>> walked;
  for (const RenderWalk::Step& step : walk.steps) walked.push_back(step.handle);
  EXPECT_EQ(walked, (std::vector<Handle<Node>>{a, b, batch, batched, behind, before, shadowless, under}));
  EXPECT_EQ(walk.steps[2].after, 4u) << "the static root's subtree ends after its one child";
  (void)hidden;
  (void)disabled;

  ObserverView view;
  view.projection_matrix = glm::perspective(1.0f, 1.0f, 0.1f, 100.0f);
  view.z_far = 100.0f;
  const auto instances = [](const RenderDataBundleStorage& storage) {
    std::vector<std::vector<Handle<Node>>> out;
    for (const RenderDataBundle& bundle : storage.bundles) {
      out.emplace_back();
      for (const SurfaceInstanceData& instance : bundle.instances) out.back().push_back(instance.node_handle);
    }
    return out;
  };
  for (const auto& [pass, lights] : {std::pair{kGBufferPassName, true}, std::pair{kDirectionalShadowPassName, false}}) {
    DynamicSurfaceCache cache;
    const RenderDataBundleStorage tree =
        RenderDataBundleStorage::from_graph(graph, BitMask::all(), view, pass, lights, 0.0f, cache);
    const RenderDataBundleStorage walked_storage =
        RenderDataBundleStorage::from_graph(graph, BitMask::all(), view, pass, lights, 0.0f, cache, std::nullopt, &walk);
    EXPECT_EQ(instances(walked_storage), instances(tree)) << pass;
    EXPECT_EQ(walked_storage.drawn_nodes, tree.drawn_nodes) << pass;
    EXPECT_EQ(walked_storage.push_count, tree.push_count) << pass;
    if (lights) {
      EXPECT_EQ(tree.drawn_nodes, (std::vector<Handle<Node>>{a, b, batch, before, shadowless, under})) << pass;
    }
    const auto pushed = [&](Handle<Node> node) {
      return std::ranges::any_of(instances(walked_storage), [&](const auto& bundle) {
        return std::ranges::find(bundle, node) != bundle.end();
      });
    };
    EXPECT_EQ(pushed(shadowless), lights) << pass;
    EXPECT_TRUE(pushed(under)) << pass;
  }
}

// The bound on how far a box's points move between two transforms: never below the farthest
// corner's true motion (an affine motion peaks at a corner), and not far above it.
TEST(CasterMotion, BoundHoldsEveryCornerAndStaysClose) {
  const AxisAlignedBoundingBox box{glm::vec3(-1.0f, -0.5f, 2.0f), glm::vec3(3.0f, 0.5f, 4.0f)};
  const glm::mat4 start = glm::translate(glm::mat4(1.0f), glm::vec3(5.0f, 1.0f, -2.0f));
  struct Case {
    const char* name;
    glm::mat4 to;
  };
  const Case cases[] = {
      {"still", start},
      {"moved", glm::translate(start, glm::vec3(0.0f, 0.02f, 0.0f))},
      {"turned about the box's centre", glm::rotate(glm::translate(start, glm::vec3(1, 0, 3)), 0.01f, glm::vec3(0, 1, 0)) *
                                            glm::translate(glm::mat4(1.0f), glm::vec3(-1, 0, -3))},
      {"turned about the origin", glm::rotate(start, 0.3f, glm::normalize(glm::vec3(1, 2, 0)))},
      {"scaled", glm::scale(start, glm::vec3(1.01f))},
  };
  for (const Case& c : cases) {
    f32 farthest = 0.0f;
    for (int k = 0; k < 8; ++k) {
      const glm::vec4 p((k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y,
                        (k & 4) ? box.max.z : box.min.z, 1.0f);
      farthest = std::max(farthest, glm::distance(glm::vec3(start * p), glm::vec3(c.to * p)));
    }
    const f32 bound = max_point_motion(start, c.to, box);
    EXPECT_GE(bound, farthest * (1.0f - 1e-5f)) << c.name;
    EXPECT_LE(bound, farthest * 2.5f + 1e-6f) << c.name;
    // The ball through the corners holds the box: still a bound, never a looser one.
    const f32 through_corners = glm::length(box.max - box.center());
    const f32 with_ball = max_point_motion(start, c.to, box, through_corners);
    EXPECT_GE(with_ball, farthest * (1.0f - 1e-5f)) << c.name;
    EXPECT_LE(with_ball, bound) << c.name;
  }
  // Points on a sphere turned about its centre move at most the radius times the angle; the box
  // around it alone would allow about twice that.
  const AxisAlignedBoundingBox around{glm::vec3(-6.0f), glm::vec3(6.0f)};
  const glm::mat4 turned = glm::rotate(glm::mat4(1.0f), 0.01f, glm::normalize(glm::vec3(0.3f, 1.0f, 0.2f)));
  EXPECT_LE(max_point_motion(glm::mat4(1.0f), turned, around, 6.0f), 6.0f * 0.01f * 1.5f);
  EXPECT_GT(max_point_motion(glm::mat4(1.0f), turned, around), 6.0f * 0.01f * 1.5f);
  const glm::mat4 broken(std::numeric_limits<f32>::quiet_NaN());
  EXPECT_FALSE(max_point_motion(start, broken, box) <= 1.0f);
}

TEST(CasterMotion, PosesMatchOnlyWithTheSameKeyCastersAndMotionWithinTolerance) {
  const AxisAlignedBoundingBox box{glm::vec3(-1.0f), glm::vec3(1.0f)};
  const auto poses = [&](u64 key, std::vector<glm::vec3> at) {
    CasterPoses out;
    out.key = key;
    for (const glm::vec3 p : at) out.poses.push_back({glm::translate(glm::mat4(1.0f), p), box});
    return out;
  };
  const auto within_2cm = [](const CasterPoses::Pose&) { return 0.02f; };
  const CasterPoses drawn = poses(7, {{0, 0, 0}, {5, 0, 0}});
  EXPECT_TRUE(casters_within(drawn, poses(7, {{0, 0, 0}, {5, 0, 0}}), within_2cm));
  EXPECT_TRUE(casters_within(drawn, poses(7, {{0.01f, 0, 0}, {5, 0.015f, 0}}), within_2cm));
  EXPECT_FALSE(casters_within(drawn, poses(7, {{0, 0, 0}, {5, 0.03f, 0}}), within_2cm));
  EXPECT_FALSE(casters_within(drawn, poses(8, {{0, 0, 0}, {5, 0, 0}}), within_2cm));
  EXPECT_FALSE(casters_within(drawn, poses(7, {{0, 0, 0}}), within_2cm));
  // Without a tolerance only the very same places match.
  const auto exact = [](const CasterPoses::Pose&) { return 0.0f; };
  EXPECT_TRUE(casters_within(drawn, drawn, exact));
  EXPECT_FALSE(casters_within(drawn, poses(7, {{0.001f, 0, 0}, {5, 0, 0}}), exact));
  // A caster whose box changed is not the one that was drawn.
  CasterPoses grown = drawn;
  grown.poses[1].local.max.x = 1.5f;
  EXPECT_FALSE(casters_within(drawn, grown, within_2cm));
  CasterPoses rounder = drawn;
  rounder.poses[0].radius = 1.5f;
  EXPECT_FALSE(casters_within(drawn, rounder, within_2cm));
}

TEST(CasterMotion, ACasterThatOnlyTurnsInPlaceGetsTheTurnsTolerance) {
  // A cloud's rotor: its box spans the cloud, it turns about its own origin at the cloud's centre.
  const AxisAlignedBoundingBox box{glm::vec3(-7.0f), glm::vec3(7.0f)};
  const f32 radius = 7.0f * std::sqrt(3.0f);
  const glm::mat4 start = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(-20, 1, -18)), 0.4f,
                                      glm::normalize(glm::vec3(0.2f, 1.0f, 0.1f)));
  const glm::vec3 axis = glm::normalize(glm::vec3(0.25f, 0.75f, 0.1f));
  struct Case {
    std::string name;
    glm::mat4 to;
    bool turn;
  };
  const std::vector<Case> cases{
      {"turned a little", start * glm::rotate(glm::mat4(1.0f), 0.002f, axis), true},
      {"turned more", start * glm::rotate(glm::mat4(1.0f), 0.3f, axis), true},
      {"not moved", start, true},
      {"moved", glm::translate(start, glm::vec3(0.0f, 0.01f, 0.0f)), false},
      {"turned about another point", glm::translate(start, glm::vec3(1, 0, 0)) *
                                         glm::rotate(glm::mat4(1.0f), 0.002f, axis) *
                                         glm::translate(glm::mat4(1.0f), glm::vec3(-1, 0, 0)),
       false},
      {"grown", glm::scale(start, glm::vec3(1.001f)), false},
      {"mirrored", glm::scale(start, glm::vec3(-1.0f, 1.0f, 1.0f)), false},
      {"sheared", start * glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(0.01f, 1, 0, 0), glm::vec4(0, 0, 1, 0),
                                    glm::vec4(0, 0, 0, 1)),
       false},
  };
  for (const Case& c : cases) EXPECT_EQ(turned_in_place(start, c.to), c.turn) << c.name;

  CasterPoses drawn;
  drawn.key = 3;
  drawn.poses.push_back({start, box, radius});
  const auto now = [&](const glm::mat4& world) {
    CasterPoses out = drawn;
    out.poses[0].world = world;
    return out;
  };
  const auto within_1cm = [](const CasterPoses::Pose&) { return 0.01f; };
  const auto within_4cm = [](const CasterPoses::Pose&) { return 0.04f; };
  const glm::mat4 turned = start * glm::rotate(glm::mat4(1.0f), 0.002f, axis);
  // About 2.4 cm at the box's corners: beyond the tolerance of any motion, within that of a turn.
  EXPECT_FALSE(casters_within(drawn, now(turned), within_1cm));
  EXPECT_TRUE(casters_within(drawn, now(turned), within_1cm, within_4cm));
  EXPECT_FALSE(casters_within(drawn, now(start * glm::rotate(glm::mat4(1.0f), 0.01f, axis)), within_1cm, within_4cm));
  // The turn's own chord at the radius decides, not a bound of any motion: about 3.6 cm is kept,
  // about 4.2 cm is not.
  EXPECT_TRUE(casters_within(drawn, now(start * glm::rotate(glm::mat4(1.0f), 0.003f, axis)), within_1cm, within_4cm));
  EXPECT_FALSE(
      casters_within(drawn, now(start * glm::rotate(glm::mat4(1.0f), 0.0035f, axis)), within_1cm, within_4cm));
  // The chord holds every point of the ball, of a scaled caster too.
  for (const f32 scale : {1.0f, 2.5f}) {
    const glm::mat4 from = glm::scale(start, glm::vec3(scale));
    const glm::mat4 to = from * glm::rotate(glm::mat4(1.0f), 0.05f, axis);
    const f32 chord = turn_motion(from, to, radius);
    f32 farthest = 0.0f;
    for (int k = 0; k < 8; ++k) {
      const glm::vec4 p((k & 1) ? 7.0f : -7.0f, (k & 2) ? 7.0f : -7.0f, (k & 4) ? 7.0f : -7.0f, 1.0f);
      farthest = std::max(farthest, glm::distance(glm::vec3(from * p), glm::vec3(to * p)));
    }
    EXPECT_GE(chord, farthest * (1.0f - 1e-4f)) << scale;
    // A point at the radius square to the axis moves by the whole chord.
    const glm::vec4 square_to_axis(radius * glm::normalize(glm::cross(axis, glm::vec3(1, 0, 0))), 1.0f);
    EXPECT_LE(chord, glm::distance(glm::vec3(from * square_to_axis), glm::vec3(to * square_to_axis)) * 1.001f)
        << scale;
  }
  // A move of the same size is no turn.
  EXPECT_FALSE(casters_within(drawn, now(glm::translate(start, glm::vec3(0.02f, 0, 0))), within_1cm, within_4cm));

  // A caster turned by no more than the kept angle keeps the map however far its points went; a
  // larger turn, or a move, does not.
  struct Kept {
    std::string name;
    glm::mat4 to;
    bool kept;
  };
  const std::vector<Kept> kept_cases{
      {"turned half the angle", start * glm::rotate(glm::mat4(1.0f), kKeptTurnRadians * 0.5f, axis), true},
      {"turned nearly the angle about another axis",
       start * glm::rotate(glm::mat4(1.0f), kKeptTurnRadians * 0.95f, glm::normalize(glm::vec3(1, 1, 0))), true},
      {"turned twice the angle", start * glm::rotate(glm::mat4(1.0f), kKeptTurnRadians * 2.0f, axis), false},
      {"moved", glm::translate(start, glm::vec3(0.02f, 0, 0)), false},
  };
  EXPECT_NEAR(turn_angle(start, start * glm::rotate(glm::mat4(1.0f), 0.3f, axis)), 0.3f, 1e-4f);
  for (const Kept& c : kept_cases) {
    EXPECT_EQ(casters_within(drawn, now(c.to), within_1cm, within_4cm, kKeptTurnRadians), c.kept) << c.name;
    EXPECT_FALSE(casters_within(drawn, now(c.to), within_1cm, {}, kKeptTurnRadians)) << c.name;
  }
}

TEST(CasterMotion, ATurnAboutAnOriginOffTheBoxIsHeldToItsFarthestPoint) {
  // A door on its hinge: the origin at one edge, the box and its ball about the middle. Turned by
  // 0.03 rad about the hinge its far edge (1.4 m out) moves 4.2 cm, where the chord at the ball's
  // radius (1.22 m) is 3.7 cm: the map must go at 4 cm.
  const AxisAlignedBoundingBox box{glm::vec3(0.0f, -1.0f, 0.0f), glm::vec3(1.4f, 1.0f, 0.05f)};
  const f32 radius = glm::length(box.max - box.center());
  const glm::mat4 start = glm::translate(glm::mat4(1.0f), glm::vec3(4, 1, -2));
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  CasterPoses drawn;
  drawn.key = 5;
  drawn.poses.push_back({start, box, radius});
  const auto turned_by = [&](f32 angle) {
    CasterPoses out = drawn;
    out.poses[0].world = start * glm::rotate(glm::mat4(1.0f), angle, up);
    return out;
  };
  const auto within_1cm = [](const CasterPoses::Pose&) { return 0.01f; };
  const auto within_4cm = [](const CasterPoses::Pose&) { return 0.04f; };
  const glm::vec4 far_corner(1.4f, 1.0f, 0.05f, 1.0f);
  const glm::vec3 far_moved = glm::vec3(turned_by(0.03f).poses[0].world * far_corner) - glm::vec3(start * far_corner);
  ASSERT_GT(glm::length(far_moved), 0.04f);
  EXPECT_FALSE(casters_within(drawn, turned_by(0.03f), within_1cm, within_4cm));
  // Well within the turn's tolerance at the far edge it is still kept.
  EXPECT_TRUE(casters_within(drawn, turned_by(0.02f), within_1cm, within_4cm));
}

TEST(RendererResourcesTable, BrdfTableFollowsTheSplitSum) {
  const auto smooth_facing = brdf_lut_at(255, 0);
  EXPECT_NEAR(smooth_facing.first, 1.0f, 0.02f);
  EXPECT_NEAR(smooth_facing.second, 0.0f, 0.02f);
  const auto rough_facing = brdf_lut_at(255, 255);
  EXPECT_NEAR(rough_facing.first, 0.31f, 0.05f);
  for (usize j = 0; j < 256; j += 17)
    for (usize i = 0; i < 256; i += 17) EXPECT_LE(brdf_lut_at(i, j).second, 1.0f);
}

}  // namespace
}  // namespace torvu
