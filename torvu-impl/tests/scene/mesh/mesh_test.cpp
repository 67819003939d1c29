#include "torvu-impl/scene/mesh/mesh.hpp"

#include <gtest/gtest.h>

#include "scene_test_support.hpp"
#include "torvu-core/reflect/path.hpp"
#include "torvu-impl/model.hpp"

namespace torvu::mesh_test {
namespace {

using namespace scene_testing;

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
  ASSERT_EQ(entry.variants.size(), 2u);
  Graph graph;
  auto cube = entry.variants[1].constructor(graph);
  const Node cube_node = std::move(cube).into_owned();
  ASSERT_EQ(cube_node.cast<Mesh>()->surfaces.get().size(), 1u);
  EXPECT_EQ(cube_node.cast<Mesh>()->surfaces.get()[0].data, unit_cube_surface_data());
  EXPECT_EQ(cube_node.name(), "Cube");
}

TEST(Mesh, LocalBoxFollowsTheSurfaces) {
  Mesh mesh;
  EXPECT_EQ(mesh.local_bounding_box(), unit_bounding_box());
  mesh.set_surfaces({Surface(triangle_data({0, 0, 0}, {2, 0, 0}, {0, 3, -1}), UntypedResource())});
  EXPECT_EQ(mesh.local_bounding_box(), AxisAlignedBoundingBox::from_min_max({0, 0, -1}, {2, 3, 0}));
  mesh.surfaces_mut().push_back(Surface(triangle_data({-5, 0, 0}, {0, 0, 0}, {0, 0, 0}), UntypedResource()));
  EXPECT_EQ(mesh.local_bounding_box().min.x, -5.0f);
}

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
  mesh.blend_shapes.reset_modified_flag();
  bool found = false;
  resolve_path_mut(ReflectMut::of(mesh), "blend_shapes[1].weight", [&](PathResult result) {
    ASSERT_TRUE(result);
    f32* weight = result->as_any_raw_mut().downcast<f32>();
    ASSERT_NE(weight, nullptr);
    *weight = 75.0f;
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
  ASSERT_TRUE(graph.link_nodes(mesh, model_root));
  const ModelResource model = ModelResource::new_embedded(Model(std::move(prefab), NodeMapping::UseNames));

  Scene scene = Scene::make_new();
  std::vector<Logged> logged;
  Handle<Node> root;
  logged = logged_during([&] { root = instantiate_model(model, scene); });
  const Graph& target = scene.graph;
  const Handle<Node> copied_model = target.node(root).children()[0];
  Handle<Node> copied_bone, copied_mesh;
  for (const Handle<Node> child : target.node(copied_model).children()) {
    (target.node(child).name() == "Bone" ? copied_bone : copied_mesh) = child;
  }
  const Mesh& copy = *target.try_get_as<Mesh>(copied_mesh);
  // The bone follows the copy; a bone outside the model becomes none, with a warning.
  EXPECT_EQ(copy.surfaces.get()[0].bones.get(), (std::vector<Handle<Node>>{copied_bone, Handle<Node>::NONE}));
  EXPECT_EQ(texts_at(logged, LogLevel::Warning).size(), 1u);
}

}  // namespace
}  // namespace torvu::mesh_test
