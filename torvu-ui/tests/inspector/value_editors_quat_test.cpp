// Rotations shown as Euler angles: the two conversions, the editor that keeps the user's own
// angles, and the requests sent only when the field's rotation is not the one shown.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "inspector/value_editors_test_support.hpp"

namespace torvu::value_editors_quat_test {
namespace {

using value_editors_test::build;
using value_editors_test::OwnedField;
using value_editors_test::quat_xyzw;

// Compares components, not rotations: q against -q fails here although both turn alike, so the
// expected sign matters.
template <class T>
void expect_near_quat(const glm::qua<T>& actual, const glm::qua<T>& expected, T tolerance) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}
template <class T>
void expect_near_angles(const glm::vec<3, T>& actual, const glm::vec<3, T>& expected, T tolerance) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "angle " << i;
}
// The factor is pi / 180. The vector has to be of unit length, since angleAxis does not normalise
// it.
template <class T>
glm::qua<T> axis(T degrees, glm::vec<3, T> along) {
  return glm::angleAxis(degrees * T(0.017453292519943295), along);
}

TEST(QuatAngles, ConvertBothWaysAboutFixedAxesRollFirst) {
  // Sine and cosine of 45 degrees, the half angle a quaternion stores for a turn of 90.
  const f64 h = std::sqrt(0.5);
  struct Case {
    glm::dvec3 angles;
    glm::dquat q;
  };
  // In a product the rightmost quaternion acts first, so Z * Y * X is roll about x, then pitch
  // about y, then yaw about z, each about the fixed axes.
  const Case cases[] = {
      {{0, 0, 0}, quat_xyzw(0.0, 0.0, 0.0, 1.0)},
      {{90, 0, 0}, quat_xyzw(h, 0.0, 0.0, h)},
      {{0, 0, 90}, quat_xyzw(0.0, 0.0, h, h)},
      {{0, 45, 0}, axis(45.0, {0, 1, 0})},
      // qY(90) * qX(90): roll first, then pitch.
      {{90, 90, 0}, axis(90.0, {0, 1, 0}) * axis(90.0, {1, 0, 0})},
      {{30, -20, 170}, axis(170.0, {0, 0, 1}) * axis(-20.0, {0, 1, 0}) * axis(30.0, {1, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.angles.x << " " << c.angles.y << " " << c.angles.z);
    expect_near_quat(euler_degrees_to_quat(c.angles), c.q, 1e-12);
    const glm::dvec3 back = quat_to_euler_degrees(c.q);
    // At a pitch of 90 roll and yaw turn about the same axis, so many triples give one rotation
    // and the way back need not return the one put in. The {90, 90, 0} case is therefore checked
    // in the forward direction only.
    if (std::abs(c.angles.y) < 89.0) expect_near_angles(back, c.angles, 1e-9);
    // q and -q are one rotation, shown alike, to the bit.
    EXPECT_EQ(quat_to_euler_degrees(-c.q), back);
  }
  EXPECT_EQ(euler_degrees_to_quat(glm::dvec3(0.0)), quat_xyzw(0.0, 0.0, 0.0, 1.0));
  // Guards the order. X * Y is (0.5, 0.5, 0.5, 0.5) in x, y, z, w and Y * X is (0.5, 0.5, -0.5,
  // 0.5), so the difference has length 1; a conversion with the order swapped would give about 0.
  EXPECT_GT(glm::length(axis(90.0, {1, 0, 0}) * axis(90.0, {0, 1, 0}) - euler_degrees_to_quat(glm::dvec3(90, 90, 0))),
            0.5);
  // Pitch 120 is shown as its principal triple.
  expect_near_angles(quat_to_euler_degrees(euler_degrees_to_quat(glm::dvec3(0, 120, 0))), glm::dvec3(180, 60, 180),
                     1e-9);
}

// Most of these quaternions are not of unit length, which is how m20 gets past 1 in size, where an
// arcsine has no value. They also show that the input is used as it stands: (0, 0.5, 0, 1) has m20
// = -1 and gives 90, while normalised first it would have -0.8 and give about 53.
TEST(QuatAngles, GimbalLockGivesExactPitchAndNoYaw) {
  struct Case {
    glm::dquat q;
    f64 pitch;
  };
  // m20 = 2 (xz - wy): -2, exactly -1, 2 and a NaN.
  const Case cases[] = {
      {quat_xyzw(0.0, 1.0, 0.0, 1.0), 90.0},
      {quat_xyzw(0.0, 0.5, 0.0, 1.0), 90.0},
      {quat_xyzw(0.3, 1.0, 0.0, 1.0), 90.0},
      {quat_xyzw(0.0, -1.0, 0.0, 1.0), -90.0},
      {quat_xyzw(std::numeric_limits<f64>::quiet_NaN(), 0.0, 0.0, 1.0), -90.0},
  };
  for (const Case& c : cases) {
    const glm::dvec3 angles = quat_to_euler_degrees(c.q);
    // Exact comparison, since in this branch pitch and yaw are constants and not results of
    // trigonometry.
    EXPECT_EQ(angles.y, c.pitch);
    EXPECT_EQ(angles.z, 0.0);
  }
  // The roll takes what the yaw would have been: atan2(m01, m02).
  const glm::dvec3 folded = quat_to_euler_degrees(quat_xyzw(0.3, 1.0, 0.0, 1.0));
  // With these numbers m01 is 0.6 and m02 is 2, so the roll is atan(0.3), about 16.7 degrees.
  EXPECT_NEAR(folded.x, std::atan2(2 * (0.3 - 0.0), 2 * (0.0 + 1.0)) * 57.29577951308232, 1e-12);
}

// A rotation field with its editor in a user interface.
template <class T>
struct RotationRow {
  UserInterface ui{glm::vec2(400.0f, 300.0f)};
  QuatPropertyEditorDefinition<T> definition;
  OwnedField<glm::qua<T>> field;
  Handle<UiNode> editor;

  // Static because it runs in the initialiser of field, before the row is complete. The name set
  // here is the one the error test looks for in the message text.
  static FieldDescriptor named(FieldDescriptor d) {
    d.name = "rotation";
    return d;
  }
  explicit RotationRow(glm::qua<T> value, const FieldDescriptor& d = {}) : field(named(d), value) {
    editor = build(ui, definition, field.ref());
    settle();
  }
  // Polls until the queue is empty. A message that was sent has no effect on the editor until it
  // is polled, so the tests settle before they read what is shown.
  void settle() {
    while (ui.poll_message()) {
    }
  }
  // Dereferences the lookup, so the editor must still be alive; not to be called once its node has
  // been removed.
  const VecEditor<T, 3>& shown() const { return *ui.try_get_of<VecEditor<T, 3>>(editor); }
  // The user types angles: the editor takes them and reports them; the owner applies the change.
  void type(glm::vec<3, T> angles) {
    ui.send_message(UiMessage::to_widget(editor, VecEditorMessage<T, 3>(typename VecEditorMessage<T, 3>::Value{angles})));
    settle();
    // The report is built by hand with the same angles instead of being caught from the queue, so
    // this half exercises translate_message alone.
    const UiMessage report =
        UiMessage::from_widget(editor, VecEditorMessage<T, 3>(typename VecEditorMessage<T, 3>::Value{angles}));
    const auto changed = definition.translate_message(PropertyEditorTranslationContext{.name = "rotation", .message = report});
    ASSERT_TRUE(changed.has_value());
    // Written straight to the field without telling the editor. The next sync() then has to find
    // out by itself whether the two agree.
    field.value = *changed->action.object_value()->template downcast<glm::qua<T>>();
  }
  // The result has two layers: the outer one is an error or success, the inner one is a request or
  // nothing to send. The request is only returned, not sent, so the editor stays as it was.
  CreateMessageResult sync() {
    return definition.create_message(PropertyEditorMessageContext{.editor = editor, .ui = ui, .property = field.ref()});
  }
};

// Each number differs from what the editor must show: a descriptor that was obeyed would give
// bounds of 0 and 10, a step of 5 and a precision of 1.
TEST(QuatValueEditor, TakesNothingOfTheDescriptor) {
  FieldDescriptor d;
  d.minimum = 0.0;
  d.maximum = 10.0;
  d.step = 5.0;
  d.precision = 1;
  const RotationRow<f32> row(quat_xyzw(0.0f, 0.0f, 0.0f, 1.0f), d);
  EXPECT_EQ(row.shown().value, glm::vec3(0.0f));
  EXPECT_EQ(row.shown().min, glm::vec3(std::numeric_limits<f32>::lowest()));
  EXPECT_EQ(row.shown().max, glm::vec3(std::numeric_limits<f32>::max()));
  EXPECT_EQ(row.shown().step, glm::vec3(1.0f));
  EXPECT_EQ(row.shown().widget.margin.get(), Thickness::uniform(1.0f));
  // Precision is read from the three number cells, so each one is looked up.
  for (const Handle<NumericUpDown<f32>> cell : row.shown().fields)
    EXPECT_EQ(row.ui.try_get_of<NumericUpDown<f32>>(Handle<UiNode>(cell))->precision.get(), 3u);
}

TEST(QuatValueEditor, KeepsTheTypedAnglesAndRebuildsWithThePrincipalOnes) {
  RotationRow<f64> row(quat_xyzw(0.0, 0.0, 0.0, 1.0));
  row.type(glm::dvec3(0.0, 120.0, 0.0));
  // The field now holds the typed rotation: nothing to send, the editor keeps 120.
  const CreateMessageResult after_edit = row.sync();
  // Success is asserted first, because looking at the inner value of an error result is undefined.
  ASSERT_TRUE(after_edit.has_value());
  EXPECT_FALSE(after_edit->has_value());
  EXPECT_EQ(row.shown().value, glm::dvec3(0.0, 120.0, 0.0));
  // -q is the same rotation.
  row.field.value = -row.field.value;
  EXPECT_FALSE(row.sync()->has_value());

  // A new editor has only the quaternion to go by, so the typed 120 is gone and the principal
  // triple appears.
  const RotationRow<f64> rebuilt(row.field.value);
  expect_near_angles(rebuilt.shown().value, glm::dvec3(180.0, 60.0, 180.0), 1e-9);

  // Any other rotation set from elsewhere: one request with the principal triple.
  row.field.value = axis(30.0, {1, 0, 0});
  const CreateMessageResult moved = row.sync();
  ASSERT_TRUE(moved.has_value() && moved->has_value());
  const UiMessage& request = **moved;
  EXPECT_EQ(request.destination(), row.editor);
  EXPECT_EQ(request.direction(), MessageDirection::ToWidget);
  expect_near_angles(request.data<VecEditorMessage<f64, 3>>()->value.value, glm::dvec3(30.0, 0.0, 0.0), 1e-9);
}

// In f32 the sine and cosine of 45 degrees are rounded, so m20 misses -1 by a hair. The arcsine is
// very steep there: a sine short by 1.2e-7 already lowers the pitch by about 0.03 degrees, hence
// the limits of 89.9 and 90 for the rebuilt editor. The first editor keeps exactly 90 because its
// own angles convert to the very rotation in the field.
TEST(QuatValueEditor, AnF32PitchOfNinetyStaysInItsEditorButNotInANewOne) {
  RotationRow<f32> row(quat_xyzw(0.0f, 0.0f, 0.0f, 1.0f));
  row.type(glm::vec3(0.0f, 90.0f, 0.0f));
  const glm::quat q = row.field.value;
  EXPECT_GT(2.0f * (q.x * q.z - q.w * q.y), -1.0f);  // just above -1: no gimbal branch
  EXPECT_FALSE(row.sync()->has_value());
  EXPECT_EQ(row.shown().value, glm::vec3(0.0f, 90.0f, 0.0f));
  const RotationRow<f32> rebuilt(q);
  EXPECT_LT(rebuilt.shown().value.y, 90.0f);
  EXPECT_GT(rebuilt.shown().value.y, 89.9f);
}

TEST(QuatValueEditor, ANaNFieldIsAlwaysSent) {
  RotationRow<f32> row(quat_xyzw(0.0f, 0.0f, 0.0f, 1.0f));
  row.field.value = quat_xyzw(std::numeric_limits<f32>::quiet_NaN(), 0.0f, 0.0f, 1.0f);
  // NaN is unequal to everything, itself included, so the field never matches the shown rotation.
  // The second pass shows that an earlier request does not silence the next.
  for (int i = 0; i < 2; ++i) {
    const CreateMessageResult sent = row.sync();
    ASSERT_TRUE(sent.has_value() && sent->has_value());
    const glm::vec3 angles = (*sent)->data<VecEditorMessage<f32, 3>>()->value.value;
    EXPECT_EQ(angles.y, -90.0f);
    EXPECT_EQ(angles.z, 0.0f);
  }
}

TEST(QuatValueEditor, ReportsOnlyItsOwnVectorFromTheWidget) {
  const QuatPropertyEditorDefinition<f32> definition;
  const auto translate = [&](const UiMessage& m) {
    return definition.translate_message(PropertyEditorTranslationContext{.name = "rotation", .message = m});
  };
  const glm::vec3 roll(90.0f, 0.0f, 0.0f);
  // There is no user interface in this test, so the handle names no live node; translation works
  // from the message alone.
  const auto changed = translate(UiMessage::from_widget(Handle<UiNode>(3, 1), VecEditorMessage<f32, 3>({roll})));
  ASSERT_TRUE(changed.has_value());
  EXPECT_EQ(changed->name, "rotation");
  expect_near_quat(*changed->action.object_value()->downcast<glm::quat>(),
                   quat_xyzw(std::sqrt(0.5f), 0.0f, 0.0f, std::sqrt(0.5f)), 1e-6f);
  // Three near misses, each wrong in one respect: the direction, the scalar type, and the kind of
  // message.
  EXPECT_FALSE(translate(UiMessage::to_widget(Handle<UiNode>(3, 1), VecEditorMessage<f32, 3>({roll}))));
  EXPECT_FALSE(translate(UiMessage::from_widget(Handle<UiNode>(3, 1), VecEditorMessage<f64, 3>({glm::dvec3(roll)}))));
  EXPECT_FALSE(translate(UiMessage::from_widget(Handle<UiNode>(3, 1), NumericUpDownMessage<f32>(NumericUpDownMessage<f32>::Value{90.0f}))));
}

// The handle in the message context must name the live three-angle editor; anything else is an
// error naming the field, never a crash.
TEST(QuatValueEditor, AnEditorHandleThatNamesNoAngleEditorIsAnError) {
  RotationRow<f32> row(quat_xyzw(0.0f, 0.0f, 0.0f, 1.0f));
  // Alive and in the same user interface, but its angles are f64, so the f32 definition must not
  // take it for its own.
  const Handle<UiNode> other_type =
      build(row.ui, QuatPropertyEditorDefinition<f64>{}, OwnedField<glm::dquat>("r", quat_xyzw(0.0, 0.0, 0.0, 1.0)).ref());
  const Handle<UiNode> live = row.editor;
  row.ui.remove_node(live);
  row.settle();
  // In turn: a handle whose node was removed, an editor of another scalar, a live node that is no
  // angle editor, and a handle that was never assigned.
  for (const Handle<UiNode> handle : {live, other_type, row.ui.root_canvas, Handle<UiNode>()}) {
    const CreateMessageResult result = row.definition.create_message(
        PropertyEditorMessageContext{.editor = handle, .ui = row.ui, .property = row.field.ref()});
    ASSERT_FALSE(result.has_value());
    const auto* custom = result.error().as<InspectorError::Custom>();
    ASSERT_NE(custom, nullptr) << result.error().debug();
    EXPECT_NE(custom->text.find("`rotation`"), std::string::npos) << custom->text;
  }
}

}  // namespace
}  // namespace torvu::value_editors_quat_test
