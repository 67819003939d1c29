/*
 * Exercises the Mesh scene node from building, through its bounding boxes and the draw data it
 * pushes, to its saved form. The render tests share one path: MeshBuilder puts a mesh in a Graph,
 * graph.update runs, and collect_render_data is called with a context whose storage is a Pushed
 * recorder, whose entries are then compared with the expected ones. The update comes before the
 * collecting, because culling, sort keys and bone matrices are checked against the placed nodes.
 * The saved-form tests write a mesh as text with mesh_text, optionally edit that text, and read it
 * back through open_mesh_text into a default Mesh. Geometry comes from triangle_data where exact
 * corners matter and from the built-in surfaces elsewhere.
 */
#include "torvu-impl/scene/mesh/mesh.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "scene/scene_test_support.hpp"
#include "torvu-core/reflect/path.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/scene_drawing.hpp"
#include "torvu-impl/scene/sort_key.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-texture/built_in_texture.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu::mesh_test {
namespace {

using namespace scene_testing;

// Makes an embedded surface of one triangle whose corners are exactly the arguments, so a test can
// read the expected box straight off the call. Only the first member of each vertex is given; the
// rest are value-initialised.
SurfaceResource triangle_data(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  const StaticVertex vertices[3] = {{a}, {b}, {c}};
  return SurfaceResource::new_embedded(
      SurfaceData(*VertexBuffer::from_vertices<StaticVertex>(vertices), TriangleBuffer{{{{0, 1, 2}}}, 0}));
}

TEST(MeshBuilder, DefaultsAndRegistryEntry) {
  Node node = MeshBuilder(BaseBuilder().with_name("M")).build_node();
  const Mesh& mesh = *node.cast<Mesh>();
  EXPECT_TRUE(mesh.surfaces.get().empty());
  EXPECT_TRUE(mesh.blend_shapes.get().empty());
  EXPECT_EQ(mesh.render_path.get(), RenderPath::Deferred);
  EXPECT_EQ(mesh.batching_mode.get(), BatchingMode::None);
  EXPECT_EQ(mesh.blend_shapes_property_name, "blendShapesStorage");
  EXPECT_EQ(node->id().to_string(), "caaf9d7b-bd74-48ce-b7cc-57e9dc65c2e6");

  const auto entry = Mesh::constructor();
  EXPECT_EQ(entry.group, "Mesh");
  struct Case {
    const char* name;
    usize built_in;
  };
  // The second column is the index into built_in_surfaces(), which is ordered differently from the
  // variants: variant 2, "Cone", uses built-in surface 4, while variant 5, "Quad", uses surface 1.
  // The sixth variant is the unnamed plain mesh at index 0, which is why the loop below reads
  // variants[i + 1].
  const Case cases[] = {{"Cube", 0}, {"Cone", 4}, {"Cylinder", 2}, {"Sphere", 3}, {"Quad", 1}};
  ASSERT_EQ(entry.variants.size(), 6u);
  Graph graph;
  EXPECT_EQ(std::move(entry.variants[0].constructor(graph)).into_owned().name(), "");
  for (usize i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(entry.variants[i + 1].name, cases[i].name);
    // Two nodes are made from the same variant so that the checks can tell what is shared between
    // meshes (the geometry resource) from what each mesh gets for itself (the material). A shared
    // material would let an edit on one new mesh show on the other.
    const Node first = std::move(entry.variants[i + 1].constructor(graph)).into_owned();
    const Node second = std::move(entry.variants[i + 1].constructor(graph)).into_owned();
    EXPECT_EQ(first.name(), cases[i].name);
    const Surface& a = first.cast<Mesh>()->surfaces.get().at(0);
    const Surface& b = second.cast<Mesh>()->surfaces.get().at(0);
    // Shared built-in geometry, a placeholder material of each mesh's own.
    EXPECT_EQ(a.data.get(), built_in_surfaces()[cases[i].built_in]->resource) << cases[i].name;
    EXPECT_EQ(a.data, b.data);
    EXPECT_NE(a.material.get(), b.material.get());
    // The lock is kept in a variable because the bindings below are taken by reference from the
    // data it guards.
    auto material = a.material.get().lock();
    const auto& bindings = static_cast<const Material&>(material->state.as_ok()->data.get()).bindings();
    const auto it = bindings.find(ImmutableString("diffuseTexture"));
    ASSERT_NE(it, bindings.end());
    EXPECT_EQ(it->second.as_texture()->value, placeholder_texture().resource);
  }
}

TEST(Mesh, LocalBoxFollowsTheSurfaces) {
  Mesh mesh;
  EXPECT_EQ(mesh.local_bounding_box(), AxisAlignedBoundingBox());
  mesh.set_surfaces({Surface(triangle_data({0, 0, 0}, {2, 0, 0}, {0, 3, -1}), UntypedResource())});
  EXPECT_EQ(mesh.local_bounding_box(), AxisAlignedBoundingBox::from_min_max({0, 0, -1}, {2, 3, 0}));
  // The box was already read once above, so this also checks that a surface added through
  // surfaces_mut reaches the next query; a box remembered from before the push would still have
  // min.x at 0 instead of -5.
  mesh.surfaces_mut().push_back(Surface(triangle_data({-5, 0, 0}, {0, 0, 0}, {0, 0, 0}), UntypedResource()));
  EXPECT_EQ(mesh.local_bounding_box().min.x, -5.0f);
}

// The shape source is obtained through the component query on the Node, without naming the Mesh
// type, and must present the mesh's own geometry resource, not a copy. The last check makes sure
// that asking for Mesh itself still yields the same object.
TEST(Mesh, OffersItsSurfacesToColliders) {
  Node node = MeshBuilder(BaseBuilder()).build_node();
  node.cast<Mesh>()->set_surfaces({Surface(triangle_data({0, 0, 0}, {1, 0, 0}, {0, 0, 1}), UntypedResource())});
  const MeshShapeSource* source = ComponentProvider<Node>::query_component_ref<MeshShapeSource>(node);
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source->shape_surfaces().size(), 1u);
  EXPECT_EQ(source->shape_surfaces()[0].data, node.cast<Mesh>()->surfaces.get()[0].data);
  EXPECT_EQ(ComponentProvider<Node>::query_component_ref<Mesh>(node), node.cast<Mesh>());
}

