/*
 * Checks the camera's matrices, its clamped viewport and its saved form. The projection cases
 * build matrices directly from settings and a frame size, while the view case needs a graph whose
 * update has run, since it reads the results from the camera node. The visit cases write through a
 * Visitor, compare the text literally or load it into a default object, and compare values. Those
 * texts pin the field names and variant ids, so a renamed field or a renumbered variant fails
 * here.
 */
#include "torvu-impl/scene/camera.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "torvu-core/visitor/visitor.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu {
namespace {

// Visits the value under the name "Data" in a fresh writer, which is why that name appears in the
// expected texts. T needs a visit method that returns a testable result.
template <class T>
std::string saved_text(T& value) {
  Visitor writer;
  EXPECT_TRUE(value.visit("Data", writer).has_value());
  return writer.save_ascii_to_string();
}

TEST(CameraProjection, PerspectiveMatchesTheRightHandedFormula) {
  const PerspectiveProjection p{1.0f, 0.5f, 100.0f};
  // The frame of 200 by 100 gives the aspect ratio 2 passed here. The field of view is in radians,
  // and NO means that depth runs from -1 to 1.
  const glm::mat4 expected = glm::perspectiveRH_NO(1.0f, 2.0f, 0.5f, 100.0f);
  const glm::mat4 m = p.matrix({200.0f, 100.0f});
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) EXPECT_NEAR(m[c][r], expected[c][r], 1e-4f) << c << "," << r;
}

TEST(CameraProjection, DegenerateSettingsStayUsable) {
  struct Case {
    f32 z_near, z_far;
    glm::vec2 frame;
  };
  // The cases cover reversed planes, both planes at zero, equal planes far from zero, and empty
  // frames. Taken literally, equal planes divide by far - near = 0, and a 0 by 0 frame gives the
  // aspect 0/0, which is NaN.
  for (const Case& c : {Case{10.0f, 1.0f, {4, 3}}, Case{0.0f, 0.0f, {4, 3}}, Case{1000.0f, 1000.0f, {4, 3}},
                        Case{0.1f, 10.0f, {0, 0}}, Case{0.1f, 10.0f, {5, 0}}}) {
    const glm::mat4 m = PerspectiveProjection{1.0f, c.z_near, c.z_far}.matrix(c.frame);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_FALSE(std::isnan(m[i][j])) << c.z_near << " " << c.z_far;
  }
  // Near and far are sorted: 10..1 is 1..10.
  EXPECT_EQ(PerspectiveProjection({1.0f, 10.0f, 1.0f}).matrix({4, 3}),
            PerspectiveProjection({1.0f, 1.0f, 10.0f}).matrix({4, 3}));
}

TEST(CameraProjection, OrthographicKeepsItsBoxAwayFromZero) {
  // The third setting is half the height of the box: 5 up and, at the aspect 200/100, 10 sideways,
  // hence the scales 1/5 and 1/10. Depth 0 to 10 gives -2/10 = -0.2 as scale and -(10 + 0)/10 = -1
  // as offset.
  const glm::mat4 m = OrthographicProjection{0.0f, 10.0f, 5.0f}.matrix({200.0f, 100.0f});
  EXPECT_FLOAT_EQ(m[0][0], 1.0f / 10.0f);
  EXPECT_FLOAT_EQ(m[1][1], 1.0f / 5.0f);
  EXPECT_FLOAT_EQ(m[2][2], -0.2f);
  EXPECT_FLOAT_EQ(m[3][2], -1.0f);
  // A size of 0 is replaced by a tiny positive one, and -1e-9 by the same magnitude with its sign
  // kept, so the division stays finite and a mirrored view stays mirrored.
  EXPECT_FLOAT_EQ(OrthographicProjection({0.0f, 10.0f, 0.0f}).matrix({1, 1})[1][1], 1.0f / 1.1920929e-6f);
  EXPECT_FLOAT_EQ(OrthographicProjection({0.0f, 10.0f, -1e-9f}).matrix({1, 1})[1][1], -1.0f / 1.1920929e-6f);
}

TEST(Camera, ViewMatrixLooksAlongTheNodesZAxis) {
  Graph graph;
  const Handle<Node> h = CameraBuilder(BaseBuilder().with_local_transform(
                                           TransformBuilder().with_local_position({1.0f, 2.0f, 3.0f}).build()))
                             .build(graph);
  // The update brings the node's global transform and the camera matrices up to date for a 4 by 3
  // frame; the checks below read those results.
  graph.update({4.0f, 3.0f}, 0.0f, {});
  const Camera& camera = *graph.try_get_as<Camera>(h);
  // The point lies one unit along +Z from the node at (1, 2, 3). In right-handed view space that
  // is straight ahead, so z becomes -1 and x stays 0.
  const glm::vec4 ahead = camera.view_matrix() * glm::vec4(1.0f, 2.0f, 4.0f, 1.0f);
  EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
  EXPECT_NEAR(ahead.z, -1.0f, 1e-5f);
  EXPECT_NEAR(camera.projection_matrix()[0][0] * 4.0f / 3.0f, camera.projection_matrix()[1][1], 1e-4f);
}

