/*
 * Checks the 2D joint node from its defaults and saved text to the native joint it drives. Most
 * tests build a rig of a static body, a dynamic body and a joint between them, change the node,
 * step the graph, and then compare the node with the native world. The step matters: setters on
 * the node reach the native joint during a graph update, not at the call. Local frames, which
 * place the joint in the space of each body, link the tests on saving, re-anchoring and
 * reconnecting.
 */
#include "torvu-impl/physics/dim2/joint.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include <fmt/format.h>

#include "dim2_test_support.hpp"

namespace torvu::dim2::joint_test {
namespace {

using namespace testing;

constexpr f32 kHalfPi = std::numbers::pi_v<f32> / 2.0f;

// Keeps handles rather than references, so the joint and the native world are looked up anew at
// each use and stay right after nodes are added to the graph.
struct Rig {
  Graph graph = make_graph();
  Handle<Node> body1;
  Handle<Node> body2;
  Handle<Node> joint;

  Joint& node() { return node_as<Joint>(graph, joint); }
  physics::NativeWorld& world() { return native_of(graph); }
};

// Two bodies at (0, 0) and (2, 0) and a joint between them at (1, 0).
Rig make_rig(JointParams params = BallJoint{}, bool with_second_body = true, JointMotorParams motor = {}) {
  Rig rig;
  // The anchor is static, so gravity moves the weight alone and any drift between the two comes
  // from the weight.
  rig.body1 = add_body(rig.graph, "Anchor", {0, 0, 0}, RigidBodyType::Static);
  rig.body2 = add_body(rig.graph, "Weight", {2, 0, 0});
  // The collider gives the weight its mass; the anchor needs none because it does not move.
  add_collider(rig.graph, "Box", rig.body2);
  JointBuilder builder(BaseBuilder().with_name("Joint").with_local_transform(transform_at({1, 0, 0})));
  builder.with_params(std::move(params)).with_body1(rig.body1).with_motor_params(motor);
  // Leaving the second body out gives a joint that cannot connect yet, which a test can complete
  // later with set_body2.
  if (with_second_body) builder.with_body2(rig.body2);
  rig.joint = std::move(builder).build(rig.graph);
  return rig;
}

TEST(Joint2D, DefaultsRegistryEntryAndReflection) {
  EXPECT_EQ(Joint::kTypeUuid.to_string(), "b8d66eda-b69f-4c57-80ba-d76665573565");
  const Joint blank;
  ASSERT_NE(blank.params().ball(), nullptr);
  // A blank ball joint has limits of minus pi to pi, one full turn.
  EXPECT_EQ(blank.params().ball()->limits_angles, (Range<f32>{-3.1415927f, 3.1415927f}));
  EXPECT_TRUE(blank.is_contacts_enabled());
  EXPECT_FALSE(blank.local_frames());

  GraphNodeConstructor<Node, Graph> entry = Joint::constructor();
  EXPECT_EQ(entry.group, "Physics 2D");
  EXPECT_EQ(entry.assembly_name, "torvu-impl");
  Graph graph = make_graph();
  std::vector<std::string> names;
  std::vector<u32> kinds;
  for (auto& variant : entry.variants) {
    names.push_back(variant.name);
    // Each variant must build a node that already carries the name the variant is listed under.
    Node made = variant.constructor(graph).into_owned();
    EXPECT_EQ(made.name(), variant.name);
    kinds.push_back(made.cast<Joint>()->params().index());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Ball Joint 2D", "Prismatic Joint 2D", "Fixed Joint 2D"}));
  // The listing order differs from the numbering of the kinds: prismatic comes second in the list
  // but has index 2, and fixed comes last with index 1.
  EXPECT_EQ(kinds, (std::vector<u32>{0, 2, 1}));

  std::vector<std::string> display_names;
  ReflectRef::of(blank).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) display_names.emplace_back(f.descriptor->display_name);
  });
  EXPECT_EQ(display_names, (std::vector<std::string>{"Base", "Params", "Motor Params", "Body 1", "Body 2",
                                                     "Contacts Enabled"}));
  ReflectRef::of(blank.params()).fields_ref([](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 1u);
    // The params are an enum to reflection, so the one field of the active kind carries the kind
    // in its name, as in BallJoint@0.
    EXPECT_EQ(fields[0].descriptor->name, "BallJoint@0");
  });
  ReflectRef::of(JointMotorParams{}).fields_ref([](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[2].descriptor->doc,
              " The stiffness coefficient of the motor\u2019s spring-like equation.");
  });
}

