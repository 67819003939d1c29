/*
 * Drives a reflection probe through its defaults, its per-frame update, resolution changes by
 * reflection and its saved form. Two flags run through the tests: `need_update` asks for a
 * capture, and `updated` tells that one was made. A graph update turns the request into a false
 * `updated`, and the test then plays the renderer by setting it to true. A new resolution or a
 * read replaces the cube target and makes a capture due again.
 */
#include "torvu-impl/scene/reflection_probe.hpp"

#include <gtest/gtest.h>

#include "torvu-core/task_pool.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu::reflection_probe_test {

// The size is taken from the texture inside the resource, under its lock, so it shows the target
// that exists and not the `resolution` field. It is 0 for a texture that is no cube or no render
// target. The resource must be in the ok state, since `as_ok()` is dereferenced.
u32 cube_size(const Resource<Texture>& target) {
  auto guard = target.untyped.lock();
  const auto& texture = static_cast<const Texture&>(guard->state.as_ok()->data.get());
  const auto* cube = std::get_if<TextureKind::Cube>(&texture.kind.value);
  return cube != nullptr && texture.is_render_target ? cube->size : 0;
}

std::string probe_text(ReflectionProbe& probe) {
  Visitor writer;
  EXPECT_TRUE(probe.visit("Probe", writer).has_value());
  return writer.save_ascii_to_string();
}

TEST(ReflectionProbe, DefaultsOfTheValueAndTheBuilder) {
  ReflectionProbe probe;
  EXPECT_EQ(probe.z_near.get(), 0.001f);
  EXPECT_EQ(probe.z_far.get(), 128.0f);
  EXPECT_EQ(probe.resolution.get(), 512u);
  EXPECT_EQ(probe.ambient_lighting_color.get(), (Color{120, 120, 120, 255}));
  EXPECT_TRUE(probe.need_update);
  EXPECT_FALSE(probe.updated);
  EXPECT_EQ(cube_size(probe.render_target), 512u);

  // The builder's range differs from the value's own: 0.1 to 32 here, 0.001 to 128 for a probe
  // made directly.
  Node built = ReflectionProbeBuilder(BaseBuilder()).build_node();
  const ReflectionProbe& b = *built.cast<ReflectionProbe>();
  EXPECT_EQ(b.z_near.get(), 0.1f);
  EXPECT_EQ(b.z_far.get(), 32.0f);
  EXPECT_TRUE(b.z_near.is_modified() && b.update_mode.is_modified());
  EXPECT_EQ(b.local_bounding_box(), unit_bounding_box());
}

// The renderer captures a probe whose `updated` is false and sets it before the capture.
TEST(ReflectionProbe, UpdateModesDecideWhenACaptureIsDue) {
  Graph graph;
  const Handle<Node> once = ReflectionProbeBuilder(BaseBuilder()).build(graph);
  const Handle<Node> each =
      ReflectionProbeBuilder(BaseBuilder()).with_update_mode(UpdateMode::EachFrame).build(graph);
  auto probe = [&](Handle<Node> h) -> ReflectionProbe& { return *graph.try_get_as_mut<ReflectionProbe>(h); };
  // In frame 0 `once` still has its initial `need_update`, so the update leaves `updated` false
  // and clears the request. The loop then marks the capture done, and frames 1 and 2 keep it true.
  // `each` is put back to false by the update in all three frames.
  for (int frame = 0; frame < 3; ++frame) {
    graph.update({1, 1}, 0.016f, {});
    EXPECT_EQ(probe(once).updated, frame > 0) << frame;
    EXPECT_FALSE(probe(once).need_update);
    EXPECT_FALSE(probe(each).updated) << frame;
    probe(once).updated = true;  // what the renderer does when it captures
    probe(each).updated = true;
  }
  probe(once).need_update = true;
  graph.update({1, 1}, 0.016f, {});
  EXPECT_FALSE(probe(once).updated);
}

TEST(ReflectionProbe, SettingTheResolutionMakesANewTargetAndACapture) {
  ReflectionProbe probe;
  // The flags start as "nothing due" so that the checks see a change, and the end of the pass puts
  // them back for the next value.
  probe.need_update = false;
  probe.updated = true;
  for (const usize resolution : {usize{1024}, usize{5}}) {
    // The result starts as an error, so a callback that is not run fails the assertion below.
    SetFieldResult result = std::unexpected(FieldSetError{FieldSetError::MissingField{"", make_reflect_box<u8>(0)}});
    ReflectMut::of(probe).set_field("resolution", make_reflect_box<usize>(resolution),
                                    [&](SetFieldResult r) { result = std::move(r); });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(probe.resolution.get(), resolution);  // no clamping to the editor's bounds
    EXPECT_EQ(cube_size(probe.render_target), resolution);
    EXPECT_TRUE(probe.need_update);
    EXPECT_FALSE(probe.updated);
    probe.need_update = false;
    probe.updated = true;
  }
  // A value of the wrong type changes nothing.
  SetFieldResult wrong = std::unexpected(FieldSetError{FieldSetError::MissingField{"", make_reflect_box<u8>(0)}});
  // An f32 is offered for a usize field. The flags and the target stay as the last pass left them,
  // with size 5.
  ReflectMut::of(probe).set_field("resolution", make_reflect_box<f32>(64.0f),
                                  [&](SetFieldResult r) { wrong = std::move(r); });
  EXPECT_FALSE(wrong.has_value());
  EXPECT_TRUE(probe.updated);
  EXPECT_EQ(cube_size(probe.render_target), 5u);
}