TEST(Mesh, BlendShapeWeightsAreReachedByPath) {
  Mesh mesh;
  mesh.blend_shapes = InheritableVariable<std::vector<BlendShape>>({{0.0f, "a"}, {10.0f, "b"}});
  // Clearing the flag first makes the final is_modified check meaningful. The weight is written
  // through a bare f32 pointer, which can't mark anything, so the flag has to be set by resolving
  // the mutable path through the inheritable variable.
  mesh.blend_shapes.reset_modified_flag();
  bool found = false;
  resolve_path_mut(ReflectMut::of(mesh), "blend_shapes[1].weight", [&](PathResult result) {
    ASSERT_TRUE(result);
    f32* weight = result->as_any_raw_mut().downcast<f32>();
    ASSERT_NE(weight, nullptr);
    *weight = 75.0f;
    // An ASSERT inside the lambda leaves only the lambda, and a callback that is never called
    // would fail nothing, so this flag is what proves that the path was resolved.
    found = true;
  });
  EXPECT_TRUE(found);
  EXPECT_EQ(mesh.blend_shapes.get()[1].weight, 75.0f);
  EXPECT_TRUE(mesh.blend_shapes.is_modified());
}

TEST(Mesh, InstanceBonesNameTheCopiedNodes) {
  Scene prefab = Scene::make_new();
  Graph& graph = prefab.graph;
  const Handle<Node> model_root = add_pivot(graph, "Model");
  const Handle<Node> bone = add_pivot(graph, "Bone", model_root);
  const Handle<Node> mesh = MeshBuilder(BaseBuilder().with_name("Body"))
                                .with_surfaces({Surface(triangle_data({0, 0, 0}, {1, 0, 0}, {0, 1, 0}),
                                                        UntypedResource(), {bone, Handle<Node>(40, 2)})})
                                .build(graph);
  // Linking the mesh under the model's root gives that root two children, the bone and the mesh,
  // which is the shape that the search through the copy relies on further down.
  ASSERT_TRUE(graph.link_nodes(mesh, model_root));
  const ModelResource model = ModelResource::new_embedded(Model(std::move(prefab), NodeMapping::UseNames));

  Scene scene = Scene::make_new();
  std::vector<Logged> logged;
  Handle<Node> root;
  logged = logged_during([&] { root = instantiate_model(model, scene); });
  const Graph& target = scene.graph;
  const Handle<Node> copied_model = target.node(root).children()[0];
  Handle<Node> copied_bone, copied_mesh;
  // Handles in the copy differ from those in the prefab, so the nodes are found by name. Whatever
  // is not called "Bone" is taken for the mesh, which holds only while the model's root has just
  // these two children.
  for (const Handle<Node> child : target.node(copied_model).children()) {
    (target.node(child).name() == "Bone" ? copied_bone : copied_mesh) = child;
  }
  const Mesh& copy = *target.try_get_as<Mesh>(copied_mesh);
  // The bone follows the copy; a bone outside the model becomes none, with a warning.
  EXPECT_EQ(copy.surfaces.get()[0].bones.get(), (std::vector<Handle<Node>>{copied_bone, Handle<Node>::NONE}));
  // Exactly one warning is expected, for Handle(40, 2), which names no node of the prefab. The
  // bone that could be mapped must not add another.
  EXPECT_EQ(texts_at(logged, LogLevel::Warning).size(), 1u);
}