TEST(Joint2D, SavedFormAndItsReadingRules) {
  Rig rig = make_rig(PrismaticJoint{true, {-1.0f, 2.0f}});
  rig.node().set_motor_params(JointMotorParams{1, 2, 3, 4, 5});
  // The frames are computed when the joint connects, so the graph has to step before the text can
  // hold them.
  step(rig.graph, 2);
  ASSERT_TRUE(rig.node().local_frames());
  const std::string text = saved_text(rig.node());
  // The comparison starts at the params; what is saved before them belongs to the base node and is
  // left out of this test.
  const usize properties = text.find("\t\tParams[");
  ASSERT_NE(properties, std::string::npos) << text;
  EXPECT_EQ(
      text.substr(properties),
      "\t\tParams[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:2>]\n\t\t\t{\n\t\t\t\t0[LimitsEnabled<bool:true>]\n"
      "\t\t\t\t{\n\t\t\t\t\tLimits[Start<f32:-1>End<f32:2>]{}\n\t\t\t\t}\n\t\t\t}\n\t\t}\n"
      "\t\tMotorParams[Flags<u8:1>]\n\t\t{\n\t\t\tValue[TargetVel<f32:1>TargetPos<f32:2>Stiffness<f32:3>"
      "Damping<f32:4>MaxForce<f32:5>]{}\n\t\t}\n"
      "\t\tBody1[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Index<u32:1>Generation<u32:1>]{}\n\t\t}\n"
      "\t\tBody2[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Index<u32:2>Generation<u32:1>]{}\n\t\t}\n"
      "\t\tContactsEnabled[Value<bool:true>Flags<u8:1>]{}\n"
      "\t\tLocalFrames[IsSome<u8:1>]\n\t\t{\n\t\t\tData[]\n\t\t\t{\n"
      "\t\t\t\tBody1[Position<vec2f32:1; 0>Rotation<complex:1; 0>]{}\n"
      "\t\t\t\tBody2[Position<vec2f32:-1; 0>Rotation<complex:1; 0>]{}\n\t\t\t}\n\t\t}\n"
      "\t}\n}\n");

  Joint loaded;
  ASSERT_TRUE(read_back(text, loaded));
  EXPECT_EQ(loaded.params(), rig.node().params());
  EXPECT_EQ(loaded.local_frames(), rig.node().local_frames());
  // The native handle belongs to a running world and is not restored, so a loaded joint starts
  // unconnected.
  EXPECT_FALSE(loaded.native().is_valid());

  // Frames without a rotation cannot be read: the node loads without them.
  std::string no_rotation = text;
  const usize rotation = no_rotation.find("Rotation<complex:1; 0>");
  // The erased text is 22 characters long, and find returns the first match, which is the rotation
  // of Body1. The frame of Body2 stays whole, yet the node drops both frames together.
  no_rotation.erase(rotation, 22);
  Joint partly;
  ASSERT_TRUE(read_back(no_rotation, partly));
  EXPECT_FALSE(partly.local_frames());
  EXPECT_EQ(partly.params(), rig.node().params());

  // The kinds by id: 2 is prismatic with the saved limits, 3 is unknown.
  struct Case {
    u32 id;
    std::optional<u32> kind;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, std::nullopt}}) {
    // The text holds both Limits and LimitsAngles, so that each known kind finds the field it
    // reads under its own name. Doubled braces come out of the formatter as single ones.
    std::string params_text = fmt::format(
        "QXTN:0;\n__ROOT__[]\n{{\n\tParams[Id<u32:{}>]\n\t{{\n\t\t0[LimitsEnabled<bool:true>]\n\t\t{{\n"
        "\t\t\tLimits[Start<f32:-1>End<f32:2>]{{}}\n\t\t\tLimitsAngles[Start<f32:-1>End<f32:2>]{{}}\n"
        "\t\t}}\n\t}}\n}}\n",
        c.id);
    auto reader = Visitor::load_from_memory(params_text);
    ASSERT_TRUE(reader);
    // Starting from a fixed joint, index 1, shows that ids 0 and 2 really replace the kind instead
    // of filling in the one already there.
    JointParams params = FixedJoint{};
    const VisitResult result = params.visit("Params", *reader);
    if (!c.kind) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().to_string(), "user defined error: Unknown ID for type `JointParams`: `3`");
      // The unknown id must fail with its message, and there is no kind to compare afterwards.
      continue;
    }
    ASSERT_TRUE(result) << c.id;
    EXPECT_EQ(params.index(), *c.kind);
    if (const PrismaticJoint* prismatic = params.prismatic()) {
      EXPECT_EQ(prismatic->limits, (Range<f32>{-1.0f, 2.0f}));
      EXPECT_TRUE(prismatic->limits_enabled);
    }
  }
}

