// The light-probe blend at the listener: weights, fades and the two slots the renderer reads.
#include <gtest/gtest.h>

#include "client/map/map_lighting.hpp"
#include "game/log.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {
namespace {

// The box is a cube whose half edge is `radius`, so depth inside a zone can be worked out along x
// alone. Fields not set here, current_weight among them, keep the initial values that Marker gives
// them.
hdri_probes::Marker marker(std::string name, Easing easing, glm::vec3 centre, f32 radius, usize index) {
  hdri_probes::Marker m;
  m.raw_name = std::move(name);
  m.easing = easing;
  m.aabb = torvu::AxisAlignedBoundingBox::from_min_max(centre - glm::vec3(radius), centre + glm::vec3(radius));
  m.probe_index = index;
  return m;
}

using Slots = std::array<std::optional<usize>, 2>;

// At x = -2 the listener is inside the Hard box (-10 to 10) but outside the Medium one (2 to 22),
// so one zone holds all the weight. A lone winner fills both slots with blend 0, as the default
// does at x = 100.
TEST(HdriProbeTick, TheDefaultFillsWhereNoZoneReachesAndZonesShareByWeight) {
  struct Case {
    const char* what;
    glm::vec3 listener;
    Slots slots;
    f32 blend;
  };
  // Default 0, a Hard zone of radius 10 at the origin (1), a Medium one of radius 10 at x = 12 (2).
  const Case cases[] = {
      {"outside every zone", {100, 0, 0}, {0, 0}, 0.0f},
      {"the centre of the Hard zone alone", {-2, 0, 0}, {1, 1}, 0.0f},
  };
  for (const Case& c : cases) {
    torvu::Scene scene = torvu::Scene::make_new();
    HdriProbeSystem system;
    system.markers = {marker("hdri_default", Easing::Default, {0, 0, 0}, 50, 0),
                      marker("hdri_hard", Easing::Hard, {0, 0, 0}, 10, 1),
                      marker("hdri_medium", Easing::Medium, {12, 0, 0}, 10, 2)};
    // Weights fade over time, so ten simulated seconds let them settle before the slots are
    // compared.
    for (int i = 0; i < 100; ++i) system.tick(scene, c.listener, 0.1f);
    EXPECT_EQ(scene.active_hdri_probes, c.slots) << c.what;
    EXPECT_NEAR(scene.hdri_probe_blend, c.blend, 1e-4f) << c.what;
  }
}

// Box a spans x from -6 to 14, so its nearest face is 6 away: 6 / 10 = 0.6. Box b spans -18 to 2,
// which gives 2 / 10 = 0.2. Divided by their sum of 0.8, the targets are 0.75 and 0.25.
TEST(HdriProbeTick, TwoOverlappingZonesOfPointSixAndPointTwoBlendAQuarter) {
  torvu::Scene scene = torvu::Scene::make_new();
  HdriProbeSystem system;
  // Medium zones: the listener at depth 0.6 in the first and 0.2 in the second.
  system.markers = {marker("hdri_default", Easing::Default, {0, 0, 0}, 50, 0),
                    marker("hdri_a", Easing::Medium, {4, 0, 0}, 10, 1),
                    marker("hdri_b", Easing::Medium, {-8, 0, 0}, 10, 2)};
  game::log::CaptureSink log;
  system.tick(scene, {0, 0, 0}, 0.2f);
  EXPECT_FLOAT_EQ(system.markers[1].current_weight, 0.375f) << "half of the target 0.75 in 0.2 s";
  EXPECT_FLOAT_EQ(system.markers[2].current_weight, 0.125f);
  EXPECT_TRUE(log.contains("HDRI: 'hdri_a' weight=0.375 target=0.750"));
  for (int i = 0; i < 100; ++i) system.tick(scene, {0, 0, 0}, 0.1f);
  EXPECT_EQ(scene.active_hdri_probes, (Slots{1, 2}));
  // The blend is the second slot's share: 0.125 / 0.5 during the fade and 0.25 / 1.0 once settled.
  EXPECT_NEAR(scene.hdri_probe_blend, 0.25f, 1e-4f);
}

// The listener is far outside the only box, yet that probe is still chosen. The slots hold its
// probe_index, 3, and not its position in `markers`, 0.
TEST(HdriProbeTick, ASingleEntryIsAlwaysSelectedAndNoEntriesChangeNothing) {
  torvu::Scene scene = torvu::Scene::make_new();
  HdriProbeSystem system;
  system.markers = {marker("hdri_soft", Easing::Soft, {0, 0, 0}, 1, 3)};
  system.tick(scene, {100, 0, 0}, 0.1f);
  EXPECT_EQ(scene.active_hdri_probes, (Slots{3, 3}));
  EXPECT_EQ(scene.hdri_probe_blend, 0.0f);
  torvu::Scene untouched = torvu::Scene::make_new();
  // A start value other than 0 tells a blend left alone from one that was reset.
  untouched.hdri_probe_blend = 0.5f;
  HdriProbeSystem{}.tick(untouched, {0, 0, 0}, 0.1f);
  EXPECT_EQ(untouched.hdri_probe_blend, 0.5f);
}

}  // namespace
}  // namespace varlen::client
