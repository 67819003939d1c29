/*
 * Runs the joint node inside a stepped physics scene and compares the node with the native joint
 * the engine holds for it. Setters on the node mark a value as changed, and the next step pushes
 * it to the native joint, so the tests follow a pattern of set, step, then look at both sides. The
 * native joint appears once both bodies exist, at which point the local frames are fixed and then
 * kept through reconnecting. Later tests judge the result by motion: where a hanging weight ends
 * up, and how fast a motor drives it.
 */
#include "torvu-impl/physics/joint/joint.hpp"

#include <gtest/gtest.h>

#include "physics/physics_test_support.hpp"
#include "torvu-impl/physics/constructor_container.hpp"

namespace torvu::joint_test {
namespace {

using namespace physics_testing;
using physics::JointAxis;

// Compared as whole text, so any change to the wording in the joint code has to be repeated here.
constexpr std::string_view kFixedMotorWarning =
    "Try to modify motor parameters for unsupported joint type, this operation will be ignored.";

// A static anchor at the origin, a weight with a ball collider at (2, 0, 0), and a joint between
// them at (1, 0, 0).
struct Rig {
  // The handles below have meaning only within this scene. The order of creation matters too: the
  // saved-form test expects the anchor at index 1 and the weight at index 2.
  PhysicsScene s;
  Handle<Node> anchor;
  Handle<Node> weight;
  Handle<Node> joint;

  // Without with_weight the weight is still created, but the joint's second body stays unassigned.
  explicit Rig(JointParams params = BallJoint{}, bool with_weight = true, JointMotorParams motor = {}) {
    anchor = s.body("Anchor", {0, 0, 0}, RigidBodyType::Static);
    weight = s.body("Weight", {2, 0, 0});
    s.collider(weight, ColliderShape::ball(0.25f));
    JointBuilder builder(named_at("Joint", {1, 0, 0}));
    builder.with_params(std::move(params)).with_body1(anchor).with_motor_params(motor);
    if (with_weight) builder.with_body2(weight);
    // build consumes the builder, puts the node into the graph and returns its handle.
    joint = std::move(builder).build(s.graph);
  }

