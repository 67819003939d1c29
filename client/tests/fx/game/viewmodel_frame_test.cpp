// The first-person weapons drawn on the yard through the client's renderer: the held weapon fills
// the lower right of the view, the off hand's mirrored one the lower left.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "client/fx/viewmodel.hpp"
#include "map/game/map_frame_support.hpp"
#include "tick/game/tick_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "varlen-tools/data_set.hpp"

namespace varlen::client::viewmodel_frame_test {
namespace {

using namespace tick_test;
using game::u32;
using game::usize;
using game::WeaponType;

// Renders the yard twice for each weapon case, with the viewmodels shown and then hidden, and
// measures what share of the pixels in a screen region differs, so the yard itself cancels out.
// Each case builds its own game, puts the camera at a red spawn, replaces the viewmodels, lets
// them settle and only then draws. The camera must not move between the two draws, or the
// background would count as weapon.
constexpr u32 kWidth = 480, kHeight = 270;

// The generated weapons beside the maps and shaders of the tick tests' data.
void write_weapons_once() {
  // The static's initialiser runs once per process, however many tests call this. A failed write
  // is reported through EXPECT_TRUE but still returns true, so it is not tried again.
  static const bool written = [] {
    const tools::DataPart parts[] = {tools::DataPart::Weapons};
    auto done = tools::write_data_set(generated_data() / "data", parts);
    EXPECT_TRUE(done) << (done ? "" : done.error());
    return true;
  }();
  (void)written;
}

// Share of the pixels of a region that differ between two frames.
double changed(const std::vector<game::u8>& a, const std::vector<game::u8>& b, u32 x0, u32 x1, u32 y0, u32 y1) {
  usize differ = 0;
  for (u32 y = y0; y < y1; ++y)
    for (u32 x = x0; x < x1; ++x) {
      // Rows of kWidth pixels, four bytes each: x = 240, y = 135 gives (135 * 480 + 240) * 4 =
      // 260160.
      const usize i = (usize{y} * kWidth + x) * 4;
      // The red, green and blue differences are summed and alpha is left out. A pixel counts from
      // a sum of 25 up, so one that is off by 8 in each channel, 24 in total, still passes as
      // unchanged.
      differ += std::abs(int(a[i]) - int(b[i])) + std::abs(int(a[i + 1]) - int(b[i + 1])) +
                    std::abs(int(a[i + 2]) - int(b[i + 2])) >
                24;
    }
  // The region must not be empty, as its area is the divisor.
  return double(differ) / double((x1 - x0) * (y1 - y0));
}

class ViewmodelFrame : public torvu::test::GlTest {};

TEST_F(ViewmodelFrame, TheHeldWeaponsDrawInTheirCornersOfTheView) {
  write_weapons_once();
  struct Case {
    const char* name;
    WeaponType main;
    bool offhand;
  };
  const Case cases[] = {{"viewmodel_rifle", WeaponType::Rifle, false},
                        {"viewmodel_pistol", WeaponType::Pistol, false},
                        {"viewmodel_dual_pistols", WeaponType::Pistol, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TickGame t(false);
    t.load_map(kYard);
    auto& scenes = t.e.engine.scenes.pool;
    torvu::Scene& scene = scenes.borrow_mut(t.game.scene);
    // At spawn_red_1's eye, looking along its yaw.
    const auto [spawn, yaw] = t.game.map_scene.spawns_red.front();
    scene.graph[t.game.camera].base_mut().local_transform_mut().set_position(spawn + glm::vec3(0.0f, 1.7f, 0.0f));
    scene.graph[t.game.camera].base_mut().local_transform_mut().set_rotation(glm::angleAxis(yaw, glm::vec3(0, 1, 0)));
    const auto& resources = t.e.engine.resource_manager;
    // The map load gave the game's viewmodels its sun; the new ones take it over.
    const glm::vec3 sun_dir = t.game.arms.viewmodel.cached_sun_dir, sun_color = t.game.arms.viewmodel.cached_sun_color;
    // The sun was copied into locals first because this assignment replaces the object it was read
    // from.
    t.game.arms.viewmodel = Viewmodel::create(scene, t.game.camera);
    t.game.arms.viewmodel.cached_sun_dir = sun_dir;
    t.game.arms.viewmodel.cached_sun_color = sun_color;
    t.game.arms.viewmodel.switch_weapon(scene, c.main, resources);
    if (c.offhand) {
      t.game.arms.offhand_viewmodel = Viewmodel::create_mirrored(scene, t.game.camera);
      t.game.arms.offhand_viewmodel.cached_sun_dir = sun_dir;
      t.game.arms.offhand_viewmodel.cached_sun_color = sun_color;
      t.game.arms.offhand_viewmodel.switch_weapon(scene, WeaponType::Pistol, resources);
    }
    // Settled at rest, the draw over.
    for (int i = 0; i < 120; ++i) {
      // 120 steps of 1/60 s are two seconds without movement, at the same yaw as the camera.
      t.game.arms.viewmodel.update_weapon_position_and_recoil(scene, glm::vec3(0.0f), true, false, false, 1.0f / 60.0f,
                                                         yaw, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                         0.0f, 0.0f, 0.0f);
      if (c.offhand)
        t.game.arms.offhand_viewmodel.update_weapon_position_and_recoil(
            scene, glm::vec3(0.0f), true, false, false, 1.0f / 60.0f, yaw, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
            0.0f, 0.0f, 0.0f, 0.0f);
    }
    const auto draw = [&] {
      scene.update(glm::vec2(kWidth, kHeight), 1.0f / 192.0f, {});
      std::string error;
      auto rgba = map_test::render_scenes(server, scenes, kWidth, kHeight, error);
      // 480 * 270 * 4 = 518400 bytes. This is an EXPECT because the ASSERT macros cannot be used
      // in a lambda that returns a value.
      EXPECT_EQ(rgba.size(), usize{kWidth} * kHeight * 4) << error;
      return rgba;
    };
    const auto with = draw();
    // Both viewmodels are hidden in every case, since anything left visible would be in both
    // frames and drop out of the comparison.
    t.game.arms.viewmodel.hide(scene.graph);
    t.game.arms.offhand_viewmodel.hide(scene.graph);
    const auto without = draw();
    // changed() uses one index for both buffers, so frames of different sizes must end the test
    // here.
    ASSERT_EQ(with.size(), without.size());
    EXPECT_NE(map_test::write_png(with, kWidth, kHeight, es() ? std::string(c.name) + "_es" : c.name), "");

    const double right = changed(with, without, kWidth / 2, kWidth, kHeight / 2, kHeight);
    const double left = changed(with, without, 0, kWidth / 2, kHeight / 2, kHeight);
    const double top = changed(with, without, 0, kWidth, 0, kHeight / 3);
    // The lower right quarter has 240 * 135 = 32400 pixels, so more than 2592 of them must change.
    EXPECT_GT(right, 0.08) << "the held weapon in the lower right";
    EXPECT_LT(top, 0.02) << "nothing of the weapon high in the view";
    // With one weapon the limit on the left is relative: if 0.20 of the right quarter changes, the
    // left must stay under 0.10. This leaves room for a weapon that reaches a little over the
    // middle.
    if (c.offhand)
      EXPECT_GT(left, 0.08) << "the off hand's weapon in the lower left";
    else
      EXPECT_LT(left, right / 2) << "one weapon, on the right";
  }
}

}  // namespace
}  // namespace varlen::client::viewmodel_frame_test
