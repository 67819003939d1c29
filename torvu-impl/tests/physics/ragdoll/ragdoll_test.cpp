/*
 * Steps a scene with a ragdoll and checks both of its modes. While inactive, the limb bodies are
 * kinematic and follow the bones; while active, the bodies are simulated, and the bones and the
 * character body follow them. Most tests build a Rig, change the limb tree, the mode or a body,
 * step the graph so that the change takes effect, and then read node state or the error log. The
 * rest cover registration, the saved form, the limb walk and damping.
 */
#include "torvu-impl/physics/ragdoll/ragdoll.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "physics/physics_test_support.hpp"
#include "torvu-impl/physics/constructor_container.hpp"
#include "torvu-impl/physics/joint/joint.hpp"

namespace torvu::ragdoll_test {
namespace {

using namespace physics_testing;

// Declared in this namespace, it hides the function of the same name that the using directive
// brings in. The listener has to exist before `f` runs, or messages would be missed.
std::vector<Logged> logged_during(const std::function<void()>& f) {
  auto log = Log::add_listener();
  f();
  return drain(*log);
}

// Keeps errors alone, so that messages of other levels do not upset the exact comparisons below.
std::vector<std::string> failures(const std::vector<Logged>& logged) { return texts_at(logged, LogLevel::Error); }

void expect_near(const glm::vec3& a, const glm::vec3& b, const char* what) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-4f) << what << " [" << i << "]";
}

// The fourth column of a transform holds its translation.
glm::vec3 global_position(const Graph& graph, Handle<Node> h) {
  return glm::vec3(graph.node(h).base().global_transform()[3]);
}

// A chain of three bones (hips, spine, head) under a skeleton root, one dynamic limb body for
// each standing off to the side, a character body, and the ragdoll made last, so that it
// updates after the bodies. Without gravity, so that the bodies stay where they are put.
struct Rig {
  PhysicsScene s;
  Handle<Node> skeleton;
  std::array<Handle<Node>, 3> bones;
  std::array<Handle<Node>, 3> bodies;
  Handle<Node> character;
  Handle<Node> ragdoll;

  Rig() {
    s.graph.physics.gravity.replace_and_mark(glm::vec3(0.0f));
    skeleton = s.graph.add_node(Node(Pivot(named_at("Skeleton", {0, 0, 0}).build_base())));
    // Each offset is relative to the bone before it, so the bones stand at heights 1, 1.5 and 1.8.
    const glm::vec3 bone_offsets[] = {{0, 1, 0}, {0, 0.5f, 0}, {0, 0.3f, 0}};
    Handle<Node> parent = skeleton;
    for (int i = 0; i < 3; ++i) {
      bones[i] = s.graph.add_node(Node(Pivot(named_at("Bone", bone_offsets[i]).build_base())));
      (void)s.graph.link_nodes(bones[i], parent);
      parent = bones[i];
      // The bodies are not children of the bones: they start at x = 5, one unit apart in height,
      // so a limb that was never placed is easy to tell.
      bodies[i] = s.body("Limb", {5.0f, static_cast<f32>(i), 1.0f});
    }
    character = s.body("Character", {0, 0, 0});
    Ragdoll made = Ragdoll::make_new();
    // A limb holds its children by value, so the tree is put together from the tip to the root.
    Limb head{bones[2], bodies[2], {}};
    Limb spine{bones[1], bodies[1], {head}};
    made.set_root_limb(Limb{bones[0], bodies[0], {spine}});
    made.set_character_rigid_body(character);
    ragdoll = s.graph.add_node(Node(std::move(made)));
  }

  // The ragdoll was moved into the graph, so it is looked up by handle for every change.
  Ragdoll& node() { return *s.graph.try_get_as_mut<Ragdoll>(ragdoll); }
};

