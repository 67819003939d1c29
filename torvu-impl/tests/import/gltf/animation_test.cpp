/*
 * Builds small glTF documents in memory, runs them through the animation import and compares the
 * resulting tracks, curves and keys with values worked out by hand. DocBuilder first gathers float
 * data and accessor entries; its build step then writes the JSON and returns the parsed document
 * with its buffer. Accessors have to be added before build runs, since it reads the lists and the
 * buffer length at that moment. The import also takes a list of scene handles, indexed by glTF
 * node, which ties a channel to a node of the graph. Results are unpacked with tracks_of and
 * points.
 */
#include "torvu-impl/import/gltf/animation.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gltf_test_support.hpp"
#include "scene/scene_test_support.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"

namespace gltf_animation_test {

using namespace torvu;
using gltf_test::ByteWriter;
using torvu::gltf::BufferData;
using torvu::gltf::Document;
using SceneHandle = Handle<torvu::Node>;

// A document whose float data lives in one buffer, one view per accessor.
struct DocBuilder {
  // Shared by all accessors; its current size is the byte offset of the next view.
  ByteWriter bin;
  // Grows in step with accessors, one entry each per floats call, so an accessor and its view have
  // the same index.
  std::vector<std::string> views;
  std::vector<std::string> accessors;

  // The values hold whole elements one after another, so their number must be a multiple of
  // components: nine floats as VEC3 give 9 / 3 = 3 elements and a view of 9 * 4 = 36 bytes. The
  // extra text is pasted in after the type and has to bring its own leading comma.
  usize floats(const std::vector<f32>& values, std::string_view type, usize components,
               std::string extra = "") {
    // Taken before the values are appended, so the view starts at the first of them.
    const usize offset = bin.bytes.size();
    for (const f32 v : values) bin.put<f32>({v});
    views.push_back(
        fmt::format(R"({{"buffer": 0, "byteOffset": {}, "byteLength": {}}})", offset, values.size() * 4));
    // 5126 is glTF's code for 32-bit floats. Doubled braces in the format string come out as
    // single JSON braces.
    accessors.push_back(
        fmt::format(R"({{"bufferView": {}, "componentType": 5126, "count": {}, "type": "{}"{}}})",
                    views.size() - 1, values.size() / components, type, extra));
    return accessors.size() - 1;
  }
  // Key times with their "max" (the last time unless given).
  usize times(const std::vector<f32>& t, std::optional<f32> max = std::nullopt) {
    // The list must not be empty, because its front and back are read. times({0, 1, 2}, 2.5f)
    // declares 2.5 while the stored keys end at 2, which lets a test tell the declared length from
    // the last key.
    return floats(t, "SCALAR", 1,
                  fmt::format(R"(, "min": [{}], "max": [{}])", t.front(), max ? *max : t.back()));
  }
  // For morph weights the element count is keys times targets: two keys of three weights count 6.
  usize scalars(const std::vector<f32>& v) { return floats(v, "SCALAR", 1); }
  usize vec3s(const std::vector<f32>& v) { return floats(v, "VEC3", 3); }
  usize vec4s(const std::vector<f32>& v) { return floats(v, "VEC4", 4); }

  // The three texts are pasted in as the contents of JSON arrays, without the outer brackets. They
  // are arguments and not format strings, so "{}, {}" arrives as two empty objects.
  std::pair<Document, BufferData> build(std::string_view nodes, std::string_view meshes,
                                        std::string_view animations) {
    const auto join = [](const std::vector<std::string>& items) {
      return fmt::format("{}", fmt::join(items, ", "));
    };
    // The buffer entry carries no URI; its bytes travel beside the document, in the BufferData
    // that is returned with it.
    const std::string json = fmt::format(
        R"({{"asset": {{"version": "2.0"}}, "buffers": [{{"byteLength": {}}}], "bufferViews": [{}],
             "accessors": [{}], "nodes": [{}], "meshes": [{}], "animations": [{}]}})",
        bin.bytes.size(), join(views), join(accessors), nodes, meshes, animations);
    auto document = gltf::read_gltf_json(json);
    // A parse failure marks the test as failed and prints the JSON but does not end it; the caller
    // goes on with an empty document.
    EXPECT_TRUE(document) << document.error().to_string() << "\n" << json;
    return {document ? std::move(*document) : Document{}, BufferData{bin.bytes}};
  }
};

