// A scene holding a navigation mesh and an edited terrain, saved to a file and read into a fresh
// scene through the node registry.
#include <gtest/gtest.h>

#include "scene/scene_test_support.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/navmesh.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/terrain/terrain.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-texture/texture_resource.hpp"

namespace torvu::terrain_scene_test {
namespace {

// An absent texture becomes an empty vector, so two chunks that both lack a mask compare equal,
// while a mask lost on one side shows up as a size difference.
std::vector<u8> texels(const std::optional<Resource<Texture>>& t) {
  return t ? std::vector<u8>(t->data_ref()->bytes) : std::vector<u8>{};
}

TEST(TerrainScene, SavedAndReadIntoAFreshSceneKeepsHeightsMasksAndGraph) {
  Scene scene = Scene::make_new();
  Terrain terrain =
      TerrainBuilder(BaseBuilder().with_name("Terrain"),
                     TerrainSettings{.width_chunks = {0, 1}, .length_chunks = {0, 1}, .layers = {}})
          .build_terrain();
  // A grey ramp image becomes the first chunk's heights.
  std::vector<u8> image(259 * 259);
  // The product is formed before the division, so the ramp reaches both ends: column 0 gives 0,
  // column 129 gives 129 * 255 / 258 = 127 and column 258 gives 255.
  for (usize i = 0; i < image.size(); ++i) image[i] = static_cast<u8>((i % 259) * 255 / 258);
  terrain.chunks.get_mut()[0].set_height_map(texture_resource::from_bytes(Uuid::new_v4(),
                                                                          TextureKind::rectangle(259, 259),
                                                                          TexturePixelKind::R8, image)
                                                 .value());
  // Widening comes after the import, so the ramp has to survive both the growth to three chunks
  // and the resampling from 259 to 131 that follows.
  terrain.set_width_chunks({0, 3});
  terrain.set_height_map_size({131, 131});
  // Without holes a chunk has no hole mask, and the mask comparison below would match two empty
  // vectors.
  terrain.set_holes_enabled(true);
  ASSERT_EQ(terrain.chunks.get().size(), 3u);
  const Handle<Node> terrain_handle = scene.graph.add_node(Node(std::move(terrain)));
  const Handle<Node> navmesh_handle = scene.graph.add_node(
      NavigationalMeshBuilder(BaseBuilder().with_name("Navmesh"))
          .with_navmesh(Navmesh::create({TriangleDefinition{{0, 1, 2}}, TriangleDefinition{{0, 2, 3}}},
                                        {{-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}})
                            .value())
          .build_node());

  Visitor writer;
  ASSERT_TRUE(scene.visit(writer));
  const std::vector<u8> bytes = scene_testing::through_binary_file(writer, "terrain_scene");
  auto reader = Visitor::load_from_memory(std::span<const u8>(bytes));
  ASSERT_TRUE(reader);
  // The context and the resource manager must both be on the reader's blackboard before the scene
  // is visited, since the load takes them from there. The context lists the node types that may be
  // rebuilt, Pivot included, although this test adds no Pivot itself.
  auto context = std::make_shared<SerializationContext>();
  context->node_constructors.add<Pivot>();
  context->node_constructors.add<Terrain>();
  context->node_constructors.add<NavigationalMesh>();
  reader->blackboard().register_object(context);
  auto manager =
      std::make_shared<ResourceManager>(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  for (const BuiltInResource<Shader>* shader : built_in_shaders()) manager->add_built_in(*shader);
  manager->add_constructor<Material>();
  manager->add_constructor<Texture>();
  reader->blackboard().register_object(manager);
  Scene loaded;
  ASSERT_TRUE(loaded.visit(*reader));

  // The handles issued by the first graph are used on the loaded one too, so the round trip must
  // keep every node at its place in the graph.
  const Terrain& a = *scene.graph.node(terrain_handle).cast<Terrain>();
  const Terrain* b = loaded.graph.node(terrain_handle).cast<Terrain>();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->height_map_size.get(), glm::uvec2(131));
  EXPECT_TRUE(b->holes_enabled);
  ASSERT_EQ(b->chunks.get().size(), 3u);
  for (usize i = 0; i < 3; ++i) {
    const Chunk& ca = a.chunks.get()[i];
    const Chunk& cb = b->chunks.get()[i];
    EXPECT_EQ(texels(cb.heightmap), texels(ca.heightmap)) << i;
    EXPECT_EQ(texels(cb.hole_mask), texels(ca.hole_mask)) << i;
    // The empty `layers` setting still produces one layer, hence one mask per chunk.
    ASSERT_EQ(cb.layer_masks.size(), 1u);
    EXPECT_EQ(texels(cb.layer_masks[0]), texels(ca.layer_masks[0])) << i;
    // A 131 texel map without its margin has 129 vertices, or 128 cells, a side. Blocks of 33
    // vertices span 32 cells, so 4 blocks fit, which is two halvings.
    EXPECT_EQ(cb.quad_tree().lock()->max_level, 2u);
  }
  // The imported ramp survived the resampling: heights rise along x, up to about 1.
  EXPECT_GT(b->local_bounding_box().max.y, 0.9f);
  const NavigationalMesh* nav = loaded.graph.node(navmesh_handle).cast<NavigationalMesh>();
  ASSERT_NE(nav, nullptr);
  EXPECT_EQ(nav->navmesh.get().value->read()->graph(),
            scene.graph.node(navmesh_handle).cast<NavigationalMesh>()->navmesh.get().value->read()->graph());
}

}  // namespace
}  // namespace torvu::terrain_scene_test