TEST(Joint2D, FramesPlaceTheJointInEachBodysOwnSpace) {
  Rig rig = make_rig();
  step(rig.graph);
  // The joint stands at x = 1. Seen from body 1 at x = 0 that is 1 - 0 = 1, and from body 2 at x =
  // 2 it is 1 - 2 = -1. Nothing is turned, so both rotations are the unit complex number 1 + 0i.
  const JointLocalFrames frames =
      dim2::calculate_local_frames(rig.graph.node(rig.joint).object(), rig.graph.node(rig.body1).object(),
                                   rig.graph.node(rig.body2).object());
  EXPECT_EQ(frames.body1, (LocalFrame{{1, 0}, UnitComplex{1, 0}}));
  EXPECT_EQ(frames.body2, (LocalFrame{{-1, 0}, UnitComplex{1, 0}}));

  // Body 1 turned a quarter: the anchor lies at -90 degrees in its space and the frame turns back.
  rig.graph.node_mut(rig.body1).base_mut().local_transform_mut().set_rotation(
      glm::angleAxis(kHalfPi, glm::vec3(0, 0, 1)));
  // The step lets the graph take up the new rotation before the frames are computed from it.
  step(rig.graph);
  const JointLocalFrames turned =
      dim2::calculate_local_frames(rig.graph.node(rig.joint).object(), rig.graph.node(rig.body1).object(),
                                   rig.graph.node(rig.body2).object());
  // Undoing the quarter turn takes the offset (1, 0) to (0, -1). The rotation becomes cos(-90°) =
  // 0 and sin(-90°) = -1. The comparison is a near one because the sine and cosine of a rounded
  // half pi are not exact.
  EXPECT_NEAR(turned.body1.position.x, 0.0f, 1e-6f);
  EXPECT_NEAR(turned.body1.position.y, -1.0f, 1e-6f);
  EXPECT_NEAR(turned.body1.rotation.re, 0.0f, 1e-6f);
  EXPECT_NEAR(turned.body1.rotation.im, -1.0f, 1e-6f);
}

