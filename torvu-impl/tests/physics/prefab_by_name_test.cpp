// By-name writes on a prefab instance: what a refused value leaves following the prefab, and
// how a stored mass reaches the native body.
#include <gtest/gtest.h>

#include "physics/physics_test_support.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/model.hpp"

namespace torvu::prefab_by_name_test {
namespace {

// A prefab with a lamp and a crate, and a scene that holds one instance of it. `prefab_lamp`
// belongs to the prefab's own graph; `lamp` and `crate` are the instance's nodes in `scene`, and
// the two kinds of handle must not be mixed.
struct Instance {
  ModelResource prefab;
  Handle<Node> prefab_lamp;
  Scene scene = Scene::make_new();
  Handle<Node> lamp;
  Handle<Node> crate;

  Instance() {
    Model model(Scene::make_new(), NodeMapping::UseNames);
    prefab_lamp = SpotLightBuilder(BaseLightBuilder(BaseBuilder().with_name("Lamp")))
                      .with_distance(10.0f)
                      .build(model.scene.graph);
    (void)RigidBodyBuilder(BaseBuilder().with_name("Crate")).with_mass(1.0f).build(model.scene.graph);
    prefab = ModelResource::new_ok(uuid_literal("00000000-0000-4000-8000-0000000079a1"),
                                   ResourceKind::External, std::move(model));
    const Handle<Node> root = instantiate_model(prefab, scene);
    // A name that is not found leaves its handle unset, which the tests assert against before
    // using it.
    for (const Handle<Node> child : scene.graph.node(root).children()) {
      if (scene.graph.node(child).name() == "Lamp") lamp = child;
      if (scene.graph.node(child).name() == "Crate") crate = child;
    }
  }
  SpotLight& light() { return *scene.graph.try_get_as_mut<SpotLight>(lamp); }
  RigidBody& body() { return *scene.graph.try_get_as_mut<RigidBody>(crate); }
  // The prefab's light takes a new distance and the scene inherits again.
  void prefab_distance(f32 distance) {
    {
      // The inner scope ends the access to the prefab's data before resolve() has to read it.
      auto data = prefab.data_ref();
      data->scene.graph.try_get_as_mut<SpotLight>(prefab_lamp)->distance.replace_and_mark(distance);
    }
    scene.resolve();
  }
};

TEST(PrefabByName, ARefusedDistanceKeepsFollowingThePrefabAndAStoredOneStays) {
  Instance instance;
  ASSERT_TRUE(instance.lamp.is_some());
  ASSERT_FALSE(instance.light().distance.is_modified());

  // An f64 is refused for this f32 field, not narrowed. If the refused write had marked the
  // distance as modified, the prefab's 20 would no longer arrive below.
  ReflectMut::of(instance.light()).set_field("distance", make_reflect_box<f64>(3.0), [](SetFieldResult r) {
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is_wrong_value_type());
  });
  instance.prefab_distance(20.0f);
  EXPECT_EQ(instance.light().distance.get(), 20.0f);
  EXPECT_FALSE(instance.light().distance.is_modified());

  // The write takes the light's own route for a new distance: -4 is stored as 4. The result
  // carries the replaced value, the inherited 20. From here on the variable is modified, so the
  // prefab's 30 passes it by.
  ReflectMut::of(instance.light()).set_field("distance", make_reflect_box<f32>(-4.0f), [](SetFieldResult r) {
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*static_cast<const f32*>((*r)->data()), 20.0f);
  });
  instance.prefab_distance(30.0f);
  EXPECT_EQ(instance.light().distance.get(), 4.0f);
  EXPECT_TRUE(instance.light().distance.is_modified());
}

TEST(PrefabByName, AMassSetByNameReachesTheNativeBodyAtTheNextSync) {
  Instance instance;
  ASSERT_TRUE(instance.crate.is_some());
  // The native body is there after the first update, so the mass below is written to a body that
  // already exists.
  instance.scene.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
  const NativeHandle native = instance.body().native();
  ASSERT_TRUE(native.is_valid());

  ReflectMut::of(instance.body()).set_field("mass", make_reflect_box<f32>(5.0f), [](SetFieldResult r) {
    ASSERT_TRUE(r.has_value());
  });
  // Reflection hands out the field only during the callback, so the flags are copied out.
  const auto mass_flags = [&] {
    VariableFlags flags = VariableFlags::NONE;
    ReflectRef::of(instance.body()).field("mass", [&](std::optional<ReflectRef> mass) {
      mass->as_inheritable_variable(
          [&](std::optional<ReflectInheritableVariableRef> v) { flags = v->flags(); });
    });
    return flags;
  };
  // NEED_SYNC marks the mass as not yet passed on. The next update clears that bit alone; MODIFIED
  // stays, since the value still overrides the prefab.
  EXPECT_EQ(mass_flags(), VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);
  instance.scene.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
  EXPECT_EQ(mass_flags(), VariableFlags::MODIFIED);
  // The handle taken before the write still finds the body, so the mass reached it in place.
  EXPECT_EQ(instance.scene.graph.physics.native()->body(native)->additional_mass.mass, 5.0f);
}

}  // namespace
}  // namespace torvu::prefab_by_name_test