  // Looks the node up anew on each call and dereferences without a check, so it must not be called
  // once the joint node has been removed.
  Joint& node() { return *s.graph.try_get_as_mut<Joint>(joint); }
  physics::NativeWorld& world() { return s.world(); }
  // Returns a copy, valid just for the moment it is taken: call it again after a step. The native
  // joint must exist.
  physics::JointState native_state() { return *world().joint(node().native()); }
};

// The listener is added before f runs, so messages logged earlier are not in the result.
std::vector<Logged> logged_during(const std::function<void()>& f) {
  auto log = Log::add_listener();
  f();
  return drain(*log);
}

// Keeps Info lines with a lower-case "joint" in them. Warnings and errors are left out, which is
// why some tests look at those levels separately.
std::vector<std::string> joint_lines(const std::vector<Logged>& logged) {
  std::vector<std::string> lines;
  for (const std::string& line : texts_at(logged, LogLevel::Info))
    if (line.find("joint") != std::string::npos) lines.push_back(line);
  return lines;
}

TEST(Joint, RegistryEntryDefaultsAndReflection) {
  // The registry finds the node type by this id, as the lookup further down shows, so it has to
  // stay the same.
  EXPECT_EQ(Joint::kTypeUuid.to_string(), "439d48f5-e3a3-4255-aa08-353c1ca42e3b");
  const Joint blank;
  ASSERT_NE(blank.params().ball(), nullptr);
  EXPECT_EQ(*blank.params().ball(), BallJoint{});
  EXPECT_EQ(blank.motor_params(), JointMotorParams{});
  EXPECT_TRUE(blank.is_contacts_enabled());
  EXPECT_TRUE(blank.is_auto_rebind());
  // Frames and native handle are both empty until a step connects the joint.
  EXPECT_FALSE(blank.local_frames());
  EXPECT_FALSE(blank.native().is_valid());

  const GraphNodeConstructor<Node, Graph> entry = Joint::constructor();
  EXPECT_EQ(entry.group, "Physics");
  EXPECT_EQ(entry.assembly_name, "torvu-impl");
  Graph graph;
  std::vector<std::string> names;
  std::vector<u32> kinds;
  for (const auto& variant : entry.variants) {
    names.push_back(variant.name);
    Node made = variant.constructor(graph).into_owned();
    const Joint& joint = *made.cast<Joint>();
    EXPECT_EQ(made.name(), variant.name);
    EXPECT_TRUE(joint.is_contacts_enabled() && joint.is_auto_rebind());
    EXPECT_FALSE(joint.body1().is_some() || joint.body2().is_some());
    // A freshly made node has no change waiting to be pushed.
    EXPECT_FALSE(joint.params_flags().contains(VariableFlags::NEED_SYNC));
    kinds.push_back(joint.params().index());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Revolute Joint", "Ball Joint", "Prismatic Joint", "Fixed Joint"}));
  // The variants are offered in a different order from the one the kinds are stored in, so these
  // are the stored indices of revolute, ball, prismatic and fixed.
  EXPECT_EQ(kinds, (std::vector<u32>{3, 0, 2, 1}));

  NodeConstructorContainer registry = new_node_constructor_container();
  auto loaded = registry.try_create(Joint::kTypeUuid);
  ASSERT_TRUE(loaded);
  EXPECT_EQ((*loaded)->id(), Joint::kTypeUuid);

  const ReflectRef reflected = ReflectRef::of(blank);
  EXPECT_EQ(reflected.type_name(), "torvu_impl::scene::joint::Joint");
  std::vector<std::string> display_names;
  reflected.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) display_names.emplace_back(f.descriptor->display_name);
  });
  EXPECT_EQ(display_names, (std::vector<std::string>{"Base", "Params", "Motor Params", "Body 1", "Body 2",
                                                     "Contacts Enabled", "Auto Rebind"}));
  // Set by name: marked for the next synchronisation.
  Joint by_name;
  // The callback ignores the outcome; the two checks below would fail if the field had not been
  // set.
  ReflectMut::of(by_name).set_field("motor_params", ReflectBox::make<JointMotorParams>(JointMotorParams{1, 0, 0, 0, 0}),
                                    [](SetFieldResult) {});
  EXPECT_EQ(by_name.motor_params().target_vel, 1.0f);
  EXPECT_TRUE(by_name.motor_params_flags().contains(VariableFlags::NEED_SYNC));
}

