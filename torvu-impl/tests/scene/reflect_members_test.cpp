#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "scene/scene_test_support.hpp"
#include "torvu-animation/machine/layer.hpp"
#include "torvu-core/reflect/array.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-impl/scene/lightmap.hpp"
#include "torvu-impl/scene/lod_group.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/property.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/particle_system/emitter.hpp"
#include "torvu-impl/scene/script.hpp"
#include "torvu-impl/scene/sky_box.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace torvu::scene_reflect_members_test {
namespace {
using namespace reflect_conformance;
using H = Handle<Node>;
using SparseLayout = std::array<std::optional<VertexAttribute>, kVertexAttributeUsageCount>;

// Pending, with the issue that brings it: optional `BlendShapesContainer` (by-name setters and
// member tables).
TEST(SceneReflectMembers, ListsOptionalsAndTheSparseLayoutConform) {
  check_family(
      Family::List,
      TypeList<std::vector<H>, std::vector<ScriptRecord>, std::vector<Property>, std::vector<LevelOfDetail>,
               std::vector<BlendShape>, std::vector<VertexAttribute>, std::vector<LightmapEntry>,
               std::vector<Surface>, std::vector<Emitter>, std::vector<machine::MachineLayer<H>>>{});
  check_family(
      Family::Optional,
      type_list_map<std::optional, TypeList<LodGroup, Script, VertexAttribute, SkyBox, Lightmap,
                                            ColorGradingLut, Resource<Model>, RootMotionSettings<H>>>{});
  check_member<SparseLayout>(Family::Array);
}

TEST(SceneReflectMembers, AnEmptySlotOfTheSparseLayoutIsStillAnElement) {
  SparseLayout layout{};
  layout[0] = VertexAttribute{};
  ReflectRef::of(layout).as_array([&](std::optional<ReflectArrayRef> array) {
    ASSERT_TRUE(array);
    EXPECT_EQ(array->reflect_len(), 22u);
    const std::optional<ReflectRef> last = array->reflect_index(21);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->type_id(), TypeId::of<std::optional<VertexAttribute>>());
    last->fields_ref([](std::span<const FieldRef> fields) { EXPECT_TRUE(fields.empty()); });
    EXPECT_FALSE(array->reflect_index(22));
    array->reflect_index(0)->field("Some@0", [&](std::optional<ReflectRef> attribute) {
      ASSERT_TRUE(attribute);
      EXPECT_EQ(attribute->data(), &*layout[0]);
    });
  });
  ReflectMut::of(layout).set_field(
      "self", make_reflect_box(std::array<std::optional<VertexAttribute>, 21>{}), [](SetFieldResult result) {
        ASSERT_FALSE(result);
        EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name,
                  type_name_v<SparseLayout>);
      });
}

TEST(SceneReflectMembers, ACopiedScriptStartsAfresh) {
  std::optional<Script> slot = scene_testing::counter_script(5);
  slot->initialized = true;
  slot->started = true;
  std::optional<ReflectBox> copy = ReflectRef::of(slot).try_clone_box();
  ASSERT_TRUE(copy);
  const auto& copied = held<std::optional<Script>>(*copy);
  ASSERT_TRUE(copied);
  EXPECT_NE(&copied->instance(), &slot->instance());
  EXPECT_EQ(copied->debug(), "CounterScript(5)");
  EXPECT_FALSE(copied->initialized);
  EXPECT_FALSE(copied->started);
  EXPECT_TRUE(slot->initialized && slot->started);
}

TEST(SceneReflectMembers, APivotAnswersOnlyBase) {
  Pivot pivot;
  ReflectRef::of(pivot).field("base", [&](std::optional<ReflectRef> base) {
    ASSERT_TRUE(base);
    EXPECT_EQ(base->data(), &pivot.base);
  });
  for (std::string_view name : {"name", "local_transform", "Base", "self"})
    expect_missing_field(ReflectMut::of(pivot), name, make_reflect_box<std::string>("x"));
}

}  // namespace
}  // namespace torvu::scene_reflect_members_test
