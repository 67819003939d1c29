// The member tables of the physics worlds, bodies, colliders, shapes, joints and ragdolls.
#include <gtest/gtest.h>

#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/dim2/collider.hpp"
#include "torvu-impl/physics/dim2/joint.hpp"
#include "torvu-impl/physics/dim2/rigidbody.hpp"
#include "torvu-impl/physics/joint/joint.hpp"
#include "torvu-impl/physics/ragdoll/ragdoll.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/physics_world.hpp"
#include "torvu-test/field_rows.hpp"

namespace torvu::physics_member_table_test {
namespace {
using namespace field_rows;

// Turns a factory given as a template argument into a plain function with the signature ReflectBox
// (*)(), the form in which the rows store their factories. It serves values that need constructor
// arguments or a chosen enumeration case. A lambda passed here must have no captures, since a
// capturing closure can't be a template argument. Each lambda has its own type, so each use yields
// a distinct function.
template <auto Make>
ReflectBox made() {
  // Make runs on every call, so a box never shares its value with one made earlier from the same
  // row.
  return make_reflect_box(Make());
}

// Adjacent literals are joined with nothing between them, so the space at the end of a piece is
// part of the text. When the pieces are rewrapped, keep exactly one space at each join, and keep
// the space that starts each of the three paragraphs.
constexpr std::string_view kMinCcdDt =
    " Minimum timestep size when using CCD with multiple substeps (default `1.0 / 60.0 / 100.0`)\n\n"
    " When CCD with multiple substeps is enabled, the timestep is subdivided into smaller pieces. This "
    "timestep "
    "subdivision won't generate timestep lengths smaller than `min_ccd_dt`.\n\n"
    " Setting this to a large value will reduce the opportunity to performing CCD substepping, resulting in "
    "potentially more time dropped by the motion-clamping mechanism. Setting this to an very small value may "
    "lead "
    "to numerical instabilities.";
// The backticks and brackets around Self::length_unit are literal characters of the expected text,
// not formatting. As in kMinCcdDt, a blank line separates the paragraphs and each starts with a
// space.
constexpr std::string_view kLengthUnit =
    " The approximate size of most dynamic objects in the scene.\n\n"
    " This value can be understood as the number of units-per-meter in your physical world compared to a "
    "human-sized world in meter. For example, in a 2d game, if your typical object size is 100 pixels, set "
    "the "
    "`[`Self::length_unit`]` parameter to 100.0. The physics engine will interpret it as if 100 pixels is "
    "equivalent to 1 meter in its various internal threshold. (default `1.0`).";

// The 3D and 2D worlds share these rows and differ just in the gravity text, whose default has
// three components in one and two in the other. Both callers pass a string literal, which lives as
// long as the program, so a view of it kept in a row stays valid.
std::vector<FieldRow> world_fields(std::string_view gravity_doc) {
  return {
      {"enabled", kInheritable, {}, {}, " A flag that defines whether physics simulation is enabled or not."},
      {"integration_parameters",
       kInheritable,
       {},
       {},
       " A set of parameters that define behavior of every rigid body."},
      {"gravity", kInheritable, {}, {}, gravity_doc}};
}

// Builds the rows in three steps: the seven common ones, the rotation locks, then the rest. In 3D
// that gives 7 + 3 + 5 + 1 = 16 rows, in 2D 7 + 1 + 5 = 13. A field common to both dimensions
// belongs in one of the unconditional lists; one that exists in a single dimension belongs in a
// branch, and its name is a good candidate for the refused names of the other dimension's row.
std::vector<FieldRow> rigid_body_fields(bool dim2) {
  // Of these rows just mass carries numbers, the 0.0 lower limit and 0.05; the velocities may be
  // negative and have no limit here.
  std::vector<FieldRow> fields{{"base"},
                               {"lin_vel", kSetter},
                               {"ang_vel", kSetter},
                               {"lin_damping", kSetter},
                               {"ang_damping", kSetter},
                               {"body_type", kSetter},
                               {"mass", kSetter, 0.0, 0.05}};
  // A body in the plane turns about a single axis, so one flag replaces the three per-axis flags.
  // The RigidBody and dim2::RigidBody rows also refuse each other's spelling: rotation_locked in
  // 3D, x_rotation_locked in 2D.
  if (dim2) {
    fields.push_back({"rotation_locked", kSetter});
  } else {
    // The views point at string literals, so the names stay valid in the rows after the loop's
    // temporary list is gone.
    for (std::string_view axis : {"x_rotation_locked", "y_rotation_locked", "z_rotation_locked"})
      fields.push_back({axis, kSetter});
  }
  for (std::string_view name :
       {"translation_locked", "ccd_enabled", "can_sleep", "dominance", "gravity_scale"})
    fields.push_back({name, kSetter});
  // Exists in 3D alone; the dim2::RigidBody row lists the same name among those it must not
  // answer.
  if (!dim2) fields.push_back({"mass_properties_type", kSetter});
  return fields;
}

// Needs no dimension flag, because Collider and dim2::Collider are held to the same ten rows. A
// field added to just one of them would call for a parameter like the one joint_fields takes.
// Friction and restitution carry the limit 0.0, while density carries none.
std::vector<FieldRow> collider_fields() {
  return {{"base"},
          {"shape", kSetter},
          {"friction", kSetter, 0.0, 0.05},
          {"density", kSetter},
          {"restitution", kSetter, 0.0, 0.05},
          {"is_sensor", kSetter},
          {"collision_groups", kSetter},
          {"solver_groups", kSetter},
          {"friction_combine_rule", kSetter},
          {"restitution_combine_rule", kSetter}};
}

// Six rows are common to both dimensions and auto_rebind makes a seventh in 3D. The dim2::Joint
// row names auto_rebind as refused, so moving it out of the condition would make that row
// contradict itself.
std::vector<FieldRow> joint_fields(bool dim2) {
  std::vector<FieldRow> fields{{"base"},           {"params", kSetter}, {"motor_params", kSetter},
                               {"body1", kSetter}, {"body2", kSetter},  {"contacts_enabled", kSetter}};
  if (!dim2) fields.push_back({"auto_rebind", kSetter});
  return fields;
}

// Used unchanged for the 3D and the 2D motor. The apostrophe in "motor’s" is the typographic one,
// not the ASCII character, so retyping it with a plain quote gives a different string. The file
// has to stay in UTF-8 for the same reason.
std::vector<FieldRow> motor_fields() {
  return {{"target_vel", kPlain, {}, {}, " The target velocity of the motor."},
          {"target_pos", kPlain, {}, {}, " The target position of the motor."},
          {"stiffness", kPlain, {}, {}, " The stiffness coefficient of the motor’s spring-like equation."},
          {"damping", kPlain, {}, {}, " The damping coefficient of the motor’s spring-like equation."},
          {"max_force", kPlain, {}, {}, " The maximum force this motor can deliver."}};
}

// The names under which an enumeration value exposes the payload of each case. shape_case takes
// its refused names from this list, so a new case has to be added here as well as given a row;
// otherwise the existing rows would not refuse it. The vector is filled during static
// initialization, and it is read later, from test bodies.
const std::vector<std::string_view> kShapeCases = {"Ball@0",        "Cylinder@0",  "Cone@0",     "Cuboid@0",
                                                   "Capsule@0",     "Segment@0",   "Triangle@0", "Trimesh@0",
                                                   "Heightfield@0", "Polyhedron@0"};

// The names of every case but `own`.
std::vector<std::string_view> others(const std::vector<std::string_view>& cases, std::string_view own) {
  std::vector<std::string_view> out;
  // Compares characters, not addresses, and keeps the order of the input. For example, kJointCases
  // without "FixedJoint@0" gives BallJoint@0, PrismaticJoint@0 and RevoluteJoint@0. An `own` that
  // isn't in the list removes nothing, so a misspelt name comes back as the full list and its row
  // then refuses the very case it holds.
  for (std::string_view c : cases)
    if (c != own) out.push_back(c);
  return out;
}

// The name is used twice: as the single field the value must expose, and as the one left out of
// the refused names. "Ball@0" thus gives one expected row and nine refused names. The factory has
// to produce the case that the name stands for, as nothing here ties the two together.
TypeRow shape_case(std::string_view name, ReflectBox (*make)()) {
  return {"ColliderShape", make, {{name}}, {}, others(kShapeCases, name), true};
}

// The JointParams rows derive their refused names from this list. The dim2::JointParams rows write
// the same names out by hand, and RevoluteJoint@0 is refused in all three of them, since no 2D row
// holds that case.
const std::vector<std::string_view> kJointCases = {"BallJoint@0", "FixedJoint@0", "PrismaticJoint@0",
                                                   "RevoluteJoint@0"};

// Each row gives a type name, a factory, the expected fields and, in the fifth place, names the
// value must not answer. An enumeration exposes the payload of the case it currently holds, so one
// value can't cover the whole type: RigidBodyMassPropertiesType and ColliderShape therefore appear
// several times under one type name, each time with a factory for another case.
std::vector<TypeRow> physics_rows() {
  // Shared by the 3D and 2D ball, whose rows are identical; the braces below copy it into each
  // list. The cylinder, cone and capsule use the same 0.001 and 0.05 but have rows of their own
  // because their texts differ.
  const FieldRow radius{"radius", kPlain, 0.001, 0.05, " Radius of the sphere."};
  // The refused names are near misses. BitMask answers to "0" but not "bits", and SegmentShape
  // refuses the radius that would make it a capsule. While Additional is held,
  // "Additional@center_of_mass" works but the bare "center_of_mass" must not. In
  // IntegrationParameters the first nine rows carry the limit 0.0 and the last three leave it as
  // {}, so a new row should follow its own descriptor, not its neighbour.
  return {
      {"PhysicsWorld",
       &make<PhysicsWorld>,
       world_fields(" Current gravity vector. Default is (0.0, -9.81, 0.0)"),
       {},
       {"rotation_locked", "gravity_scale"},
       true},
      {"dim2::PhysicsWorld",
       &make<dim2::PhysicsWorld>,
       world_fields(" Current gravity vector. Default is (0.0, -9.81)"),
       {},
       {},
       true},
      {"IntegrationParameters",
       &make<IntegrationParameters>,
       {{"dt",
         kPlain,
         0.0,
         {},
         " The time step length, default is None - this means that physics simulation will use engine's time "
         "step."},
        {"min_ccd_dt", kPlain, 0.0, {}, kMinCcdDt},
        {"allowed_linear_error",
         kPlain,
         0.0,
         {},
         " Amount of penetration the engine wont attempt to correct (default: `0.002m`)."},
        {"normalized_max_corrective_velocity",
         kPlain,
         0.0,
         {},
         " Maximum amount of penetration the solver will attempt to resolve in one timestep (default: "
         "`10.0`)."},
        {"prediction_distance",
         kPlain,
         0.0,
         {},
         " The maximal distance separating two objects that will generate predictive contacts (default: "
         "`0.002`)."},
        {"num_solver_iterations",
         kPlain,
         0.0,
         {},
         " The number of solver iterations run by the constraints solver for calculating forces (default: "
         "`4`)."},
        {"num_internal_pgs_iterations",
         kPlain,
         0.0,
         {},
         " Number of internal Project Gauss Seidel (PGS) iterations run at each solver iteration (default: "
         "`1`)."},
        {"min_island_size",
         kPlain,
         0.0,
         {},
         " Minimum number of dynamic bodies in each active island (default: `128`)."},
        {"max_ccd_substeps",
         kPlain,
         0.0,
         {},
         " Maximum number of substeps performed by the  solver (default: `4`)."},
        {"warmstart_coefficient",
         kPlain,
         {},
         {},
         " The coefficient in `[0, 1]` applied to warmstart impulses, i.e., impulses that are used as the "
         "initial "
         "solution (instead of 0) at the next simulation step. Default `1.0`."},
        {"length_unit", kPlain, {}, {}, kLengthUnit},
        {"num_internal_stabilization_iterations",
         kPlain,
         {},
         {},
         " The number of stabilization iterations run at each solver iterations (default: `2`)."}},
       {},
       {},
       true},
      {"RigidBody", &make<RigidBody>, rigid_body_fields(false), {}, {"rotation_locked"}, true},
      {"dim2::RigidBody",
       &make<dim2::RigidBody>,
       rigid_body_fields(true),
       {},
       {"x_rotation_locked", "mass_properties_type"},
       true},
      {"RigidBodyMassPropertiesType",
       &made<[] { return RigidBodyMassPropertiesType(); }>,
       {},
       {},
       {"Additional@center_of_mass", "center_of_mass"},
       true},
      {"RigidBodyMassPropertiesType",
       &made<[] { return RigidBodyMassPropertiesType(RigidBodyMassPropertiesType::Additional{}); }>,
       {{"Additional@center_of_mass", kPlain, {}, {}, " Local to rigidbody center of mass"},
        {"Additional@principal_inertia",
         kPlain,
         {},
         {},
         " Resistance of the rigid-body wrt. the angular movements"}},
       {},
       {"center_of_mass", "principal_inertia", "Default@0"},
       true},
      {"Collider", &make<Collider>, collider_fields(), {}, {"mass"}, true},
      {"dim2::Collider", &make<dim2::Collider>, collider_fields(), {}, {}, true},
      {"InteractionGroups",
       &make<InteractionGroups>,
       {{"memberships", kPlain, {}, {}, " Groups memberships."},
        {"filter", kPlain, {}, {}, " Groups filter."}},
       {},
       {},
       true},
      {"BitMask", &make<BitMask>, {{"0"}}, {}, {"bits"}, true},
      shape_case("Ball@0", &made<[] { return ColliderShape::ball(0.5f); }>),
      shape_case("Cylinder@0", &made<[] { return ColliderShape::cylinder(0.5f, 0.5f); }>),
      shape_case("Cone@0", &made<[] { return ColliderShape::cone(0.5f, 0.5f); }>),
      shape_case("Cuboid@0", &made<[] { return ColliderShape::cuboid(glm::vec3(0.5f)); }>),
      shape_case("Capsule@0",
                 &made<[] { return ColliderShape::capsule(glm::vec3(0.0f), glm::vec3(0, 1, 0), 0.5f); }>),
      shape_case("Segment@0", &made<[] { return ColliderShape::segment(glm::vec3(0.0f), glm::vec3(1.0f)); }>),
      shape_case("Triangle@0", &made<[] {
                   // A right triangle with both legs of length 1, so its area is 0.5 and it is not
                   // degenerate.
                   return ColliderShape::triangle(glm::vec3(0.0f), glm::vec3(1, 0, 0), glm::vec3(0, 1, 0));
                 }>),
      shape_case("Trimesh@0", &made<[] { return ColliderShape::trimesh({}); }>),
      shape_case("Heightfield@0", &made<[] { return ColliderShape::heightfield(Handle<Node>()); }>),
      shape_case("Polyhedron@0", &made<[] { return ColliderShape::polyhedron(Handle<Node>()); }>),
      {"GeometrySource", &make<GeometrySource>, {{"0"}}, {}, {"self"}, true},
      {"dim2::GeometrySource", &make<dim2::GeometrySource>, {{"0"}}, {}, {}, true},
      {"BallShape", &make<BallShape>, {radius}, {}, {"half_height"}, true},
      {"dim2::BallShape", &make<dim2::BallShape>, {radius}, {}, {}, true},
      {"CylinderShape",
       &make<CylinderShape>,
       {{"half_height", kPlain, 0.001, 0.05,
         " Half height of the cylinder, actual height will be 2 times bigger."},
        {"radius", kPlain, 0.001, 0.05, " Radius of the cylinder."}},
       {},
       {},
       true},
      {"ConeShape",
       &make<ConeShape>,
       {{"half_height", kPlain, 0.001, 0.05,
         " Half height of the cone, actual height will be 2 times bigger."},
        {"radius", kPlain, 0.001, 0.05, " Radius of the cone base."}},
       {},
       {},
       true},
      {"CuboidShape",
       &make<CuboidShape>,
       {{"half_extents", kPlain, 0.001, 0.05,
         " Half extents of the box. X - half width, Y - half height, Z - half depth. Actual _size_ will be 2 "
         "times "
         "bigger."}},
       {},
       {},
       true},
      {"CapsuleShape",
       &make<CapsuleShape>,
       {{"begin", kPlain, {}, {}, " Begin point of the capsule."},
        {"end", kPlain, {}, {}, " End point of the capsule."},
        {"radius", kPlain, 0.001, 0.05, " Radius of the capsule."}},
       {},
       {},
       true},
      {"SegmentShape",
       &make<SegmentShape>,
       {{"begin", kPlain, {}, {}, " Begin point of the capsule."},
        {"end", kPlain, {}, {}, " End point of the capsule."}},
       {},
       {"radius"},
       true},
      {"TriangleShape",
       &make<TriangleShape>,
       {{"a", kPlain, {}, {}, " First point of the triangle shape."},
        {"b", kPlain, {}, {}, " Second point of the triangle shape."},
        {"c", kPlain, {}, {}, " Third point of the triangle shape."}},
       {},
       {},
       true},
      {"TrimeshShape",
       &make<TrimeshShape>,
       {{"sources", kPlain, {}, {}, " Geometry sources for the shape."}},
       {},
       {},
       true},
      {"HeightfieldShape",
       &make<HeightfieldShape>,
       {{"geometry_source", kPlain, {}, {}, " A handle to terrain scene node."}},
       {},
       {},
       true},
      {"ConvexPolyhedronShape",
       &make<ConvexPolyhedronShape>,
       {{"geometry_source", kPlain, {}, {}, " A handle to a mesh node."}},
       {},
       {},
       true},
  };
}

// Covers three layers of joints: the joint node, the enumeration that holds its parameters, and
// the parameter structs themselves. JointParams needs one row per case for the same reason as
// ColliderShape. The ragdoll and its limbs follow, with no 2D counterpart in the table.
std::vector<TypeRow> joint_rows() {
  // Names that move between types are refused where they don't belong. The 3D BallJoint has a flag
  // and a range for each axis and refuses the single limits_enabled; dim2::BallJoint has the
  // single pair and refuses x_limits_enabled. The fixed joints expose no fields at all, so their
  // rows consist of refused names. Ragdoll refuses bone, which is a limb's field, and Limb refuses
  // is_active, which is the ragdoll's.
  return {
      {"Joint", &make<Joint>, joint_fields(false), {}, {"limits_enabled"}, true},
      {"dim2::Joint", &make<dim2::Joint>, joint_fields(true), {}, {"auto_rebind"}, true},
      {"JointParams",
       &made<[] { return JointParams(BallJoint{}); }>,
       {{"BallJoint@0"}},
       {},
       others(kJointCases, "BallJoint@0"),
       true},
      {"JointParams",
       &made<[] { return JointParams(FixedJoint{}); }>,
       {{"FixedJoint@0"}},
       {},
       others(kJointCases, "FixedJoint@0"),
       true},
      {"JointParams",
       &made<[] { return JointParams(PrismaticJoint{}); }>,
       {{"PrismaticJoint@0"}},
       {},
       others(kJointCases, "PrismaticJoint@0"),
       true},
      {"JointParams",
       &made<[] { return JointParams(RevoluteJoint{}); }>,
       {{"RevoluteJoint@0"}},
       {},
       others(kJointCases, "RevoluteJoint@0"),
       true},
      {"dim2::JointParams",
       &made<[] { return dim2::JointParams(dim2::BallJoint{}); }>,
       {{"BallJoint@0"}},
       {},
       {"FixedJoint@0", "PrismaticJoint@0", "RevoluteJoint@0"},
       true},
      {"dim2::JointParams",
       &made<[] { return dim2::JointParams(dim2::FixedJoint{}); }>,
       {{"FixedJoint@0"}},
       {},
       {"BallJoint@0", "PrismaticJoint@0", "RevoluteJoint@0"},
       true},
      {"dim2::JointParams",
       &made<[] { return dim2::JointParams(dim2::PrismaticJoint{}); }>,
       {{"PrismaticJoint@0"}},
       {},
       {"BallJoint@0", "FixedJoint@0", "RevoluteJoint@0"},
       true},
      {"JointMotorParams", &make<JointMotorParams>, motor_fields(), {}, {}, true},
      {"dim2::JointMotorParams", &make<dim2::JointMotorParams>, motor_fields(), {}, {}, true},
      {"BallJoint",
       &make<BallJoint>,
       {{"x_limits_enabled",
         kPlain,
         {},
         {},
         " Whether X angular limits are enabled or not. Default is `false`"},
        {"x_limits_angles",
         kPlain,
         {},
         {},
         " Allowed angle range around local X axis of the joint (in radians)."},
        {"y_limits_enabled",
         kPlain,
         {},
         {},
         " Whether Y angular limits are enabled or not. Default is `false`"},
        {"y_limits_angles",
         kPlain,
         {},
         {},
         " Allowed angle range around local Y axis of the joint (in radians)."},
        {"z_limits_enabled",
         kPlain,
         {},
         {},
         " Whether Z angular limits are enabled or not. Default is `false`"},
        {"z_limits_angles",
         kPlain,
         {},
         {},
         " Allowed angle range around local Z axis of the joint (in radians)."}},
       {},
       {"limits_enabled"},
       true},
      {"dim2::BallJoint",
       &make<dim2::BallJoint>,
       {{"limits_enabled", kPlain, {}, {}, " Whether angular limits are enabled or not. Default is `false`"},
        {"limits_angles", kPlain, {}, {}, " Allowed angles range for the joint (in radians)."}},
       {},
       {"x_limits_enabled"},
       true},
      {"RevoluteJoint",
       &make<RevoluteJoint>,
       {{"limits_enabled",
         kPlain,
         {},
         {},
         " Whether angular limits around local X axis of the joint are enabled or not. Default is `false`"},
        {"limits", kPlain, {}, {}, " Allowed angle range around local X axis of the joint (in radians)."}},
       {},
       {},
       true},
      {"PrismaticJoint",
       &make<PrismaticJoint>,
       {{"limits_enabled",
         kPlain,
         {},
         {},
         " Whether linear limits along local joint X axis are enabled or not. Default is `false`"},
        {"limits",
         kPlain,
         {},
         {},
         " The min and max relative position of the attached bodies along local X axis of the joint."}},
       {},
       {},
       true},
      {"dim2::PrismaticJoint",
       &make<dim2::PrismaticJoint>,
       {{"limits_enabled",
         kPlain,
         {},
         {},
         " Whether linear limits along local X axis of the joint are enabled or not. Default is `false`"},
        {"limits", kPlain, {}, {}, " Allowed linear distance range along local X axis of the joint."}},
       {},
       {},
       true},
      {"FixedJoint", &make<FixedJoint>, {}, {}, {"limits", "0"}, true},
      {"dim2::FixedJoint", &make<dim2::FixedJoint>, {}, {}, {"limits"}, true},
      {"Ragdoll",
       &make<Ragdoll>,
       {{"base"},
        {"character_rigid_body",
         kInheritable,
         {},
         {},
         " A handle to a main rigid body of the character to which this ragdoll belongs to. If set, the "
         "ragdoll will "
         "take control over the collider and will move it together with the root limb."},
        {"is_active",
         kInheritable,
         {},
         {},
         " A flag, that defines whether the ragdoll is active or not. Active ragdoll enables limb rigid "
         "bodies and "
         "takes control over `character_rigid_body` (if set)."},
        {"root_limb",
         kInheritable,
         {},
         {},
         " Root limb of the ragdoll. Usually it is hips of the body and rest of the limbs are forming the "
         "rest of the "
         "hierarchy."},
        {"deactivate_colliders",
         kInheritable,
         {},
         {},
         " A flag, that defines whether the ragdoll will deactivate colliders when it is not active or not. "
         "This "
         "option could be useful if you want to disable physics of limbs while the ragdoll is active."}},
       {},
       {"bone"},
       true},
      {"Limb",
       &make<Limb>,
       {{"bone",
         kPlain,
         {},
         {},
         " A handle of a scene node, that is used as a bone in some other scene node (mesh)."},
        {"physical_bone", kPlain, {}, {}, " A handle to a rigid body scene node."},
        {"children", kPlain, {}, {}, " A set of children limbs."}},
       {},
       {"is_active"},
       true},
  };
}

// The table is built inside the test body, after the namespace-scope case lists have been
// initialized. The temporary vector lives until check_rows returns, so the rows can be passed
// without a named copy.
TEST(PhysicsMemberTables, WorldsBodiesCollidersAndShapesConform) { check_rows(physics_rows()); }

// Kept apart from the physics rows so that a failing joint table is reported under its own test
// name.
TEST(PhysicsMemberTables, JointsAndRagdollsConform) { check_rows(joint_rows()); }

// The 2D shapes: each answers only its own names ("half_extents" is the cuboid's), each case of
// the shape enumeration only its own "<Case>@0".
const std::vector<std::string_view> kShape2dCases = {"Ball@0",    "Cuboid@0",  "Capsule@0",     "Segment@0",
                                                     "Triangle@0", "Trimesh@0", "Heightfield@0", "TileMap@0"};

// The 2D counterpart of shape_case, with three trailing flags set to false and a longer list of
// refused names. "Cuboid@0" is checked against the seven other cases plus the two payload names,
// nine in all.
TypeRow shape2d_case(std::string_view name, ReflectBox (*make)()) {
  std::vector<std::string_view> foreign = others(kShape2dCases, name);
  // These are fields of the payload structs, not of the enumeration. They are refused even when
  // the held case has such a field: a cuboid's half_extents is reached through "Cuboid@0", never
  // directly on the shape.
  foreign.push_back("half_extents");
  foreign.push_back("radius");
  // The list is local and not used again, so it is moved into the row instead of copied.
  return {"dim2::ColliderShape", make, {{name}}, {}, std::move(foreign), false, false, false};
}

// Seven rows check the payload structs and eight the cases of the enumeration. dim2::BallShape and
// dim2::GeometrySource are missing here because physics_rows already holds them.
TEST(PhysicsMemberTables, TwoDimensionalShapesConform) {
  // typed pairs a field name with the name of its type, so these rows pin types where the tables
  // above pin texts and limits. Points must be glm::vec2, which would expose a field left as a 3D
  // vector. Heightfield and tile map fields must be dim2::GeometrySource, although the factories
  // below start from a bare Handle<Node>.
  const TypeRow rows[] = {
      {"dim2::CuboidShape", &make<dim2::CuboidShape>, {typed("half_extents", type_name_v<glm::vec2>)}, {}, {"radius"},
       false, true, false},
      {"dim2::CapsuleShape",
       &make<dim2::CapsuleShape>,
       {typed("begin", type_name_v<glm::vec2>), typed("end", type_name_v<glm::vec2>), typed("radius", "f32")},
       {},
       {"half_extents", "a"},
       false,
       true,
       false},
      {"dim2::SegmentShape", &make<dim2::SegmentShape>, {typed("begin", type_name_v<glm::vec2>), typed("end", type_name_v<glm::vec2>)},
       {}, {"radius"}, false, true, false},
      {"dim2::TriangleShape",
       &make<dim2::TriangleShape>,
       {typed("a", type_name_v<glm::vec2>), typed("b", type_name_v<glm::vec2>), typed("c", type_name_v<glm::vec2>)},
       {},
       {"begin"},
       false,
       true,
       false},
      {"dim2::TrimeshShape", &make<dim2::TrimeshShape>, {{"sources"}}, {}, {"geometry_source"}, false, true, false},
      {"dim2::HeightfieldShape", &make<dim2::HeightfieldShape>, {typed("geometry_source", type_name_v<dim2::GeometrySource>)}, {},
       {"sources"}, false, true, false},
      {"dim2::TileMapShape", &make<dim2::TileMapShape>,
       {typed("tile_map", type_name_v<dim2::GeometrySource>), typed("layer_name", type_name_v<ImmutableString>)}, {}, {"geometry_source"},
       false, true, false},
      shape2d_case("Ball@0", &made<[] { return dim2::ColliderShape::ball(0.5f); }>),
      shape2d_case("Cuboid@0", &made<[] { return dim2::ColliderShape::cuboid(glm::vec2(0.5f)); }>),
      shape2d_case("Capsule@0", &made<[] { return dim2::ColliderShape::capsule(glm::vec2(0.0f), glm::vec2(0, 1), 0.5f); }>),
      shape2d_case("Segment@0", &made<[] { return dim2::ColliderShape::segment(glm::vec2(0.0f), glm::vec2(1.0f)); }>),
      shape2d_case("Triangle@0",
                   &made<[] { return dim2::ColliderShape::triangle(glm::vec2(0.0f), glm::vec2(1, 0), glm::vec2(0, 1)); }>),
      shape2d_case("Trimesh@0", &made<[] { return dim2::ColliderShape::trimesh({}); }>),
      shape2d_case("Heightfield@0", &made<[] { return dim2::ColliderShape::heightfield(Handle<Node>()); }>),
      shape2d_case("TileMap@0", &made<[] { return dim2::ColliderShape::tile_map(Handle<Node>(), ImmutableString("a")); }>),
  };
  // Runs before the setter check below, which works on a separate capsule and does not depend on
  // the rows.
  check_rows(rows);

  // A radius of 0 is stored: the descriptor's minimum is the editor's, not the setter's.
  dim2::CapsuleShape capsule;
  // The box must hold a float, as the field is an f32; a plain 0.0 would box a double, which is
  // another type. The outcome arrives through the callback and not as a return value, hence the
  // expectation inside the lambda.
  ReflectMut::of(capsule).set_field("radius", make_reflect_box(0.0f), [](SetFieldResult r) { EXPECT_TRUE(r); });
  // Reads the member directly, because the callback reports success but not the value that was
  // stored. Zero is represented exactly, so an exact comparison is right.
  EXPECT_EQ(capsule.radius, 0.0f);
}

}  // namespace
}  // namespace torvu::physics_member_table_test
