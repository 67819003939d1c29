/*
 * Checks how a surface obtains, shares and copies its material, and what survives when surfaces
 * are saved and loaded. Surfaces come from SurfaceBuilder, which makes a material unless one is
 * handed in; the unique_material flag then decides whether a copy shares that material or gets its
 * own. The visit test writes two surfaces over one geometry and reads them back with a resource
 * manager placed on the reader's blackboard, comparing resources by UUID, kind and identity.
 */
#include "torvu-impl/scene/surface.hpp"

#include <gtest/gtest.h>

#include "torvu-core/task_pool.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu::surface_test {
namespace {

TEST(SurfaceBuilder, MakesAMaterialOfItsOwnUnlessGivenOne) {
  const SurfaceResource data = unit_cube_surface_data();
  const Surface a = SurfaceBuilder(data).build();
  const Surface b = SurfaceBuilder(data).build();
  // Both surfaces use the same geometry resource, yet each build without a given material creates
  // a new embedded one, so the UUIDs differ.
  EXPECT_NE(a.material.get().resource_uuid(), b.material.get().resource_uuid());
  EXPECT_EQ(a.material.get().kind(), ResourceKind::Embedded);
  EXPECT_TRUE(a.material.is_modified());
  EXPECT_TRUE(a.unique_material.is_modified());
  EXPECT_FALSE(a.unique_material.get());
  const Surface shared = SurfaceBuilder(data).with_material(a.material.get()).build();
  // A material that is passed in is used as it stands, so this compares the resource itself and
  // not just its contents.
  EXPECT_EQ(shared.material.get(), a.material.get());
}

TEST(Surface, CopiesShareTheMaterialUnlessItIsUnique) {
  const MaterialResource material = new_standard_material();
  for (const bool unique : {false, true}) {
    Surface original = SurfaceBuilder(unit_cube_surface_data()).with_material(material).with_unique_material(unique).build();
    original.vertex_weights.push_back(VertexWeightSet{{VertexWeight{0.5f, ErasedHandle(1, 1)}}, 1});
    // Building leaves the material flagged as modified. Clearing the flag here makes the checks
    // below show what copying does: a shared material keeps the cleared flag, while a unique one
    // comes out with exactly MODIFIED set.
    original.material.reset_modified_flag();
    const Surface copy = original;
    EXPECT_EQ(copy.data, original.data);
    EXPECT_EQ(copy.vertex_weights, original.vertex_weights);
    if (!unique) {
      EXPECT_EQ(copy.material.get(), material);
      EXPECT_FALSE(copy.material.is_modified());
      continue;
    }
    EXPECT_NE(copy.material.get(), material);
    EXPECT_EQ(copy.material.get().kind(), ResourceKind::Embedded);
    EXPECT_EQ(copy.material.flags(), VariableFlags::MODIFIED);
    // The guard is kept in a variable so that the lock lasts while the state is inspected on the
    // next line.
    auto guard = copy.material.get().lock();
    EXPECT_EQ(guard->state.as_ok()->data.get().reflect().type_id(), TypeId::of<Material>());
  }
}

// What a scene reader offers: constructors for embedded geometry and materials, and the built-in
// shaders the materials name.
std::shared_ptr<ResourceManager> make_surface_reader_manager() {
  auto manager = std::make_shared<ResourceManager>(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  // The shaders are registered before any reading takes place, since the materials that are read
  // name the standard shader and are later compared against its UUID.
  for (const BuiltInResource<Shader>* shader : built_in_shaders()) manager->add_built_in(*shader);
  manager->add_constructor<Material>();
  manager->add_constructor<SurfaceData>();
  return manager;
}

// Two surfaces on one embedded geometry, each with its own embedded material, one with bones and
// a unique material: written and read back in both encodings.
TEST(SurfaceVisit, EmbeddedGeometryAndMaterialsReadBackShared) {
  const SurfaceResource geometry = SurfaceResource::new_embedded(make_cone(6, 0.5f, 1.0f, glm::mat4(1.0f)));
  std::vector<Surface> surfaces;
  surfaces.push_back(SurfaceBuilder(geometry).build());
  surfaces.push_back(
      SurfaceBuilder(geometry).with_bones({Handle<Node>(3, 1), Handle<Node>(5, 2)}).with_unique_material(true).build());
  // Weights are put on one surface so that the empty list found after reading proves they are left
  // out of the saved data, rather than merely being absent from the start.
  surfaces[1].vertex_weights.push_back(VertexWeightSet{{VertexWeight{1.0f, ErasedHandle(3, 1)}}, 1});
  Visitor writer;
  ASSERT_TRUE(torvu::visit("Surfaces", surfaces, writer));
  const std::string text = writer.save_ascii_to_string();
  // The geometry is written once and referred to by the second surface.
  EXPECT_EQ(text.find("VertexBuffer"), text.rfind("VertexBuffer")) << text;
  // Taken from the original geometry, so each pass of the loop compares what it reads with the
  // source and not with the other encoding.
  const u32 vertex_count = geometry.data_ref().get().vertex_buffer.vertex_count;

  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    auto reader = binary ? Visitor::load_from_memory(*writer.save_binary_to_vec()) : Visitor::load_from_memory(text);
    ASSERT_TRUE(reader.has_value());
    // The manager goes on the blackboard before the visit, because that is where the embedded
    // geometry and materials get their constructors.
    reader->blackboard().register_object(make_surface_reader_manager());
    std::vector<Surface> read;
    ASSERT_TRUE(torvu::visit("Surfaces", read, *reader));
    ASSERT_EQ(read.size(), 2u);
    for (usize i = 0; i < 2; ++i) {
      const Surface& r = read[i];
      EXPECT_EQ(r.data.get().resource_uuid(), geometry.resource_uuid());
      EXPECT_EQ(r.data.get().kind(), ResourceKind::Embedded);
      ASSERT_TRUE(r.data.get().is_ok());
      EXPECT_EQ(r.data.get().data_ref().get().vertex_buffer.vertex_count, vertex_count);
      EXPECT_EQ(r.data.get().data_ref().get().geometry_buffer.triangles, geometry.data_ref().get().geometry_buffer.triangles);
      EXPECT_EQ(r.material.get().resource_uuid(), surfaces[i].material.get().resource_uuid());
      EXPECT_EQ(r.material.get().kind(), ResourceKind::Embedded);
      // The guard lives until the end of this loop pass, which keeps the material locked while its
      // shader is read.
      auto material = r.material.get().lock();
      ASSERT_NE(material->state.as_ok(), nullptr);
      EXPECT_EQ(static_cast<const Material&>(material->state.as_ok()->data.get()).shader().resource_uuid(),
                standard_shader().resource.resource_uuid());
      EXPECT_EQ(r.bones.get(), surfaces[i].bones.get());
      EXPECT_EQ(r.unique_material.get(), i == 1);
      // After reading, the flag counts as modified on both surfaces, including the first one,
      // whose value is still the default false. The value and its modified state are therefore
      // checked separately.
      EXPECT_TRUE(r.unique_material.is_modified());
      EXPECT_TRUE(r.vertex_weights.empty());
    }
    // One geometry in the file is one geometry after reading.
    EXPECT_EQ(read[0].data.get().untyped.identity(), read[1].data.get().untyped.identity());
  }
}

}  // namespace
}  // namespace torvu::surface_test