TEST(Joint, SavedFormAndReloadKeepsTheSavedAnchoring) {
  Rig rig(RevoluteJoint{true, {-1.0f, 0.5f}});
  rig.node().set_motor_params(JointMotorParams{1, 2, 3, 4, 5});
  // Connecting the joint is what fills in the local frames, so this has to come before saving.
  // Zero time keeps the weight at exactly x = 2.
  rig.s.step(1, 0.0f);
  ASSERT_TRUE(rig.node().local_frames());
  Visitor writer;
  ASSERT_TRUE(rig.node().visit("Node", writer));
  const std::string text = writer.save_ascii_to_string();
  // The two tabs keep this from matching inside "MotorParams". Everything before it, such as the
  // base node's fields, is left out of the comparison.
  const usize properties = text.find("\t\tParams[");
  ASSERT_NE(properties, std::string::npos) << text;
  // Each variable is saved with its flags. Simple values share the brackets with them, while
  // structs and handles get a Value region of their own. The frames are optional, so they are
  // written as IsSome and, when present, Data.
  EXPECT_EQ(text.substr(properties),
            "\t\tParams[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:3>]\n\t\t\t{\n\t\t\t\t0[LimitsEnabled<bool:true>]\n"
            "\t\t\t\t{\n\t\t\t\t\tLimits[Start<f32:-1>End<f32:0.5>]{}\n\t\t\t\t}\n\t\t\t}\n\t\t}\n"
            "\t\tMotorParams[Flags<u8:1>]\n\t\t{\n\t\t\tValue[TargetVel<f32:1>TargetPos<f32:2>Stiffness<f32:3>"
            "Damping<f32:4>MaxForce<f32:5>]{}\n\t\t}\n"
            "\t\tBody1[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Index<u32:1>Generation<u32:1>]{}\n\t\t}\n"
            "\t\tBody2[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Index<u32:2>Generation<u32:1>]{}\n\t\t}\n"
            "\t\tContactsEnabled[Value<bool:true>Flags<u8:1>]{}\n"
            "\t\tAutoRebind[Value<bool:true>Flags<u8:1>]{}\n"
            "\t\tLocalFrames[IsSome<u8:1>]\n\t\t{\n\t\t\tData[]\n\t\t\t{\n"
            "\t\t\t\tBody1[Position<vec3f32:1; 0; 0>Rotation<quat:0; 0; 0; 1>]{}\n"
            "\t\t\t\tBody2[Position<vec3f32:-1; 0; 0>Rotation<quat:0; 0; 0; 1>]{}\n\t\t\t}\n\t\t}\n"
            "\t}\n}\n");

  // Uses the region name the node was saved under, and returns parse errors and load errors alike.
  const auto load = [](const std::string& from, Joint& into) {
    auto reader = Visitor::load_from_memory(from);
    if (!reader) return VisitResult(std::unexpected(std::move(reader).error()));
    return into.visit("Node", *reader);
  };
  Joint loaded;
  ASSERT_TRUE(load(text, loaded));
  EXPECT_EQ(loaded.params(), rig.node().params());
  EXPECT_EQ(loaded.local_frames(), rig.node().local_frames());
  // The native handle belongs to a running world and is not restored from the text.
  EXPECT_FALSE(loaded.native().is_valid());

  // Unreadable frames leave the node without them; the rest loads.
  std::string broken = text;
  // 25 is the length of the text searched for. Cutting exactly that much leaves the brackets
  // intact, so the text still parses and just one field is missing.
  broken.erase(broken.find("Rotation<quat:0; 0; 0; 1>"), 25);
  Joint partly;
  ASSERT_TRUE(load(broken, partly));
  EXPECT_FALSE(partly.local_frames());
  EXPECT_EQ(partly.params(), rig.node().params());

  // Put into a scene where the bodies stand elsewhere, the joint connects with the saved frames.
  PhysicsScene other;
  const Handle<Node> a = other.body("A", {5, 0, 0}, RigidBodyType::Static);
  const Handle<Node> b = other.body("B", {9, 0, 0});
  Joint placed;
  ASSERT_TRUE(load(text, placed));
  // The saved handles refer to nodes of the first scene, so both are replaced before the joint
  // goes into this graph.
  placed.set_body1(a);
  placed.set_body2(b);
  const Handle<Node> j = other.graph.add_node(Node(std::move(placed)));
  other.step(2, 0.0f);
  const Joint& connected = *other.graph.try_get_as<Joint>(j);
  ASSERT_TRUE(other.world().contains_joint(connected.native()));
  // Worked out afresh, with the joint at x = 1 and its first body at x = 5, this anchor would be 1
  // - 5 = -4. Reading 1 shows that the saved frames were used.
  EXPECT_EQ(other.world().joint(connected.native())->description.local_frame1.translation, glm::vec3(1, 0, 0));
  EXPECT_EQ(connected.local_frames(), rig.node().local_frames());
}

