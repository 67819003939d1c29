/*
 * Exercises the joint parameter types by themselves: their defaults and reflected names, their
 * saved text, the local frames worked out from three nodes, and the conversion into the engine's
 * joint description. Saving and loading go through the same visit call, so the cases write with
 * one Visitor, compare the text, and feed text back through another. The frames test is the one
 * that needs a scene with bodies, stepped with zero time so that nothing falls. The conversion
 * test then takes hand-made frames and checks the axis masks, limits and motors that come out.
 */
#include "torvu-impl/physics/joint/joint_params.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "physics/physics_test_support.hpp"

namespace torvu::joint_params_test {
namespace {

using namespace physics_testing;
using physics::JointAxis;

constexpr f32 kPi = 3.1415927f;
// The largest float stands for "unbounded" in the converted description: the range of an axis
// without a limit, and the force cap of every motor slot.
constexpr f32 kBig = std::numeric_limits<f32>::max();

// Takes the params by mutable reference because visit serves both directions. A failed write is
// reported here, and the text gathered so far is still returned.
std::string saved(JointParams& params) {
  Visitor writer;
  EXPECT_TRUE(params.visit("Params", writer));
  return writer.save_ascii_to_string();
}

// Text that does not parse and params that do not load both come back as the same error type, so a
// caller checks one result. The region name has to be the one saved() writes.
VisitResult read(std::string_view text, JointParams& into) {
  auto reader = Visitor::load_from_memory(text);
  if (!reader) return std::unexpected(std::move(reader).error());
  return into.visit("Params", *reader);
}

TEST(JointParams, DefaultsReflectionAndDescriptions) {
  const JointParams blank;
  // ball() gives null when another kind is held, so this must stop the test before the dereference
  // below.
  ASSERT_NE(blank.ball(), nullptr);
  // Limits start switched off but already hold a full turn, -pi to pi. The prismatic joint has the
  // same numbers, read there as a distance along its axis.
  EXPECT_EQ(*blank.ball(), (BallJoint{false, {-kPi, kPi}, false, {-kPi, kPi}, false, {-kPi, kPi}}));
  EXPECT_EQ(PrismaticJoint{}.limits, (Range<f32>{-kPi, kPi}));
  EXPECT_EQ(RevoluteJoint{}.limits, (Range<f32>{-kPi, kPi}));
  EXPECT_EQ(JointMotorParams{}, (JointMotorParams{0, 0, 0, 0, 0}));

  const ReflectRef reflected = ReflectRef::of(blank);
  EXPECT_EQ(reflected.type_name(), "torvu_impl::scene::joint::JointParams");
  std::vector<std::string> variant_fields;
  // Listed in the variant's own order. The positions 0 to 3 are also the numbers saved as Id, so
  // reordering the kinds would change what existing files mean.
  for (const JointParams& p : {JointParams(BallJoint{}), JointParams(FixedJoint{}), JointParams(PrismaticJoint{}),
                               JointParams(RevoluteJoint{})}) {
    ReflectRef::of(p).fields_ref([&](std::span<const FieldRef> fields) {
      // Inside a lambda a failed ASSERT leaves just the lambda, not the test. It still guards
      // fields[0], and the missing name then shows up in the list comparison below.
      ASSERT_EQ(fields.size(), 1u);
      variant_fields.emplace_back(fields[0].descriptor->name);
      EXPECT_EQ(fields[0].descriptor->display_name, "0");
    });
  }
  // The field name joins the kind and its position, while the display name is the bare "0". That
  // bare form is also the region name in the saved text.
  EXPECT_EQ(variant_fields,
            (std::vector<std::string>{"BallJoint@0", "FixedJoint@0", "PrismaticJoint@0", "RevoluteJoint@0"}));

  std::vector<std::string> ball_names;
  ReflectRef::of(BallJoint{}).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) ball_names.emplace_back(f.descriptor->display_name);
    // The doc text keeps its leading space; the comparison is exact.
    EXPECT_EQ(fields[1].descriptor->doc, " Allowed angle range around local X axis of the joint (in radians).");
  });
  EXPECT_EQ(ball_names, (std::vector<std::string>{"X Limits Enabled", "X Limits Angles", "Y Limits Enabled",
                                                  "Y Limits Angles", "Z Limits Enabled", "Z Limits Angles"}));
  ReflectRef::of(PrismaticJoint{}).fields_ref([](std::span<const FieldRef> fields) {
    EXPECT_EQ(fields[1].descriptor->doc,
              " The min and max relative position of the attached bodies along local X axis of the joint.");
  });
  ReflectRef::of(JointMotorParams{}).fields_ref([](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(fields[0].descriptor->display_name, "Target Vel");
    // The apostrophe is the typographic one, so a plain ' in the doc text would fail here.
    EXPECT_EQ(fields[3].descriptor->doc, " The damping coefficient of the motor\u2019s spring-like equation.");
  });
  EXPECT_EQ(ReflectRef::of(JointMotorParams{}).type_name(), "torvu_impl::scene::joint::JointMotorParams");
}