// The sampler index counts within the channel's own animation, so it starts at 0 again for each
// animation.
std::string channel(usize sampler, usize node, std::string_view path) {
  return fmt::format(R"({{"sampler": {}, "target": {{"node": {}, "path": "{}"}}}})", sampler, node, path);
}
// Input and output are accessor indices from DocBuilder. The calls that make them may be nested as
// arguments in either order of evaluation, because each returns the index of its own accessor.
std::string sampler(usize input, usize output, std::string_view interpolation) {
  return fmt::format(R"({{"input": {}, "output": {}, "interpolation": "{}"}})", input, output, interpolation);
}

// A track of an imported animation with its target.
struct Found {
  Track track;
  SceneHandle target;
};

// A track does not name its node; the target is kept in the animation's bindings and looked up by
// track id. The order of the tracks is kept, and the tests index by it.
std::vector<Found> tracks_of(const NodeAnimation& animation) {
  std::vector<Found> out;
  for (const Track& track : animation.tracks_data.data_ref()->tracks) {
    out.push_back({track, animation.track_bindings.at(track.id).target});
  }
  return out;
}

// (location, value) of every key of a curve.
std::vector<std::pair<f32, f32>> points(const Curve& curve) {
  // Leaving out ids and key kinds lets a whole curve be compared with one literal list.
  std::vector<std::pair<f32, f32>> out;
  for (const CurveKey& key : curve.keys()) out.emplace_back(key.location, key.value);
  return out;
}

// The position becomes the node's rest position, the one a translation track is measured against
// when the import drops tracks that move nothing.
SceneHandle add_pivot_at(Graph& graph, glm::vec3 position) {
  TransformBuilder transform;
  transform.with_local_position(position);
  return graph.add_node(Node(Pivot(BaseBuilder().with_local_transform(transform.build()).build_base())));
}

