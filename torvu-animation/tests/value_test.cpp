/*
 * Checks how animated values reach object properties and how they blend. The first tests apply a
 * bound value to the reflected Gauge by path and value type, covering numeric conversion, logged
 * failures and the modified flag of inheritable properties. The later ones blend value
 * collections, where entries pair up by binding, and root motions, where some fields are blended
 * and others stay the receiver's own.
 */
#include "torvu-animation/value.hpp"

#include <gtest/gtest.h>

#include <limits>

#include <glm/gtc/quaternion.hpp>

#include "torvu-core/log.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"

namespace torvu::value_test {
namespace {

// Empties the receiver until it has no message left and takes one trailing newline off each text,
// so the expected strings can be written without it.
std::vector<std::string> drain_texts(LogReceiver& log) {
  std::vector<std::string> out;
  while (auto message = log.try_recv()) {
    std::string text = message->text;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    out.push_back(text);
  }
  return out;
}

// A target with fields of different types, addressed by member name. level and count start at 7 so
// that a written 0 can be told from no write at all.
struct Gauge {
  u8 level = 7;
  i32 count = 7;
  u16 wide = 0;
  bool lit = false;
  f32 real = 0.0f;
  f64 exact = 0.0;
  glm::vec3 offset{0.0f};
  glm::vec<2, i8, glm::defaultp> small{0};
  glm::qua<f64, glm::defaultp> turn{1.0, 0.0, 0.0, 0.0};
  InheritableVariable<f32> inherited = InheritableVariable<f32>::new_non_modified(0.0f);