// Stands in for the renderer's storage and records each surface a mesh pushes, in push order, with
// the material, sort index and instance data it was pushed with. Geometry offered through
// push_triangles is dropped and the render path is not kept, so a test that counts entries sees
// calls of push alone.
struct Pushed : RenderDataBundleStorageTrait {
  struct Entry {
    SurfaceResource data;
    MaterialResource material;
    u64 sort_index;
    SurfaceInstanceData instance;
  };
  std::vector<Entry> entries;
  void push_triangles(DynamicSurfaceCache&, std::span<const VertexAttributeDescriptor>, const MaterialResource&,
                      RenderPath, u64, Handle<Node>, const std::function<void(VertexBuffer&, TriangleBuffer&)>&) override {}
  void push(const SurfaceResource& data, const MaterialResource& material, RenderPath, u64 sort_index,
            SurfaceInstanceData instance) override {
    entries.push_back({data, material, sort_index, std::move(instance)});
  }
};

TEST(MeshRender, VisibilityTestsDecideWhetherAnythingIsPushed) {
  struct Case {
    const char* what;
    bool visible, frustum_culling, cast_shadows;
    glm::vec3 at;
    const char* pass;
    usize pushed;
  };
  // The view looks down -Z with a field of view of 1 radian. At a depth of 5 it reaches 5 *
  // tan(0.5), about 2.7, to each side, so the cube of half size 0.5 at (0, 0, -5) is well inside
  // it, while z = 50 is behind the eye. The last two rows differ only in the pass name, which
  // shows that cast_shadows matters for the shadow pass and not for others.
  const Case cases[] = {
      {"in view", true, true, true, {0, 0, -5}, "GBuffer", 1},
      {"hidden", false, true, true, {0, 0, -5}, "GBuffer", 0},
      {"behind, culled", true, true, true, {0, 0, 50}, "GBuffer", 0},
      {"behind, culling off", true, false, true, {0, 0, 50}, "GBuffer", 1},
      {"no shadows, shadow pass", true, true, false, {0, 0, -5}, "DirectionalShadow", 0},
      {"no shadows, other pass", true, true, false, {0, 0, -5}, "Forward", 1},
  };
  for (const Case& c : cases) {
    Graph graph;
    const Handle<Node> h =
        MeshBuilder(BaseBuilder()
                        .with_visibility(c.visible)
                        .with_frustum_culling(c.frustum_culling)
                        .with_cast_shadows(c.cast_shadows)
                        .with_local_transform(TransformBuilder().with_local_position(c.at).build()))
            .with_surfaces({Surface(built_in_surfaces()[0]->resource, placeholder_material())})
            .build(graph);
    graph.update({1, 1}, 0.0f, {});
    ObserverView view;
    view.projection_matrix = glm::perspective(1.0f, 1.0f, 0.1f, 100.0f);
    Pushed storage;
    RenderCollectContext context{frustum_or_default(view.projection_matrix), BitMask::all(), &storage, &view,
                                 &graph, c.pass, nullptr, 0.0f};
    // Continue is expected even where nothing is pushed: a mesh that is hidden or culled is left
    // out of the draw data without ending the collection.
    EXPECT_EQ(graph.node_mut(h)->collect_render_data(context), RenderCollectFlow::Continue) << c.what;
    EXPECT_EQ(storage.entries.size(), c.pushed) << c.what;
    if (!storage.entries.empty()) {
      // The key is worked out from the node's own position, so a push that used another point, or
      // a stale transform, would differ here.
      EXPECT_EQ(storage.entries[0].sort_index, render_sort_key(view.view_matrix, c.at)) << c.what;
    }
  }
}

