/*
 * Checks the shader resource declarations in their binary and text forms. Two sample resources, a
 * property group and a texture, are written, read back and compared whole, while tables of bad
 * input pin which error each one gives. Further tests fix the defaults of fields left out of the
 * text and the names and debug text of a property kind.
 */
#include "torvu-graphics/gpu_program.hpp"

#include <gtest/gtest.h>

#include "torvu-core/notation/notation.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu {
namespace {

ShaderResourceDefinition sample_group() {
  ShaderResourceDefinition r;
  r.name = ImmutableString("properties");
  r.binding = 3;
  // The element count and max_len differ on purpose: the float array holds three values with
  // max_len 2, the vector array one value with max_len 4. A round trip must keep both as given,
  // without cutting or padding the values.
  r.kind = ShaderResourceKind::PropertyGroup{{
      ShaderProperty{ImmutableString("f"), ShaderPropertyKind::Float{2.0f}},
      ShaderProperty{ImmutableString("fa"), ShaderPropertyKind::FloatArray{{1.0f, 2.0f, 3.0f}, 2}},
      ShaderProperty{ImmutableString("b"), ShaderPropertyKind::Bool{true}},
      ShaderProperty{ImmutableString("m2"), ShaderPropertyKind::Matrix2{glm::mat2(1, 2, 3, 4)}},
      ShaderProperty{ImmutableString("v3a"), ShaderPropertyKind::Vector3Array{{glm::vec3(1, 2, 3)}, 4}},
      ShaderProperty{ImmutableString("c"), ShaderPropertyKind::Color{1, 2, 3, 4}},
  }};
  return r;
}

ShaderResourceDefinition sample_texture() {
  ShaderResourceDefinition r;
  r.name = ImmutableString("diffuseTexture");
  r.kind = ShaderResourceKind::Texture{SamplerKind::USamplerCube, SamplerFallback::Normal};
  return r;
}

// Hands a read error back to the caller, while a failed write is only recorded as a test failure
// and the function goes on. T needs a default constructor, since the value is read into a fresh
// object.
template <class T>
std::expected<T, VisitError> round_trip(T value) {
  Visitor writer;
  EXPECT_TRUE(torvu::visit("Value", value, writer));
  auto reader = Visitor::load_from_memory(writer.save_binary_to_vec().value()).value();
  T read;
  auto result = torvu::visit("Value", read, reader);
  if (!result) return std::unexpected(result.error());
  return read;
}

TEST(ShaderResourceVisitTest, RoundTripsEveryKind) {
  EXPECT_EQ(round_trip(sample_group()).value(), sample_group());
  EXPECT_EQ(round_trip(sample_texture()).value(), sample_texture());
  // The untouched default has to survive as well, so an unset name or an empty kind is no special
  // case for the reader.
  ShaderResourceDefinition empty;
  EXPECT_EQ(round_trip(empty).value(), empty);
}

TEST(ShaderResourceVisitTest, UnknownIdsFailWithTheTypeName) {
  struct Case {
    std::function<VisitResult(Visitor&)> read;
    u32 id;
    std::string message;
  };
  // Each row reads into its own type, because the message must carry that type's name. With twenty
  // property kinds counted from zero, 20 is the first number without a case; with four fallbacks
  // it is 4.
  const std::vector<Case> cases{
      {[](Visitor& v) {
         ShaderResourceKind k;
         return torvu::visit("Value", k, v);
       },
       2, "Unknown ID for type `ShaderResourceKind`: `2`"},
      {[](Visitor& v) {
         SamplerKind k{};
         return torvu::visit("Value", k, v);
       },
       9, "Unknown ID for type `SamplerKind`: `9`"},
      {[](Visitor& v) {
         SamplerFallback k{};
         return torvu::visit("Value", k, v);
       },
       4, "Unknown ID for type `SamplerFallback`: `4`"},
      {[](Visitor& v) {
         ShaderPropertyKind k;
         return torvu::visit("Value", k, v);
       },
       20, "Unknown ID for type `ShaderPropertyKind`: `20`"},
  };
  for (const Case& c : cases) {
    // Stores a region with nothing but the Id, so the number is the only thing the read can object
    // to.
    Visitor writer;
    {
      auto region = writer.enter_region("Value").value();
      u32 id = c.id;
      ASSERT_TRUE(torvu::visit("Id", id, writer));
    }
    auto reader = Visitor::load_from_memory(writer.save_binary_to_vec().value()).value();
    auto result = c.read(reader);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().to_string().find(c.message), std::string::npos) << result.error().to_string();
  }
}

TEST(ShaderResourceTextTest, WrittenFormReadsBackEqual) {
  for (const ShaderResourceDefinition& r : {sample_group(), sample_texture()}) {
    const std::string text = write_notation(r).value();
    // The outer record name is left out when writing; the parser takes the text without it.
    EXPECT_EQ(text.find("ShaderResourceDefinition"), std::string::npos);
    EXPECT_EQ(parse_notation<ShaderResourceDefinition>(text).value(), r) << text;
  }
  // A whole float keeps its fraction in the text, so 2 is written as 2.0 and not as an integer.
  EXPECT_NE(write_notation(ShaderPropertyKind(ShaderPropertyKind::Float{2.0f})).value().find("value: 2.0"), std::string::npos);
}