TEST(Joint2D, ConnectsOnceBothBodiesExistAndHoldsThem) {
  // With the second body unassigned the joint waits quietly: three steps give no warning and no
  // native joint.
  Rig rig = make_rig(FixedJoint{}, false);
  std::vector<Logged> logged = logged_during([&] { step(rig.graph, 3); });
  EXPECT_TRUE(texts_at(logged, LogLevel::Warning).empty());
  EXPECT_FALSE(rig.node().native().is_valid());
  EXPECT_EQ(rig.world().joint_count(), 0u);

  rig.node().set_body2(rig.body2);
  // At 1/60 s a step this is two seconds, in which a free body would fall almost 20 units. A
  // single creation line also shows that the joint is not rebuilt from step to step.
  logged = logged_during([&] { step(rig.graph, 120); });
  std::vector<std::string> joint_lines;
  for (const std::string& line : texts_at(logged, LogLevel::Info))
    if (line.find("joint") != std::string::npos) joint_lines.push_back(line);
  EXPECT_EQ(joint_lines, std::vector<std::string>{"Native joint was created for node Joint"});
  EXPECT_EQ(rig.world().joint_of_node(rig.joint), rig.node().native());
  // The weight stays where the fixed joint holds it, against gravity.
  const glm::vec3 weight = rig.graph.node(rig.body2).base().local_transform().position().get();
  // The weight fell freely during the three steps before it was attached, about 0.016 units, so
  // the tolerance has to leave room for that.
  EXPECT_NEAR(weight.x, 2.0f, 0.05f);
  EXPECT_NEAR(weight.y, 0.0f, 0.05f);

  // Removing the node removes the native joint with its pair and says so.
  const NativeHandle native = rig.node().native();
  logged = logged_during([&] { rig.graph.remove_node(rig.joint); });
  EXPECT_EQ(texts_at(logged, LogLevel::Info),
            std::vector<std::string>{"Native joint 2D was removed for node: Joint"});
  EXPECT_FALSE(rig.world().contains_joint(native));
  EXPECT_EQ(rig.world().joint_of_node(rig.joint), std::nullopt);
}

TEST(Joint2D, PushesMotorsParamsAndContactsToTheNativeJoint) {
  Rig rig = make_rig(BallJoint{}, true, JointMotorParams{0, 1, 10, 1, 50});
  step(rig.graph, 2);
  const NativeHandle native = rig.node().native();
  ASSERT_TRUE(rig.world().contains_joint(native));
  // A motor the builder gave connects without motor: it waits for a change.
  EXPECT_FALSE(rig.world().joint(native)->desc.motor);

  const JointMotorParams motor{1.5f, 0.5f, 2.0f, 3.0f, 4.0f};
  rig.node().set_motor_params(motor);
  // The second body is put to sleep so that the motor change has to arrive at a joint whose body
  // is at rest.
  rig.world().sleep(rig.world().joint(native)->body2);
  step(rig.graph);
  const physics::NativeJointState state = *rig.world().joint(native);
  ASSERT_TRUE(state.desc.motor);
  EXPECT_EQ(*state.desc.motor, (physics::NativeJointMotor{1.5f, 0.5f, 2.0f, 3.0f, 4.0f}));

  // New params drop the motor and enable contacts, whatever the node says.
  rig.node().set_contacts_enabled(false);
  // The disabled contacts are pushed in a step of their own. This way the later value of true can
  // come only from the change of params, not from a contact flag that never arrived.
  step(rig.graph);
  EXPECT_FALSE(rig.world().joint(native)->desc.contacts_enabled);
  rig.node().set_params(BallJoint{true, {-0.5f, 0.5f}});
  step(rig.graph);
  physics::NativeJointDesc desc = rig.world().joint(native)->desc;
  EXPECT_FALSE(desc.motor);
  EXPECT_TRUE(desc.contacts_enabled);
  // The angle limits of the ball joint arrive as the limit range of the native joint.
  EXPECT_EQ(desc.limit_min, -0.5f);
  EXPECT_EQ(desc.limit_max, 0.5f);

  // A fixed joint takes no motor: a warning per change, nothing else.
  rig.node().set_params(FixedJoint{});
  // The change to a fixed joint is pushed before the loop, so the warnings counted below belong to
  // the motor changes alone.
  step(rig.graph);
  for (int i = 0; i < 2; ++i) {
    // Setting the same motor a second time still counts as a change, so both rounds give one
    // warning each.
    rig.node().set_motor_params(motor);
    const std::vector<Logged> logged = logged_during([&] { step(rig.graph); });
    EXPECT_EQ(
        texts_at(logged, LogLevel::Warning),
        std::vector<std::string>{
            "Try to modify motor parameters for unsupported joint type, this operation will be ignored."});
  }
  EXPECT_FALSE(rig.world().joint(native)->desc.motor);
}

