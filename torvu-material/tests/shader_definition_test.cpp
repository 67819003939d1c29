/*
 * Checks how shader texts are read into a `ShaderDefinition`, written back and stored as an object
 * tree. Texts go through `from_str`; the result is inspected directly or through `find_property`
 * and `find_pass`, or sent through `to_text` or `visit` and read a second time for comparison. The
 * sample `kShader` feeds the reading test and both round trips, so a change to it touches three
 * tests. Source line numbers come from positions in the text, which is why the text round trip
 * treats them apart while the object tree keeps them.
 */
#include "torvu-material/shader_definition.hpp"

#include "torvu-core/visitor/visitor.hpp"

#include <gtest/gtest.h>

namespace torvu::shader_definition_test {
namespace {

constexpr std::string_view kShader = R"((
    // Fields in any order, comments, raw strings and type names read alike.
    disabled_passes: ["SpotShadow"],
    name: "Example",
    resources: [
        ShaderResourceDefinition(name: "diffuseTexture", kind: Texture(fallback: Normal, kind: Sampler2D), binding: 3),
        (
            name: "properties",
            kind: PropertyGroup([
                (name: "f", kind: Float()),
                ShaderProperty(name: "arr", kind: FloatArray(max_len: 3, value: [1.0, 2])),
                (name: "c", kind: Color(r: 0)),
                (name: "m", kind: Matrix4()),
                (name: "v", kind: Vector3(value: (1.0, 2.0, 3.0))),
                (name: "b", kind: Bool(value: true), unknown: [1, (x: "y")]),
            ]),
            binding: 0,
        ),
    ],
    passes: [
        (
            name: "Forward",
            draw_parameters: DrawParameters (
                color_write: ColorMask(red: false, green: true, blue: true, alpha: true),
                depth_write: false,
                stencil_op: StencilOp(fail: Keep, zfail: Zero, zpass: Replace, write_mask: 0xFFFF_FFFF),
                cull_face: Some(Front),
                blend: Some(BlendParameters(
                    func: BlendFunc(sfactor: SrcAlpha, dfactor: OneMinusSrcAlpha, alpha_sfactor: One, alpha_dfactor: Zero),
                    equation: BlendEquation(rgb: Add, alpha: Max))),
            ),
            vertex_shader: r#"void main() { gl_Position = vec4("quoted"); }"#,
            fragment_shader: "void main() {}",
        ),
        (name: "GBuffer", vertex_shader: "v", fragment_shader: "f"),
    ],
))";