TEST(ShaderResourceTextTest, DefaultsOfLeftOutFields) {
  // Each element leaves out some or all of its fields. Numbers and matrices then become zero, Bool
  // becomes false and a colour channel becomes 255, so Color(r: 0) reads as 0, 255, 255, 255.
  const auto kinds = parse_notation<std::vector<ShaderPropertyKind>>(
                         "[Matrix4(), Float(), Bool(), Color(), Color(r: 0), FloatArray(max_len: 3, value: []),"
                         " Color(value: 1.0)]")
                         .value();
  // This is the matrix of all zeros, not the identity.
  EXPECT_EQ(kinds[0], ShaderPropertyKind(ShaderPropertyKind::Matrix4{glm::mat4(0.0f)}));
  EXPECT_EQ(kinds[1], ShaderPropertyKind(ShaderPropertyKind::Float{0.0f}));
  EXPECT_EQ(kinds[2], ShaderPropertyKind(ShaderPropertyKind::Bool{false}));
  EXPECT_EQ(kinds[3], ShaderPropertyKind(ShaderPropertyKind::Color{255, 255, 255, 255}));
  EXPECT_EQ(kinds[4], ShaderPropertyKind(ShaderPropertyKind::Color{0, 255, 255, 255}));
  EXPECT_EQ(kinds[5], ShaderPropertyKind(ShaderPropertyKind::FloatArray{{}, 3}));
  // Color has no field called value, so the name is skipped and the plain default is left.
  EXPECT_EQ(kinds[6], ShaderPropertyKind(ShaderPropertyKind::Color{}));
}

TEST(ShaderResourceTextTest, RefusalsNameWhatIsWrong) {
  struct Case {
    std::string text;
    NotationErrorCode code;
    std::vector<std::string> mentions;
  };
  // The first row lacks both fallback and binding, and fallback is expected: the inner value is
  // refused before the outer record is found incomplete. A Float without parentheses is the wrong
  // kind, although Float() is accepted. In the last row 300 matrices of 64 bytes make 19200, more
  // than 16384; the value list is empty, so max_len is what counts.
  const std::vector<Case> cases{
      {"(name: \"t\", kind: Texture(kind: Sampler2D))", NotationErrorCode::MissingField, {"fallback"}},
      {"(name: \"t\", kind: Texture(kind: Sampler2D, fallback: White))", NotationErrorCode::MissingField, {"binding"}},
      {"(kind: Texture(kind: Sampler2D, fallback: White))", NotationErrorCode::MissingField, {"name"}},
      {"(name: \"t\", kind: texture(kind: Sampler2D, fallback: White), binding: 0)", NotationErrorCode::UnknownVariant,
       {"`Texture`, `PropertyGroup`", "ShaderResourceKind"}},
      {"(name: \"t\", kind: Texture(kind: Sampler2D, fallback: Grey), binding: 0)", NotationErrorCode::UnknownVariant,
       {"`White`, `Normal`, `Black`, `Volume`"}},
      {"(name: \"t\", kind: Texture(kind: Sampler2D, fallback: White), binding: -1)", NotationErrorCode::ValueOutOfRange, {}},
      {"(name: \"g\", kind: PropertyGroup([(name: \"x\", kind: FloatArray(value: []))]), binding: 0)",
       NotationErrorCode::MissingField, {"max_len"}},
      {"(name: \"g\", kind: PropertyGroup([(name: \"x\", kind: Float)]), binding: 0)", NotationErrorCode::WrongKind, {}},
      {"(name: \"g\", kind: PropertyGroup([(name: \"x\", kind: Vector3(value: (1.0, 2.0)))]), binding: 0)",
       NotationErrorCode::WrongKind, {}},
      {"(name: \"g\", kind: PropertyGroup([(name: \"x\", kind: Color(r: 256))]), binding: 0)",
       NotationErrorCode::ValueOutOfRange, {}},
      {"(name: \"g\", kind: PropertyGroup([(name: \"x\", kind: Float(value: 1.0, value: 2.0))]), binding: 0)",
       NotationErrorCode::DuplicateField, {"value"}},
      // A group that could never be written into the renderer's 16 KiB block.
      {"(name: \"g\", kind: PropertyGroup([(name: \"x\", kind: Matrix4Array(value: [], max_len: 300))]), binding: 0)",
       NotationErrorCode::InvalidValue, {"g", "16384"}},
  };
  for (const Case& c : cases) {
    const auto read = parse_notation<ShaderResourceDefinition>(c.text);
    // Stops the test at the first text that is accepted, since there would be no error to look at
    // below.
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().code(), c.code) << read.error().to_string();
    for (const std::string& m : c.mentions) EXPECT_NE(read.error().message().find(m), std::string::npos) << read.error().message();
  }
  // The same element with and without its record name; an empty group.
  EXPECT_EQ(parse_notation<ShaderResourceDefinition>("ShaderResourceDefinition(name: \"g\", kind: PropertyGroup([]), binding: 0)").value(),
            parse_notation<ShaderResourceDefinition>("(name: \"g\", kind: PropertyGroup([]), binding: 0)").value());
}

TEST(ShaderPropertyKindTest, DebugAndNames) {
  const ShaderPropertyKind kind = ShaderPropertyKind::FloatArray{{}, 4};
  EXPECT_EQ(kind.variant_name(), "FloatArray");
  EXPECT_EQ(kind.max_len(), 4u);
  EXPECT_EQ(kind.debug(), "FloatArray { value: [], max_len: 4 }");
  // Only the array cases have a max_len. Other cases answer with nullopt, which keeps them apart
  // from an array whose max_len is 0.
  EXPECT_EQ(ShaderPropertyKind(ShaderPropertyKind::Color{}).max_len(), std::nullopt);
}

}  // namespace
}  // namespace torvu