TEST(Joint2D, MovingTheJointNodeReanchorsItBeyondTheTolerance) {
  Rig rig = make_rig(BallJoint{}, true);
  // With both bodies static, gravity cannot shift the weight, and a change in the frames can come
  // only from moving the joint node.
  node_as<RigidBody>(rig.graph, rig.body2).set_body_type(RigidBodyType::Static);
  step(rig.graph, 2);
  const JointLocalFrames original = *rig.node().local_frames();
  struct Case {
    f32 x;
    bool reanchors;
  };
  // The rig was anchored at x = 1. A move of 0.0005 stays within the tolerance and leaves the
  // frames exactly as they were, while a move of 0.5 computes them again.
  for (const Case c : {Case{1.0005f, false}, Case{1.5f, true}}) {
    rig.node().base.local_transform_mut().set_position({c.x, 0, 0});
    step(rig.graph);
    const JointLocalFrames now = *rig.node().local_frames();
    EXPECT_EQ(now != original, c.reanchors) << c.x;
    // The native joint has to agree with the node: its first frame keeps exactly 1 until the node
    // is re-anchored.
    EXPECT_EQ(rig.world().joint(rig.node().native())->desc.frame1.translation.x != 1.0f, c.reanchors) << c.x;
  }
  // Body 1 stands at the origin without rotation, so the new anchor in its space is the joint
  // position itself.
  EXPECT_NEAR(rig.node().local_frames()->body1.position.x, 1.5f, 1e-6f);
}

TEST(Joint2D, LoadedFramesSurviveTheFirstPlacementInAnotherScene) {
  Rig rig = make_rig(BallJoint{}, true);
  step(rig.graph, 2);
  const std::string text = saved_text(rig.node());

  // The bodies stand elsewhere in the new scene: the joint connects with the saved frames
  // rather than frames computed from where it happens to be placed.
  Graph other = make_graph();
  // Computed from the placement, a joint at x = 1 would lie at 1 - 5 = -4 in the space of body A.
  // The saved frame says 1, so the two sources cannot be confused.
  const Handle<Node> a = add_body(other, "A", {5, 0, 0}, RigidBodyType::Static);
  const Handle<Node> b = add_body(other, "B", {9, 0, 0});
  Joint placed;
  ASSERT_TRUE(read_back(text, placed));
  // The saved body handles belong to the first graph, so they are pointed at bodies of this one
  // before the joint is added and can connect.
  placed.set_body1(a);
  placed.set_body2(b);
  const Handle<Node> j = other.add_node(Node(std::move(placed)));
  step(other, 2);
  Joint& connected = node_as<Joint>(other, j);
  ASSERT_TRUE(connected.native().is_valid());
  EXPECT_EQ(connected.local_frames(), rig.node().local_frames());
  EXPECT_EQ(native_of(other).joint(connected.native())->desc.frame1.translation.x, 1.0f);
}