TEST(JointParams, SavedFormsAndReadingByKind) {
  JointParams revolute = RevoluteJoint{true, {-1.0f, 0.5f}};
  // Id 3 names the kind, and the region called 0 holds that kind's fields. The bool goes into the
  // brackets, while the range becomes a child region with Start and End.
  EXPECT_EQ(saved(revolute),
            "QXTN:0;\n__ROOT__[]\n{\n\tParams[Id<u32:3>]\n\t{\n\t\t0[LimitsEnabled<bool:true>]\n\t\t{\n"
            "\t\t\tLimits[Start<f32:-1>End<f32:0.5>]{}\n\t\t}\n\t}\n}\n");
  JointParams ball = BallJoint{true, {-1, 1}, false, {-2, 2}, true, {-3, 3}};
  const std::string ball_text = saved(ball);
  // Plain values are gathered in the brackets and ranges follow as child regions, so fields that
  // alternate in the struct are apart in the text and need two searches.
  EXPECT_NE(ball_text.find("0[XLimitsEnabled<bool:true>YLimitsEnabled<bool:false>ZLimitsEnabled<bool:true>]"),
            std::string::npos)
      << ball_text;
  EXPECT_NE(ball_text.find("XLimitsAngles[Start<f32:-1>End<f32:1>]{}\n\t\t\tYLimitsAngles[Start<f32:-2>End<f32:2>]{}"
                           "\n\t\t\tZLimitsAngles[Start<f32:-3>End<f32:3>]{}"),
            std::string::npos)
      << ball_text;
  JointParams fixed = FixedJoint{};
  // A fixed joint has no fields, so nothing is written below its Id, not even the region 0.
  EXPECT_EQ(saved(fixed), "QXTN:0;\n__ROOT__[]\n{\n\tParams[Id<u32:1>]{}\n}\n");

  // Each kind is rebuilt with its defaults for the id read, then what was saved is read over it.
  JointParams back;
  // The target already starts as a ball joint, so it is the limits, not the kind, that show the
  // values were read.
  ASSERT_TRUE(read(saved(ball), back));
  EXPECT_EQ(back, ball);
  struct Case {
    u32 id;
    std::optional<JointParams> expected;
  };
  // All four ids are read from the same body text. Id 1 has no use for the limits and still loads,
  // ids 2 and 3 take -1 to 2 from it, and 4 is one past the last kind.
  const Case cases[] = {
      {1, JointParams(FixedJoint{})},
      {2, JointParams(PrismaticJoint{true, {-1.0f, 2.0f}})},
      {3, JointParams(RevoluteJoint{true, {-1.0f, 2.0f}})},
      {4, std::nullopt},
  };
  for (const Case& c : cases) {
    // Doubled braces are fmt's escape for a single one; the lone {} takes the id.
    const std::string text =
        fmt::format("QXTN:0;\n__ROOT__[]\n{{\n\tParams[Id<u32:{}>]\n\t{{\n\t\t0[LimitsEnabled<bool:true>]\n\t\t{{\n"
                    "\t\t\tLimits[Start<f32:-1>End<f32:2>]{{}}\n\t\t}}\n\t}}\n}}\n",
                    c.id);
    // Starting from another kind: what was there before does not leak into the kind read.
    JointParams params = BallJoint{true, {-5.0f, 5.0f}, true, {-5.0f, 5.0f}, true, {-5.0f, 5.0f}};
    const VisitResult result = read(text, params);
    // The message quotes the id that was read. What the params hold after a failed read is not
    // checked.
    if (!c.expected) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().to_string(), "user defined error: Unknown ID for type `JointParams`: `4`");
      continue;
    }
    ASSERT_TRUE(result) << c.id;
    EXPECT_EQ(params, *c.expected) << c.id;
  }

  Visitor writer;
  // Five different values, so two swapped fields would show in the text.
  JointMotorParams motor{1, 2, 3, 4, 5};
  ASSERT_TRUE(motor.visit("Motor", writer));
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tMotor[TargetVel<f32:1>TargetPos<f32:2>Stiffness<f32:3>Damping<f32:4>"
            "MaxForce<f32:5>]{}\n}\n");

  Visitor frames_writer;
  // glm's constructor takes w first, but the text has x, y, z, w. So quat(0, 0, 1, 0), a half turn
  // about Y, is saved as 0; 1; 0; 0.
  JointLocalFrames frames{{{1, 0, 0}, glm::quat(1, 0, 0, 0)}, {{-1, 0, 0}, glm::quat(0, 0, 1, 0)}};
  ASSERT_TRUE(frames.visit("Frames", frames_writer));
  const std::string frames_text = frames_writer.save_ascii_to_string();
  EXPECT_EQ(frames_text,
            "QXTN:0;\n__ROOT__[]\n{\n\tFrames[]\n\t{\n\t\tBody1[Position<vec3f32:1; 0; 0>Rotation<quat:0; 0; 0; 1>]{}"
            "\n\t\tBody2[Position<vec3f32:-1; 0; 0>Rotation<quat:0; 1; 0; 0>]{}\n\t}\n}\n");
  auto reader = Visitor::load_from_memory(frames_text);
  ASSERT_TRUE(reader);
  JointLocalFrames frames_back;
  ASSERT_TRUE(frames_back.visit("Frames", *reader));
  EXPECT_EQ(frames_back, frames);
}

