/*
 * Tests the search for resource handles inside a reflected object, and the choice of those
 * registered under a given path. The first test walks a Scene that keeps handles in a list of
 * structs, in map keys and in an inheritable variable, then compares the collected set. The walk
 * relies on reflection, so a field takes part only if its type's TORVU_REFLECT names it. The
 * second test fills a manager's registry and filters a hand-made set by path.
 */
#include "torvu-resource/used_resources.hpp"

#include <gtest/gtest.h>

#include "resource_test_support.hpp"
#include "test_loaders.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu {
namespace {

using namespace resource_testing;

struct Material {
  Resource<TextData> texture;
  TORVU_REFLECT(Material, "torvu_resource_test::Material", "torvu-resource-test", TORVU_FIELD(texture))
};

struct Scene {
  std::vector<Material> materials;
  std::vector<f32> vertices;
  std::unordered_map<UntypedResource, u32> by_resource;
  InheritableVariable<Resource<NumberData>> inherited;
  TORVU_REFLECT(Scene, "torvu_resource_test::Scene", "torvu-resource-test", TORVU_FIELD(materials),
                TORVU_FIELD(vertices), TORVU_FIELD(by_resource), TORVU_FIELD(inherited))
};

Resource<TextData> text(const char* value) { return Resource<TextData>::new_embedded(TextData(value)); }

TEST(UsedResources, WalksFieldsListsMapsAndVariablesOnce) {
  const auto shared = text("wall");
  const auto key = text("key");
  const auto number = Resource<NumberData>::new_embedded(NumberData(3));
  Scene scene;
  // The same handle twice must give one entry, so three handles are expected in all.
  scene.materials = {Material{shared}, Material{shared}};
  // A long list of plain floats holds no handles and must add nothing.
  scene.vertices.assign(100000, 1.0f);
  scene.by_resource.emplace(key.untyped, 7);
  scene.inherited = InheritableVariable<Resource<NumberData>>::new_with_flags(number, VariableFlags::NONE);

  UsedResources set;
  collect_used_resources(ReflectRef::of(scene), set);
  EXPECT_EQ(set, (UsedResources{shared.untyped, key.untyped, number.untyped}));

  // A handle's own data is never walked, and the set may already hold handles.
  const auto nested = Resource<TextData>::new_embedded(TextData("inner"));
  UsedResources more{nested.untyped};
  collect_used_resources(ReflectRef::of(shared), more);
  // `nested` was there before and `shared` is added; a walk that cleared the set first would leave
  // 1.
  EXPECT_EQ(more.size(), 2u);
}

class UsedResourcesFilterTest : public ScratchDirTest {};

TEST_F(UsedResourcesFilterTest, SelectsTheHandlesRegisteredUnderTheScenesOwnPath) {
  const ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  const Uuid scene_uuid = Uuid::new_v4();
  const Uuid other_uuid = Uuid::new_v4();
  {
    // The inner block ends the hold on the state and the registry before the manager is queried
    // below.
    auto state = manager.state();
    auto registry = state->resource_registry->lock();
    registry->register_path(scene_uuid, "data/scene.txt");
    registry->register_path(other_uuid, "data/other.txt");
  }
  const auto own = UntypedResource::new_unloaded(scene_uuid, ResourceKind::External);
  const auto other = UntypedResource::new_unloaded(other_uuid, ResourceKind::External);
  const auto embedded = UntypedResource::new_embedded(std::make_unique<TextData>("x"));
  const UsedResources set{own, other, embedded};
  // The doubled slash still matches "data/scene.txt", so paths are not compared as raw text.
  // `embedded` has no registered path and is left out.
  EXPECT_EQ(resources_registered_at(set, manager, "data//scene.txt"), std::vector<UntypedResource>{own});
  EXPECT_TRUE(resources_registered_at(set, manager, "data/missing.txt").empty());
}

}  // namespace
}  // namespace torvu