TEST(Joint, ConnectsOnceBothBodiesExistHoldsThemAndGoesAwayWithTheNode) {
  Rig rig(FixedJoint{}, false);
  // A joint with one body unassigned waits quietly: no log line, no error and no native joint.
  std::vector<Logged> logged = logged_during([&] { rig.s.step(3); });
  EXPECT_TRUE(joint_lines(logged).empty());
  EXPECT_TRUE(texts_at(logged, LogLevel::Error).empty());
  EXPECT_FALSE(rig.node().native().is_valid());
  EXPECT_EQ(rig.world().joint_count(), 0u);

  rig.node().set_body2(rig.weight);
  logged = logged_during([&] { rig.s.step(120); });
  // One line over 120 steps also shows that the joint is made once and not rebuilt on later steps.
  EXPECT_EQ(joint_lines(logged), std::vector<std::string>{"Native joint was created for node Joint"});
  // The world keeps its own entry from owning node to native joint, and it has to agree with the
  // handle stored in the node.
  EXPECT_EQ(rig.world().joint_of_owner(rig.joint), rig.node().native());
  EXPECT_EQ(rig.native_state().description.locked_axes, physics::kAllJointAxes);
  // The weight stays where the fixed joint holds it, against gravity.
  const glm::vec3 weight = rig.s.graph.node(rig.weight).base().local_transform().position().get();
  EXPECT_NEAR(weight.x, 2.0f, 0.05f);
  EXPECT_NEAR(weight.y, 0.0f, 0.05f);

  // A copy carries the frames but makes its own native joint.
  const Node copy = rig.s.graph.node(rig.joint).clone_box();
  EXPECT_EQ(copy.cast<Joint>()->local_frames(), rig.node().local_frames());
  EXPECT_FALSE(copy.cast<Joint>()->native().is_valid());

  // Taken before the removal, since node() cannot be used afterwards.
  const NativeHandle native = rig.node().native();
  // The native joint goes within remove_node itself; no step is needed.
  logged = logged_during([&] { rig.s.graph.remove_node(rig.joint); });
  EXPECT_EQ(joint_lines(logged), std::vector<std::string>{"Native joint was removed for node: Joint"});
  EXPECT_FALSE(rig.world().contains_joint(native));
  EXPECT_FALSE(rig.world().joint_of_owner(rig.joint).is_valid());
}

TEST(Joint, PushesMotorsParamsAndContacts) {
  Rig rig(BallJoint{}, true, JointMotorParams{0, 1, 10, 1, 50});
  rig.s.step(1);
  const NativeHandle native = rig.node().native();
  ASSERT_TRUE(rig.world().contains_joint(native));
  // The builder's motor is not applied at creation: it waits for a change.
  EXPECT_EQ(rig.native_state().description.motor_axes, 0u);

  // Let the weight come to rest hanging from the anchor and fall asleep; a new motor wakes it.
  rig.s.rigid(rig.weight).set_lin_damping(5.0f);
  rig.s.rigid(rig.weight).set_ang_damping(5.0f);
  // Ten seconds at sixty steps a second. The strong damping set above takes the swing out of the
  // weight so that it can fall asleep.
  rig.s.step(600);
  ASSERT_TRUE(rig.world().body(rig.native_state().body2)->sleeping);
  // Five different values, so a mix-up between velocity, position, stiffness, damping and force
  // would show below.
  const JointMotorParams motor{1.5f, 0.5f, 2.0f, 3.0f, 4.0f};
  rig.node().set_motor_params(motor);
  rig.s.step(1);
  physics::JointDescription desc = rig.native_state().description;
  const u8 angular = 0x38;
  EXPECT_EQ(desc.motor_axes, angular);
  // A ball joint has three free turning axes, and all of them get the same motor.
  for (const JointAxis axis : {JointAxis::AngX, JointAxis::AngY, JointAxis::AngZ})
    EXPECT_EQ(desc.motor(axis), (physics::JointMotor{1.5f, 0.5f, 2.0f, 3.0f, 4.0f, true}));
  EXPECT_FALSE(rig.world().body(rig.native_state().body2)->sleeping);

  // New params drop the motor and enable contacts, whatever the node says.
  rig.node().set_contacts_enabled(false);
  rig.s.step(1);
  // Checked before the params change, so that the switch back to true below is clearly caused by
  // the new params.
  EXPECT_FALSE(rig.native_state().description.contacts_enabled);
  rig.node().set_params(BallJoint{true, {-0.5f, 0.5f}, false, {}, false, {}});
  rig.s.step(1);
  desc = rig.native_state().description;
  // This is the state convert_joint_params produces: no motors and contacts on. The anchoring is
  // kept, as the frame check below shows.
  EXPECT_EQ(desc.motor_axes, 0u);
  EXPECT_TRUE(desc.contacts_enabled);
  EXPECT_EQ(desc.limit(JointAxis::AngX), (physics::JointLimit{-0.5f, 0.5f}));
  EXPECT_EQ(desc.local_frame1.translation, glm::vec3(1, 0, 0));

  // Revolute and prismatic joints drive their one free axis.
  struct Case {
    JointParams params;
    JointAxis axis;
  };
  for (const Case& c : {Case{RevoluteJoint{}, JointAxis::AngX}, Case{PrismaticJoint{}, JointAxis::LinX}}) {
    // Both values change before a single step, and the motor is still there afterwards. So params
    // have to be pushed before the motor; the other way round, the new params would wipe it.
    rig.node().set_params(c.params);
    rig.node().set_motor_params(motor);
    rig.s.step(1);
    EXPECT_EQ(rig.native_state().description.motor_axes, physics::joint_axis_bit(c.axis));
  }

  // A fixed joint takes no motor: a warning per change, nothing else.
  rig.node().set_params(FixedJoint{});
  // This step takes in the change of kind by itself, so the warnings counted below come from the
  // motor changes.
  rig.s.step(1);
  for (int i = 0; i < 2; ++i) {
    // The second round sets the very same values and still warns: setting marks a change without
    // comparing old and new.
    rig.node().set_motor_params(motor);
    const std::vector<Logged> logged = logged_during([&] { rig.s.step(1); });
    EXPECT_EQ(texts_at(logged, LogLevel::Warning), std::vector<std::string>{std::string(kFixedMotorWarning)});
  }
  EXPECT_EQ(rig.native_state().description.motor_axes, 0u);
}