TEST(MeshRender, ATurnedMeshIsCulledByTheBallAroundItsVertices) {
  // The unit sphere just behind the near plane: turned, its world box reaches into the view,
  // the ball that holds its vertices does not.
  struct Case {
    const char* what;
    glm::vec3 at;
    bool turned;
    usize pushed;
  };
  // The near plane lies at z = -0.1. At z = 1.05 the ball of radius 1 ends at 0.05 and stays
  // behind that plane, but a box of half size 1 turned by 0.8 about (1, 1, 0) has a half depth of
  // about 0.51 + 0.51 + 0.70 = 1.71 and reaches to -0.66. At z = 0.6 the ball itself reaches -0.4,
  // so the mesh has to be drawn.
  const Case cases[] = {
      {"behind, upright", {0, 0, 1.05f}, false, 0},
      {"behind, turned", {0, 0, 1.05f}, true, 0},
      {"reaching into the view, turned", {0, 0, 0.6f}, true, 1},
  };
  for (const Case& c : cases) {
    Graph graph;
    const glm::quat turn = c.turned ? glm::angleAxis(0.8f, glm::normalize(glm::vec3(1, 1, 0))) : glm::quat(1, 0, 0, 0);
    const Handle<Node> h =
        MeshBuilder(BaseBuilder().with_local_transform(
                        TransformBuilder().with_local_position(c.at).with_local_rotation(turn).build()))
            .with_surfaces({Surface(built_in_surfaces()[3]->resource, placeholder_material())})
            .build(graph);
    graph.update({1, 1}, 0.0f, {});
    ObserverView view;
    view.projection_matrix = glm::perspective(1.0f, 1.0f, 0.1f, 100.0f);
    const Frustum frustum = frustum_or_default(view.projection_matrix);
    // Confirms the premise of the turned cases: the world box meets the frustum, so a box test
    // alone would have let the mesh through. Without this check the second case could pass without
    // the ball having decided anything.
    if (c.turned) {
      EXPECT_TRUE(frustum.is_intersects_aabb(graph.node(h)->world_bounding_box())) << c.what;
    }
    Pushed storage;
    RenderCollectContext context{frustum, BitMask::all(), &storage, &view, &graph, "GBuffer", nullptr, 0.0f};
    (void)graph.node_mut(h)->collect_render_data(context);
    EXPECT_EQ(storage.entries.size(), c.pushed) << c.what;
  }
}

// Five small triangles ahead of the eye (which looks down -Z), one cluster each, or with every
// cluster's ball at `balls_at`; what one view of them pushes.
std::vector<Pushed::Entry> pushed_clusters(std::optional<f32> reach, std::optional<SurfaceBall> occluder,
                                           std::optional<glm::vec3> balls_at = std::nullopt,
                                           bool orthographic = false) {
  // In perspective the view reaches 0.546 times the depth to each side. The third triangle, at
  // depth 6, would need x within about 3.3 but lies at 40; the fifth, at depth 25, has about 13.7
  // and lies at 6. In the orthographic view the limit is 30 at any depth, so the third is outside
  // there too.
  const std::array<glm::vec3, 5> at{{{0, 0, -3}, {0, 0, -6}, {40, 0, -6}, {0, 0, -20}, {6, 0, -25}}};
  std::vector<StaticVertex> vertices;
  std::vector<TriangleDefinition> triangles;
  std::vector<SurfaceCluster> clusters;
  for (u32 i = 0; i < at.size(); ++i) {
    for (const glm::vec3 d : {glm::vec3(-0.1f, 0, 0), glm::vec3(0.1f, 0, 0), glm::vec3(0, 0.1f, 0)})
      vertices.push_back({at[i] + d});
    triangles.push_back({{3 * i, 3 * i + 1, 3 * i + 2}});
    // Cluster i covers the single triangle i, so offsets and counts in the expected runs are
    // triangle numbers. The corners lie 0.1 from the centre and the ball's radius is 0.11, so it
    // holds them. Giving balls_at moves every ball but leaves the triangles where they are, which
    // separates what the balls decide from what the vertices decide.
    clusters.push_back({i, 1, {balls_at.value_or(at[i]), 0.11f}});
  }
  SurfaceData data(*VertexBuffer::from_vertices<StaticVertex>(vertices), TriangleBuffer{triangles, 0});
  // The clusters and the occluder are set before the data is moved into its resource, since
  // afterwards it belongs to the resource.
  data.clusters = clusters;
  data.cluster_occluder = occluder;
  Graph graph;
  const Handle<Node> h =
      MeshBuilder(BaseBuilder())
          .with_surfaces({Surface(SurfaceResource::new_embedded(std::move(data)), placeholder_material())})
          .build(graph);
  graph.update({1, 1}, 0.0f, {});
  ObserverView view;
  view.projection_matrix = orthographic ? glm::ortho(-30.0f, 30.0f, -30.0f, 30.0f, 0.1f, 100.0f)
                                         : glm::perspective(1.0f, 1.0f, 0.1f, 100.0f);
  Pushed storage;
  RenderCollectContext context{frustum_or_default(view.projection_matrix), BitMask::all(), &storage, &view,
                               &graph, "GBuffer", nullptr, 0.0f};
  context.reach = reach;
  (void)graph.node_mut(h)->collect_render_data(context);
  return storage.entries;
}