TEST(ReflectionProbeVisit, GoldenTextOfADefaultProbe) {
  ReflectionProbe probe;
  const std::string text = probe_text(probe);
  // What is written before RenderingPosition is cut off, and the comparison stops at the length of
  // the expected text, so the content of the render target is not pinned.
  const std::string own = text.substr(text.find("\t\tRenderingPosition["));
  const std::string expected =
      "\t\tRenderingPosition[Value<vec3f32:0; 0; 0>Flags<u8:1>]{}\n"
      "\t\tResolution[Value<u64:512>Flags<u8:1>]{}\n"
      "\t\tZNear[Value<f32:0.001>Flags<u8:1>]{}\n"
      "\t\tZFar[Value<f32:128>Flags<u8:1>]{}\n"
      "\t\tUpdateMode[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:0>]{}\n\t\t}\n"
      "\t\tAmbientLightingColor[Flags<u8:1>]\n\t\t{\n\t\t\tValue[R<u8:120>G<u8:120>B<u8:120>A<u8:255>]{}\n\t\t}\n"
      "\t\tEnvironmentLightingSource[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:0>]{}\n\t\t}\n"
      "\t\tRenderTarget[Uuid<uuid:00000000-0000-0000-0000-000000000000>]\n";
  EXPECT_EQ(own.substr(0, expected.size()), expected);
}

TEST(ReflectionProbeVisit, ReadProbesCaptureAgainAtTheirResolution) {
  Node built = ReflectionProbeBuilder(BaseBuilder().with_name("Probe"))
                   .with_resolution(256)
                   .with_update_mode(UpdateMode::EachFrame)
                   .with_rendering_position({1, 2, 3})
                   .with_environment_lighting_source(EnvironmentLightingSource::AmbientColor)
                   .build_node();
  ReflectionProbe& saved = *built.cast<ReflectionProbe>();
  // Reading the embedded target needs the resource manager; the target is rebuilt anyway.
  auto manager = std::make_shared<ResourceManager>(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  Visitor writer;
  ASSERT_TRUE(saved.visit("Probe", writer).has_value());
  for (const bool binary : {false, true}) {
    auto reader = binary ? Visitor::load_from_memory(std::span<const u8>(*writer.save_binary_to_vec()))
                         : Visitor::load_from_memory(writer.save_ascii_to_string());
    ASSERT_TRUE(reader.has_value());
    reader->blackboard().register_object(manager);
    ReflectionProbe read;
    // The flags are set against the expected outcome, and 256 differs from the default 512, so the
    // checks prove that reading itself rebuilt the target.
    read.need_update = false;
    read.updated = true;
    ASSERT_TRUE(read.visit("Probe", *reader).has_value());
    EXPECT_EQ(probe_text(read), probe_text(saved)) << binary;
    EXPECT_EQ(cube_size(read.render_target), 256u);
    EXPECT_TRUE(read.need_update);
    EXPECT_FALSE(read.updated);
  }

  std::string text = writer.save_ascii_to_string();
  const usize at = text.find("UpdateMode[");
  ASSERT_NE(at, std::string::npos);
  // The search starts at UpdateMode because other settings are stored as ids too. The replacement
  // swaps nine characters for nine and leaves the rest of the text alone.
  const usize id = text.find("Id<u32:1>", at);
  text.replace(id, 9, "Id<u32:7>");
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader.has_value());
  reader->blackboard().register_object(manager);
  ReflectionProbe read;
  (void)read.visit("Probe", *reader);
  EXPECT_EQ(read.update_mode.get(), UpdateMode::Once);  // the unknown id is not taken

  auto direct = Visitor::load_from_memory(std::string("QXTN:0;\n__ROOT__[]\n{\n\tMode[Id<u32:7>]{}\n}\n"));
  ASSERT_TRUE(direct.has_value());
  // Starts as EachFrame, so the last check shows that a failed read leaves the variable untouched.
  UpdateMode mode = UpdateMode::EachFrame;
  const auto result = torvu::visit("Mode", mode, *direct);
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().to_string().find("Unknown ID for type `UpdateMode`: `7`"), std::string::npos);
  EXPECT_EQ(mode, UpdateMode::EachFrame);
}

}  // namespace torvu::reflection_probe_test
