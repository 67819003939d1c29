/*
 * Covers who owns a surface's material: a builder given none creates a fresh embedded one, while
 * copying a surface shares or duplicates it according to unique_material. The modified flags are
 * checked alongside, since they differ between the two kinds of copy.
 */
#include "torvu-impl/surface.hpp"

#include <gtest/gtest.h>

#include "torvu-material/material.hpp"

namespace torvu::surface_test {
namespace {

TEST(SurfaceBuilder, MakesAMaterialOfItsOwnUnlessGivenOne) {
  const SurfaceResource data = unit_cube_surface_data();
  const Surface a = SurfaceBuilder(data).build();
  const Surface b = SurfaceBuilder(data).build();
  EXPECT_NE(a.material.get().resource_uuid(), b.material.get().resource_uuid());
  EXPECT_EQ(a.material.get().kind(), ResourceKind::Embedded);
  // Flagged as modified although the caller set nothing.
  EXPECT_TRUE(a.material.is_modified());
  EXPECT_TRUE(a.unique_material.is_modified());
  EXPECT_FALSE(a.unique_material.get());
  const Surface shared = SurfaceBuilder(data).with_material(a.material.get()).build();
  EXPECT_EQ(shared.material.get(), a.material.get());
}

TEST(Surface, CopiesShareTheMaterialUnlessItIsUnique) {
  const MaterialResource material = new_standard_material();
  for (const bool unique : {false, true}) {
    Surface original = SurfaceBuilder(unit_cube_surface_data()).with_material(material).with_unique_material(unique).build();
    // Gives the copy a non-empty weight list to reproduce; two empty lists would compare equal
    // anyway.
    original.vertex_weights.push_back(VertexWeightSet{{VertexWeight{0.5f, ErasedHandle(1, 1)}}, 1});
    // Cleared first, so that a flag on the copy can only come from copying.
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
    // The duplicate differs from the source's material, so the copy is marked, unlike the shared
    // case above.
    EXPECT_EQ(copy.material.flags(), VariableFlags::MODIFIED);
    auto guard = copy.material.get().lock();
    // The duplicated resource must be loaded and hold a real Material.
    EXPECT_EQ(guard->state.as_ok()->data.get().reflect().type_id(), TypeId::of<Material>());
  }
}

}  // namespace
}  // namespace torvu::surface_test