TEST(MeshRender, ASurfaceOfClustersDrawsTheRunsOfThoseTheViewMeets) {
  using Runs = std::vector<std::pair<usize, usize>>;
  // The runs are pairs of first triangle and triangle count. Neighbouring kept clusters share one
  // run, so dropping only the third of five gives {0, 2} and {3, 2}.
  struct Case {
    const char* what;
    std::optional<f32> reach;
    std::optional<SurfaceBall> occluder;
    bool orthographic;
    Runs runs;
  };
  // The occluder at z = -12 with radius 2 starts at depth 10, behind the first two clusters. The
  // fourth lies straight behind it. The line to the fifth, at (6, 0, -25), passes the ball's
  // centre at about 12 * 6 / 25.7 = 2.8, more than its radius, so that one stays; in the
  // orthographic view the distance is 6. The ball at z = -2.05 begins at -0.05, in front of the
  // near plane at -0.1, and so must not hide anything.
  const Case cases[] = {
      {"the third is beside the view", std::nullopt, std::nullopt, false, {{0, 2}, {3, 2}}},
      {"the last two lie beyond the reach", 10.0f, std::nullopt, false, {{0, 2}}},
      {"the ball hides the fourth, not the fifth beside it", std::nullopt, SurfaceBall{{0, 0, -12}, 2.0f}, false,
       {{0, 2}, {4, 1}}},
      {"so it does in an orthographic view", std::nullopt, SurfaceBall{{0, 0, -12}, 2.0f}, true, {{0, 2}, {4, 1}}},
      {"an eye inside the ball sees past it", std::nullopt, SurfaceBall{{0, 0, 0}, 30.0f}, false,
       {{0, 2}, {3, 2}}},
      {"a ball the near plane cuts hides nothing", std::nullopt, SurfaceBall{{0, 0, -2.05f}, 2.0f}, false,
       {{0, 2}, {3, 2}}},
  };
  for (const Case& c : cases) {
    const std::vector<Pushed::Entry> entries = pushed_clusters(c.reach, c.occluder, std::nullopt, c.orthographic);
    // The surface is pushed once however many runs it has; the runs travel inside that entry's
    // element range.
    ASSERT_EQ(entries.size(), 1u) << c.what;
    const auto* several = std::get_if<ElementRange::Several>(&entries[0].instance.element_range.value);
    ASSERT_NE(several, nullptr) << c.what;
    Runs runs;
    for (const ElementRange::Specific& run : several->runs) runs.emplace_back(run.offset, run.count);
    EXPECT_EQ(runs, c.runs) << c.what;
  }
  // Every cluster met draws the surface whole; none met draws nothing.
  const std::vector<Pushed::Entry> all = pushed_clusters(std::nullopt, std::nullopt, glm::vec3(0, 0, -5));
  // With every ball at z = -5 the expected range is Full, not a Several holding the one run {0,
  // 5}.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<ElementRange::Full>(all[0].instance.element_range.value));
  // The triangles are still ahead of the eye here; only the balls were moved behind it. That
  // nothing is pushed shows that the clusters' balls, not the vertices, decide, and that an empty
  // selection gives no entry at all.
  EXPECT_TRUE(pushed_clusters(std::nullopt, std::nullopt, glm::vec3(0, 0, 60)).empty());
}