// Four channels give six tracks: one each for the bone's translation, rotation and scale, and one
// per morph target for the face's weights. The second animation covers the weights again with
// cubic keys.
TEST(GltfAnimation, ChannelsBecomeTracksOnTheSceneNodes) {
  DocBuilder d;
  const usize t3 = d.times({0, 1, 2}, 2.5f);
  const usize t2 = d.times({0, 1});
  // x and y on straight lines, z constant.
  const usize moves = d.vec3s({0, 0, 7, 1, 5, 7, 2, 10, 7});
  // Quaternions are stored as x, y, z, w. The second key is a quarter turn about Y, where the sine
  // and cosine of the half angle, 45 degrees, are both 0.7071068.
  const usize turns = d.vec4s({0, 0, 0, 1, 0, 0.7071068f, 0, 0.7071068f});
  // Cubic scale: in-tangent, value, out-tangent per key.
  const usize grows = d.vec3s({0, 0, 0, 1, 1, 1, 3, 4, 5, -2, -2, -2, 2, 2, 2, 0, 0, 0});
  // Two keys of three morph weights.
  const usize weights = d.scalars({0.5f, 0.1f, 0.25f, 1.0f, 0.2f, 0.0f});
  // Cubic morph weights: three in-tangents, three values, three out-tangents per key.
  const usize cubic_weights = d.scalars(
      {0.1f, 0.2f, 0.3f, 0.0f, 0.5f, 0.0f, 0.4f, 0.6f, 0.7f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0, 0, 0});
  // One vertex is enough: the mesh and its three morph targets all point at this accessor, and
  // only the number of targets matters here.
  const usize position = d.vec3s({0, 0, 0});
  auto [document, buffers] =
      d.build(R"({"name": "bone"}, {"name": "face", "mesh": 0})",
              fmt::format(R"({{"primitives": [{{"attributes": {{"POSITION": {0}}},
                       "targets": [{{"POSITION": {0}}}, {{"POSITION": {0}}}, {{"POSITION": {0}}}]}}]}})",
                          position),
              fmt::format(R"({{"name": "Walk", "channels": [{}, {}, {}, {}],
                      "samplers": [{}, {}, {}, {}]}},
                     {{"name": "Blink", "channels": [{}], "samplers": [{}]}})",
                          channel(0, 0, "translation"), channel(1, 0, "rotation"), channel(2, 0, "scale"),
                          channel(3, 1, "weights"), sampler(t3, moves, "LINEAR"), sampler(t2, turns, "STEP"),
                          sampler(t2, grows, "CUBICSPLINE"), sampler(t2, weights, "LINEAR"),
                          channel(0, 1, "weights"), sampler(t2, cubic_weights, "CUBICSPLINE")));

  Graph graph;
  const SceneHandle bone = add_pivot_at(graph, {0, 0, 0});
  const SceneHandle face = MeshBuilder(BaseBuilder().with_name("face"))
                               .with_blend_shapes({{0, "a"}, {0, "b"}, {0, "c"}})
                               .build(graph);
  // The position in this list is the glTF node index, so the order must match the nodes in the
  // JSON: bone is 0, face is 1.
  const std::vector<SceneHandle> handles{bone, face};

  const auto animations = gltf::import_animations(document, handles, graph, buffers);
  ASSERT_EQ(animations.size(), 2u);
  const NodeAnimation& walk = animations[0];
  EXPECT_EQ(walk.name.as_str(), "Walk");
  // The declared maximum, not the last key.
  EXPECT_EQ(walk.time_slice, (Range<f32>{0.0f, 2.5f}));
  EXPECT_TRUE(walk.looped);
  EXPECT_TRUE(walk.enabled);

  const auto tracks = tracks_of(walk);
  ASSERT_EQ(tracks.size(), 6u);
  const Found& move = tracks[0];
  EXPECT_EQ(move.target, bone);
  EXPECT_EQ(move.track.binding, ValueBinding::position());
  EXPECT_EQ(move.track.frames.kind, TrackValueKind::Vector3);
  // The middle key (1, 1) lies on the line from (0, 0) to (2, 2), so leaving it out changes
  // nothing.
  EXPECT_EQ(points(move.track.frames.curves[0]), (std::vector<std::pair<f32, f32>>{{0, 0}, {2, 2}}));
  EXPECT_EQ(points(move.track.frames.curves[1]), (std::vector<std::pair<f32, f32>>{{0, 0}, {2, 10}}));
  // A component that holds 7 throughout is reduced to its first key.
  EXPECT_EQ(points(move.track.frames.curves[2]), (std::vector<std::pair<f32, f32>>{{0, 7}}));
  EXPECT_EQ(move.track.frames.curves[0].keys()[0].kind, CurveKeyKind::linear());

  const Found& turn = tracks[1];
  EXPECT_EQ(turn.track.binding, ValueBinding::rotation());
  EXPECT_EQ(turn.track.frames.kind, TrackValueKind::UnitQuaternion);
  // One curve per stored component: 1 is y and 3 is w. The count is asserted because both are
  // indexed below.
  ASSERT_EQ(turn.track.frames.curves.size(), 4u);
  EXPECT_EQ(points(turn.track.frames.curves[1]), (std::vector<std::pair<f32, f32>>{{0, 0}, {1, 0.7071068f}}));
  EXPECT_EQ(points(turn.track.frames.curves[3]), (std::vector<std::pair<f32, f32>>{{0, 1}, {1, 0.7071068f}}));
  EXPECT_EQ(turn.track.frames.curves[1].keys()[0].kind, CurveKeyKind::constant());

  // Tangents in the curves' measure: slope times span over the span's value difference.
  const Found& grow = tracks[2];
  EXPECT_EQ(grow.track.binding, ValueBinding::scale());
  const auto scale_y = grow.track.frames.curves[1].keys();
  ASSERT_EQ(scale_y.size(), 2u);
  EXPECT_EQ(scale_y[0].value, 1.0f);
  // Key 0 leaves with slope 4 over a span of 1 s while y goes from 1 to 2, so 4 * 1 / (2 - 1) = 4.
  // The slope -2 arriving at key 1 gives -2 in the same way.
  EXPECT_EQ(scale_y[0].kind, CurveKeyKind::cubic(0.0f, 4.0f));
  EXPECT_EQ(scale_y[1].value, 2.0f);
  EXPECT_EQ(scale_y[1].kind, CurveKeyKind::cubic(-2.0f, 0.0f));

  // One track per morph target, weights in percent.
  const f32 expected_weights[3][2] = {{50, 100}, {10, 20}, {25, 0}};
  for (usize i = 0; i < 3; ++i) {
    // The bone's tracks take places 0 to 2. The file stores the weights key by key, so target 0
    // reads 0.5 and 1.0, target 1 reads 0.1 and 0.2, and target 2 reads 0.25 and 0.
    const Found& w = tracks[3 + i];
    EXPECT_EQ(w.target, face);
    EXPECT_EQ(w.track.binding,
              ValueBinding::property(fmt::format("blend_shapes[{}].weight", i), ValueType::F32));
    EXPECT_EQ(w.track.frames.kind, TrackValueKind::Real);
    const auto keys = w.track.frames.curves[0].keys();
    ASSERT_EQ(keys.size(), 2u) << i;
    EXPECT_FLOAT_EQ(keys[0].value, expected_weights[i][0]);
    EXPECT_FLOAT_EQ(keys[1].value, expected_weights[i][1]);
  }

  // Cubic weights: the i-th of each group of three, tangents scaled like the values.
  const auto blink = tracks_of(animations[1]);
  ASSERT_EQ(blink.size(), 3u);
  // The middle target has value 0.5 with leaving slope 0.6 at key 0, and value 1.0 at key 1.
  const auto b = blink[1].track.frames.curves[0].keys();
  ASSERT_EQ(b.size(), 2u);
  EXPECT_FLOAT_EQ(b[0].value, 50.0f);
  // The file does give a slope of 0.2 here, but no span ends at the first key, so it is not
  // carried over.
  EXPECT_FLOAT_EQ(b[0].kind.left_tangent(), 0.0f);  // nothing arrives at the first key
  // The slope 0.6 is 60 percent per second; over 1 s and a rise from 50 to 100 it becomes 1.2.
  EXPECT_FLOAT_EQ(b[0].kind.right_tangent(), 60.0f * 1.0f / 50.0f);
  EXPECT_FLOAT_EQ(b[1].value, 100.0f);

  // Every key, curve and track has an id of its own.
  EXPECT_NE(move.track.id, turn.track.id);
  EXPECT_NE(move.track.frames.curves[0].id(), move.track.frames.curves[1].id());
  EXPECT_NE(move.track.frames.curves[0].keys()[0].id, move.track.frames.curves[0].keys()[1].id);
}