TEST(Camera, ViewportIsClampedWhenSet) {
  Camera camera = CameraBuilder(BaseBuilder()).build_camera();
  camera.set_viewport(Rect<f32>(-0.5f, 0.2f, 1.5f, 1.0f));
  EXPECT_EQ(camera.viewport.get(), Rect<f32>(0.0f, 0.2f, 1.0f, 1.0f));
  // The same through reflection, which hands the old value back.
  Camera by_name = CameraBuilder(BaseBuilder()).build_camera();
  // ASSERT_TRUE inside the callback leaves just the lambda, not the test. The flag therefore
  // catches both a failed set and a callback that did not run.
  bool set = false;
  ReflectMut::of(by_name).set_field("viewport", make_reflect_box<Rect<f32>>(Rect<f32>(-0.5f, 0.2f, 1.5f, 1.0f)),
                                    [&](SetFieldResult r) {
                                      ASSERT_TRUE(r);
                                      set = true;
                                    });
  EXPECT_TRUE(set);
  EXPECT_EQ(by_name.viewport.get(), Rect<f32>(0.0f, 0.2f, 1.0f, 1.0f));
}

TEST(CameraVisit, ProjectionAndExposureSavedForms) {
  Projection projection = Projection::orthographic({0.5f, 20.0f, 3.0f});
  EXPECT_EQ(saved_text(projection),
            "QXTN:0;\n__ROOT__[]\n{\n\tData[Id<u32:1>]\n\t{\n\t\t0[ZNear<f32:0.5>ZFar<f32:20>VerticalSize<f32:3>]{}\n"
            "\t}\n}\n");
  Exposure exposure = Exposure::automatic(0.035f, 10.0f);
  EXPECT_EQ(saved_text(exposure),
            "QXTN:0;\n__ROOT__[]\n{\n\tData[Id<u32:0>MinLuminance<f32:0.035>MaxLuminance<f32:10>]{}\n}\n");
}

TEST(CameraVisit, RoundTripInBothEncodings) {
  Camera saved = CameraBuilder(BaseBuilder().with_name("Eye"))
                     .with_projection(Projection::orthographic({0.5f, 20.0f, 3.0f}))
                     .with_exposure(Exposure::automatic(0.035f, 10.0f))
                     .with_viewport(Rect<f32>(0.5f, 0.0f, 0.5f, 1.0f))
                     .with_hdr_adaptation_speed(2.0f)
                     .build_camera();
  Visitor writer;
  ASSERT_TRUE(saved.visit("Camera", writer).has_value());
  // The bytes stay in this local for the whole loop because the reader is given a span over them,
  // not a copy.
  const auto binary = writer.save_binary_to_vec();
  ASSERT_TRUE(binary.has_value());
  for (const bool use_binary : {false, true}) {
    auto reader = use_binary ? Visitor::load_from_memory(std::span<const u8>(*binary))
                             : Visitor::load_from_memory(writer.save_ascii_to_string());
    ASSERT_TRUE(reader.has_value());
    Camera loaded;
    ASSERT_TRUE(loaded.visit("Camera", *reader).has_value());
    EXPECT_EQ(loaded.projection.get(), saved.projection.get());
    EXPECT_EQ(loaded.exposure.get(), saved.exposure.get());
    EXPECT_EQ(loaded.viewport.get(), saved.viewport.get());
    EXPECT_EQ(loaded.hdr_adaptation_speed.get(), 2.0f);
    EXPECT_EQ(loaded.base.name_str(), "Eye");
  }
}

TEST(CameraVisit, UnknownProjectionIdFails) {
  // The body is a well-formed orthographic one, so the id 2 is the sole reason for the failure.
  const std::string text =
      "QXTN:0;\n__ROOT__[]\n{\n\tData[Id<u32:2>]\n\t{\n\t\t0[ZNear<f32:0.5>ZFar<f32:20>VerticalSize<f32:3>]{}\n\t}\n}\n";
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader.has_value());
  Projection projection;
  const auto read = projection.visit("Data", *reader);
  ASSERT_FALSE(read.has_value());
  EXPECT_NE(read.error().to_string().find("Unknown ID for type `Projection`: `2`"), std::string::npos);
  // The failed read must leave the value as it was, here the default perspective projection.
  EXPECT_EQ(projection, Projection::perspective({}));
}

}  // namespace
}  // namespace torvu