TEST(Ragdoll, RegistryEntryDefaultsReflectionAndSavedForm) {
  EXPECT_EQ(Ragdoll::kTypeUuid.to_string(), "f4441683-dcef-472d-9d7d-4adca4579107");
  const GraphNodeConstructor<Node, Graph> entry = Ragdoll::constructor();
  EXPECT_EQ(entry.group, "Physics");
  EXPECT_EQ(entry.assembly_name, "torvu-impl");
  ASSERT_EQ(entry.variants.size(), 1u);
  EXPECT_EQ(entry.variants[0].name, "Ragdoll");
  Graph graph;
  Node made = entry.variants[0].constructor(graph).into_owned();
  const Ragdoll& constructed = *made.cast<Ragdoll>();
  EXPECT_EQ(made.name(), "Ragdoll");
  // Both flags are set, so the first update of a new ragdoll sees no change of mode.
  EXPECT_TRUE(constructed.is_active() && constructed.prev_enabled());
  EXPECT_FALSE(constructed.is_deactivate_colliders());
  EXPECT_EQ(constructed.root_limb(), Limb{});
  // The value scene loading fills differs: inactive, and not active before.
  NodeConstructorContainer registry = new_node_constructor_container();
  auto blank = registry.try_create(Ragdoll::kTypeUuid);
  ASSERT_TRUE(blank);
  const Ragdoll& loaded_default = *blank->cast<Ragdoll>();
  EXPECT_FALSE(loaded_default.is_active() || loaded_default.prev_enabled());
  EXPECT_EQ(loaded_default.base.name_str(), "");

  // The names are compared as an ordered list: moving a reflected field fails this as renaming it
  // does.
  std::vector<std::string> names;
  ReflectRef::of(constructed).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.emplace_back(f.descriptor->display_name);
  });
  EXPECT_EQ(names, (std::vector<std::string>{"Base", "Character Rigid Body", "Is Active", "Root Limb",
                                             "Deactivate Colliders"}));
  EXPECT_EQ(ReflectRef::of(constructed).type_name(), "torvu_impl::scene::ragdoll::Ragdoll");
  std::vector<std::string> limb_names;
  ReflectRef::of(Limb{}).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) limb_names.emplace_back(f.descriptor->display_name);
    // The leading space belongs to the expected text.
    EXPECT_EQ(fields[1].descriptor->doc, " A handle to a rigid body scene node.");
  });
  EXPECT_EQ(limb_names, (std::vector<std::string>{"Bone", "Physical Bone", "Children"}));

  Ragdoll ragdoll = Ragdoll::make_new();
  // These handles point at nothing; they are just numbers to find again in the text. The child's
  // body has generation 2, so a swapped index and generation would show.
  ragdoll.set_root_limb(Limb{Handle<Node>(1, 1), Handle<Node>(2, 1), {Limb{Handle<Node>(3, 1), Handle<Node>(4, 2), {}}}});
  ragdoll.set_deactivate_colliders(true);
  Visitor writer;
  ASSERT_TRUE(ragdoll.visit("Node", writer));
  const std::string text = writer.save_ascii_to_string();
  // The base's own section is skipped, which keeps this comparison to the ragdoll's fields.
  const usize after_base = text.find("\t\tCharacterRigidBody[");
  ASSERT_NE(after_base, std::string::npos) << text;
  // The character body was not set and is written as index 0, generation 0. The child limb is
  // nested as Item0 under a Children record of length 1, and its own empty list is still written
  // with length 0.
  EXPECT_EQ(text.substr(after_base),
            "\t\tCharacterRigidBody[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Index<u32:0>Generation<u32:0>]{}\n\t\t}\n"
            "\t\tIsActive[Value<bool:true>Flags<u8:1>]{}\n"
            "\t\tRootLimb[Flags<u8:1>]\n\t\t{\n\t\t\tValue[]\n\t\t\t{\n"
            "\t\t\t\tBone[Index<u32:1>Generation<u32:1>]{}\n\t\t\t\tPhysicalBone[Index<u32:2>Generation<u32:1>]{}\n"
            "\t\t\t\tChildren[Length<u32:1>]\n\t\t\t\t{\n\t\t\t\t\tItem0[]\n\t\t\t\t\t{\n"
            "\t\t\t\t\t\tBone[Index<u32:3>Generation<u32:1>]{}\n"
            "\t\t\t\t\t\tPhysicalBone[Index<u32:4>Generation<u32:2>]{}\n"
            "\t\t\t\t\t\tChildren[Length<u32:0>]{}\n\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t}\n\t\t}\n"
            "\t\tDeactivateColliders[Value<bool:true>Flags<u8:1>]{}\n\t}\n}\n");
  // The previous mode is an attribute of the node record itself, ahead of the base, so the
  // substring above does not cover it.
  EXPECT_NE(text.find("\tNode[PrevEnabled<bool:true>]"), std::string::npos) << text;

  // Reading replaces the limbs and the previous mode, so a loaded scene sees no false edge.
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  Ragdoll back;
  // Three children stand here before reading, while the text holds one. A reader that appended or
  // kept leftovers would fail the comparison.
  back.set_root_limb(Limb{{}, {}, {Limb{}, Limb{}, Limb{}}});
  ASSERT_TRUE(back.visit("Node", *reader));
  EXPECT_EQ(back.root_limb(), ragdoll.root_limb());
  EXPECT_TRUE(back.prev_enabled() && back.is_active() && back.is_deactivate_colliders());
}