// glTF tangents are slopes per second; the curves scale tangents by the span's value difference.
// A cubic key pair must sample to the Hermite values computed by hand, also across a span whose
// two values are equal.
TEST(GltfAnimation, CubicSplinesSampleWithTheFilesShape) {
  DocBuilder d;
  // The span is 2 s and not 1 s, so a conversion that forgot to multiply by the span would give
  // other values.
  const usize times = d.times({0, 2});
  // Per key: in-tangent, value, out-tangent. x: 0 → 1, slopes 3 and −1; y: 0 → 0, leaving at 4.
  const usize moves = d.vec3s({0, 0, 0, 0, 0, 0, 3, 4, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0});
  auto [document, buffers] =
      d.build(R"({"name": "bone"})", "",
              fmt::format(R"({{"name": "Sway", "channels": [{}], "samplers": [{}]}})", channel(0, 0, "translation"),
                          sampler(times, moves, "CUBICSPLINE")));
  Graph graph;
  // One handle for the one node. The position at rest is zero, and the track leaves it, so it is
  // not dropped.
  const std::vector<SceneHandle> handles{add_pivot_at(graph, {0, 0, 0})};
  const auto animations = gltf::import_animations(document, handles, graph, buffers);
  ASSERT_EQ(animations.size(), 1u);
  const auto tracks = tracks_of(animations[0]);
  ASSERT_EQ(tracks.size(), 1u);
  const TrackDataContainer& frames = tracks[0].track.frames;
  // Hermite over Δt = 2: p(s) = h00·v0 + h10·2·b0 + h01·v1 + h11·2·a1.
  const struct {
    f32 time;
    f32 x;
    f32 y;
  } expected[] = {{0.0f, 0.0f, 0.0f}, {0.5f, 1.09375f, 1.125f}, {1.0f, 1.5f, 1.0f}, {2.0f, 1.0f, 0.0f}};
  // At 0.5 s, s is 0.25, with h10 = 0.140625, h01 = 0.15625 and h11 = -0.046875. So x = 0.140625 *
  // 6 + 0.15625 + 0.046875 * 2 = 1.09375, and y = 0.140625 * 8 = 1.125.
  for (const auto& e : expected) {
    // std::get throws unless the sampled value is a vec3, so a track of another kind fails here.
    const glm::vec3 v = std::get<glm::vec3>(*frames.fetch(e.time));
    EXPECT_NEAR(v.x, e.x, 1e-5) << e.time;
    // The values of y are equal at both ends, so slope times span over the difference would be 4 *
    // 2 / 0. The curve must still rise to 1.125 and come back to 0.
    EXPECT_NEAR(v.y, e.y, 1e-5) << e.time;
    // Exact, because the values and slopes of z are all 0.
    EXPECT_EQ(v.z, 0.0f) << e.time;
  }
}