// Covers how bones, blend shapes and materials reach the pushed instance data. The mesh has one
// skinned surface and one without bones, so the two ways of choosing a world transform are seen
// side by side, and both share a material, so a change to it made for one would show on the other.
TEST(MeshRender, SkinnedSurfacesAndBlendShapes) {
  Graph graph;
  const Handle<Node> bone = add_pivot(graph, "Bone");
  graph.node_mut(bone)->base_mut().local_transform_mut().set_position({0, 40, 0});
  const Handle<Node> gone = add_pivot(graph, "Gone");
  SurfaceData shaped = make_cube(glm::mat4(1.0f));
  const InputBlendShapeData input{"smile", 100.0f, {}, {}, {}};
  shaped.blend_shapes_container = BlendShapesContainer::from_lists(shaped.vertex_buffer.vertex_count, {&input, 1});
  const SurfaceResource with_texture = SurfaceResource::new_embedded(std::move(shaped));
  const MaterialResource material = placeholder_material();
  const Handle<Node> h = MeshBuilder(BaseBuilder().with_local_transform(
                                         TransformBuilder().with_local_position({5, 0, 0}).build()))
                             .with_surfaces({Surface(built_in_surfaces()[0]->resource, material, {bone, gone}),
                                             Surface(with_texture, material)})
                             .with_blend_shapes({{50.0f, "a"}, {100.0f, "b"}})
                             .build(graph);
  // The bone is removed only after the mesh has stored its handle, which leaves a stale handle in
  // the surface's bone list. The list keeps its length and that slot gets an identity matrix,
  // because the vertices refer to bones by position in the list.
  graph.remove_node(gone);
  graph.update({1, 1}, 0.0f, {});
  ObserverView view;
  Pushed storage;
  // The context has no frustum, so the pushes don't depend on where the mesh lies in relation to a
  // view.
  RenderCollectContext context{std::nullopt, BitMask::all(), &storage, &view, &graph, "GBuffer", nullptr, 0.0f};
  graph.node_mut(h)->collect_render_data(context);
  ASSERT_EQ(storage.entries.size(), 2u);
  const SurfaceInstanceData& skinned = storage.entries[0].instance;
  // The bone matrices already carry the vertices into world space, so the mesh's own offset of 5
  // along x must not be applied again. The surface without bones is checked against the node's
  // global transform further down.
  EXPECT_EQ(skinned.world_transform, glm::mat4(1.0f));
  ASSERT_EQ(skinned.bone_matrices.size(), 2u);
  const Base& b = graph.node(bone).base();
  EXPECT_EQ(skinned.bone_matrices[0], b.global_transform() * b.inv_bind_pose_transform());
  EXPECT_EQ(skinned.bone_matrices[1], glm::mat4(1.0f));
  // Weights are held on the mesh as percentages and handed on as fractions: 50 becomes 0.5 and 100
  // becomes 1.
  EXPECT_EQ(skinned.blend_shapes_weights, (std::vector<f32>{0.5f, 1.0f}));
  EXPECT_EQ(storage.entries[0].material, material);
  // The bone lies outside the cube's box; the world box still holds it.
  EXPECT_GE(graph.node(h)->world_bounding_box().max.y, 40.0f);

  // Surfaces sharing a skin and one with a skin of its own: the box holds every bone of each
  // (the first bone heads the graph, the others hang under it).
  const Handle<Node> low = add_pivot(graph, "Low");
  const Handle<Node> high = add_pivot(graph, "High");
  // These positions are relative to the first bone, which stands at y = 40. "Low" therefore ends
  // at y = 40 - 80 = -40, "High" at (0, 40, 25) and "Far" at (-20, 40, 0), which gives the limits
  // checked below. The third surface has a skin of its own, so a box built from the first skin
  // alone would miss x = -20 and z = 25.
  graph.node_mut(low)->base_mut().local_transform_mut().set_position({0, -80, 0});
  graph.node_mut(high)->base_mut().local_transform_mut().set_position({0, 0, 25});
  const Handle<Node> far = add_pivot(graph, "Far");
  graph.node_mut(far)->base_mut().local_transform_mut().set_position({-20, 0, 0});
  const Handle<Node> shared = MeshBuilder(BaseBuilder())
                                  .with_surfaces({Surface(built_in_surfaces()[0]->resource, material, {bone, low}),
                                                  Surface(built_in_surfaces()[0]->resource, material, {bone, low}),
                                                  Surface(built_in_surfaces()[0]->resource, material, {high, far})})
                                  .build(graph);
  graph.update({1, 1}, 0.0f, {});
  const AxisAlignedBoundingBox box = graph.node(shared)->world_bounding_box();
  EXPECT_LE(box.min.x, -20.0f);
  EXPECT_LE(box.min.y, -40.0f);
  EXPECT_GE(box.max.y, 40.0f);
  EXPECT_GE(box.max.z, 25.0f);

  // Geometry with a blend-shape texture is drawn with a copy of the material that binds it.
  const Pushed::Entry& blended = storage.entries[1];
  EXPECT_EQ(blended.instance.world_transform, graph.node(h).base().global_transform());
  // This has to be an ASSERT: if both were the same resource, the code below would lock it a
  // second time while the first lock is still held.
  ASSERT_NE(blended.material, material);
  auto copy = blended.material.lock();
  const auto& bindings = static_cast<const Material&>(copy->state.as_ok()->data.get()).bindings();
  const auto it = bindings.find(ImmutableString("blendShapesStorage"));
  ASSERT_NE(it, bindings.end());
  EXPECT_TRUE(it->second.as_texture()->value.has_value());
  auto own = material.lock();
  // The material given to the mesh must stay without the binding, since the other surface, whose
  // geometry has no blend shapes, is drawn with it directly.
  EXPECT_EQ(static_cast<const Material&>(own->state.as_ok()->data.get()).bindings().count(ImmutableString("blendShapesStorage")),
            0u);
}

TEST(MeshDebugDraw, ThreeLinesPerVertexFromTheMovedVertex) {
  // The mesh is copied out of the temporary node, which is gone at the end of this statement; a
  // pointer or reference to it would dangle.
  Mesh mesh = *MeshBuilder(BaseBuilder()).with_surfaces({Surface::make_default()}).build_node().cast<Mesh>();
  SceneDrawingContext drawing;
  mesh.debug_draw(drawing);
  ASSERT_EQ(drawing.lines.size(), 24u * 3u);
  for (usize i = 0; i < 3; ++i) EXPECT_NEAR(glm::length(drawing.lines[i].end - drawing.lines[i].begin), 0.025f, 1e-6f);
  EXPECT_EQ(drawing.lines[0].color, (Color{255, 0, 0, 255}));
  EXPECT_EQ(drawing.lines[1].color, (Color{0, 0, 255, 255}));
  EXPECT_EQ(drawing.lines[2].color, (Color{0, 255, 0, 255}));
}