TEST(ShaderDefinition, ReadsResourcesPassesAndRenderStateWithTheirDefaults) {
  auto definition = ShaderDefinition::from_str(kShader);
  ASSERT_TRUE(definition) << definition.error().to_string();
  EXPECT_EQ(definition->name, "Example");
  EXPECT_EQ(definition->disabled_passes, std::vector<std::string>{"SpotShadow"});
  // A wrong count has to end the test here, because the elements are indexed below.
  ASSERT_EQ(definition->resources.size(), 2u);
  const auto* texture = definition->resources[0].kind.as_texture();
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->fallback, SamplerFallback::Normal);
  EXPECT_EQ(definition->resources[0].binding, 3u);

  // The lookup result is dereferenced unchecked, so pass only names that the "properties" group
  // holds.
  const auto kind_of = [&](std::string_view name) { return definition->find_property("properties", name)->kind; };
  EXPECT_EQ(kind_of("f"), ShaderPropertyKind(ShaderPropertyKind::Float{0.0f}));
  // The two given values are kept without padding up to `max_len` 3, and the integer 2 reads as
  // 2.0.
  EXPECT_EQ(kind_of("arr"), ShaderPropertyKind(ShaderPropertyKind::FloatArray{{1.0f, 2.0f}, 3}));
  // Channels left out of a color become 255: `Color(r: 0)` gives 0, 255, 255, 255.
  EXPECT_EQ(kind_of("c"), ShaderPropertyKind(ShaderPropertyKind::Color{0, 255, 255, 255}));
  // A matrix without a value is all zeros, not the identity; compare the built-in camera matrix
  // further down, which is the identity.
  EXPECT_EQ(kind_of("m"), ShaderPropertyKind(ShaderPropertyKind::Matrix4{glm::mat4(0.0f)}));
  EXPECT_EQ(kind_of("v"), ShaderPropertyKind(ShaderPropertyKind::Vector3{glm::vec3(1, 2, 3)}));
  // This property also carries the unknown field, so finding it shows that the nested list and
  // record were skipped without losing the property.
  EXPECT_EQ(kind_of("b").variant_name(), "Bool");

  const RenderPassDefinition* forward = definition->find_pass("Forward");
  ASSERT_NE(forward, nullptr);
  // The raw form keeps the inner quotes as they are, and its delimiters are not part of the
  // source.
  EXPECT_EQ(forward->vertex_shader, R"(void main() { gl_Position = vec4("quoted"); })");
  const DrawParameters& state = forward->draw_parameters;
  EXPECT_EQ(state.cull_face, CullFace::Front);
  EXPECT_EQ(state.color_write, (ColorMask{false, true, true, true}));
  EXPECT_FALSE(state.depth_write);
  EXPECT_EQ(state.depth_test, std::nullopt);  // left out of a given render state: off
  EXPECT_EQ(state.stencil_op.zpass, StencilAction::Replace);
  EXPECT_EQ(state.stencil_op.write_mask, 0xFFFFFFFFu);
  ASSERT_TRUE(state.blend);
  EXPECT_EQ(state.blend->equation.alpha, BlendMode::Max);
  // A one-line source starts on the line of its quote; the offset the GPU layer takes from it is
  // then one line short, as the line arithmetic fixes.
  EXPECT_EQ(forward->vertex_shader_line, 31);
  // A pass without render state gets the default one.
  EXPECT_EQ(definition->find_pass("GBuffer")->draw_parameters, DrawParameters{});
}

TEST(ShaderDefinition, RefusesBrokenTextsNamingWhatIsWrong) {
  // The views point at string literals, which live as long as the program, so the cases own no
  // text. `message_part` is searched for inside the message, leaving the rest of the wording free
  // to change.
  struct Case {
    std::string_view text;
    NotationErrorCode code;
    std::string_view message_part;
  };
  // Where several fields are absent, the error names one of them: the first text lacks `passes`
  // and `resources` and reports `passes`, the second lacks both sources and reports
  // `vertex_shader`. Variant names are case-sensitive, so `texture` is unknown, and the message
  // lists the accepted names in a fixed order. Numbers are refused rather than wrapped: -1 does
  // not fit a binding and 256 does not fit a color channel. `FloatArray` has no default for
  // `value`, unlike `Float()` in the sample.
  const Case cases[] = {
      {R"((name: "x"))", NotationErrorCode::MissingField, "`passes` in `ShaderDefinition`"},
      {R"((name: "x", passes: [(name: "p")], resources: []))", NotationErrorCode::MissingField,
       "`vertex_shader` in `RenderPassDefinition`"},
      {R"((name: "x", name: "x", passes: [], resources: []))", NotationErrorCode::DuplicateField, "`name`"},
      {R"(Other(name: "x", passes: [], resources: []))", NotationErrorCode::WrongRecordName, "ShaderDefinition"},
      {R"((name: "x", passes: [], resources: [(name: "t", kind: texture(kind: Sampler2D, fallback: White), binding: 0)]))",
       NotationErrorCode::UnknownVariant, "`Texture`, `PropertyGroup`"},
      {R"((name: "x", passes: [], resources: [(name: "t", kind: Texture(kind: Sampler2D, fallback: Grey), binding: 0)]))",
       NotationErrorCode::UnknownVariant, "`White`, `Normal`, `Black`, `Volume`"},
      {R"((name: "x", passes: [], resources: [(name: "t", kind: Texture(kind: Sampler2D, fallback: White), binding: -1)]))",
       NotationErrorCode::ValueOutOfRange, "out of range"},
      {R"((name: "x", passes: [], resources: [(name: "g", kind: PropertyGroup([(name: "c", kind: Color(r: 256))]), binding: 0)]))",
       NotationErrorCode::ValueOutOfRange, "out of range"},
      {R"((name: "x", passes: [], resources: [(name: "g", kind: PropertyGroup([(name: "v", kind: Vector3(value: (1.0, 2.0)))]), binding: 0)]))",
       NotationErrorCode::WrongKind, "3 numbers"},
      {R"((name: "x", passes: [], resources: [(name: "g", kind: PropertyGroup([(name: "a", kind: FloatArray(max_len: 2))]), binding: 0)]))",
       NotationErrorCode::MissingField, "`value`"},
      {R"((name: "x", passes: [], resources: [])) trailing)", NotationErrorCode::TrailingCharacters, ""},
  };
  for (const Case& c : cases) {
    auto definition = ShaderDefinition::from_str(c.text);
    // An accepted text ends the test, since there is no error to read below; a wrong code or
    // message lets the remaining cases run. The streamed text tells which case failed.
    ASSERT_FALSE(definition) << c.text;
    EXPECT_EQ(definition.error().code(), c.code) << c.text << ": " << definition.error().to_string();
    EXPECT_NE(definition.error().message().find(c.message_part), std::string::npos)
        << c.text << ": " << definition.error().to_string();
  }
}