// Each case puts a broken animation between two copies of a good one. That shows that the failure
// neither ends the import nor changes the numbering of what follows.
TEST(GltfAnimation, FailedAnimationIsLoggedAndLeftOut) {
  struct Case {
    const char* what;
    // Decides whether the broken animation gets a name, and with it which text the log has to
    // carry.
    bool named;
    // Builds the broken animation's channel and sampler; gives (channels, samplers).
    std::function<std::pair<std::string, std::string>(DocBuilder&)> broken;
  };
  const Case cases[] = {
      {"node without a scene node", true,
       [](DocBuilder& d) {
         // The document has two nodes but the handle list has one entry, so node 1 exists in the
         // file without a counterpart in the scene.
         return std::pair{channel(0, 1, "translation"), sampler(d.times({0}), d.vec3s({1, 1, 1}), "LINEAR")};
       }},
      {"output of another shape", false,
       [](DocBuilder& d) {
         // Four components per key, where a translation takes three.
         return std::pair{channel(0, 0, "translation"),
                          sampler(d.times({0}), d.vec4s({1, 1, 1, 1}), "LINEAR")};
       }},
      {"two keys at one time", true,
       [](DocBuilder& d) {
         // The second and third key share the time 1 but have the values 2 and 3, so the curve
         // would have two values there.
         return std::pair{channel(0, 0, "scale"),
                          sampler(d.times({0, 1, 1}), d.vec3s({1, 1, 1, 2, 2, 2, 3, 3, 3}), "LINEAR")};
       }},
      {"value not a number", true,
       [](DocBuilder& d) {
         // The NaN travels in the binary data. As vec4s writes no "min" or "max", it does not
         // reach the JSON text, which has no way to write it.
         const f32 nan = std::numeric_limits<f32>::quiet_NaN();
         return std::pair{channel(0, 0, "rotation"), sampler(d.times({0}), d.vec4s({0, nan, 0, 1}), "STEP")};
       }},
      {"too many keys", false,
       [](DocBuilder& d) {
         // One key more than the limit, at the times 0, 1, 2 and so on.
         std::vector<f32> t(gltf::kMaxAnimationKeys + 1);
         for (usize i = 0; i < t.size(); ++i) t[i] = static_cast<f32>(i);
         return std::pair{channel(0, 0, "translation"), sampler(d.times(t), d.vec3s({1, 1, 1}), "LINEAR")};
       }},
  };
  for (const Case& c : cases) {
    DocBuilder d;
    // Without a name the import has to make one from the index. As x runs from 0 to 1, the track
    // is not dropped for staying at rest.
    const std::string good =
        fmt::format(R"({{"channels": [{}], "samplers": [{}]}})", channel(0, 0, "translation"),
                    sampler(d.times({0, 1}), d.vec3s({0, 0, 0, 1, 0, 0}), "LINEAR"));
    const auto [broken_channel, broken_sampler] = c.broken(d);
    const std::string broken =
        fmt::format(R"({{{}"channels": [{}], "samplers": [{}]}})", c.named ? R"("name": "Broken", )" : "",
                    broken_channel, broken_sampler);
    // The good animation is written twice, at index 0 and index 2, with the broken one at index 1.
    auto [document, buffers] = d.build("{}, {}", "", fmt::format("{0}, {1}, {0}", good, broken));
    Graph graph;
    const std::vector<SceneHandle> handles{add_pivot_at(graph, {0, 0, 0})};

    std::vector<NodeAnimation> animations;
    // The call returns the log, so the imported animations are handed out through the captured
    // variable.
    const auto logged = scene_testing::logged_during(
        [&] { animations = gltf::import_animations(document, handles, graph, buffers); });
    ASSERT_EQ(animations.size(), 2u) << c.what;
    // The failed animation still used up its index.
    EXPECT_EQ(animations[0].name.as_str(), "Animation 0") << c.what;
    EXPECT_EQ(animations[1].name.as_str(), "Animation 2") << c.what;
    EXPECT_EQ(tracks_of(animations[1]).size(), 1u) << c.what;
    // Comparing the full list also shows that the failure is logged once and that the good
    // animations log no error.
    EXPECT_EQ(scene_testing::texts_at(logged, LogLevel::Error),
              std::vector<std::string>{c.named ? "Failed to import animation: Broken"
                                               : "Failed to import animation: [Unnamed]"})
        << c.what;
  }
}

