// Sound classes, the live-sound tracker and the playback operations on a real scene graph.
#include "client/audio/sound_playback.hpp"

#include <gtest/gtest.h>

#include "audio_test_support.hpp"
#include "client/audio/audio_gains.hpp"
#include "game/scalars.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::client {
namespace {

using game::f32;

using audio_test::FreshAudioGlobals;
using audio_test::WallScene;
using NodeHandle = torvu::Handle<torvu::Node>;

// Adds a tracker and one short buffer to the wall scene. Tests place sounds either through
// `tracked`, which goes straight to the tracker, or through the playback functions under test.
struct PlaybackScene : WallScene {
  FreshAudioGlobals globals;
  SoundTracker tracker;
  torvu::SoundBufferResource buffer = audio_test::raw_buffer(std::vector<f32>(4410, 0.25f));

  // A sound node at `at`, registered like the playback operations do.
  NodeHandle tracked(SoundClass c, glm::vec3 at) {
    const NodeHandle h = torvu::SoundBuilder(torvu::BaseBuilder().with_local_transform(
                                                 torvu::TransformBuilder().with_local_position(at).build()))
                             .with_buffer(buffer)
                             .build(graph);
    // `register_sound` is given no position, so the new node's place must be up to date in the
    // graph before the tracker looks at distances.
    graph.update_hierarchical_data_for_descendants(graph.root());
    tracker.register_sound(graph, c, h);
    return h;
  }
  // A removed node's handle resolves to nothing, which is how the tests see that a sound was
  // stopped.
  bool live(NodeHandle h) const { return graph.try_get_node(h).has_value(); }
  // The handle must belong to a living sound node, as the result is dereferenced unchecked.
  const torvu::Sound& sound(NodeHandle h) const { return *graph.try_get_as<torvu::Sound>(h); }
  // The one sound node of the graph, if any.
  const torvu::Sound* only_sound() const {
    // Looks at the root's direct children. With several sounds the last one found is returned, so
    // callers use it where at most one can exist.
    const torvu::Sound* found = nullptr;
    for (NodeHandle h : graph.node(graph.root()).base().children())
      if (const auto* s = graph.try_get_as<torvu::Sound>(h)) found = s;
    return found;
  }
};

TEST(SoundTracker, AFullClassStopsItsFarthestSoundAndTiesStopTheLater) {
  {
    PlaybackScene s;
    std::vector<NodeHandle> steps;
    // Distances are 1, 2, 9, 4, 5 and 6 m, which fills the class to its cap of six.
    for (int i = 1; i <= 6; ++i)
      steps.push_back(s.tracked(SoundClass::Footstep, {0, 0, f32(i == 3 ? 9 : i)}));
    // At 20 m the newcomer is the farthest of all, yet it lives: the sound to stop is chosen among
    // those already playing.
    const NodeHandle seventh = s.tracked(SoundClass::Footstep, {0, 0, 20});
    EXPECT_FALSE(s.live(steps[2]));  // 9 m, not the oldest
    EXPECT_TRUE(s.live(steps[0]));
    EXPECT_TRUE(s.live(seventh));
    EXPECT_EQ(s.tracker.tracked.at(SoundClass::Footstep).size(), 6u);
  }
  {
    PlaybackScene s;
    std::vector<NodeHandle> steps;
    // Six sounds on a circle of 5 m, one radian apart, so distance gives no reason to prefer one
    // and the last registered has to go.
    for (int i = 0; i < 6; ++i) {
      const f32 a = static_cast<f32>(i);
      steps.push_back(s.tracked(SoundClass::Footstep, {5 * std::cos(a), 0, 5 * std::sin(a)}));
    }
    s.tracked(SoundClass::Footstep, {1, 0, 0});
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(s.live(steps[i]));
    EXPECT_FALSE(s.live(steps[5]));
  }
}

TEST(SoundTracker, FinishedSoundsMakeRoomAndNewClassesGetAQueue) {
  PlaybackScene s;
  // A class gets its queue with its first sound, not in advance.
  EXPECT_TRUE(s.tracker.tracked.empty());
  std::vector<NodeHandle> shots;
  for (int i = 0; i < 4; ++i) shots.push_back(s.tracked(SoundClass::Reload, {0, 0, f32(i)}));
  // The tracker is not told about these removals. The next registration has to drop the four stale
  // handles itself, or the size below would be more than 1.
  for (NodeHandle h : shots) s.graph.remove_node(h);  // the engine removes play-once nodes that ended
  const NodeHandle next = s.tracked(SoundClass::Reload, {0, 0, 1});
  EXPECT_TRUE(s.live(next));
  EXPECT_EQ(s.tracker.tracked.at(SoundClass::Reload).size(), 1u);
  EXPECT_EQ(s.tracker.tracked.size(), 1u);
  EXPECT_EQ(s.tracker.debug(), "SoundTracker { tracked: {Reload: [" + next.debug() + "]} }");
}

TEST(SoundTracker, TheGlobalCapTakesFromTheLowestPriorityClass) {
  PlaybackScene s;
  std::vector<NodeHandle> ambience;
  // All ambience lies within 15 m but the eighth, at 30 m.
  for (int i = 0; i < 16; ++i)
    ambience.push_back(s.tracked(SoundClass::Ambience, {f32(i == 7 ? 30 : i), 0, 0}));
  for (int i = 0; i < 32; ++i) s.tracked(SoundClass::RemoteGunshot, {0, 0, 100});
  for (int i = 0; i < 16; ++i) s.tracked(SoundClass::EarlyReflection, {0, 0, 100});
  // 16 + 32 + 16 fills the cap shared by all classes.
  EXPECT_EQ(s.tracker.total(), 64u);
  // The class is chosen before the distance: the shots and reflections at 100 m are farther away,
  // but an ambience sound is stopped, the one at 30 m.
  s.tracked(SoundClass::Gunshot, {0, 0, 200});
  EXPECT_EQ(s.tracker.total(), 64u);
  EXPECT_FALSE(s.live(ambience[7]));
  EXPECT_EQ(s.tracker.tracked.at(SoundClass::Ambience).size(), 15u);
  EXPECT_EQ(s.tracker.tracked.at(SoundClass::Gunshot).size(), 1u);
}

TEST(SoundTracker, TwoDimensionalSoundsAllSitAtTheOrigin) {
  PlaybackScene s;
  // Moves the listener 5 m from the origin. Sounds without a position still tie with one another
  // there, so the ninth stops the latest of the eight, not the oldest.
  s.set_listener({3, 0, 4});
  std::vector<NodeHandle> clicks;
  for (int i = 0; i < 8; ++i) clicks.push_back(spawn_2d(s.graph, s.tracker, SoundClass::Ui, s.buffer, 1.0f));
  spawn_2d(s.graph, s.tracker, SoundClass::Ui, s.buffer, 1.0f);
  for (int i = 0; i < 7; ++i) EXPECT_TRUE(s.live(clicks[i]));
  EXPECT_FALSE(s.live(clicks[7]));
}

TEST(SoundPlayback, TwoDimensionalSoundsCarryTheClassMix) {
  PlaybackScene s;
  audio_mix_globals().vol_combat = 0.5f;
  const NodeHandle h = spawn_2d(s.graph, s.tracker, SoundClass::Reload, s.buffer, 4.0f);
  const torvu::Sound& n = s.sound(h);
  // The requested 4.0 does not show in the result: 10^(-8/20) is about 0.398 and the combat volume
  // halves it to 0.199, where a plain product would give 0.796.
  EXPECT_NEAR(n.gain.get(), std::pow(10.0f, -8.0f / 20.0f) * 0.5f, 1e-6f);
  EXPECT_EQ(n.audio_bus.get(), "Gameplay");
  EXPECT_TRUE(n.play_once.get());
  EXPECT_EQ(n.status.get(), torvu::sound::Status::Playing);
  EXPECT_EQ(n.spatial_blend.get(), 0.0f);
  EXPECT_EQ(n.radius.get(), 10.0f);
  // The largest float and the infinite cut-off mean that neither a distance limit nor a low-pass
  // applies to a sound without a position.
  EXPECT_EQ(n.max_distance.get(), std::numeric_limits<f32>::max());
  EXPECT_EQ(n.lowpass_cutoff_hz.get(), std::numeric_limits<f32>::infinity());
  EXPECT_EQ(n.reverb_send.get(), 0.15f);
  EXPECT_EQ(n.pitch.get(), 1.0);
  EXPECT_EQ(n.base.name_str(), "");
}

TEST(SoundPlayback, PositionalSoundsCarryTheClassDistanceModel) {
  PlaybackScene s;
  spawn_3d(s.graph, s.tracker, SoundClass::Gunshot, s.buffer, {2, 1, 3}, 0.5f, 2.0);
  const torvu::Sound* n = s.only_sound();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->gain.get(), 0.5f);
  EXPECT_EQ(n->pitch.get(), 2.0);
  EXPECT_EQ(n->spatial_blend.get(), 1.0f);
  EXPECT_EQ(n->radius.get(), 1.0f);
  EXPECT_EQ(n->max_distance.get(), 400.0f);
  EXPECT_EQ(n->rolloff_factor.get(), 1.5f);
  EXPECT_EQ(n->reverb_send.get(), 1.0f);
  EXPECT_EQ(n->audio_bus.get(), "Gameplay");
  EXPECT_EQ(n->base.local_transform().position().get(), glm::vec3(2, 1, 3));
  // The distance is √(4 + 1 + 9) = 3.74 m, so air alone lowers the cut-off from 22000 to about
  // 19420 Hz.
  EXPECT_NEAR(n->lowpass_cutoff_hz.get(), 22000.0f * std::exp(-std::sqrt(14.0f) / 30.0f), 0.5f);
}

