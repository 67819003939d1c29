/*
 * Checks how a TrackDataContainer, a value kind with one curve per component, is sampled into a
 * typed value. The first tests pin down fetch on small containers. The long test then takes fetch
 * as the reference for two other routes: fetch_on_shared_keys, for curves keyed at the same times,
 * and fetch_packed, which reads the flat float buffer that pack_shared_keys fills. Both routes can
 * take a search hint and write the span they found back into it.
 */
#include "torvu-animation/container.hpp"

#include <bit>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "machine/machine_test_support.hpp"

namespace torvu::container_test {
namespace {

Curve constant_curve(f32 value) { return Curve({CurveKey(0.0f, value, CurveKeyKind::linear())}); }

// Appends to a default-built container and not to one built from the kind, so the curve count is
// free to differ from what the kind needs.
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
  // Surplus curves do no harm: the first three are sampled and the values 4 and 5 are ignored.
  const auto five = container_of(TrackValueKind::Vector3, {1, 2, 3, 4, 5}).fetch(0.0f);
  ASSERT_TRUE(five);
  EXPECT_EQ(std::get<glm::vec3>(*five), glm::vec3(1, 2, 3));
  // A fresh Real container has its one curve, so the count is met and a value comes back; a curve
  // without keys samples to 0.
  TrackDataContainer empty_real(TrackValueKind::Real);
  EXPECT_EQ(std::get<f32>(*empty_real.fetch(3.0f)), 0.0f);
}

TEST(TrackDataContainer, QuaternionKinds) {
  // Curves are in x, y, z, w order, so this is w = 2 with length 2, and normalising brings it to w
  // = 1. The glm constructor used below takes w first.
  const auto identity = container_of(TrackValueKind::UnitQuaternion, {0, 0, 0, 2}).fetch(0.0f);
  const glm::quat q = std::get<glm::quat>(*identity);
  EXPECT_FLOAT_EQ(q.w, 1.0f);
  EXPECT_FLOAT_EQ(q.x, 0.0f);
  // Zero length gives the identity rather than NaN.
  const glm::quat zero = std::get<glm::quat>(*container_of(TrackValueKind::UnitQuaternion, {0, 0, 0, 0}).fetch(0));
  EXPECT_EQ(zero, glm::quat(1, 0, 0, 0));

  const f32 half_pi = std::numbers::pi_v<f32> / 2.0f;
  // The Euler kind reads three curves as angles in radians about X, Y and Z. A quarter turn about
  // X gives x = w = sin(π/4), about 0.7071.
  const glm::quat x = std::get<glm::quat>(*container_of(TrackValueKind::UnitQuaternionEuler, {half_pi, 0, 0}).fetch(0));
  EXPECT_NEAR(x.x, std::sin(half_pi / 2), 1e-6);
  EXPECT_NEAR(x.w, std::cos(half_pi / 2), 1e-6);
  // Z·Y·X: about X first, then Y.
  const glm::quat xy =
      std::get<glm::quat>(*container_of(TrackValueKind::UnitQuaternionEuler, {half_pi, half_pi, 0}).fetch(0));
  const glm::quat qx(std::cos(half_pi / 2), std::sin(half_pi / 2), 0, 0);
  const glm::quat qy(std::cos(half_pi / 2), 0, std::sin(half_pi / 2), 0);
  // The right factor of a quaternion product acts first. This gives (x, y, z, w) = (0.5, 0.5,
  // -0.5, 0.5); the reverse order would flip only the sign of z, so the z check tells them apart.
  const glm::quat expected = qy * qx;
  EXPECT_NEAR(xy.x, expected.x, 1e-6);
  EXPECT_NEAR(xy.y, expected.y, 1e-6);
  EXPECT_NEAR(xy.z, expected.z, 1e-6);
  EXPECT_NEAR(xy.w, expected.w, 1e-6);
}

using machine_testing::value_bits;

// One key search for curves keyed at the same times gives what sampling each curve does, bit
// for bit: inside spans of every kind, on keys, at both ends, outside them and at NaN.
TEST(TrackDataContainer, FetchOnSharedKeysMatchesFetch) {
  // Pairs times, values and kinds by index, so a curve has at most five keys and needs a kind for
  // each value. The repeated 0.25 makes a span of zero length.
  const auto curve = [](std::vector<f32> values, std::vector<CurveKeyKind> kinds) {
    std::vector<CurveKey> keys;
    const f32 times[] = {0.0f, 0.25f, 0.25f, 0.7f, 1.0f};
    for (usize i = 0; i < values.size(); ++i) keys.emplace_back(times[i], values[i], kinds[i]);
    return Curve(std::move(keys));
  };
  const CurveKeyKind lin = CurveKeyKind::linear();
  const CurveKeyKind con = CurveKeyKind::constant();
  const CurveKeyKind cub = CurveKeyKind::cubic(0.5f, -1.0f);
  TrackDataContainer rotation(TrackValueKind::UnitQuaternion);
  // Only the times have to agree between curves: at the first key the kinds are linear, constant,
  // cubic and linear, so one span is evaluated by different rules per component.
  rotation.curves = {curve({0.1f, -0.3f, 0.2f, 0.05f, 0.4f}, {lin, lin, lin, lin, lin}),
                     curve({0.0f, 0.7f, -0.2f, 0.3f, 0.1f}, {con, lin, con, lin, con}),
                     curve({-0.5f, 0.1f, 0.9f, -0.4f, 0.2f}, {cub, lin, cub, cub, lin}),
                     curve({1.0f, 0.9f, 0.8f, 0.95f, 1.0f}, {lin, con, lin, cub, lin})};
  TrackDataContainer real(TrackValueKind::Real);
  real.curves = {curve({2.0f, 3.0f, 5.0f, 4.0f, 1.0f}, {con, con, con, lin, lin})};
  // Every other kind, on the first curves of the rotation: each component count is sampled by
  // its own code.
  std::vector<TrackDataContainer> others;
  for (const auto& [kind, count] : {std::pair{TrackValueKind::Vector2, 2}, std::pair{TrackValueKind::Vector3, 3},
                                    std::pair{TrackValueKind::Vector4, 4},
                                    std::pair{TrackValueKind::UnitQuaternionEuler, 3}}) {
    TrackDataContainer& other = others.emplace_back(kind);
    other.curves.assign(rotation.curves.begin(), rotation.curves.begin() + count);
  }
  std::vector<const TrackDataContainer*> containers = {&rotation, &real};
  // Pointers are taken once others has stopped growing, since a reallocation in emplace_back would
  // leave them dangling.
  for (const TrackDataContainer& other : others) containers.push_back(&other);
  for (const TrackDataContainer* container : containers) ASSERT_TRUE(container->keys_share_locations());
  const f32 times[] = {-1.0f, 0.0f, 0.1f, 0.25f, 0.26f, 0.5f, 0.7f, 0.99f, 1.0f, 3.0f,
                       std::numeric_limits<f32>::quiet_NaN()};
  for (const TrackDataContainer* container : containers) {
    for (const f32 t : times) {
      const std::optional<TrackValue> each = container->fetch(t);
      const std::optional<TrackValue> shared = container->fetch_on_shared_keys(t);
      ASSERT_TRUE(each && shared) << t;
      // Bits are compared because a NaN never equals itself and == would take -0 for 0.
      EXPECT_EQ(value_bits(*each), value_bits(*shared)) << t;
      // A search hint, right, wrong, between equal keys or past the keys, changes nothing;
      // the span found is kept for the next track.
      for (usize hint : {usize{0}, usize{1}, usize{2}, usize{3}, usize{4}, usize{5}, usize{99}}) {
        const std::optional<TrackValue> hinted = container->fetch_on_shared_keys(t, hint);
        ASSERT_TRUE(hinted) << t;
        EXPECT_EQ(value_bits(*each), value_bits(*hinted)) << t << " hint " << hint;
        // hint now holds what the previous call left in it, so this lookup starts from a span that
        // was found, not guessed.
        const std::optional<TrackValue> again = container->fetch_on_shared_keys(t, hint);
        EXPECT_EQ(value_bits(*each), value_bits(*again)) << t << " kept hint " << hint;
      }
    }
  }

  // The packed keys give the same, with a hint or without, and keep the hint the same way; a
  // cubic key anywhere keeps a container from being packed.
  const TrackDataContainer cubic_free = [&] {
    // Edits a copy, as rotation must keep its cubic keys for the refusal below. The times stay as
    // they were, so they are still shared.
    TrackDataContainer c = rotation;
    for (Curve& each : c.curves)
      for (CurveKey& key : each.keys_mut())
        if (key.kind.is_cubic()) key.kind = CurveKeyKind::linear();
    return c;
  }();
  std::vector<f32> refused;
  EXPECT_EQ(rotation.pack_shared_keys(refused), 0u);
  EXPECT_TRUE(refused.empty());
  std::vector<const TrackDataContainer*> packable = {&cubic_free, &real};
  for (TrackDataContainer& other : others) {
    for (Curve& each : other.curves)
      for (CurveKey& key : each.keys_mut())
        if (key.kind.is_cubic()) key.kind = CurveKeyKind::constant();
    packable.push_back(&other);
  }
  for (const TrackDataContainer* container : packable) {
    std::vector<f32> packed = {7.0f};  // packing appends
    const u32 count = container->pack_shared_keys(packed);
    ASSERT_EQ(count, 5u);
    // The count is in keys, not floats: five keys at the kind's packed size each, after the one
    // float already there.
    ASSERT_EQ(packed.size(), 1 + count * TrackDataContainer::packed_key_size(container->kind));
    for (const f32 t : times) {
      const std::optional<TrackValue> shared = container->fetch_on_shared_keys(t);
      // The buffer does not come with its kind or key count, so both are passed along, and + 1
      // skips the leading 7. A null hint means searching without one.
      const std::optional<TrackValue> unhinted =
          TrackDataContainer::fetch_packed(container->kind, packed.data() + 1, count, t, nullptr);
      ASSERT_TRUE(shared && unhinted) << t;
      EXPECT_EQ(value_bits(*shared), value_bits(*unhinted)) << t;
      for (usize hint : {usize{0}, usize{1}, usize{2}, usize{3}, usize{4}, usize{5}, usize{99}}) {
        // Both routes write to their hint, so each gets its own variable; the two must end on the
        // same span.
        usize their_hint = hint;
        const std::optional<TrackValue> theirs = container->fetch_on_shared_keys(t, their_hint);
        const std::optional<TrackValue> mine =
            TrackDataContainer::fetch_packed(container->kind, packed.data() + 1, count, t, &hint);
        ASSERT_TRUE(theirs && mine) << t;
        EXPECT_EQ(value_bits(*theirs), value_bits(*mine)) << t << " hint " << hint;
        EXPECT_EQ(their_hint, hint) << t;
      }
    }
  }
  // Nothing to pack without keys or with too few curves.
  std::vector<f32> none;
  EXPECT_EQ(TrackDataContainer(TrackValueKind::Vector3).pack_shared_keys(none), 0u);
  TrackDataContainer short_of_curves = cubic_free;
  short_of_curves.curves.pop_back();
  EXPECT_EQ(short_of_curves.pack_shared_keys(none), 0u);
  EXPECT_TRUE(none.empty());

  // Keys at other times, or other counts, or too few curves, are not shared.
  TrackDataContainer moved = rotation;
  moved.curves[2].keys_mut()[3].location = 0.71f;
  TrackDataContainer shorter = rotation;
  shorter.curves[1].keys_mut().pop_back();
  TrackDataContainer missing = rotation;
  missing.curves.pop_back();
  for (const TrackDataContainer* container : {&moved, &shorter, &missing})
    EXPECT_FALSE(container->keys_share_locations());
  // Without keys there are no times to disagree, so the answer is true even though such a
  // container packs to 0 keys above.
  EXPECT_TRUE(TrackDataContainer(TrackValueKind::Vector3).keys_share_locations());
}

}  // namespace
}  // namespace torvu::container_test
