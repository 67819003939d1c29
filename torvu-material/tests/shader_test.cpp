/*
 * Checks `ShaderDefinition` through the shader header, and `Shader` as the wrapper that builds one
 * from text or bytes. `Shader::from_string_bytes` checks the encoding before the text is parsed,
 * `Shader::from_str` takes text directly and wraps parse failures in a message of its own, and
 * `visit` carries the definition through an object tree. The definition tests look at parsed
 * values and at error codes, while the `Shader` test looks at the finished messages.
 */
#include "torvu-material/shader.hpp"

#include <gtest/gtest.h>

namespace torvu::shader_test {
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
  ASSERT_EQ(definition->resources.size(), 2u);
  const auto* texture = definition->resources[0].kind.as_texture();
  // The pointer is null for a resource of another kind, so this has to stop the test before
  // `fallback` is read.
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->fallback, SamplerFallback::Normal);
  EXPECT_EQ(definition->resources[0].binding, 3u);

  // Returns a copy of the kind and assumes that the name exists in the "properties" group.
  const auto kind_of = [&](std::string_view name) { return definition->find_property("properties", name)->kind; };
  EXPECT_EQ(kind_of("f"), ShaderPropertyKind(ShaderPropertyKind::Float{0.0f}));
  // The array holds the two values given; 3 is its upper bound, not its length.
  EXPECT_EQ(kind_of("arr"), ShaderPropertyKind(ShaderPropertyKind::FloatArray{{1.0f, 2.0f}, 3}));
  // Only red was written; the channels left out, alpha among them, default to 255.
  EXPECT_EQ(kind_of("c"), ShaderPropertyKind(ShaderPropertyKind::Color{0, 255, 255, 255}));
  EXPECT_EQ(kind_of("m"), ShaderPropertyKind(ShaderPropertyKind::Matrix4{glm::mat4(0.0f)}));
  EXPECT_EQ(kind_of("v"), ShaderPropertyKind(ShaderPropertyKind::Vector3{glm::vec3(1, 2, 3)}));
  EXPECT_EQ(kind_of("b").variant_name(), "Bool");

  const RenderPassDefinition* forward = definition->find_pass("Forward");
  ASSERT_NE(forward, nullptr);
  EXPECT_EQ(forward->vertex_shader, R"(void main() { gl_Position = vec4("quoted"); })");
  const DrawParameters& state = forward->draw_parameters;
  EXPECT_EQ(state.cull_face, CullFace::Front);
  // The four values are red, green, blue and alpha, so only writing red is switched off.
  EXPECT_EQ(state.color_write, (ColorMask{false, true, true, true}));
  EXPECT_FALSE(state.depth_write);
  EXPECT_EQ(state.depth_test, std::nullopt);  // left out of a given render state: off
  EXPECT_EQ(state.stencil_op.zpass, StencilAction::Replace);
  // Underscores between hexadecimal digits are ignored, and the full 32-bit range fits.
  EXPECT_EQ(state.stencil_op.write_mask, 0xFFFFFFFFu);
  ASSERT_TRUE(state.blend);
  EXPECT_EQ(state.blend->equation.alpha, BlendMode::Max);
  EXPECT_EQ(forward->vertex_shader_line, 32);  // the line the program opens on
  // A pass without render state gets the default one.
  EXPECT_EQ(definition->find_pass("GBuffer")->draw_parameters, DrawParameters{});
}

TEST(ShaderDefinition, RefusesBrokenTextsNamingWhatIsWrong) {
  // A text together with the error code it must give and a piece of the message that names the
  // culprit.
  struct Case {
    std::string_view text;
    NotationErrorCode code;
    std::string_view message_part;
  };
  // The texts are meant to break one rule apiece, so that the code shows which check refused them.
  // A vector with two of its three components is `WrongKind` rather than a missing field, a
  // repeated field is refused even when both values agree, and a record name other than the
  // expected one is refused although leaving the name out is allowed.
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
    // Reading the error needs a failed result, so an accepted text stops the loop here and prints
    // itself.
    ASSERT_FALSE(definition) << c.text;
    EXPECT_EQ(definition.error().code(), c.code) << c.text << ": " << definition.error().to_string();
    EXPECT_NE(definition.error().message().find(c.message_part), std::string::npos)
        << c.text << ": " << definition.error().to_string();
  }
}

TEST(Shader, FromBytesChecksUtf8AndSavesItsTextForm) {
  // The literal is split because a raw string would keep `\xff` as four characters; the middle
  // piece turns it into one byte, and adjacent literals join. The byte sits in a comment, so the
  // refusal comes from the encoding check over the whole input, not from the notation.
  const std::string text = R"((name: "x", passes: [], resources: [] /* )" "\xff" R"( */))";
  auto refused = Shader::from_string_bytes(std::span(reinterpret_cast<const u8*>(text.data()), text.size()));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "Bytes does not represent Utf8-encoded string.");
  // The name has to be a string, so the number is a parse error, reported behind the shader's own
  // opening words.
  auto broken = Shader::from_str("(name: 1)");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().to_string().starts_with("A parsing error has occurred ")) << broken.error().to_string();

  auto shader = Shader::from_str(kShader);
  ASSERT_TRUE(shader);
  // The tree is written as ASCII text, loaded into a second visitor and read under the same region
  // name "Shader"; another name would not find the region.
  Visitor writer;
  ASSERT_TRUE(shader->visit("Shader", writer));
  auto reader = Visitor::load_from_memory(writer.save_ascii_to_string());
  ASSERT_TRUE(reader);
  Shader read;
  ASSERT_TRUE(read.visit("Shader", *reader));
  // The comparison covers the source lines too, which the tree has to carry because there is no
  // shader text to count them from.
  EXPECT_EQ(read.definition, shader->definition);
}

}  // namespace
}  // namespace torvu::shader_test