// A target's track is kept in every animation if one of them moves it. Had A dropped its held
// translation, nothing in A would put the node back at x = 1 after B had moved it to 4.
TEST(GltfAnimation, TracksThatStayAtRestAreDroppedEverywhere) {
  DocBuilder d;
  const usize t1 = d.times({0});
  const usize t2 = d.times({0, 1});
  const usize held = d.vec3s({1, 2, 3});
  const usize moved = d.vec3s({1, 2, 3, 4, 2, 3});
  // The tolerance depends on the kind of value: 0.05 off the rest scale of 1 counts as rest, while
  // the 0.002 below, off the rest position, counts as movement.
  const usize nearly_unit = d.vec3s({1.05f, 1, 1});
  const usize slightly_off = d.vec3s({0.002f, 0, 0});
  // The vec3s call among the arguments adds its accessor before the body of build runs, so the
  // JSON includes it.
  auto [document, buffers] =
      d.build("{}, {}", "",
              fmt::format(R"({{"name": "A", "channels": [{}, {}, {}, {}, {}], "samplers": [{}, {}, {}, {}]}},
                     {{"name": "B", "channels": [{}], "samplers": [{}]}})",
                          // Held at rest here but moved in B: kept in both.
                          channel(0, 0, "translation"),
                          // Within the scale tolerance of the rest scale: dropped.
                          channel(1, 0, "scale"),
                          // Beyond the position tolerance: kept.
                          channel(2, 1, "translation"),
                          // Two channels on one target: both dropped.
                          channel(3, 1, "scale"), channel(3, 1, "scale"), sampler(t1, held, "LINEAR"),
                          sampler(t1, nearly_unit, "LINEAR"), sampler(t1, slightly_off, "LINEAR"),
                          sampler(t1, d.vec3s({1, 1, 1}), "STEP"), channel(0, 0, "translation"),
                          sampler(t2, moved, "LINEAR")));
  Graph graph;
  // Rests exactly at the held value, so in A taken alone its translation would be dropped.
  const SceneHandle first = add_pivot_at(graph, {1, 2, 3});
  const SceneHandle second = add_pivot_at(graph, {0, 0, 0});
  const std::vector<SceneHandle> handles{first, second};
  const auto animations = gltf::import_animations(document, handles, graph, buffers);
  ASSERT_EQ(animations.size(), 2u);

  const auto a = tracks_of(animations[0]);
  // Of five channels two are left: the held translation of the first node and the small offset of
  // the second.
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a[0].target, first);
  EXPECT_EQ(a[0].track.binding, ValueBinding::position());
  EXPECT_EQ(points(a[0].track.frames.curves[0]), (std::vector<std::pair<f32, f32>>{{0, 1}}));
  EXPECT_EQ(a[1].target, second);
  EXPECT_EQ(a[1].track.binding, ValueBinding::position());
  const auto b = tracks_of(animations[1]);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0].target, first);
}