TEST(Joint, MovingTheNodeReanchorsOnlyBeyondTheToleranceAndWithAutoRebind) {
  struct Case {
    bool auto_rebind;
    f32 shift;
    bool reanchors;
  };
  // The tolerance lies between the two small shifts: 0.0005 on each axis leaves the anchoring
  // alone and 0.002 redoes it. With auto rebind off, even half a unit changes nothing.
  for (const Case c : {Case{true, 0.0005f, false}, Case{true, 0.002f, true}, Case{false, 0.5f, false}}) {
    Rig rig;
    // With both bodies static, the shift of the joint node is the sole thing that can alter the
    // frames.
    rig.s.rigid(rig.weight).set_body_type(RigidBodyType::Static);
    rig.node().set_auto_rebind(c.auto_rebind);
    rig.s.step(2, 0.0f);
    // A copy, so the comparison below is with the frames as they were before the move.
    const JointLocalFrames original = *rig.node().local_frames();
    rig.node().base.local_transform_mut().set_position(glm::vec3(1.0f + c.shift, c.shift, c.shift));
    rig.s.step(1, 0.0f);
    const JointLocalFrames now = *rig.node().local_frames();
    EXPECT_EQ(now != original, c.reanchors) << c.shift;
    // The anchor stands at the origin without a turn, so its anchor point is simply the joint's
    // position. An untouched joint holds exactly 1, which makes the exact comparison valid.
    const f32 native_x = rig.native_state().description.local_frame1.translation.x;
    EXPECT_EQ(native_x != 1.0f, c.reanchors) << c.shift;
    if (c.reanchors) {
      // For the shift of 0.002 this expects 1.002.
      EXPECT_NEAR(native_x, 1.0f + c.shift, 1e-6f);
    }
  }
}