TEST(Ragdoll, LimbWalkIsDepthFirstAndStopsAtTheFirstFailure) {
  const auto h = [](u32 i) { return Handle<Node>(i, 1); };
  // Limb 1 has children 2 and 4, and 3 hangs under 2. Depth first gives 1, 2, 3, 4; level by level
  // would give 1, 2, 4, 3.
  const Limb tree{h(1), {}, {Limb{h(2), {}, {Limb{h(3), {}, {}}}}, Limb{h(4), {}, {}}}};
  std::vector<u32> order;
  EXPECT_TRUE(tree.iterate_recursive([&](const Limb& l) -> std::expected<void, PoolError> {
    order.push_back(l.bone.index());
    return {};
  }));
  EXPECT_EQ(order, (std::vector<u32>{1, 2, 3, 4}));
  order.clear();
  const auto result = tree.iterate_recursive([&](const Limb& l) -> std::expected<void, PoolError> {
    order.push_back(l.bone.index());
    // Failing at 2 has to skip its child 3 as well as its sibling 4, and the callback's error has
    // to come back unchanged.
    if (l.bone.index() == 2) return std::unexpected(PoolError::invalid_index(2));
    return {};
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), PoolError::invalid_index(2));
  EXPECT_EQ(order, (std::vector<u32>{1, 2}));
}

TEST(Ragdoll, UnsetLimbsLogNothingAndALastingFailureIsLoggedOnce) {
  PhysicsScene s;
  // No bone or body is set here: an unset handle counts as nothing to do, unlike the handle of a
  // removed node below.
  s.graph.add_node(Node(Ragdoll::make_new()));
  EXPECT_TRUE(failures(logged_during([&] { s.step(5); })).empty());

  // A limb whose body is gone keeps failing the same way: one report, until the tree works.
  Rig rig;
  const Handle<Node> gone = rig.bodies[2];
  rig.s.graph.remove_node(gone);
  // The message names the removed node by its old index and generation, which the limb still
  // holds.
  const std::string expected =
      "Operation failed! Reason: " + PoolError::no_object(ErasedHandle(gone.index(), gone.generation())).to_string();
  // Four updates fail in the same way, and exactly one message is expected.
  std::vector<Logged> logged = logged_during([&] { rig.s.step(4); });
  EXPECT_EQ(failures(logged), std::vector<std::string>{expected});
  // The limbs before the failing one were still placed, and the character step still ran.
  EXPECT_EQ(rig.s.rigid(rig.character).body_type(), RigidBodyType::KinematicPositionBased);

  // This is a copy: edits reach the ragdoll only through set_root_limb. Without the head limb the
  // walk succeeds, which ends the run of equal failures, so putting the same broken limb back is
  // reported once more.
  Limb root = rig.node().root_limb();
  root.children[0].children.clear();
  rig.node().set_root_limb(root);
  EXPECT_TRUE(failures(logged_during([&] { rig.s.step(1); })).empty());
  root.children[0].children.push_back(Limb{rig.bones[2], gone, {}});
  rig.node().set_root_limb(root);
  EXPECT_EQ(failures(logged_during([&] { rig.s.step(2); })), std::vector<std::string>{expected});
}

TEST(Ragdoll, BrokenLimbsFailWithThePoolsError) {
  // The error is a function because the handles it names exist only once the case's Rig is built.
  // `break_it` may change the graph or the copied limb tree.
  struct Case {
    std::string name;
    std::function<void(Rig&, Limb&)> break_it;
    std::function<PoolError(Rig&)> error;
  };
  const auto handle_of = [](Handle<Node> h) { return ErasedHandle(h.index(), h.generation()); };
  // In the first case the bone's parent is the limb body, already borrowed when the parent is
  // asked for. In the second the ragdoll's handle finds no object during the ragdoll's own update.
  // In the third a Pivot stands where a rigid body is wanted.
  const Case cases[] = {
      {"bone whose parent is the limb body",
       [](Rig& rig, Limb& root) {
         (void)rig.s.graph.link_nodes(rig.bones[0], rig.bodies[0]);
         (void)root;
       },
       [&](Rig& rig) { return PoolError::already_borrowed_mutably(handle_of(rig.bodies[0])); }},
      {"bone that is the ragdoll itself", [](Rig& rig, Limb& root) { root.bone = rig.ragdoll; },
       [&](Rig& rig) { return PoolError::no_object(handle_of(rig.ragdoll)); }},
      {"body that is no rigid body", [](Rig& rig, Limb& root) { root.physical_bone = rig.bones[0]; },
       [&](Rig& rig) { return PoolError::wrong_type(handle_of(rig.bones[0])); }},
  };
  for (const Case& c : cases) {
    // A new rig for each case keeps one broken graph, and the remembered failure, out of the next.
    Rig rig;
    Limb root = rig.node().root_limb();
    c.break_it(rig, root);
    rig.node().set_root_limb(root);
    const std::vector<Logged> logged = logged_during([&] { rig.s.step(1); });
    EXPECT_EQ(failures(logged), std::vector<std::string>{"Operation failed! Reason: " + c.error(rig).to_string()})
        << c.name;
  }
}

