/*
 * Checks the built-in materials in two ways: directly, against a table of expected identities and
 * shaders, and through a ResourceManager that has them registered. Both tests work on the shared
 * objects that functions such as standard_material() return, so equality here means the same
 * resource, not a similar one.
 */
#include "torvu-material/built_in_material.hpp"

#include <gtest/gtest.h>

#include "torvu-material/built_in_shader.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu::built_in_material_test {
namespace {

TEST(BuiltInMaterial, EachBindsNothingWithItsShaderUnderItsIdentity) {
  struct Case {
    const BuiltInResource<Material>* material;
    const BuiltInResource<Shader>* shader;
    std::string_view id;
    Uuid uuid;
  };
  // Rows stand in the order of built_in_materials(), because the loop compares both lists by the
  // same index; a new material has to be put at its matching place.
  const Case cases[] = {
      {&standard_material(), &standard_shader(), "Default Material", uuid_literal("fac37721-d1b8-422e-ae0c-83196ecd0a26")},
      {&standard_2d_material(), &standard_2d_shader(), "2D Material", uuid_literal("fe78a0d0-d059-4156-bc63-c3d2e36ad4b6")},
      {&standard_sprite_material(), &standard_sprite_shader(), "Sprite Material",
       uuid_literal("3e331786-baae-412b-9d99-7370174bca43")},
      {&standard_terrain_material(), &standard_terrain_shader(), "Terrain Material",
       uuid_literal("0e407e22-41ad-4763-9adb-9d2e86351ece")},
      {&standard_two_sides_material(), &standard_two_sides_shader(), "Two Sides Material",
       uuid_literal("24115321-7766-495c-bc3a-75db2f73d26d")},
      {&standard_particle_system_material(), &standard_particle_system_shader(), "Particle SystemMaterial",
       uuid_literal("5bebe6e5-4aeb-496f-88f6-abe2b1ac798b")},
      {&standard_widget_material(), &standard_widget_shader(), "Widget Material",
       uuid_literal("e5d61a6f-5c94-4137-b303-1ae29cfff6e7")},
  };
  const auto order = built_in_materials();
  for (usize i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(order[i], c.material);
    EXPECT_EQ(c.material->id, std::filesystem::path(c.id));
    // Built-in materials carry no source data, unlike the built-in shaders, which keep their text.
    EXPECT_FALSE(c.material->data_source);
    EXPECT_EQ(c.material->resource.resource_uuid(), c.uuid) << c.id;
    EXPECT_EQ(c.material->resource.kind(), ResourceKind::External);
    EXPECT_EQ(c.material->resource.data_ref()->shader(), c.shader->resource) << c.id;
    // No bindings means that a draw with the material falls back on what its shader declares.
    EXPECT_TRUE(c.material->resource.data_ref()->bindings().empty());
  }
}

TEST(BuiltInMaterial, RequestsFindThemByTheirExactIdentifiers) {
  ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  // Registration comes before the requests, which are meant to find these very objects instead of
  // going to the file system.
  for (const BuiltInResource<Shader>* shader : built_in_shaders()) manager.add_built_in(*shader);
  for (const BuiltInResource<Material>* material : built_in_materials()) manager.add_built_in(*material);
  EXPECT_EQ(manager.request<Material>("Default Material"), standard_material().resource);
  EXPECT_EQ(manager.request<Shader>("Default Shader"), standard_shader().resource);
  EXPECT_EQ(manager.request<Material>("Particle SystemMaterial"), standard_particle_system_material().resource);
  // The identifier has no space between "System" and "Material". Adding one makes it a different
  // path, which must not lead to the built-in.
  EXPECT_NE(manager.request<Material>("Particle System Material"), standard_particle_system_material().resource);
}

}  // namespace
}  // namespace torvu::built_in_material_test
