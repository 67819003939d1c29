// Every field that a node type writes through a setter, set by name with a value of its own type
// and with one of another type, beside an ordinary field of the same type.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "torvu-core/reflect/glm.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/dim2/collider.hpp"
#include "torvu-impl/physics/dim2/joint.hpp"
#include "torvu-impl/physics/dim2/rigidbody.hpp"
#include "torvu-impl/physics/joint/joint.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/base.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/decal.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/particle_system/particle_system.hpp"
#include "torvu-impl/scene/rectangle.hpp"
#include "torvu-impl/scene/reflection_probe.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/sky_box.hpp"
#include "torvu-impl/scene/sprite.hpp"
#include "torvu-impl/scene/terrain/terrain.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-test/field_rows.hpp"

namespace torvu::setter_fields_test {
namespace {

using field_rows::clear_flags;
using field_rows::flags_of;

// The stored value's text (an inheritable property's value without its flags).
std::string value_text(ReflectRef owner, std::string_view name) {
  // Stays as it is when no field has the name, so a misspelt row shows up in the failure's text.
  std::string text = "<absent>";
  owner.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) {
      if (field.name() != name) continue;
      const ReflectRef value = field.value.field_value_as_reflect();
      text = value.debug();
      // A plain field hands the callback nothing and keeps the text taken above; an inheritable
      // one replaces it with the text of its inner value.
      value.as_inheritable_variable([&](std::optional<ReflectInheritableVariableRef> variable) {
        if (variable) text = variable->inner_value_ref().debug();
      });
    }
  });
  return text;
}

// A copy of the field's current value: always exactly the setter's type.
ReflectBox copy_of(ReflectRef owner, std::string_view name) {
  std::optional<ReflectBox> copy;
  owner.field(name, [&](std::optional<ReflectRef> field) {
    if (field) copy = field->try_clone_box();
  });
  // Reached both when the name is unknown and when the value can't be cloned. The test is marked
  // as failed, and a u8 is returned so that callers still have a box to dereference.
  if (!copy) ADD_FAILURE() << name << " cannot be copied";
  return copy ? std::move(*copy) : make_reflect_box<u8>(0);
}

// One field to set, with defaults for the common case: {"tag"} offers a copy of the current value,
// expects it stored unchanged and expects the property to be marked.
struct SetterCase {
  std::string_view field;
  // Whether a successful set leaves MODIFIED and NEED_SYNC. It must be false for a field that
  // isn't inheritable, and is also false for an inheritable one whose setter stores without
  // marking.
  bool marks = true;
  // The value offered; none: a copy of the current value.
  ReflectBox (*offer)() = nullptr;
  // The value's text after the set; empty: the offered value's.
  std::string_view stored = {};
};

// A node type and its setter fields. All rows run in order on one node, so a value stored by one
// row is still there for the rows after it.
struct NodeSetters {
  std::string_view type;
  ReflectBox (*make)();
  std::vector<SetterCase> setters;
  // An inheritable field without setter, whose refusal still marks it; empty: none.
  std::string_view ordinary = {};
};

// Gives every type the same signature, so that the address of an instance fits the make pointer of
// the table.
template <class T>
ReflectBox make_default() {
  return ReflectBox::make<T>();
}
// The value is a template argument, so each instance is a plain function whose address fits the
// offer pointer. V sets the type in the box: offer<usize, 64> must hold a usize, as a setter would
// refuse the int that 64 is by itself.
template <class V, auto Value>
ReflectBox offer() {
  return make_reflect_box<V>(Value);
}

// Shared by the 2D and 3D colliders, which have the same setter fields under the same names.
std::vector<SetterCase> collider_setters() {
  return {{"shape"},
          {"friction"},
          {"density"},
          {"restitution"},
          {"is_sensor"},
          {"collision_groups"},
          {"solver_groups"},
          {"friction_combine_rule"},
          {"restitution_combine_rule"}};
}

