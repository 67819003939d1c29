#include "torvu-animation/container.hpp"

#include <numbers>

#include <gtest/gtest.h>

namespace torvu::container_test {
namespace {

Curve constant_curve(f32 value) { return Curve({CurveKey(0.0f, value, CurveKeyKind::linear())}); }

TrackDataContainer container_of(TrackValueKind kind, std::vector<f32> values) {
  TrackDataContainer container;
  container.kind = kind;
  for (const f32 v : values) container.curves.push_back(constant_curve(v));
  return container;
}

TEST(TrackDataContainer, NewHasOneEmptyCurvePerComponent) {
  const struct {
    TrackValueKind kind;
    usize curves;
  } cases[] = {{TrackValueKind::Real, 1}, {TrackValueKind::Vector3, 3}, {TrackValueKind::UnitQuaternion, 4}};
  for (const auto& c : cases) {
    const TrackDataContainer container(c.kind);
    EXPECT_EQ(container.curves.size(), c.curves);
    for (const Curve& curve : container.curves) EXPECT_TRUE(curve.keys().empty());
  }
  // Fresh ids: the curves are told apart.
  const TrackDataContainer v(TrackValueKind::Vector3);
  EXPECT_NE(v.curves[0].id(), v.curves[1].id());
}

TEST(TrackDataContainer, FetchNeedsTheCurvesOfItsKind) {
  EXPECT_FALSE(container_of(TrackValueKind::Vector3, {1, 2}).fetch(0.0f));
  const auto five = container_of(TrackValueKind::Vector3, {1, 2, 3, 4, 5}).fetch(0.0f);
  ASSERT_TRUE(five);
  EXPECT_EQ(std::get<glm::vec3>(*five), glm::vec3(1, 2, 3));
  TrackDataContainer empty_real(TrackValueKind::Real);
  EXPECT_EQ(std::get<f32>(*empty_real.fetch(3.0f)), 0.0f);
}

TEST(TrackDataContainer, QuaternionKinds) {
  const auto identity = container_of(TrackValueKind::UnitQuaternion, {0, 0, 0, 2}).fetch(0.0f);
  const glm::quat q = std::get<glm::quat>(*identity);
  EXPECT_FLOAT_EQ(q.w, 1.0f);
  EXPECT_FLOAT_EQ(q.x, 0.0f);
  // Zero length gives the identity rather than NaN.
  const glm::quat zero = std::get<glm::quat>(*container_of(TrackValueKind::UnitQuaternion, {0, 0, 0, 0}).fetch(0));
  EXPECT_EQ(zero, glm::quat(1, 0, 0, 0));

  const f32 half_pi = std::numbers::pi_v<f32> / 2.0f;
  const glm::quat x = std::get<glm::quat>(*container_of(TrackValueKind::UnitQuaternionEuler, {half_pi, 0, 0}).fetch(0));
  EXPECT_NEAR(x.x, std::sin(half_pi / 2), 1e-6);
  EXPECT_NEAR(x.w, std::cos(half_pi / 2), 1e-6);
  // Z·Y·X: about X first, then Y.
  const glm::quat xy =
      std::get<glm::quat>(*container_of(TrackValueKind::UnitQuaternionEuler, {half_pi, half_pi, 0}).fetch(0));
  const glm::quat qx(std::cos(half_pi / 2), std::sin(half_pi / 2), 0, 0);
  const glm::quat qy(std::cos(half_pi / 2), 0, std::sin(half_pi / 2), 0);
  const glm::quat expected = qy * qx;
  EXPECT_NEAR(xy.x, expected.x, 1e-6);
  EXPECT_NEAR(xy.y, expected.y, 1e-6);
  EXPECT_NEAR(xy.z, expected.z, 1e-6);
  EXPECT_NEAR(xy.w, expected.w, 1e-6);
}

}  // namespace
}  // namespace torvu::container_test