TEST(SoundPlayback, InaudibleSoundsAreNotStarted) {
  struct Case {
    f32 distance, vol_combat;
    bool plays;
  };
  // Distance or low volume alone does not silence a footstep: 400 m at full volume starts, and so
  // does 3 m at 0.03. It takes both, 40 m at 0.03, to drop the sound.
  for (const Case& c :
       {Case{40, 1.0f, true}, Case{400, 1.0f, true}, Case{40, 0.03f, false}, Case{3, 0.03f, true}}) {
    PlaybackScene s;
    audio_mix_globals().vol_combat = c.vol_combat;
    spawn_3d(s.graph, s.tracker, SoundClass::Footstep, s.buffer, {c.distance, 0, 0}, 1.0f, 1.0);
    EXPECT_EQ(s.only_sound() != nullptr, c.plays) << c.distance << " m at " << c.vol_combat;
  }
}

TEST(SoundPlayback, BadValuesStopTheProgram) {
  PlaybackScene s;
  const std::string range = " out of range [0, 4] (negative inverts phase, runaway risks clipping)";
  // Just past either end of the range, to pin the limits at 0 and 4. The expected texts are
  // compared in full, so a changed message shows up here too.
  EXPECT_PANIC(spawn_2d(s.graph, s.tracker, SoundClass::Ui, s.buffer, 4.0001f),
               "audio: spawn_2d.gain = 4.0001" + range);
  EXPECT_PANIC(spawn_2d(s.graph, s.tracker, SoundClass::Ui, s.buffer, -0.0001f),
               "audio: spawn_2d.gain = -0.0001" + range);
  EXPECT_PANIC(
      spawn_3d(s.graph, s.tracker, SoundClass::Gunshot, s.buffer, {}, std::nanf(""), 1.0),
      "audio: spawn_3d.gain = NaN (non-finite f32 reaching audio engine — would poison filter / envelope "
      "state and pin the bus to silence)");
  EXPECT_PANIC(spawn_3d(s.graph, s.tracker, SoundClass::Gunshot, s.buffer, {1, INFINITY, 0}, 1.0f, 1.0),
               "audio: spawn_3d position non-finite: [1.0, inf, 0.0]");
  // A pitch of zero is finite but refused all the same, as it must be positive.
  EXPECT_PANIC(spawn_3d(s.graph, s.tracker, SoundClass::Gunshot, s.buffer, {1, 0, 0}, 1.0f, 0.0),
               "audio: spawn_3d pitch non-finite or non-positive: 0");
  EXPECT_PANIC(
      spawn_3d(s.graph, s.tracker, SoundClass::Ui, s.buffer, {1, 0, 0}, 1.0f, 1.0),
      "audio: spawn_3d with 2D-only class Ui (radius=0, max_distance=0) — use spawn_2d or give the class "
      "a spatial config");
  // None of the refused calls has left a sound node in the graph.
  EXPECT_EQ(s.only_sound(), nullptr);
}