TEST(ShaderDefinition, ReservedGroupsGetTheirFixedMembersAndNothingElseChanges) {
  // Reserved names are matched exactly and apply to property groups. `torvu_cameraData` loses its
  // own a, b and c to the fixed members, while `torvu_CameraData`, differing in one letter's case,
  // keeps its member. `torvu_camera` stays empty, `torvu_widgetData` is a texture here and stays
  // one, and `torvu_csmData` keeps what was written.
  constexpr std::string_view text = R"((
    name: "Groups",
    passes: [],
    resources: [
        (name: "torvu_cameraData", kind: PropertyGroup([
            (name: "a", kind: Float()), (name: "b", kind: Int()), (name: "c", kind: Bool()),
        ]), binding: 7),
        (name: "torvu_CameraData", kind: PropertyGroup([(name: "a", kind: Float())]), binding: 0),
        (name: "torvu_camera", kind: PropertyGroup([]), binding: 1),
        (name: "torvu_widgetData", kind: Texture(kind: Sampler2D, fallback: White), binding: 0),
        (name: "torvu_csmData", kind: PropertyGroup([(name: "shadowBias", kind: Float(value: 0.5))]), binding: 2),
        (name: "torvu_lightsBlock", kind: PropertyGroup([ /* Autogenerated */ ]), binding: 3),
    ],
))";
  auto definition = ShaderDefinition::from_str(text);
  ASSERT_TRUE(definition) << definition.error().to_string();
  // The resource at `index` has to be a property group, because the pointer is not checked. The
  // returned views refer to names inside `definition`, which must stay unchanged while they are in
  // use.
  const auto names_of = [&](usize index) {
    std::vector<std::string_view> names;
    for (const ShaderProperty& p : definition->resources[index].kind.as_property_group()->properties) {
      names.push_back(p.name.as_str());
    }
    return names;
  };
  // Three written members give way to seven built-in ones, whose order is checked as well.
  EXPECT_EQ(names_of(0), (std::vector<std::string_view>{"viewProjectionMatrix", "position", "upVector", "sideVector",
                                                        "zNear", "zFar", "zRange"}));
  // Replacing the members leaves the written binding alone.
  EXPECT_EQ(definition->resources[0].binding, 7u);
  EXPECT_EQ(definition->find_property("torvu_cameraData", "viewProjectionMatrix")->kind,
            ShaderPropertyKind(ShaderPropertyKind::Matrix4{glm::mat4(1.0f)}));
  EXPECT_EQ(names_of(1), std::vector<std::string_view>{"a"});
  EXPECT_TRUE(names_of(2).empty());
  EXPECT_NE(definition->resources[3].kind.as_texture(), nullptr);
  EXPECT_EQ(names_of(4), std::vector<std::string_view>{"shadowBias"});
  // A built-in array starts without values and carries only its bound, here 16.
  EXPECT_EQ(definition->find_property("torvu_lightsBlock", "lightsParameters")->kind,
            ShaderPropertyKind(ShaderPropertyKind::Vector2Array{{}, 16}));

  // Every reserved group, with its member count and the bound of its arrays.
  const std::vector<std::pair<std::string_view, usize>> groups{
      {"torvu_instanceData", 5}, {"torvu_boneMatrices", 1}, {"torvu_graphicsSettings", 1}, {"torvu_cameraData", 7},
      {"torvu_lightData", 2},    {"torvu_lightsBlock", 5},  {"torvu_widgetData", 14}};
  // The group is dereferenced directly, so the list may hold only reserved names; the last check
  // of this test shows that another name gives an empty result.
  for (const auto& [name, count] : groups) EXPECT_EQ(built_in_property_group(name)->size(), count) << name;
  EXPECT_EQ((*built_in_property_group("torvu_boneMatrices"))[0].kind.max_len(), 255u);
  EXPECT_EQ((*built_in_property_group("torvu_widgetData"))[2].kind,
            ShaderPropertyKind(ShaderPropertyKind::Color{255, 255, 255, 255}));
  EXPECT_FALSE(built_in_property_group("torvu_iblData"));
}