// ---- Saved form ---------------------------------------------------------------------------------

constexpr Uuid kMeshMaterialUuid = uuid_literal("00000000-0000-4000-8000-00000000c0de");

// Render path, batching mode and property name all differ from a new mesh's defaults (Deferred,
// None, "blendShapesStorage"), so a key that is lost in writing or reading shows up as a default.
// The material is an unloaded external resource and the bone handle belongs to no graph here: just
// their identifiers are written, so neither has to exist.
Node make_saved_mesh() {
  Node node = MeshBuilder(BaseBuilder().with_name("M"))
      .with_surfaces({Surface(built_in_surfaces()[0]->resource,
                              UntypedResource::new_unloaded(kMeshMaterialUuid, ResourceKind::External),
                              {Handle<Node>(4, 1)})})
      .with_render_path(RenderPath::Forward)
      .with_batching_mode(BatchingMode::Dynamic)
      .with_blend_shapes({{50.0f, "Smile"}})
      .build_node();
  node.cast<Mesh>()->blend_shapes_property_name = "Face";
  return node;
}

std::string mesh_text(NodeTrait& mesh) {
  Visitor writer;
  // The call is an EXPECT because an ASSERT can't be used in a function that returns a value;
  // after a failed visit the text written so far is still returned.
  EXPECT_TRUE(mesh.visit("Mesh", writer).has_value());
  return writer.save_ascii_to_string();
}

// The mesh's keys after its base.
std::string mesh_own_keys(const std::string& text) { return text.substr(text.find("\t\tSurfaces[")); }

// A scene reader: the node registry and a manager that knows the built-in geometry.
std::expected<Visitor, VisitError> open_mesh_text(const std::string& text, bool binary) {
  // The binary form is made from the same text, by loading it and saving it as binary, so both
  // readers start from equal content. The span looks into a temporary vector that lives until the
  // end of this full expression, so the load has to stay within the same statement.
  auto reader = binary ? Visitor::load_from_memory(std::span<const u8>(*Visitor::load_from_memory(text)->save_binary_to_vec()))
                       : Visitor::load_from_memory(text);
  if (!reader) return reader;
  auto manager = std::make_shared<ResourceManager>(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  // Registering the built-in surfaces lets a saved geometry Uuid resolve to the resource already
  // in memory. This and the registry have to be on the blackboard before anything is visited with
  // the reader.
  for (const BuiltInResource<SurfaceData>* surface : built_in_surfaces()) manager->add_built_in(*surface);
  reader->blackboard().register_object(make_context());
  reader->blackboard().register_object(manager);
  return reader;
}

TEST(MeshVisit, GoldenTextAndRoundTrips) {
  Node saved = make_saved_mesh();
  const std::string text = mesh_text(saved.object());
  // Plain fields stand in the region's header, regions follow in the order they were written.
  EXPECT_NE(text.find("\tMesh[BlendShapesPropertyName<str:\"Face\">]\n\t{\n\t\tCommon["), std::string::npos) << text;
  // The text is compared exactly, so a change of key name, key order, nesting or number type fails
  // here. Forward is stored as Id 1 and Dynamic as Id 2, and the cases of the next test change
  // those same values.
  EXPECT_EQ(mesh_own_keys(text),
            "\t\tSurfaces[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Length<u32:1>]\n\t\t\t{\n\t\t\t\tItem0[]\n\t\t\t\t{\n"
            "\t\t\t\t\tData[Flags<u8:1>]\n\t\t\t\t\t{\n"
            "\t\t\t\t\t\tValue[Uuid<uuid:d3a4604a-e1c6-430b-b524-8d3213723952>]{}\n\t\t\t\t\t}\n"
            "\t\t\t\t\tMaterial[Flags<u8:1>]\n\t\t\t\t\t{\n"
            "\t\t\t\t\t\tValue[Uuid<uuid:00000000-0000-4000-8000-00000000c0de>]{}\n\t\t\t\t\t}\n"
            "\t\t\t\t\tBones[Flags<u8:1>]\n\t\t\t\t\t{\n\t\t\t\t\t\tValue[Length<u32:1>]\n\t\t\t\t\t\t{\n"
            "\t\t\t\t\t\t\tItem0[Index<u32:4>Generation<u32:1>]{}\n\t\t\t\t\t\t}\n\t\t\t\t\t}\n"
            "\t\t\t\t\tUniqueMaterial[Value<bool:false>Flags<u8:1>]{}\n\t\t\t\t}\n\t\t\t}\n\t\t}\n"
            "\t\tRenderPath[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:1>]{}\n\t\t}\n"
            "\t\tBatchingMode[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:2>]{}\n\t\t}\n"
            "\t\tBlendShapes[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Length<u32:1>]\n\t\t\t{\n"
            "\t\t\t\tItem0[Weight<f32:50>Name<str:\"Smile\">]{}\n\t\t\t}\n\t\t}\n\t}\n}\n");
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    auto reader = open_mesh_text(text, binary);
    ASSERT_TRUE(reader.has_value());
    Mesh read;
    ASSERT_TRUE(read.visit("Mesh", *reader).has_value());
    // Writing the mesh that was read and comparing it with the first text covers every saved key
    // at once, including the base's, without naming each field.
    EXPECT_EQ(mesh_text(read), text);
    ASSERT_EQ(read.surfaces.get().size(), 1u);
    // The built-in geometry is the registered one, not a copy.
    EXPECT_EQ(read.surfaces.get()[0].data.get(), built_in_surfaces()[0]->resource);
    // A box of half size 0.5 can come only from the cube's vertices, so this shows that the
    // geometry was usable after loading and not merely named.
    EXPECT_EQ(read.local_bounding_box(), AxisAlignedBoundingBox::from_min_max(glm::vec3(-0.5f), glm::vec3(0.5f)));
  }
}