TEST(Ragdoll, InactiveLimbsFollowTheirBonesAsKinematicSensors) {
  Rig rig;
  const Handle<Node> collider = rig.s.collider(rig.bodies[0], ColliderShape::ball(0.1f));
  // A child that is no collider shares the body, so turning colliders into sensors has to pass
  // over other node types.
  const Handle<Node> other_child = rig.s.graph.add_node(Node(Pivot(named_at("Marker", {}).build_base())));
  (void)rig.s.graph.link_nodes(other_child, rig.bodies[0]);
  // Gives the zero velocity check below something to clear.
  rig.s.rigid(rig.bodies[1]).set_lin_vel({1, 0, 0});
  rig.node().set_active(false);
  rig.node().set_deactivate_colliders(true);
  // The ragdoll stands off the origin: bodies take their bone's pose in its space.
  rig.node().base.local_transform_mut().set_position({0, 0, 2});
  rig.s.step(1);
  rig.s.step(1);
  for (int i = 0; i < 3; ++i) {
    const RigidBody& body = rig.s.rigid(rig.bodies[i]);
    EXPECT_EQ(body.body_type(), RigidBodyType::KinematicPositionBased) << i;
    EXPECT_EQ(body.lin_vel(), glm::vec3(0.0f)) << i;
    // The ragdoll stands at z = 2, so the hips bone at (0, 1, 0) puts its body at the local
    // position (0, 1, -2).
    expect_near(body.base.local_transform().position().get(),
                global_position(rig.s.graph, rig.bones[i]) - glm::vec3(0, 0, 2), "limb body");
  }
  EXPECT_TRUE(rig.s.coll(collider).is_sensor());
  // The character body stays dynamic in this mode; it turns kinematic only while the ragdoll is
  // active.
  EXPECT_EQ(rig.s.rigid(rig.character).body_type(), RigidBodyType::Dynamic);

  // A ragdoll scaled to nothing has no inverse: the zero matrix places the bodies at the origin.
  rig.node().base.local_transform_mut().set_scale(glm::vec3(0.0f));
  rig.s.step(2);
  expect_near(rig.s.rigid(rig.bodies[2]).base.local_transform().position().get(), glm::vec3(0.0f), "zero scale");
}

TEST(Ragdoll, ActivationHandsOverTheCharactersVelocityAndBodiesDriveTheBones) {
  Rig rig;
  const Handle<Node> collider = rig.s.collider(rig.bodies[1], ColliderShape::ball(0.1f));
  rig.node().set_active(false);
  rig.node().set_deactivate_colliders(true);
  const glm::vec3 v(0.0f, 0.0f, 2.0f);
  // Without gravity the character keeps this velocity through the inactive steps, so it is still
  // there to hand over.
  rig.s.rigid(rig.character).set_lin_vel(v);
  rig.s.step(3);
  ASSERT_TRUE(rig.s.coll(collider).is_sensor());
  // Bodies away from their bones, so that the bones visibly follow them once active.
  for (int i = 0; i < 3; ++i)
    rig.s.rigid(rig.bodies[i]).base.local_transform_mut().set_position({5.0f, static_cast<f32>(i), 1.0f});
  // The step after this sees the mode change from inactive to active, which is when the velocity
  // is handed over.
  rig.node().set_active(true);
  rig.s.step(1);

  for (int i = 0; i < 3; ++i) {
    const RigidBody& body = rig.s.rigid(rig.bodies[i]);
    EXPECT_EQ(body.body_type(), RigidBodyType::Dynamic) << i;
    expect_near(body.lin_vel(), v, "handed velocity");
    // Each bone sits on its body, the grandchild too: it was placed from its parent's new pose.
    expect_near(global_position(rig.s.graph, rig.bones[i]), global_position(rig.s.graph, rig.bodies[i]), "bone");
  }
  EXPECT_FALSE(rig.s.coll(collider).is_sensor());
  const RigidBody& character = rig.s.rigid(rig.character);
  EXPECT_EQ(character.body_type(), RigidBodyType::KinematicPositionBased);
  EXPECT_EQ(character.lin_vel(), glm::vec3(0.0f));
  // The character follows the bone of the root limb, the hips.
  expect_near(character.base.local_transform().position().get(), global_position(rig.s.graph, rig.bones[0]),
              "character");

  // Later updates leave the limbs' velocities to the simulation.
  rig.s.step(2);
  // The character's velocity is zero by now, so a second hand-over would have stopped the limbs.
  // That they still move at 2 shows it happened once.
  expect_near(rig.s.rigid(rig.bodies[2]).lin_vel(), v, "simulated velocity");
  EXPECT_EQ(rig.s.rigid(rig.character).lin_vel(), glm::vec3(0.0f));

  // Without deactivate_colliders the sensor flag is never touched.
  rig.node().set_deactivate_colliders(false);
  rig.s.coll(collider).set_is_sensor(true);
  rig.s.step(2);
  EXPECT_TRUE(rig.s.coll(collider).is_sensor());
}