TEST(JointParams, FramesPlaceTheJointInEachBodysSpace) {
  PhysicsScene s;
  const Handle<Node> a = s.body("A", {0, 0, 0});
  const Handle<Node> b = s.body("B", {2, 0, 0});
  // The calculation accepts any node as the joint, so a plain pivot halfway between the bodies is
  // enough.
  const Handle<Node> j = s.graph.add_node(Node(Pivot(named_at("J", {1, 0, 0}).build_base())));
  // A step of zero seconds brings the scene up to date with the placed nodes but gives gravity no
  // time to move the bodies.
  s.step(1, 0.0f);
  const auto frames_now = [&] {
    return torvu::calculate_local_frames(s.graph.node(j).object(), s.graph.node(a).object(), s.graph.node(b).object());
  };
  JointLocalFrames frames = frames_now();
  // Each anchor is the joint's place seen from a body: 1 - 0 = 1 for the first and 1 - 2 = -1 for
  // the second.
  EXPECT_EQ(frames.body1, (LocalFrame{{1, 0, 0}, glm::quat(1, 0, 0, 0)}));
  EXPECT_EQ(frames.body2, (LocalFrame{{-1, 0, 0}, glm::quat(1, 0, 0, 0)}));

  // Body 1 turned a quarter about Y: the frame turns back by it and the anchor is seen through
  // the inverse turn.
  const glm::quat turn = glm::angleAxis(std::numbers::pi_v<f32> / 2.0f, glm::vec3(0, 1, 0));
  s.graph.node_mut(a).base_mut().local_transform_mut().set_rotation(turn);
  s.step(1, 0.0f);
  frames = frames_now();
  // Undoing a quarter turn about Y carries (1, 0, 0) to about (0, 0, 1).
  const glm::vec3 expected = glm::conjugate(turn) * glm::vec3(1, 0, 0);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(frames.body1.position[i], expected[i], 1e-5f) << i;
  // A quaternion and its negative are the same turn, so the dot product may come out as 1 or -1.
  EXPECT_NEAR(std::abs(glm::dot(frames.body1.rotation, glm::conjugate(turn))), 1.0f, 1e-5f);
  EXPECT_EQ(frames.body2.position, glm::vec3(-1, 0, 0));
}