  TORVU_REFLECT(Gauge, "torvu_animation::tests::Gauge", "torvu-animation-tests", TORVU_FIELD(level),
                TORVU_FIELD(count), TORVU_FIELD(wide), TORVU_FIELD(lit), TORVU_FIELD(real), TORVU_FIELD(exact),
                TORVU_FIELD(offset), TORVU_FIELD(small), TORVU_FIELD(turn), TORVU_FIELD(inherited))
};

BoundValue real_value(f32 v) { return BoundValue{ValueBinding::property("p", ValueType::F32), v}; }

TEST(BoundValue, ConvertsIntoThePropertyType) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const f32 inf = std::numeric_limits<f32>::infinity();
  // path and type go into the binding and into the apply call alike, so a case cannot disagree
  // with itself.
  struct Case {
    const char* path;
    ValueType type;
    TrackValue value;
    std::function<bool(const Gauge&)> check;
  };
  // Integer targets truncate toward zero and saturate at the ends of their range: 255.9 gives 255,
  // -12.75 gives -12, 70000 gives 65535 in a u16, and (-3.7, 200) gives (-3, 127) in i8. NaN
  // becomes 0 in a number but true in a bool, because it is not equal to zero; -0.0 equals zero
  // and gives false. The f64 field receives the widened 0.1f, which is not the double 0.1.
  const Case cases[] = {
      {"level", ValueType::U8, 255.9f, [](const Gauge& g) { return g.level == 255; }},
      {"level", ValueType::U8, 300.0f, [](const Gauge& g) { return g.level == 255; }},
      {"level", ValueType::U8, -3.7f, [](const Gauge& g) { return g.level == 0; }},
      {"level", ValueType::U8, nan, [](const Gauge& g) { return g.level == 0; }},
      {"count", ValueType::I32, -12.75f, [](const Gauge& g) { return g.count == -12; }},
      {"count", ValueType::I32, nan, [](const Gauge& g) { return g.count == 0; }},
      {"count", ValueType::I32, -inf, [](const Gauge& g) { return g.count == std::numeric_limits<i32>::min(); }},
      {"wide", ValueType::U16, 70000.0f, [](const Gauge& g) { return g.wide == 65535; }},
      {"lit", ValueType::Bool, nan, [](const Gauge& g) { return g.lit; }},
      {"lit", ValueType::Bool, -0.0f, [](const Gauge& g) { return !g.lit; }},
      {"exact", ValueType::F64, 0.1f, [](const Gauge& g) { return g.exact == static_cast<f64>(0.1f); }},
      {"offset", ValueType::Vector3F32, glm::vec3(1, 2, 3),
       [](const Gauge& g) { return g.offset == glm::vec3(1, 2, 3); }},
      {"small", ValueType::Vector2I8, glm::vec2(-3.7f, 200.0f),
       [](const Gauge& g) { return g.small.x == -3 && g.small.y == 127; }},
      {"turn", ValueType::UnitQuaternionF64, glm::quat(0.5f, 0.5f, 0.5f, 0.5f),
       [](const Gauge& g) { return g.turn.w == 0.5 && g.turn.x == 0.5; }},
      // Another family than the value type: silently nothing.
      {"count", ValueType::Vector3F32, 3.0f, [](const Gauge& g) { return g.count == 7; }},
      {"real", ValueType::F32, glm::vec3(1.0f), [](const Gauge& g) { return g.real == 0.0f; }},
  };
  for (const Case& c : cases) {
    // A fresh object per case, so a value stored by one case cannot satisfy the next.
    Gauge gauge;
    BoundValue{ValueBinding::property(c.path, c.type), c.value}.apply_to_object(ReflectMut::of(gauge), c.path,
                                                                                   c.type);
    EXPECT_TRUE(c.check(gauge)) << c.path << " " << track_value_debug(c.value);
  }
}

TEST(BoundValue, FailuresAreLoggedAndLeaveTheObject) {
  // Registered before the calls, so that their messages reach this receiver.
  auto log = Log::add_listener();
  Gauge gauge;
  // The value type has to match the field exactly: f64 is refused for an f32 field although the
  // number would fit.
  real_value(1.5f).apply_to_object(ReflectMut::of(gauge), "real", ValueType::F64);
  // The path already fails at its first segment, which is the name the logged reason carries.
  real_value(1.5f).apply_to_object(ReflectMut::of(gauge), "nothing.here", ValueType::F32);
  BoundValue{ValueBinding::property("offset", ValueType::Vector3F64), glm::vec3(1.0f)}.apply_to_object(
      ReflectMut::of(gauge), "offset", ValueType::Vector3F64);
  EXPECT_EQ(gauge.real, 0.0f);
  EXPECT_EQ(gauge.offset, glm::vec3(0.0f));
  // Compares the whole list, so the order of the messages and the absence of further ones are
  // checked too.
  EXPECT_EQ(drain_texts(*log),
            (std::vector<std::string>{"Animation: unable to set value of type f64! Types mismatch!",
                                      "Failed to set property nothing.here! Reason: UnknownField { s: \"nothing\" }",
                                      "Animation: unable to set value of type glm::vec<3, f64>! Types mismatch!"}));
}

TEST(BoundValue, StoredInheritablePropertyIsMarkedModified) {
  Gauge gauge;
  // The f64 type does not match the inner f32, so nothing is stored and the flag must stay clear.
  // With the matching type below, the value is written to the inner variable and the flag is set.
  real_value(2.0f).apply_to_object(ReflectMut::of(gauge), "inherited", ValueType::F64);
  EXPECT_FALSE(gauge.inherited.is_modified());
  real_value(2.0f).apply_to_object(ReflectMut::of(gauge), "inherited", ValueType::F32);
  EXPECT_TRUE(gauge.inherited.is_modified());
  EXPECT_EQ(gauge.inherited.get(), 2.0f);
}

TEST(BoundValueCollection, BlendsByBindingAndVariant) {
  const glm::quat identity(1, 0, 0, 0);
  const glm::quat negated(-1, 0, 0, 0);
  const auto collection = [](std::vector<BoundValue> values) { return BoundValueCollection{std::move(values)}; };
  struct Case {
    const char* name;
    BoundValueCollection mine;
    BoundValueCollection theirs;
    f32 weight;
    TrackValue expected;
  };
  // The real case gives 2 + (4 - 2) * 0.25 = 2.5. A plain mix of the opposite quaternions would
  // shrink w to -0.7 + 1 * 0.3 times its length or pass through zero, so the sign is aligned
  // first. The last row uses the same property name with another value type, which is a different
  // binding, so the 2 stays.
  const Case cases[] = {
      {"vector weight 0", collection({{ValueBinding::position(), glm::vec3(1, 2, 3)}}),
       collection({{ValueBinding::position(), glm::vec3(5, 5, 5)}}), 0.0f, glm::vec3(1, 2, 3)},
      {"vector weight 1", collection({{ValueBinding::position(), glm::vec3(1, 2, 3)}}),
       collection({{ValueBinding::position(), glm::vec3(5, 5, 5)}}), 1.0f, glm::vec3(5, 5, 5)},
      {"real", collection({real_value(2.0f)}), collection({real_value(4.0f)}), 0.25f, 2.5f},
      {"opposite quaternions", collection({{ValueBinding::rotation(), identity}}),
       collection({{ValueBinding::rotation(), negated}}), 0.3f, negated},
      {"no partner", collection({{ValueBinding::position(), glm::vec3(1, 0, 0)}}),
       collection({{ValueBinding::rotation(), identity}}), 0.5f, glm::vec3(1, 0, 0)},
      {"other value type", collection({real_value(2.0f)}),
       collection({{ValueBinding::property("p", ValueType::F64), 4.0f}}), 0.5f, 2.0f},
  };
  for (const Case& c : cases) {
    // Blending works in place, so it runs on a copy of the constant case.
    BoundValueCollection mine = c.mine;
    mine.blend_with(c.theirs, c.weight);
    // The size stays 1 even when the bindings differ: a value found just on the other side is not
    // added.
    ASSERT_EQ(mine.values.size(), 1u) << c.name;
    EXPECT_TRUE(track_values_equal(mine.values[0].value, c.expected))
        << c.name << ": " << track_value_debug(mine.values[0].value);
    // glm compares quaternions component by component, so this pins the sign as well as the
    // rotation.
    if (const glm::quat* q = std::get_if<glm::quat>(&mine.values[0].value)) {
      EXPECT_EQ(*q, negated) << c.name;  // a becomes -a first, never a zero quaternion
    }
  }
}

TEST(RootMotion, EqualityAndBlend) {
  RootMotion a;
  a.delta_rotation = glm::quat(0.0f, 1.0f, 0.0f, 0.0f);
  RootMotion b = a;
  // The negated quaternion is the same rotation, so the two motions still count as equal.
  b.delta_rotation = -a.delta_rotation;
  EXPECT_EQ(a, b);
  // A remainder that holds zero is not the same as one that was not set.
  b.position_offset_remainder = glm::vec3(0.0f);
  EXPECT_NE(a, b);
  RootMotion nan;
  // NaN is unequal to itself, so a motion containing one does not even equal itself.
  nan.delta_position.x = std::numeric_limits<f32>::quiet_NaN();
  EXPECT_NE(nan, nan);

  RootMotion mine;
  mine.prev_position = glm::vec3(9.0f);
  RootMotion theirs;
  theirs.delta_position = glm::vec3(4.0f, 0.0f, 0.0f);
  theirs.prev_position = glm::vec3(1.0f);
  // The delta is blended, 0 + (4 - 0) * 0.25 = 1, but prev_position is not: the receiver keeps its
  // own 9.
  mine.blend_with(theirs, 0.25f);
  EXPECT_EQ(mine.delta_position, glm::vec3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(mine.prev_position, glm::vec3(9.0f));
}

}  // namespace
}  // namespace torvu::value_test