// The line each source starts on, for every way of opening it.
TEST(ShaderDefinition, RecordsTheLinesOnWhichSourcesBegin) {
  std::string text = "(\n    name: \"Lines\",\n    resources: [],\n    passes: [\n";
  for (int i = 0; i < 36; ++i) text += "\n";  // the next line is 41
  text += "        (name: \"A\", vertex_shader: r#\"\n";          // 41: raw string, quote ends the line
  text += "void main() {}\n\"#, fragment_shader: r##\"\n";       // 43
  text += "void main() {}\n\"##),\n";                            // 45
  text += "        (name: \"B\", vertex_shader: \"void main() {}\", fragment_shader: r\"void main() {}\"),\n";  // 46
  // The name is written with an escaped quote, and a line is given for the vertex source only, so
  // that a kept value and the default can be told apart below.
  text += "        (name: \"\\\"q\", vertex_shader: \"v\", fragment_shader: \"f\", vertex_shader_line: 9),\n";
  text += "    ],\n)";  // no line break at the end
  auto definition = ShaderDefinition::from_str(text);
  ASSERT_TRUE(definition) << definition.error().to_string();
  ASSERT_EQ(definition->passes.size(), 3u);
  EXPECT_EQ(definition->passes[0].vertex_shader_line, 41);
  EXPECT_EQ(definition->passes[0].fragment_shader_line, 43);
  // Sources opened inside a line count one short; the second pass finds its own.
  EXPECT_EQ(definition->passes[1].vertex_shader_line, 45);
  EXPECT_EQ(definition->passes[1].fragment_shader_line, 45);
  // A name written with an escape is not found by its plain text: its lines stay as written.
  EXPECT_EQ(definition->passes[2].vertex_shader_line, 9);
  // No line was written for this source, so it keeps the default 0, while the vertex source keeps
  // its 9.
  EXPECT_EQ(definition->passes[2].fragment_shader_line, 0);

  auto one_line = ShaderDefinition::from_str(
      R"((name: "x", resources: [], passes: [(name: "P", vertex_shader: "v", fragment_shader: "f")]))");
  ASSERT_TRUE(one_line);
  EXPECT_EQ(one_line->passes[0].vertex_shader_line, 1);
  // The closing comment ends with the text itself, without a line break, and must not count as
  // trailing characters. `disabled_passes` is left out and reads as empty.
  auto no_passes = ShaderDefinition::from_str(R"(ShaderDefinition(name: "x", resources: [], passes: []) // done)");
  ASSERT_TRUE(no_passes);
  EXPECT_TRUE(no_passes->disabled_passes.empty());
}