TEST(Joint, KeepsItsFramesAndWaitsForBodiesThatComeAndGo) {
  Rig rig;
  rig.s.step(2);
  // Fixed at the first connection. Each reconnection below is compared with this copy for exact
  // equality.
  const JointLocalFrames frames = *rig.node().local_frames();

  // Disabling and enabling the joint node reconnects with the same frames.
  rig.node().base.set_enabled(false);
  rig.s.step(1);
  EXPECT_EQ(rig.world().joint_count(), 0u);
  EXPECT_FALSE(rig.world().joint_of_owner(rig.joint).is_valid());
  rig.node().base.set_enabled(true);
  rig.s.step(1);
  ASSERT_EQ(rig.world().joint_count(), 1u);
  EXPECT_EQ(*rig.node().local_frames(), frames);

  // Disabling a body removes its native body and with it the native joint and its owner entry;
  // the joint reconnects with the old frames once the body is back, wherever it is now.
  rig.s.graph.node_mut(rig.weight).base_mut().set_enabled(false);
  rig.s.step(1);
  EXPECT_EQ(rig.world().joint_count(), 0u);
  EXPECT_FALSE(rig.world().joint_of_owner(rig.joint).is_valid());
  // Moved while switched off: frames worked out anew would have the second anchor near 1 - 4 = -3
  // instead of -1.
  rig.s.graph.node_mut(rig.weight).base_mut().local_transform_mut().set_position({4, 0, 0});
  rig.s.graph.node_mut(rig.weight).base_mut().set_enabled(true);
  rig.s.step(2);
  ASSERT_EQ(rig.world().joint_count(), 1u);
  EXPECT_EQ(*rig.node().local_frames(), frames);

  // Re-pointing to a body that has no native body yet waits for it; the joint is never handed a
  // body the engine does not have.
  const Handle<Node> spare = rig.s.body("Spare", {0, 3, 0});
  rig.s.graph.node_mut(spare).base_mut().set_enabled(false);
  rig.node().set_body2(spare);
  rig.s.step(1);
  // Until the new body is ready the native joint stays on the old one, and the change mark stays
  // set so that later steps try again.
  EXPECT_EQ(rig.native_state().body2, rig.s.rigid(rig.weight).native());
  EXPECT_TRUE(rig.node().body2_flags().contains(VariableFlags::NEED_SYNC));
  rig.s.graph.node_mut(spare).base_mut().set_enabled(true);
  rig.s.step(2);
  EXPECT_EQ(rig.native_state().body2, rig.s.rigid(spare).native());
  // The mark is cleared once the change has really reached the native joint.
  EXPECT_FALSE(rig.node().body2_flags().contains(VariableFlags::NEED_SYNC));
  EXPECT_EQ(*rig.node().local_frames(), frames);

  // A handle that is no rigid body is dropped.
  rig.node().set_body1(rig.joint);
  rig.s.step(1);
  EXPECT_EQ(rig.native_state().body1, rig.s.rigid(rig.anchor).native());
  // The mark is cleared here too, though nothing was applied: a node of the wrong kind will not
  // turn into a body, so there is nothing to wait for. The joint stays on the anchor.
  EXPECT_FALSE(rig.node().body1_flags().contains(VariableFlags::NEED_SYNC));

  // Removing a body node takes the joint with it; the joint waits for a body again.
  rig.s.graph.remove_node(spare);
  rig.s.step(1);
  EXPECT_EQ(rig.world().joint_count(), 0u);
  // The node may have cleared its handle or may still hold the old one. Either is fine as long as
  // the world no longer knows a joint by it.
  EXPECT_FALSE(rig.node().native().is_valid() && rig.world().contains_joint(rig.node().native()));

  // A joint between a body and itself is never made.
  Rig same;
  // Both ends now name the anchor. The joint is passed over without a log line.
  same.node().set_body2(same.anchor);
  const std::vector<Logged> logged = logged_during([&] { same.s.step(2); });
  EXPECT_TRUE(joint_lines(logged).empty());
  EXPECT_EQ(same.world().joint_count(), 0u);
}