// The fields are listed by hand, so one with a new setter is only covered once it has a row. Most
// rows offer a copy of the current value; those with an offer of their own show that the value
// really changes. Where stored differs from the offer, the setter alters its input: a point
// light's radius of -3.0 is kept as 3.0.
std::vector<NodeSetters> setter_table() {
  return {
      {"Base",
       &make_default<Base>,
       {{"tag"}, {"name", false}, {"lod_group"}, {"properties"}, {"cast_shadows"}, {"frustum_culling"}},
       "render_mask"},
      {"Transform",
       &make_default<Transform>,
       {{"local_scale"},
        {"local_position"},
        {"local_rotation"},
        {"pre_rotation"},
        {"post_rotation"},
        {"rotation_offset"},
        {"rotation_pivot"},
        {"scaling_offset"},
        {"scaling_pivot"}}},
      {"SkyBox",
       &make_default<SkyBox>,
       {{"front", false},
        {"back", false},
        {"left", false},
        {"right", false},
        {"top", false},
        {"bottom", false}}},
      {"Scene", &make_default<Scene>, {{"sky_box"}}, "enabled"},
      {"Mesh",
       &make_default<Mesh>,
       {{"surfaces"},
        {"render_path"},
        {"batching_mode", true, &offer<BatchingMode, BatchingMode::Dynamic>, "Dynamic"}},
       "blend_shapes"},
      {"Camera",
       &make_default<Camera>,
       {{"projection"},
        {"viewport"},
        {"enabled", true, &offer<bool, false>, "false"},
        {"environment"},
        {"exposure"},
        {"color_grading_lut"},
        {"color_grading_enabled"},
        {"hdr_adaptation_speed"},
        {"render_target", false}}},
      {"BaseLight",
       &make_default<BaseLight>,
       {{"color"}, {"scatter"}, {"scatter_enabled"}, {"intensity", true, &offer<f32, 2.5f>, "2.5"}}},
      {"PointLight",
       &make_default<PointLight>,
       {{"shadow_bias"}, {"radius", true, &offer<f32, -3.0f>, "3.0"}}},
      {"SpotLight",
       &make_default<SpotLight>,
       {{"hotspot_cone_angle", true, &offer<f32, -0.5f>, "0.5"},
        {"falloff_angle_delta"},
        {"shadow_bias"},
        {"distance", true, &offer<f32, -5.0f>, "5.0"},
        {"cookie_texture"}}},
      {"Sprite",
       &make_default<Sprite>,
       {{"uv_rect"},
        {"color"},
        {"size"},
        {"rotation"},
        {"flip_x", true, &offer<bool, true>, "true"},
        {"flip_y"}},
       "material"},
      {"Decal",
       &make_default<Decal>,
       {{"diffuse_texture"}, {"normal_texture"}, {"color"}, {"layer", true, &offer<u8, 7>, "7"}}},
      {"Rectangle", &make_default<Rectangle>, {{"color"}, {"uv_rect"}, {"flip_x"}, {"flip_y"}}, "material"},
      {"ParticleSystem",
       &make_default<ParticleSystem>,
       {{"material"},
        {"acceleration"},
        {"color_over_lifetime"},
        {"is_playing", true, &offer<bool, false>, "false"}},
       "visible_distance"},
      {"ReflectionProbe",
       &make_default<ReflectionProbe>,
       {{"resolution", true, &offer<usize, 64>, "64"}},
       "z_near"},
      {"Terrain",
       &make_default<Terrain>,
       {{"holes_enabled", false, &offer<bool, true>, "true"},
        {"layers"},
        {"chunk_size"},
        {"width_chunks"},
        {"length_chunks"},
        {"height_map_size"},
        {"block_size"},
        {"mask_size"}}},
      {"RigidBody",
       &make_default<RigidBody>,
       {{"lin_vel"},
        {"ang_vel"},
        {"lin_damping"},
        {"ang_damping"},
        {"body_type"},
        {"mass", true, &offer<f32, 2.0f>, "2.0"},
        {"x_rotation_locked"},
        {"y_rotation_locked"},
        {"z_rotation_locked"},
        {"translation_locked"},
        {"ccd_enabled"},
        {"can_sleep"},
        {"dominance"},
        {"gravity_scale"},
        {"mass_properties_type"}}},
      {"dim2::RigidBody",
       &make_default<dim2::RigidBody>,
       {{"lin_vel"},
        {"ang_vel"},
        {"lin_damping"},
        {"ang_damping"},
        {"body_type"},
        {"mass"},
        {"rotation_locked"},
        {"translation_locked"},
        {"ccd_enabled"},
        {"can_sleep"},
        {"dominance"},
        {"gravity_scale"}}},
      {"Collider", &make_default<Collider>, collider_setters()},
      {"dim2::Collider", &make_default<dim2::Collider>, collider_setters()},
      {"Joint",
       &make_default<Joint>,
       {{"params"},
        {"motor_params"},
        {"body1"},
        {"body2"},
        {"contacts_enabled", true, &offer<bool, false>, "false"},
        {"auto_rebind"}}},
      {"dim2::Joint",
       &make_default<dim2::Joint>,
       {{"params"}, {"motor_params"}, {"body1"}, {"body2"}, {"contacts_enabled"}}},
  };
}

// A value no setter field has as its type.
ReflectBox stranger() { return make_reflect_box<f64>(1.0); }