TEST(ShaderDefinition, WritesTheSavedLayoutAndReadsItBack) {
  ShaderDefinition definition;
  definition.name = "Example";
  RenderPassDefinition pass;
  pass.name = "Forward";
  // The source mixes what the writer has to escape with a letter it leaves alone: line breaks, a
  // tab, quotes, two backslashes, an apostrophe and a non-ASCII letter.
  pass.vertex_shader = "void main()\n{\n\tgl_Position = vec4(\"q\\\\'\u00e9\");\n}\n";
  pass.fragment_shader = "void main() {}";
  // The two line numbers are set by hand and do not match the layout, which shows that the writer
  // puts out the stored values.
  pass.vertex_shader_line = 17;
  pass.fragment_shader_line = 30;
  definition.passes.push_back(pass);
  const std::string text = definition.to_text();
  // The pass was given no render state, yet the defaults are written out in full. Type names are
  // dropped, nesting adds four spaces and fields follow a fixed order.
  const std::string expected_start =
      "(\n    name: \"Example\",\n    passes: [\n        (\n            name: \"Forward\",\n"
      "            draw_parameters: (\n                cull_face: Some(Back),\n"
      "                color_write: (\n                    red: true,\n";
  EXPECT_TRUE(text.starts_with(expected_start)) << text;
  // In the written source the two backslashes become four and the apostrophe gets one of its own,
  // five in a row, while the accented letter stays as it is. The text ends at the parenthesis,
  // without a line break.
  const std::string expected_end =
      "            vertex_shader: \"void main()\\n{\\n\\tgl_Position = vec4(\\\"q\\\\\\\\\\'\u00e9\\\");\\n}\\n\",\n"
      "            vertex_shader_line: 17,\n"
      "            fragment_shader: \"void main() {}\",\n"
      "            fragment_shader_line: 30,\n"
      "        ),\n    ],\n    resources: [],\n    disabled_passes: [],\n)";
  EXPECT_TRUE(text.ends_with(expected_end)) << text;
  // The mask is written in decimal, although the reader also takes it as 0xFFFF_FFFF.
  EXPECT_NE(text.find("                write_mask: 4294967295,\n"), std::string::npos);

  // Reading gives the same definition but for the lines, which are those of the saved text.
  auto read = ShaderDefinition::from_str(text);
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(read->passes[0].vertex_shader, pass.vertex_shader);
  // Equality of definitions includes the source lines, so the stored numbers are put back before
  // the whole is compared.
  read->passes[0].vertex_shader_line = 17;
  read->passes[0].fragment_shader_line = 30;
  EXPECT_EQ(*read, definition);

  // Every kind of resource, render state and default survives the round trip.
  auto full = ShaderDefinition::from_str(kShader);
  ASSERT_TRUE(full);
  // The rewritten text has another layout and thus other source lines, so the parts are compared
  // one by one and the lines are left out.
  auto again = ShaderDefinition::from_str(full->to_text());
  ASSERT_TRUE(again) << again.error().to_string();
  EXPECT_EQ(again->resources, full->resources);
  EXPECT_EQ(again->disabled_passes, full->disabled_passes);
  ASSERT_EQ(again->passes.size(), full->passes.size());
  for (usize i = 0; i < full->passes.size(); ++i) {
    EXPECT_EQ(again->passes[i].draw_parameters, full->passes[i].draw_parameters);
    EXPECT_EQ(again->passes[i].fragment_shader, full->passes[i].fragment_shader);
  }
}

TEST(ShaderDefinition, ObjectTreeFormReadsBackAndReportsItsFailures) {
  auto definition = ShaderDefinition::from_str(kShader);
  ASSERT_TRUE(definition);
  Visitor writer;
  ASSERT_TRUE(definition->visit("Definition", writer));
  const std::string tree = writer.save_ascii_to_string();
  // The node names are part of the saved format: renaming one would keep the round trip below
  // passing but make trees saved before unreadable, so they are checked as text.
  for (const char* node : {"Passes", "Resources", "DisabledPasses", "DrawParameters", "VertexShader",
                           "VertexShaderLine", "FragmentShaderLine"}) {
    EXPECT_NE(tree.find(node), std::string::npos) << node;
  }
  auto reader = Visitor::load_from_memory(tree);
  ASSERT_TRUE(reader);
  ShaderDefinition read;
  ASSERT_TRUE(read.visit("Definition", *reader));
  // Unlike the text form, the tree stores the source lines as nodes, so the whole definition
  // compares equal without adjusting them.
  EXPECT_EQ(read, *definition);

  ShaderDefinition missing;
  auto empty_reader = Visitor::load_from_memory(Visitor().save_ascii_to_string());
  ASSERT_TRUE(empty_reader);
  // A tree without the "Definition" region has to be reported as a failure, not read as a default
  // definition.
  EXPECT_FALSE(missing.visit("Definition", *empty_reader));
}
}  // namespace
}  // namespace torvu::shader_definition_test
