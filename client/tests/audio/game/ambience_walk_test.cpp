// End to end: the generated yard loaded by the scene loader into a scene whose sound context the
// sound engine mixes, its ambience markers turned into loops by the map-load stage, and a listener
// walking from the open yard through mid's west door into the hall over ten simulated seconds.
#include <gtest/gtest.h>

#include "audio/map_ambience_support.hpp"
#include "client/audio/game/ambient_load.hpp"
#include "game/scene_loader.hpp"
#include "mix_support.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-sound/context.hpp"
#include "torvu-sound/engine.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/map_description.hpp"

namespace varlen::client::mix_test {
namespace {

TEST(AmbienceWalk, TheOutdoorBedGivesWayToTheHallsAndTheRoomsTailChanges) {
  MixGame m;
  audio_test::add_map_ambience(m.workspace.path() / "data");
  std::filesystem::create_directories("data/maps/yard");
  ASSERT_TRUE(tools::write_map_glb_file(tools::default_map(), "data/maps/yard/map.glb").has_value());
  torvu::register_model_resources(m.resources);
  m.resources.update_or_load_registry();
  auto loaded = game::load_map_into(m.scene, m.resources, "data/maps/yard/map.glb");
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
  m.game.map_scene.surface_colliders = {loaded->collider_materials.begin(), loaded->collider_materials.end()};
  ASSERT_TRUE(load_ambient_sounds(m.game.audio, m.scene, m.resources).has_value());
  ASSERT_TRUE(m.game.audio.ambient_sounds.has_value());
  ASSERT_EQ(m.game.audio.ambient_sounds->zones.size(), 3u);
  const auto zone = [&](std::string_view stem) -> const AmbientZone& {
    for (const AmbientZone& z : m.game.audio.ambient_sounds->zones)
      if (z.stem == stem) return z;
    ADD_FAILURE() << stem;
    return m.game.audio.ambient_sounds->zones.front();
  };
  snd::SoundEngine engine = snd::SoundEngine::without_device();
  engine.state()->add_context(m.scene.graph.sound_context.native());
  std::vector<snd::Frame> block(735);

  // 10 s at 60 frames: six seconds from (-16, 1.7, 0) to the hall's centre, then standing.
  f32 outside_decay = 0.0f, max_outdoor = 0.0f;
  for (int frame = 0; frame < 600; ++frame) {
    const f32 t = std::min(static_cast<f32>(frame) / 360.0f, 1.0f);
    m.scene.graph.sound_context.native().state()->listener.position = {-16.0f * (1.0f - t), 1.7f, 0.0f};
    m.frame();
    m.scene.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
    engine.state()->render(block);
    if (frame == 60) outside_decay = m.game.audio.room_estimator.current.decay_time;
    max_outdoor = std::max(max_outdoor, zone("outdoor_wind").gain);
  }
  const AmbientZone& outdoor = zone("outdoor_wind");
  const AmbientZone& indoor = zone("indoor_room");
  EXPECT_NEAR(max_outdoor, outdoor.base_gain, 0.01f * outdoor.base_gain) << "the default filled the yard";
  EXPECT_LT(outdoor.gain, 0.01f * outdoor.base_gain) << "and gave way inside";
  EXPECT_NEAR(indoor.gain, indoor.base_gain, 0.01f * indoor.base_gain);
  EXPECT_EQ(zone("forest_birds").gain, 0.0f);
  EXPECT_EQ(m.sound(indoor.sound)->gain.get(), indoor.gain);
  EXPECT_EQ(m.scene.graph[indoor.sound].name(), "ambient_indoor_room");
  // Each twentieth of the indoor bed's gain was logged on its way in.
  const auto lines = m.log.messages(Level::Info, "client::ambient_sounds");
  const auto steps = std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
    return l.starts_with("AMBIENT: 'ambience_-18_medium_indoor_room' gain=");
  });
  EXPECT_GE(steps, static_cast<long>(std::round(indoor.base_gain * 20)) - 1);
  const f32 inside_decay = m.game.audio.room_estimator.current.decay_time;
  // The yard's far walls give a long tail; the hall's near ones a short one.
  EXPECT_GT(outside_decay, 1.0f);
  EXPECT_LT(inside_decay, 0.5f * outside_decay);
  for (const snd::Frame& f : block) ASSERT_TRUE(std::isfinite(f.left) && std::isfinite(f.right));
}

}  // namespace
}  // namespace varlen::client::mix_test