TEST(Joint2D, KeepsItsFramesAndWaitsForBodiesThatComeAndGo) {
  Rig rig = make_rig();
  step(rig.graph, 2);
  const JointLocalFrames frames = *rig.node().local_frames();

  // Disabling a body removes its native body and with it the native joint and its pair; the
  // joint reconnects with the old frames once the body is back, wherever it is now.
  rig.graph.node_mut(rig.body2).base_mut().set_enabled(false);
  step(rig.graph);
  EXPECT_EQ(rig.world().joint_count(), 0u);
  EXPECT_EQ(rig.world().joint_of_node(rig.joint), std::nullopt);
  rig.graph.node_mut(rig.body2).base_mut().local_transform_mut().set_position({4, 0, 0});
  rig.graph.node_mut(rig.body2).base_mut().set_enabled(true);
  // The re-enabled body needs a native body again before the joint can connect to it, so the graph
  // gets two steps.
  step(rig.graph, 2);
  ASSERT_EQ(rig.world().joint_count(), 1u);
  // The second body now stands at x = 4, and fresh frames would put the joint at 1 - 4 = -3 in its
  // space instead of the old -1.
  EXPECT_EQ(*rig.node().local_frames(), frames);

  // Re-pointing to a body that has no native body yet waits for it; the joint is never handed
  // a body the engine does not know.
  const Handle<Node> spare = add_body(rig.graph, "Spare", {0, 3, 0});
  // Disabling the body before the next step means it has no native body when the joint looks for
  // one.
  rig.graph.node_mut(spare).base_mut().set_enabled(false);
  rig.node().set_body2(spare);
  step(rig.graph);
  const physics::NativeJointState waiting = *rig.world().joint(rig.node().native());
  EXPECT_EQ(waiting.body2, node_as<RigidBody>(rig.graph, rig.body2).native());
  // The flag stays set while the joint waits, and that is what makes a later step try again. It is
  // cleared once the new body has been taken over.
  EXPECT_TRUE(rig.node().body2_flags().contains(VariableFlags::NEED_SYNC));
  rig.graph.node_mut(spare).base_mut().set_enabled(true);
  step(rig.graph, 2);
  EXPECT_EQ(rig.world().joint(rig.node().native())->body2, node_as<RigidBody>(rig.graph, spare).native());
  EXPECT_FALSE(rig.node().body2_flags().contains(VariableFlags::NEED_SYNC));

  // A handle that is no rigid body is dropped.
  rig.node().set_body1(rig.joint);
  step(rig.graph);
  EXPECT_EQ(rig.world().joint(rig.node().native())->body1, node_as<RigidBody>(rig.graph, rig.body1).native());
  EXPECT_FALSE(rig.node().body1_flags().contains(VariableFlags::NEED_SYNC));

  // A joint between a body and itself is never made.
  Rig same = make_rig();
  same.node().set_body2(same.body1);
  step(same.graph, 2);
  EXPECT_FALSE(same.node().native().is_valid());
}

TEST(Joint2D, ValidationNamesTheFirstMissingBody) {
  Scene scene = Scene::make_new();
  const Handle<Node> body = add_body(scene.graph, "Body");
  // A pivot is a live node but no rigid body, so it shows that validation looks at the type as
  // well as at whether the handle is assigned.
  const Handle<Node> pivot = scene_testing::add_pivot(scene.graph, "Pivot");
  struct Case {
    Handle<Node> body1;
    Handle<Node> body2;
    std::string expected;
  };
  // The handles are judged one by one, so naming the same body twice passes here, although such a
  // joint does not connect when the graph steps.
  const Case cases[] = {
      {pivot, body, "2D Joint has invalid or unassigned handle to a first body, the joint will not operate!"},
      {body, {}, "2D Joint has invalid or unassigned handle to a second body, the joint will not operate!"},
      {body, body, ""},
  };
  for (const Case& c : cases) {
    JointBuilder builder{BaseBuilder()};
    builder.with_body1(c.body1).with_body2(c.body2);
    // The joint is built without being added to the graph; validation needs only its body handles
    // and the scene to look them up in.
    const Joint joint = std::move(builder).build_node();
    const std::expected<void, std::string> result = joint.validate(scene);
    if (c.expected.empty()) {
      EXPECT_TRUE(result);
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.expected);
    }
  }
}

}  // namespace
}  // namespace torvu::dim2::joint_test