// The last three keys are optional and an unreadable inheritable value follows the prefab: both
// keep what the mesh had. Without its base the mesh does not load.
TEST(MeshVisit, UnreadableKeysKeepTheirValuesButTheBaseIsRequired) {
  Node saved = make_saved_mesh();
  const std::string text = mesh_text(saved.object());
  // Removes the text from the start of `from` up to, but not including, `to`. If `from` is
  // missing, begin is npos and the second find returns npos as well, so the one check on end
  // covers both markers. On a miss the text comes back unchanged.
  const auto cut = [&](std::string_view from, std::string_view to) {
    std::string edited = text;
    const usize begin = edited.find(from);
    const usize end = edited.find(to, begin);
    EXPECT_NE(end, std::string::npos) << from;
    if (end != std::string::npos) edited.replace(begin, end - begin, "");
    return edited;
  };
  // Only the first match is replaced. That is why the id cases pass the whole stretch from the
  // key's name to the id: the render path and the batching mode have the same layout, and a bare
  // id would not say which is meant.
  const auto replaced = [&](std::string_view what, std::string_view with) {
    std::string edited = text;
    const usize at = edited.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos) edited.replace(at, what.size(), with);
    return edited;
  };
  struct Case {
    const char* name;
    std::string text;
    bool loads;
    RenderPath render_path;
    BatchingMode batching;
    const char* property;
  };
  // Each edit spoils one key and the other columns keep their saved values, which shows that
  // reading goes on past the bad key. With batching id 3, for example, the mode stays at a new
  // mesh's None while Forward and "Face" are still read. In the last row only `loads` counts.
  const Case cases[] = {
      {"as saved", text, true, RenderPath::Forward, BatchingMode::Dynamic, "Face"},
      {"no property name", replaced("BlendShapesPropertyName<str:\"Face\">", ""), true, RenderPath::Forward,
       BatchingMode::Dynamic, "blendShapesStorage"},
      {"batching id 3", replaced("BatchingMode[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:2>]",
                                 "BatchingMode[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:3>]"),
       true, RenderPath::Forward, BatchingMode::None, "Face"},
      {"render path id 2", replaced("RenderPath[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:1>]",
                                    "RenderPath[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:2>]"),
       true, RenderPath::Deferred, BatchingMode::Dynamic, "Face"},
      {"no base", cut("\t\tCommon[", "\t\tSurfaces["), false, RenderPath::Deferred, BatchingMode::None, ""},
  };
  for (const Case& c : cases) {
    auto reader = open_mesh_text(c.text, false);
    ASSERT_TRUE(reader.has_value()) << c.name;
    // A fresh mesh is used for each case, so "keeps what it had" means the defaults and nothing
    // carries over from the case before.
    Mesh read;
    EXPECT_EQ(read.visit("Mesh", *reader).has_value(), c.loads) << c.name;
    if (!c.loads) continue;
    EXPECT_EQ(read.render_path.get(), c.render_path) << c.name;
    EXPECT_EQ(read.batching_mode.get(), c.batching) << c.name;
    EXPECT_EQ(read.blend_shapes_property_name, c.property) << c.name;
  }
}

}  // namespace
}  // namespace torvu::mesh_test