TEST(Joint, EachKindAllowsOnlyItsOwnMotion) {
  // The weight hangs off a static anchor by a one-metre arm along X, under gravity along -Y. The
  // joint node's turn decides where its frame's X axis points.
  const glm::quat x_along_z = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 1, 0));
  // Turning by -90 degrees about Z carries +X onto world -Y, so a position of +0.5 along the joint
  // is y = -0.5.
  const glm::quat x_down = glm::angleAxis(glm::radians(-90.0f), glm::vec3(0, 0, 1));
  struct Case {
    std::string name;
    JointParams params;
    glm::quat turn;
    // Where the weight may be after half a second, about when a free swing passes the bottom.
    std::function<void(const glm::vec3&)> check;
  };
  const Case cases[] = {
      {"ball swings down on its arm", BallJoint{}, glm::quat(1, 0, 0, 0),
       [](const glm::vec3& p) {
         // The constant distance shows that the anchor points stay together. A y below -0.5 means
         // the arm has swung more than 30 degrees down, since sin 30 is 0.5.
         EXPECT_NEAR(glm::length(p - glm::vec3(1, 0, 0)), 1.0f, 0.02f);
         EXPECT_LT(p.y, -0.5f);
       }},
      {"revolute about Z swings in the XY plane", RevoluteJoint{}, x_along_z,
       [](const glm::vec3& p) {
         // The same swing as the ball joint's, with one more condition: the weight must not leave
         // the plane.
         EXPECT_NEAR(glm::length(p - glm::vec3(1, 0, 0)), 1.0f, 0.02f);
         EXPECT_LT(p.y, -0.5f);
         EXPECT_NEAR(p.z, 0.0f, 0.01f);
       }},
      // Swinging down turns the weight the negative way about the joint's X (world +Z here).
      {"revolute stops at its lower limit", RevoluteJoint{true, {-0.2f, 1.0f}}, x_along_z,
       [](const glm::vec3& p) { EXPECT_NEAR(p.y, -std::sin(0.2f), 0.1f); }},
      {"revolute about the arm holds it up", RevoluteJoint{}, glm::quat(1, 0, 0, 0),
       [](const glm::vec3& p) { EXPECT_NEAR(p.y, 0.0f, 0.05f); }},
      {"prismatic along the arm holds it up", PrismaticJoint{}, glm::quat(1, 0, 0, 0),
       [](const glm::vec3& p) { EXPECT_NEAR(p.y, 0.0f, 0.05f); }},
      {"prismatic pointing down lets it fall straight", PrismaticJoint{}, x_down,
       [](const glm::vec3& p) {
         // At 9.81 m/s², free fall for half a second covers about 1.2 m, so passing -1 means that
         // nothing holds the weight back. Its x and z stay where they started.
         EXPECT_LT(p.y, -1.0f);
         EXPECT_NEAR(p.x, 2.0f, 0.01f);
         EXPECT_NEAR(p.z, 0.0f, 0.01f);
       }},
      {"prismatic pointing down stops at its upper limit", PrismaticJoint{true, {-0.1f, 0.5f}}, x_down,
       [](const glm::vec3& p) { EXPECT_NEAR(p.y, -0.5f, 0.05f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.params);
    // The turn has to be set before the first step, because that step connects the joint and fixes
    // its frames.
    rig.node().base.local_transform_mut().set_rotation(c.turn);
    rig.s.step(30);
    c.check(rig.s.graph.node(rig.weight).base().local_transform().position().get());
  }
}

TEST(Joint, MotorsDriveTheSecondBodyInTheJointsOwnSense) {
  // The weight's position along the free axis is its frame's place (or turn) in the anchor's
  // frame: a positive target moves it along +X of the joint, or turns it about +X.
  struct Case {
    std::string name;
    JointParams params;
    JointMotorParams motor;
    u32 steps;
    // Gets the weight's body after the last step. The checks read either its velocity or its place
    // along the free axis.
    std::function<void(const RigidBody&)> check;
  };
  // Motor values are target velocity, target position, stiffness, damping and force cap. The
  // velocity cases have no stiffness, so damping alone pulls towards the target speed. The spring
  // cases aim at 0.5 with damping to settle them, which puts the prismatic weight at 2 + 0.5 =
  // 2.5. With a force cap of 0 the motor does nothing.
  const Case cases[] = {
      {"revolute velocity", RevoluteJoint{}, {2.0f, 0.0f, 0.0f, 10.0f, 100.0f}, 60,
       [](const RigidBody& b) { EXPECT_NEAR(b.ang_vel().x, 2.0f, 0.1f); }},
      {"revolute without force", RevoluteJoint{}, {2.0f, 0.0f, 0.0f, 10.0f, 0.0f}, 60,
       [](const RigidBody& b) { EXPECT_NEAR(b.ang_vel().x, 0.0f, 1e-3f); }},
      {"revolute spring", RevoluteJoint{}, {0.0f, 0.5f, 50.0f, 10.0f, 100.0f}, 120,
       [](const RigidBody& b) {
         // A turn about X by an angle a has x = sin(a/2) and w = cos(a/2), so twice the arctangent
         // gives a back. For 0.5 that is x = 0.247 and w = 0.969.
         const glm::quat q = b.base.local_transform().rotation().get();
         EXPECT_NEAR(2.0f * std::atan2(q.x, q.w), 0.5f, 0.02f);
       }},
      {"prismatic velocity", PrismaticJoint{}, {1.0f, 0.0f, 0.0f, 10.0f, 100.0f}, 30,
       [](const RigidBody& b) { EXPECT_NEAR(b.lin_vel().x, 1.0f, 0.05f); }},
      {"prismatic spring", PrismaticJoint{}, {0.0f, 0.5f, 50.0f, 10.0f, 100.0f}, 120,
       [](const RigidBody& b) { EXPECT_NEAR(b.base.local_transform().position().get().x, 2.5f, 0.03f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The joint node is not turned, so its X axis lies level along the arm. Gravity neither turns
    // the weight about it nor moves it along it, which leaves the motor as the sole drive.
    Rig rig(c.params);
    // The joint has to exist before the motor is set: a motor present at creation is not applied,
    // while a later change is pushed.
    rig.s.step(1);
    rig.node().set_motor_params(c.motor);
    rig.s.step(c.steps);
    c.check(rig.s.rigid(rig.weight));
  }
}

TEST(Joint, ValidationNamesTheFirstMissingBody) {
  // No step is taken here; validation looks at the handles within the scene and needs no native
  // joint.
  Scene scene = Scene::make_new();
  const Handle<Node> body = RigidBodyBuilder(BaseBuilder().with_name("Body")).build(scene.graph);
  // A live node that is not a rigid body, to show that a handle of the wrong kind is reported just
  // like an unassigned one.
  const Handle<Node> collider = ColliderBuilder(BaseBuilder()).build(scene.graph);
  struct Case {
    Handle<Node> body1;
    Handle<Node> body2;
    std::string expected;
  };
  // The first two cases each spoil one end and name that end. The last one passes with the same
  // body at both ends, because validation asks whether each handle leads to a rigid body, not
  // whether the two differ.
  const Case cases[] = {
      {collider, body, "3D Joint has invalid or unassigned handle to a first body, the joint will not operate!"},
      {body, {}, "3D Joint has invalid or unassigned handle to a second body, the joint will not operate!"},
      {body, body, ""},
  };
  for (const Case& c : cases) {
    JointBuilder builder{BaseBuilder()};
    builder.with_body1(c.body1).with_body2(c.body2);
    // build_node returns the joint without adding it to the graph, so the scene to check against
    // is handed to validate.
    const Joint joint = std::move(builder).build_node();
    const std::expected<void, std::string> result = joint.validate(scene);
    if (c.expected.empty()) {
      EXPECT_TRUE(result);
    } else {
      // Stops the test if validation passed, since error() may be read only from a failed result.
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.expected);
    }
  }
}

}  // namespace
}  // namespace torvu::joint_test