TEST(Ragdoll, JointedLimbsStayFiniteAcrossBothModes) {
  // Kinematic limbs tied by joints while inactive, then a falling chain once active.
  Rig rig;
  rig.s.graph.physics.gravity.replace_and_mark(glm::vec3(0.0f, -9.81f, 0.0f));
  for (const Handle<Node> body : rig.bodies) rig.s.collider(body, ColliderShape::ball(0.1f));
  rig.node().set_active(false);
  // The bodies have to reach their bones before the joints are made. The links then get the bones'
  // spacing of 0.5 and 0.3, not the spacing of 1 at which the bodies were created.
  rig.s.step(2);
  for (int i = 0; i < 2; ++i) {
    // Each joint sits at the bone of the lower limb in the tree, at heights 1.5 and 1.8.
    JointBuilder builder(named_at("Link", global_position(rig.s.graph, rig.bones[i + 1])));
    builder.with_body1(rig.bodies[i]).with_body2(rig.bodies[i + 1]);
    (void)std::move(builder).build(rig.s.graph);
  }
  rig.s.step(30);
  EXPECT_EQ(rig.s.world().joint_count(), 2u);
  // Half a second under gravity has not moved the limb: a kinematic body goes where its bone is.
  expect_near(rig.s.rigid(rig.bodies[2]).base.local_transform().position().get(),
              global_position(rig.s.graph, rig.bones[2]), "kinematic limb");
  rig.node().set_active(true);
  // One second of free fall covers about 4.9 units, more than enough to bring the hips from height
  // 1 to below 0.
  rig.s.step(60);
  for (int i = 0; i < 3; ++i) {
    const glm::vec3 p = global_position(rig.s.graph, rig.bones[i]);
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
  }
  // The chain fell, and its links held together.
  EXPECT_LT(global_position(rig.s.graph, rig.bones[0]).y, 0.0f);
  // Spine and head bones are 0.3 apart; the tolerance leaves room for some give in the joint.
  const f32 link = glm::length(global_position(rig.s.graph, rig.bodies[2]) - global_position(rig.s.graph, rig.bodies[1]));
  EXPECT_NEAR(link, 0.3f, 0.05f);
}

TEST(Ragdoll, LimbDampingAboveOneIsHonoured) {
  // Limbs are damped harder than the engine itself allows: v / (1 + dt × damping) per step.
  PhysicsScene s;
  s.graph.physics.gravity.replace_and_mark(glm::vec3(0.0f));
  const Handle<Node> limb = RigidBodyBuilder(named_at("Limb", {0, 0, 0}))
                                .with_ang_vel({0, 4, 0})
                                .with_ang_damping(8.0f)
                                .with_lin_vel({3, 0, 0})
                                .with_lin_damping(4.0f)
                                .build(s.graph);
  s.collider(limb, ColliderShape::ball(0.5f));
  // One step of 0.25 s: the angular divisor is 1 + 0.25 × 8 = 3, so 4 becomes 1.333; the linear
  // one is 1 + 0.25 × 4 = 2, so 3 becomes 1.5. With damping capped at 1 both divisors would be
  // 1.25, giving 3.2 and 2.4.
  s.step(1, 0.25f);
  const RigidBody& body = s.rigid(limb);
  EXPECT_NEAR(body.ang_vel().y, 4.0f / 3.0f, 1e-3f);
  EXPECT_NEAR(body.lin_vel().x, 1.5f, 1e-3f);
}

}  // namespace
}  // namespace torvu::ragdoll_test