TEST(JointParams, ConversionLocksAndLimitsTheKindsAxes) {
  const LocalFrame f1{{1, 0, 0}, glm::quat(1, 0, 0, 0)};
  // Turned differently from f1, so exchanged frames would be noticed.
  const LocalFrame f2{{-1, 0, 0}, glm::quat(0, 0, 1, 0)};
  // Bits 0 to 2 are the linear axes X, Y, Z and bits 3 to 5 the angular ones.
  const u8 lin = 0x07;
  const u8 ang = 0x38;
  struct Case {
    JointParams params;
    u8 locked;
    u8 limited;
  };
  // A locked mask leaves out the axes a kind may move on. Prismatic gives 0x06 | 0x38 = 0x3E, with
  // bit 0 (LinX) free; revolute gives 0x07 | 0x30 = 0x37, with bit 3 (AngX) free. A limit is set
  // on a free axis, never on a locked one.
  const Case cases[] = {
      {BallJoint{}, lin, 0},
      {BallJoint{true, {-1, 1}, false, {-2, 2}, true, {-3, 3}}, lin,
       static_cast<u8>(physics::joint_axis_bit(JointAxis::AngX) | physics::joint_axis_bit(JointAxis::AngZ))},
      {FixedJoint{}, physics::kAllJointAxes, 0},
      {PrismaticJoint{}, static_cast<u8>(0x06 | ang), 0},
      {PrismaticJoint{true, {-kPi, kPi}}, static_cast<u8>(0x06 | ang), physics::joint_axis_bit(JointAxis::LinX)},
      {RevoluteJoint{true, {-0.5f, 0.25f}}, static_cast<u8>(lin | 0x30), physics::joint_axis_bit(JointAxis::AngX)},
  };
  for (const Case& c : cases) {
    const physics::JointDescription d = convert_joint_params(c.params, f1, f2);
    EXPECT_EQ(d.locked_axes, c.locked) << c.params.index();
    EXPECT_EQ(d.limit_axes, c.limited) << c.params.index();
    // A converted description carries no motor and has contacts on. Whoever pushes it onto a live
    // joint has to apply both settings again afterwards.
    EXPECT_EQ(d.motor_axes, 0u);
    EXPECT_TRUE(d.contacts_enabled);
    EXPECT_EQ(d.local_frame1, (Isometry{f1.position, f1.rotation}));
    EXPECT_EQ(d.local_frame2, (Isometry{f2.position, f2.rotation}));
    for (int axis = 0; axis < 6; ++axis) {
      const physics::JointMotor& m = d.motors[axis];
      EXPECT_EQ(m, (physics::JointMotor{0, 0, 0, 0, kBig, true}));
      // Axes with a limit are compared after the loop, against their own ranges.
      if (!d.is_limited(static_cast<JointAxis>(axis))) {
        EXPECT_EQ(d.limits[axis], (physics::JointLimit{-kBig, kBig}));
      }
    }
  }
  // The limits are exactly the ranges, also the default one.
  EXPECT_EQ(convert_joint_params(PrismaticJoint{true, {-kPi, kPi}}, f1, f2).limit(JointAxis::LinX),
            (physics::JointLimit{-kPi, kPi}));
  // Y has a range of -2 to 2 but its switch is off, so the loop above expects that axis to stay
  // unbounded.
  const physics::JointDescription ball =
      convert_joint_params(BallJoint{true, {-1, 1}, false, {-2, 2}, true, {-3, 3}}, f1, f2);
  EXPECT_EQ(ball.limit(JointAxis::AngX), (physics::JointLimit{-1, 1}));
  EXPECT_EQ(ball.limit(JointAxis::AngZ), (physics::JointLimit{-3, 3}));
  EXPECT_EQ(convert_joint_params(RevoluteJoint{true, {-0.5f, 0.25f}}, f1, f2).limit(JointAxis::AngX),
            (physics::JointLimit{-0.5f, 0.25f}));
}

}  // namespace
}  // namespace torvu::joint_params_test
