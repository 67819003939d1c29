// Ambience markers: the name grammar and its reasons, the checks before anything is built, the
// loops on a real sound context, and the zones' weights at the listener.
#include "client/audio/ambient_sounds.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "audio_test_support.hpp"
#include "client/audio/audio_gains.hpp"
#include "client/audio/bus_tree.hpp"
#include "shipped_map_support.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/sound/sound.hpp"
#include "torvu-test/scratch_folder.hpp"

namespace varlen::client {
namespace {

namespace fs = std::filesystem;
using Level = game::log::Level;
// Follows an ambience marker from its node name to an audible gain. A name is parsed into level,
// easing and stem; load_ambient_sound_system checks the markers, then swaps them for silent
// looping sounds on the Ambient bus; update() moves each zone's gain towards its weight at the
// listener times its base gain. The load tests use MarkerScene, a scene with buses and a scratch
// ambience folder, while the update tests put zones together by hand and need no files.
constexpr std::string_view kAmbientTarget = "client::ambient_sounds";

TEST(AmbientMarkerName, ParsesTheGrammarAndNamesEachFault) {
  struct Case {
    std::string_view name;
    std::string_view reason;  // empty: parses
  };
  // The reasons are compared word for word. The stem is all that follows the easing, underscores
  // included, and text before the tag is allowed, as in "Room.ambience_". A stem must be in the
  // table of known sounds, which also keeps out names with path parts such as "../".
  const Case cases[] = {
      {"ambience_-10_soft_outdoor_wind", ""},
      {"Room.ambience_+0_default_indoor_room", ""},
      {"ambience_-80_instant_forest_birds", ""},
      {"Ambience_-10_soft_outdoor_wind", "missing 'ambience_' tag in 'Ambience_-10_soft_outdoor_wind'"},
      {"ambience_-10_soft", "expected 3+ tokens after 'ambience_' (<db>_<easing>_<stem>), got 2"},
      {"ambience_-10.5_soft_outdoor_wind", "db field '-10.5' is not a signed integer"},
      {"ambience_+_soft_outdoor_wind", "db field '+' is not a signed integer"},
      {"ambience_-_soft_outdoor_wind", "db field '-' is not a signed integer"},
      {"ambience_5_soft_outdoor_wind", "db 5 out of range [-80, 0]"},
      {"ambience_-81_soft_outdoor_wind", "db -81 out of range [-80, 0]"},
      {"ambience_-10_loud_outdoor_wind",
       "unknown easing 'loud' (expected: soft | medium | hard | instant | default)"},
      {"ambience_-10_soft_", "stem '' is not a known sound stem"},
      {"ambience_-10_soft_../../../home/u/x", "stem '../../../home/u/x' is not a known sound stem"},
      {"ambience_-10_soft_Outdoor_Wind", "stem 'Outdoor_Wind' is not a known sound stem"},
      {"ambience_-10_soft_no_such_recording", "stem 'no_such_recording' is not a known sound stem"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_ambient_marker_name(c.name);
    // A name that parses although a reason was due gives an empty string here, which differs from
    // the reason and fails.
    if (c.reason.empty())
      EXPECT_TRUE(parsed.has_value()) << c.name << ": " << (parsed ? "" : parsed.error());
    else
      EXPECT_EQ(parsed ? std::string() : parsed.error(), c.reason) << c.name;
  }
  EXPECT_EQ(*parse_ambient_marker_name("ambience_-10_soft_outdoor_wind"),
            (AmbientMarkerName{-10, Easing::Soft, "outdoor_wind"}));
  // Only a dot followed by digits counts as a copy suffix; other endings and a lone dot stay.
  EXPECT_EQ(strip_copy_suffix("ambience_-10_soft_outdoor_wind.001"), "ambience_-10_soft_outdoor_wind");
  EXPECT_EQ(strip_copy_suffix("ambience_-10_soft_outdoor_wind.beta"), "ambience_-10_soft_outdoor_wind.beta");
  EXPECT_EQ(strip_copy_suffix("x."), "x.");
}

// A scene with the client's buses and marker pivots, and an ambience folder of some recordings.
struct MarkerScene {
  // The resource manager writes its registry where it runs: in the scene's own folder.
  torvu::test::ScratchWorkingFolder folder{"varlen-ambience"};
  audio_test::WallScene s;
  // Members are built in the order they are declared: `folder` must come first, since this path is
  // taken from it and the resource manager below is to start in that folder.
  fs::path dir = folder.path() / "ambience";
  torvu::ResourceManager resources{std::make_shared<torvu::FsResourceIo>(), std::make_shared<torvu::TaskPool>(1)};

  // One byte is enough for each file, as the load looks for the recordings by name and succeeds
  // without valid audio in them. The buses are built here because the loops are sent to "Ambient".
  explicit MarkerScene(std::initializer_list<std::string_view> stems = {"outdoor_wind", "indoor_room", "forest_birds"}) {
    fs::create_directories(dir);
    for (std::string_view stem : stems) std::ofstream(dir / (std::string(stem) + ".ogg")) << "x";
    build_client_bus_tree(s.graph.sound_context.native());
    torvu::sound::register_sound_resources(resources);
  }

  // The half extents are stored as the node's local scale. Without a parent the pivot stays where
  // build() puts it.
  torvu::Handle<torvu::Node> marker(std::string_view name, glm::vec3 at, glm::vec3 half,
                                    torvu::Handle<torvu::Node> parent = {}) {
    const auto h = torvu::PivotBuilder(torvu::BaseBuilder().with_name(name).with_local_transform(
                                           torvu::TransformBuilder().with_local_position(at).with_local_scale(half).build()))
                       .build(s.graph);
    if (parent.is_some()) (void)s.graph.link_nodes(h, parent);
    return h;
  }
  std::expected<AmbientSoundSystem, game::MapError> load() { return load_ambient_sound_system(s.graph, resources, dir); }
  game::usize nodes() const { return s.graph.pool().alive_count(); }
};

TEST(AmbientLoad, AFaultAnywhereStopsTheLoadBeforeAnyLoopIsBuilt) {
  struct Case {
    std::vector<std::string> names;
    std::string error;
  };
  // Faults of the name's form end with this hint; a second default and a missing recording do not.
  const std::string expected_form =
      " (expected ambience_<db>_<easing>_<stem>, e.g. ambience_-10_soft_outdoor_wind)";
  // In the first case a valid marker precedes the faulty one, so a load that built while it
  // checked would leave a loop behind. In the third, "harbor" is a known stem without a file in
  // the folder: the message drops the ".002" and lists the stems that are there in sorted order.
  const Case cases[] = {
      {{"ambience_-10_soft_outdoor_wind", "ambience_5_soft_indoor_room"},
       "FATAL: ambient marker 'ambience_5_soft_indoor_room': db 5 out of range [-80, 0]" + expected_form},
      {{"ambience_-10_default_outdoor_wind", "ambience_-10_default_indoor_room"},
       "FATAL: more than one `default` ambient marker found; only one map-wide default is allowed per map"},
      {{"ambience_-10_soft_harbor.002"},
       "FATAL: ambient marker 'ambience_-10_soft_harbor' references missing file 'data/sounds/ambience/harbor.ogg' "
       "(every ambience_* marker must resolve to an existing .ogg). available stems: forest_birds, indoor_room, "
       "outdoor_wind"},
      {{"ambience_-10_soft_../../../home/u/x"},
       "FATAL: ambient marker 'ambience_-10_soft_../../../home/u/x': stem '../../../home/u/x' is not a known sound "
       "stem" + expected_form},
  };
  for (const Case& c : cases) {
    MarkerScene m;
    for (const std::string& name : c.names) m.marker(name, {0, 0, 0}, {1, 1, 1});
    // Counted after the markers are placed, so an unchanged count shows that the failed load left
    // them in the scene.
    const game::usize before = m.nodes();
    const auto loaded = m.load();
    ASSERT_FALSE(loaded.has_value()) << c.error;
    EXPECT_EQ(loaded.error().message, c.error);
    EXPECT_EQ(m.nodes(), before) << "nothing built, nothing removed";
  }
  // An empty folder gets wording of its own in place of an empty list of stems.
  MarkerScene none({});
  none.marker("ambience_-10_soft_harbor", {0, 0, 0}, {1, 1, 1});
  EXPECT_NE(none.load().error().message.find("(no .ogg files found in data/sounds/ambience/)"), std::string::npos);

  // A map may hold 64 markers; one more is a content error, not 65 loops.
  MarkerScene many;
  for (int i = 0; i < 65; ++i) many.marker("ambience_-10_soft_outdoor_wind." + std::to_string(i), {0, 0, 0}, {1, 1, 1});
  EXPECT_EQ(many.load().error().message, "FATAL: 65 ambient markers in map; at most 64 are allowed");
}

TEST(AmbientLoad, MarkersBecomeLoopsOnTheAmbientBusAndGo) {
  audio_test::FreshAudioGlobals globals;
  game::log::CaptureSink log;
  MarkerScene m;
  const auto outer = m.marker("ambience_-10_default_outdoor_wind.001", {0, 0, 0}, {40, 10, 30});
  // A marker inside another's subtree goes with the outer one.
  m.marker("ambience_-18_medium_indoor_room", {0, 1, 0}, {6, 2, 6}, outer);
  const game::usize before = m.nodes();
  auto loaded = m.load();
  ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
  ASSERT_EQ(loaded->zones.size(), 2u);
  EXPECT_EQ(m.nodes(), before) << "two markers gone, two loops built";
  // Loops start at gain 0, so nothing is heard until update() raises them, and they have no
  // spatial blend, so the zone's weight alone sets the loudness by position.
  for (const AmbientZone& zone : loaded->zones) {
    const auto* sound = m.s.graph.try_get_as<torvu::Sound>(zone.sound);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(m.s.graph[zone.sound].name(), "ambient_" + zone.stem);
    EXPECT_EQ(sound->audio_bus.get(), "Ambient");
    EXPECT_TRUE(sound->looping.get());
    EXPECT_FALSE(sound->play_once.get());
    EXPECT_EQ(sound->spatial_blend.get(), 0.0f);
    EXPECT_EQ(sound->gain.get(), 0.0f);
    EXPECT_EQ(zone.gain, 0.0f);
  }
  // The test does not rely on the order of the zones and picks this one by stem.
  const AmbientZone& wind = loaded->zones[0].stem == "outdoor_wind" ? loaded->zones[0] : loaded->zones[1];
  EXPECT_EQ(wind.name, "ambience_-10_default_outdoor_wind");
  EXPECT_EQ(wind.easing, Easing::Default);
  // The base gain lifts the recording's peak to the marker's level: 10^((target - peak) / 20),
  // held within 0 to 4. For a target of -10, a peak of -16 gives about 2.0, while a peak of -30
  // would ask for 10 and gets 4.
  EXPECT_FLOAT_EQ(wind.base_gain,
                  std::clamp(std::pow(10.0f, (-10.0f - audio_peak_dbfs("outdoor_wind")) / 20.0f), 0.0f, 4.0f));
  EXPECT_TRUE(log.contains("AMBIENT: loaded 'ambience_-10_default_outdoor_wind' → stem='outdoor_wind' easing=Default "
                           "target_peak_dbfs=-10 gain="));
  loaded->remove_loops(m.s.graph);
  EXPECT_EQ(m.nodes(), before - 2);
  loaded->remove_loops(m.s.graph);  // stale handles are skipped

  // A map without markers loads successfully, with no zones and a single info line.
  MarkerScene empty;
  game::log::CaptureSink quiet;
  EXPECT_TRUE(empty.load()->zones.empty());
  EXPECT_EQ(quiet.messages(Level::Info, kAmbientTarget), std::vector<std::string>{"AMBIENT: no ambience_* markers in map"});
}

// A cube of half side `radius` around the centre. A base gain of 1 makes the settled gain equal to
// the zone's weight, and the sound handle stays empty unless a test sets it. The name is copied
// before the stem is moved from.
AmbientZone zone(Easing easing, glm::vec3 centre, f32 radius, std::string stem) {
  AmbientZone z;
  z.name = stem;
  z.stem = std::move(stem);
  z.zone_min = centre - glm::vec3(radius);
  z.zone_max = centre + glm::vec3(radius);
  z.base_gain = 1.0f;
  z.easing = easing;
  return z;
}

TEST(AmbientUpdate, ZonesWeighTheListenerAndTheDefaultFillsIn) {
  torvu::Graph graph;
  struct Case {
    glm::vec3 listener;
    f32 medium, hard, fallback;
  };
  // A Medium zone of radius 10 at the origin and a Hard one of radius 10 at x = 10.
  const Case cases[] = {
      {{0, 0, 0}, 1.0f, 0.0f, 0.0f},
      {{4, 0, 0}, 0.6f, 0.16f, 0.4f},  // the weights are not normalised
      {{50, 0, 0}, 0.0f, 0.0f, 1.0f},
  };
  // In the second row the listener is 4 from the Medium centre, so 1 - 4/10 = 0.6, and 6 from the
  // Hard one, where 0.4 squared gives 0.16. The default zone fills what the strongest leaves, 1 -
  // 0.6 = 0.4, not what their sum leaves.
  for (const Case& c : cases) {
    AmbientSoundSystem system;
    system.zones = {zone(Easing::Medium, {0, 0, 0}, 10, "a"), zone(Easing::Hard, {10, 0, 0}, 10, "b"),
                    zone(Easing::Default, {0, 0, 0}, 100, "c")};
    system.update(graph, c.listener, 100.0f);  // long enough to arrive
    EXPECT_NEAR(system.zones[0].gain, c.medium, 1e-5f);
    EXPECT_NEAR(system.zones[1].gain, c.hard, 1e-5f);
    EXPECT_NEAR(system.zones[2].gain, c.fallback, 1e-5f);
  }
  EXPECT_FLOAT_EQ(zone_weight(Easing::Soft, 0.5f), 0.5f);
  // Instant is a step: the slightest presence inside the zone counts in full, and exactly 0 counts
  // as outside.
  EXPECT_FLOAT_EQ(zone_weight(Easing::Instant, 0.01f), 1.0f);
  EXPECT_FLOAT_EQ(zone_weight(Easing::Instant, 0.0f), 0.0f);
}

TEST(AmbientUpdate, GainsGlideWithAHalfLifeAndLogEachTwentiethStep) {
  audio_test::WallScene s;
  const auto loop = torvu::SoundBuilder(torvu::BaseBuilder()).with_looping(true).build(s.graph);
  AmbientSoundSystem system;
  system.zones = {zone(Easing::Instant, {0, 0, 0}, 10, "a")};
  system.zones[0].sound = loop;
  system.zones[0].base_gain = 0.8f;
  game::log::CaptureSink log;
  // The listener is at the centre, so the target is 1 * 0.8. The half-life is 0.2 s, which takes
  // the gain from 0 to 0.4 and logs one line, though several steps of 0.05 were passed.
  system.update(s.graph, {0, 0, 0}, 0.2f);
  EXPECT_FLOAT_EQ(system.zones[0].gain, 0.4f) << "half the way in 0.2 s";
  EXPECT_FLOAT_EQ(s.graph.try_get_as<torvu::Sound>(loop)->gain.get(), 0.4f);
  system.update(s.graph, {0, 0, 0}, 0.001f);  // 0.4014: the same step of 0.05
  EXPECT_EQ(log.messages(Level::Info, kAmbientTarget), std::vector<std::string>{"AMBIENT: 'a' gain=0.400 target=0.800"});
  // A removed loop is skipped.
  s.graph.remove_node(loop);
  // With its node gone the zone still glides: from about 0.401 it covers half the distance to 0.8
  // and reaches about 0.601.
  const f32 before = system.zones[0].gain;
  system.update(s.graph, {0, 0, 0}, 0.2f);
  EXPECT_FLOAT_EQ(system.zones[0].gain, before + (0.8f - before) * 0.5f);
}

}  // namespace
}  // namespace varlen::client