TEST(GltfAnimation, PlayerOnlyWhenAnAnimationImports) {
  // The text is a format string known only at run time, hence fmt::runtime and the doubled braces.
  // It may use both arguments or neither, because fmt ignores arguments without a placeholder.
  const auto node_count_after = [](std::string_view animations, bool expect_player) {
    DocBuilder d;
    const usize t = d.times({0});
    const usize v = d.vec4s({1, 1, 1, 1});  // the wrong shape for translation
    auto [document, buffers] =
        d.build("{}", "",
                fmt::format(fmt::runtime(animations), channel(0, 0, "translation"), sampler(t, v, "LINEAR")));
    Graph graph;
    const std::vector<SceneHandle> handles{add_pivot_at(graph, {0, 0, 0})};
    // Counted after the pivot is added, so the difference is what the import itself adds.
    const u32 before = graph.node_count();
    std::optional<SceneHandle> player;
    // Only the capturing is wanted here: the log of the failing case is not examined.
    scene_testing::logged_during(
        [&] { player = gltf::import_animation_player(document, handles, graph, buffers); });
    EXPECT_EQ(player.has_value(), expect_player) << animations;
    EXPECT_EQ(graph.node_count(), before + (expect_player ? 1 : 0)) << animations;
    // The graph is handed out with the handle, which can be looked up only in its own graph.
    return std::pair{std::move(graph), player};
  };
  node_count_after("", false);
  // The channel fails on the shape of its output, the animation is left out, and with no animation
  // left there is no player.
  node_count_after(R"({{"channels": [{}], "samplers": [{}]}})", false);

  // An animation without channels is no failure: it imports with no tracks and a time range from 0
  // to 0.
  auto [graph, player] = node_count_after(R"({{"channels": []}})", true);
  ASSERT_TRUE(player);
  EXPECT_EQ(graph.node(*player).parent(), graph.root());
  EXPECT_EQ(graph.node(*player)->base().name().as_str(), "AnimationPlayer");
  const AnimationPlayer& node = *graph.try_get_as<AnimationPlayer>(*player);
  EXPECT_TRUE(node.auto_apply);
  ASSERT_EQ(node.animations.get().len(), 1u);
  const NodeAnimation& only = *node.animations.get().pool.begin();
  EXPECT_EQ(only.name.as_str(), "Animation 0");
  EXPECT_EQ(only.time_slice, (Range<f32>{0.0f, 0.0f}));
  EXPECT_TRUE(only.tracks_data.data_ref()->tracks.empty());
}

TEST(GltfAnimation, LongKeyListsStayFiniteAndWithinTheRotationStep) {
  // A full turn about Y sampled at every allowed key.
  const usize n = gltf::kMaxAnimationKeys;
  std::vector<f32> t(n);
  std::vector<f32> q;
  q.reserve(4 * n);
  for (usize i = 0; i < n; ++i) {
    t[i] = static_cast<f32>(i) / 60.0f;
    // A quaternion holds half the angle, so running half from 0 to pi turns the node by 360
    // degrees. The last key has w = -1, which is the rotation of the first key with the opposite
    // sign.
    const f32 half = static_cast<f32>(i) / static_cast<f32>(n - 1) * 3.14159265f;
    q.insert(q.end(), {0.0f, std::sin(half), 0.0f, std::cos(half)});
  }
  DocBuilder d;
  const usize times = d.times(t);
  const usize values = d.vec4s(q);
  auto [document, buffers] =
      d.build("{}", "",
              fmt::format(R"({{"channels": [{}], "samplers": [{}]}})", channel(0, 0, "rotation"),
                          sampler(times, values, "LINEAR")));
  Graph graph;
  const std::vector<SceneHandle> handles{add_pivot_at(graph, {0, 0, 0})};
  const auto animations = gltf::import_animations(document, handles, graph, buffers);
  ASSERT_EQ(animations.size(), 1u);
  const auto tracks = tracks_of(animations[0]);
  ASSERT_EQ(tracks.size(), 1u);
  // All four curves are checked. Both x and z are 0 throughout, so this also shows that a flat
  // curve keeps at least one key.
  for (const Curve& curve : tracks[0].track.frames.curves) {
    const auto keys = curve.keys();
    ASSERT_FALSE(keys.empty());
    EXPECT_LT(keys.size(), n / 10);
    for (const CurveKey& key : keys) EXPECT_TRUE(std::isfinite(key.value));
  }
  // The thinned curve still follows the turn closely.
  const Curve& y = tracks[0].track.frames.curves[1];
  // There are four floats per key, so 4 * i + 1 is the y of key i. The sampled times are those of
  // source keys, most of which the thinned curve no longer holds.
  for (usize i = 0; i < n; i += 997) EXPECT_NEAR(y.value_at(t[i]), q[4 * i + 1], 0.02f) << i;
}

}  // namespace gltf_animation_test