// Offers an f64 and checks that the node is left as it was: same value, same flags, and the
// offered box handed back with the error.
void check_refused(ReflectMut node, const SetterCase& row) {
  // Flags left from construction or from an earlier row would hide a mark set by the refused
  // value.
  clear_flags(node, row.field);
  const std::optional<VariableFlags> before = flags_of(node, row.field);
  const std::string text = value_text(node, row.field);
  // The error names the type the setter expects, which is that of the current value, so the
  // expected name is taken from a copy of it.
  const std::string_view type_name = copy_of(node, row.field)->type_name();
  ReflectBox offered = stranger();
  // Noted before the box is moved away, to tell below that the refused value itself comes back and
  // not a copy of it.
  const void* offered_at = offered->data();
  // A failed ASSERT in the callback leaves only the callback, and a callback that never ran would
  // check nothing. The count, tested outside, catches a missing or repeated call.
  int calls = 0;
  node.set_field(row.field, std::move(offered), [&](SetFieldResult result) {
    ++calls;
    ASSERT_FALSE(result);
    ASSERT_TRUE(result.error().is_wrong_value_type());
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, type_name);
    EXPECT_EQ(result.error().value()->data(), offered_at);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(value_text(node, row.field), text);
  EXPECT_EQ(flags_of(node, row.field), before) << "a refused value marks nothing";
}

// Sets a value of the right type and checks three things: the callback receives the old value, the
// field holds the expected one, and the flags match the row.
void check_stored(ReflectMut node, const SetterCase& row) {
  clear_flags(node, row.field);
  // Only inheritable properties have flags, so an empty result here marks a plain field.
  const bool inheritable = flags_of(node, row.field).has_value();
  // Both texts must be taken before the set: afterwards the old value has left the node and the
  // offered box has been moved from.
  const std::string previous = value_text(node, row.field);
  ReflectBox offered = row.offer != nullptr ? row.offer() : copy_of(node, row.field);
  const std::string stored = row.stored.empty() ? offered->debug() : std::string(row.stored);
  int calls = 0;
  node.set_field(row.field, std::move(offered), [&](SetFieldResult result) {
    ++calls;
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)->debug(), previous);
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(value_text(node, row.field), stored);
  if (inheritable) {
    // The flags were cleared above, so exactly these two must come from the set; for a row that
    // doesn't mark, none may appear.
    const VariableFlags expected =
        row.marks ? VariableFlags::MODIFIED | VariableFlags::NEED_SYNC : VariableFlags::NONE;
    EXPECT_EQ(flags_of(node, row.field), expected);
  } else {
    // A plain field has no flags to compare, so this checks the row itself: leaving marks at its
    // default there is a mistake in the table.
    EXPECT_FALSE(row.marks) << "only inheritable properties are marked";
  }
}

TEST(SetterFields, EveryOneStoresItsOwnTypeAndRefusesAnotherWithoutMarking) {
  for (const NodeSetters& type : setter_table()) {
    SCOPED_TRACE(type.type);
    ReflectBox node = type.make();
    for (const SetterCase& row : type.setters) {
      SCOPED_TRACE(row.field);
      // The refusal comes first, so it is tried on the value the node had before this row stores
      // anything.
      check_refused(node.get_mut(), row);
      check_stored(node.get_mut(), row);
    }
    if (!type.ordinary.empty()) {
      // The ordinary path marks an inheritable property before its value is tried.
      clear_flags(node.get_mut(), type.ordinary);
      node.get_mut().set_field(type.ordinary, stranger(), [](SetFieldResult result) {
        ASSERT_FALSE(result);
        EXPECT_TRUE(result.error().is_wrong_value_type());
      });
      // This is the opposite of check_refused: without a setter, a refused value still leaves both
      // flags set.
      EXPECT_EQ(flags_of(node.get(), type.ordinary), VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);
    }
  }
}

// Values that C++ would convert silently are refused too: an f64 for an f32, and a bool for an
// f32.
TEST(SetterFields, ASetterTakesTheExactTypeOnly) {
  SpotLight light;
  // Cleared first, so that the check for NONE below proves that the refusal marked nothing.
  light.distance.set_flags(VariableFlags::NONE);
  ReflectMut::of(light).set_field("distance", make_reflect_box<f64>(7.0), [](SetFieldResult result) {
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, "f32");
  });
  // The default is still there; a conversion would have left 7.
  EXPECT_EQ(light.distance.get(), 10.0f);
  EXPECT_EQ(light.distance.flags(), VariableFlags::NONE);

  RigidBody body;
  // Clears the flags through reflection, for the same reason as with the light above.
  ReflectMut::of(body).field_mut("mass", [](std::optional<ReflectMut> mass) {
    ASSERT_TRUE(mass);
    mass->as_inheritable_variable_mut([](std::optional<ReflectInheritableVariableMut> variable) {
      variable->set_flags(VariableFlags::NONE);
    });
  });
  ReflectMut::of(body).set_field("mass", make_reflect_box<bool>(true), [](SetFieldResult result) {
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, "f32");
  });
  // A bool of true would convert to 1, which is also the default mass, so the value alone proves
  // little here; the error and the flags carry the check.
  EXPECT_EQ(body.mass(), 1.0f);
  EXPECT_EQ(flags_of(ReflectRef::of(body), "mass"), VariableFlags::NONE);
}

}  // namespace
}  // namespace torvu::setter_fields_test