TEST(SoundPlayback, FlybysAreNotMuffledByWallsButShotsAre) {
  PlaybackScene s;
  // A wall 0.2 m thick, halfway between the origin and the sounds at z = 10.
  s.box({-10, -10, 4.9f}, {10, 10, 5.1f});
  s.finish();
  spawn_3d(s.graph, s.tracker, SoundClass::FlybyCrack, s.buffer, {0, 0, 10}, 1.0f, 1.0);
  spawn_3d(s.graph, s.tracker, SoundClass::Gunshot, s.buffer, {0, 0, 10}, 1.0f, 1.0);
  const torvu::Sound& crack = s.sound(s.tracker.tracked.at(SoundClass::FlybyCrack).front());
  const torvu::Sound& shot = s.sound(s.tracker.tracked.at(SoundClass::Gunshot).front());
  // What air does over 10 m: about 15760 Hz. The crack must match it exactly, so no wall loss is
  // mixed in.
  const f32 air = 22000.0f * std::exp(-10.0f / 30.0f);
  EXPECT_FLOAT_EQ(crack.lowpass_cutoff_hz.get(), air);
  // Compared with the plain class mix, since a wall would lower the gain as well as the cut-off.
  EXPECT_FLOAT_EQ(crack.gain.get(), class_mixed_gain(SoundClass::FlybyCrack, 1.0f));
  // One wall: two surfaces crossed, no way around within reach.
  EXPECT_FLOAT_EQ(shot.lowpass_cutoff_hz.get(), 1100.0f);
  EXPECT_FLOAT_EQ(shot.gain.get(), 0.65f);
}

TEST(SoundPlayback, FilesPlayAtTheirLoudnessGain) {
  PlaybackScene s;
  const torvu::ResourceManager resources(std::make_shared<torvu::FsResourceIo>(),
                                         std::make_shared<torvu::TaskPool>(1));
  const NodeHandle h =
      play_2d(s.graph, s.tracker, resources, SoundClass::Gunshot, "data/sounds/weapons/awp1");
  // One path is given without an extension and the other with .ogg. Both find their loudness gain
  // under the bare file name.
  EXPECT_FLOAT_EQ(s.sound(h).gain.get(), audio_gain("awp1"));
  play_3d(s.graph, s.tracker, resources, SoundClass::Gunshot, "data/sounds/weapons/usp1.ogg", {0, 0, 2});
  // The second shot was registered last, so it stands at the back of the class's queue.
  const torvu::Sound& positional = s.sound(s.tracker.tracked.at(SoundClass::Gunshot).back());
  EXPECT_FLOAT_EQ(positional.gain.get(), audio_gain("usp1"));
  EXPECT_EQ(positional.pitch.get(), 1.0);
}

}  // namespace
}  // namespace varlen::client
