/*
 * Checks that the draw state survives its two stored forms, the binary object tree and the text
 * notation, and that its reflected fields have fixed names in a fixed order. The binary tests
 * write through one Visitor, save it to bytes and load these into a second one, so the reader sees
 * only what was stored. The text tests go through parse and write_notation, and also pin the error
 * code and key words of refused input.
 */
#include "torvu-graphics/draw_parameters.hpp"

#include <gtest/gtest.h>

#include "torvu-core/notation/notation.hpp"
#include "torvu-core/reflect/reflect.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu {
namespace {

// Fills the optional parts and gives neighbouring fields different values, such as 0xFF and 0x0F
// or 30 and 40, so that a field that is dropped or swapped with the next one shows up in a
// comparison.
DrawParameters full_parameters() {
  DrawParameters p;
  p.cull_face = CullFace::Front;
  p.color_write = ColorMask{true, false, true, false};
  p.depth_write = false;
  p.stencil_test = StencilFunc{CompareFunc::NotEqual, 0xFF, 0x0F};
  p.depth_test = CompareFunc::GreaterOrEqual;
  p.blend = BlendParameters{BlendFunc{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrc1Alpha, BlendFactor::One,
                                      BlendFactor::Zero},
                            BlendEquation{BlendMode::Max, BlendMode::ReverseSubtract}};
  p.stencil_op = StencilOp{StencilAction::Invert, StencilAction::IncrWrap, StencilAction::Zero, 7};
  p.scissor_box = ScissorBox{-1, 2, 30, 40};
  return p;
}

DrawParameters read_back(DrawParameters written) {
  Visitor writer;
  EXPECT_TRUE(written.visit("DrawParameters", writer));
  auto reader = Visitor::load_from_memory(writer.save_binary_to_vec().value()).value();
  // Starts from the defaults, so a field that the read passes over keeps its default and makes the
  // caller's comparison fail wherever the written value differs.
  DrawParameters read;
  EXPECT_TRUE(read.visit("DrawParameters", reader));
  return read;
}

TEST(DrawParametersVisitTest, RoundTripsWithAndWithoutOptionalParts) {
  DrawParameters none;
  // These two are cleared by hand, so the test does not lean on a new DrawParameters leaving them
  // empty.
  none.cull_face.reset();
  none.depth_test.reset();
  EXPECT_EQ(read_back(none), none);
  EXPECT_EQ(read_back(full_parameters()), full_parameters());
}

TEST(DrawParametersVisitTest, UnknownIdsFail) {
  struct Case {
    u32 id;
    std::string message;
  };
  // A CullFace stored as "Data" of the optional "CullFace".
  for (const Case& c : std::vector<Case>{{2, "Unknown ID for type `CullFace`: `2`"}}) {
    // Builds by hand the tree that a stored optional has: Value holds IsSome and Data, and Data
    // holds the Id. That way a number without a CullFace case can be stored. The regions live in
    // an inner block and are gone before the writer is saved.
    Visitor writer;
    {
      auto region = writer.enter_region("Value").value();
      u8 some = 7;  // any non-zero number means present
      ASSERT_TRUE(torvu::visit("IsSome", some, writer));
      auto data = writer.enter_region("Data").value();
      u32 id = c.id;
      ASSERT_TRUE(torvu::visit("Id", id, writer));
    }
    auto reader = Visitor::load_from_memory(writer.save_binary_to_vec().value()).value();
    std::optional<CullFace> face;
    // The bad number sits two regions deep, so the error has to come up through the optional and
    // not turn into an empty one.
    auto result = torvu::visit("Value", face, reader);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().to_string().find(c.message), std::string::npos) << result.error().to_string();
  }
  Visitor writer;
  {
    auto region = writer.enter_region("F").value();
    u32 id = 18;
    ASSERT_TRUE(torvu::visit("Id", id, writer));
  }
  auto reader = Visitor::load_from_memory(writer.save_binary_to_vec().value()).value();
  // Starts at a case other than the expected one, so a read that reports success without assigning
  // is caught too.
  BlendFactor factor = BlendFactor::Zero;
  ASSERT_TRUE(torvu::visit("F", factor, reader));
  EXPECT_EQ(factor, BlendFactor::OneMinusSrc1Alpha);
}

TEST(DrawParametersReflectTest, FieldsAndSet) {
  DrawParameters p;
  std::vector<std::string> names;
  // The names are copied in the order of the span, so the comparison below pins the order of the
  // fields as well as their spelling.
  ReflectRef::of(p).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.push_back(std::string(f.descriptor->display_name));
  });
  EXPECT_EQ(names, (std::vector<std::string>{"Cull Face", "Color Write", "Depth Write", "Stencil Test", "Depth Test",
                                             "Blend", "Stencil Op", "Scissor Box"}));
  // The type name spells the library with an underscore, the assembly name with a hyphen.
  EXPECT_EQ(ReflectRef::of(p).type_name(), "torvu_graphics::DrawParameters");
  EXPECT_EQ(ReflectRef::of(p).assembly_name(), "torvu-graphics");
}

// ---- Text form ------------------------------------------------------------------------------

std::expected<DrawParameters, NotationError> parse(std::string_view text) { return parse_notation<DrawParameters>(text); }

// The long form of the text: record names written out, a hexadecimal mask with digit separators
// and a comma after the last field. The parser has to take all of these.
constexpr std::string_view kBuiltInForm = R"(DrawParameters(
    cull_face: None,
    color_write: ColorMask(red: true, green: true, blue: true, alpha: true),
    depth_write: false,
    stencil_test: None,
    depth_test: Some(LessOrEqual),
    blend: Some(BlendParameters(
        func: BlendFunc(sfactor: SrcAlpha, dfactor: OneMinusSrcAlpha, alpha_sfactor: SrcAlpha, alpha_dfactor: OneMinusSrcAlpha),
        equation: BlendEquation(rgb: Add, alpha: Add)
    )),
    stencil_op: StencilOp(fail: Keep, zfail: Keep, zpass: Keep, write_mask: 0xFFFF_FFFF),
    scissor_box: None,
))";

TEST(DrawParametersTextTest, ReadsTheBuiltInFormAndWritesItBack) {
  const DrawParameters read = parse(kBuiltInForm).value();
  EXPECT_FALSE(read.cull_face);
  EXPECT_EQ(read.depth_test, CompareFunc::LessOrEqual);
  EXPECT_EQ(read.stencil_op.write_mask, 0xFFFF'FFFFu);
  const std::string written = write_notation(read).value();
  // The writer has one form of its own: the mask comes out in decimal, 0xFFFF_FFFF as 4294967295,
  // and record names such as ColorMask are left out.
  EXPECT_NE(written.find("write_mask: 4294967295,"), std::string::npos);
  EXPECT_EQ(written.find("ColorMask"), std::string::npos);
  EXPECT_EQ(parse(written).value(), read);
  EXPECT_EQ(parse(write_notation(full_parameters()).value()).value(), full_parameters());
}

TEST(DrawParametersTextTest, LeftOutOptionalsAreAbsent) {
  const auto read = parse("(color_write: (red: true, green: true, blue: true, alpha: true), depth_write: true,"
                          " stencil_op: StencilOp (fail: Keep, zfail: Keep, zpass: Keep, write_mask: 1),"
                          " cullface: Some(Back), extra: [1, 2])")
                        .value();
  // The text has cullface without the underscore. That is an unknown name, skipped without an
  // error just like extra, so it does not fill cull_face.
  EXPECT_FALSE(read.cull_face);
  EXPECT_FALSE(read.depth_test);
  EXPECT_FALSE(read.blend);
  EXPECT_FALSE(read.scissor_box);
  EXPECT_FALSE(read.stencil_test);
}

TEST(DrawParametersTextTest, RefusalsNameWhatIsWrong) {
  // Valid text for two required fields, so that a row below can go wrong in one chosen place.
  const std::string mask = "color_write: (red: true, green: true, blue: true, alpha: true)";
  const std::string op = "stencil_op: (fail: Keep, zfail: Keep, zpass: Keep, write_mask: 1)";
  struct Case {
    std::string text;
    NotationErrorCode code;
    std::vector<std::string> mentions;
  };
  // The row with only depth_write lacks stencil_op as well, yet color_write is the name expected.
  // In the zpas row the misspelt name is skipped, so the error is the missing zpass. A bare Back
  // is the wrong kind because an optional needs Some around its value.
  const std::vector<Case> cases{
      {"(" + mask + ", depth_write: true, depth_write: true, " + op + ")", NotationErrorCode::DuplicateField,
       {"depth_write", "DrawParameters"}},
      {"(depth_write: true)", NotationErrorCode::MissingField, {"color_write", "DrawParameters"}},
      {"(" + mask + ", depth_write: true, " + op + ", cull_face: Some(Less))", NotationErrorCode::UnknownVariant,
       {"Less", "`Back`, `Front`", "CullFace"}},
      {"(" + mask + ", depth_write: true, " + op + ", depth_test: Some(less))", NotationErrorCode::UnknownVariant,
       {"less", "CompareFunc"}},
      {"(color_write: StencilOp(red: true, green: true, blue: true, alpha: true), depth_write: true, " + op + ")",
       NotationErrorCode::WrongRecordName, {"ColorMask", "StencilOp"}},
      {"(color_write: (red: true, green: true, blue: true), depth_write: true, " + op + ")",
       NotationErrorCode::MissingField, {"alpha", "ColorMask"}},
      {"(" + mask + ", depth_write: true, stencil_op: (fail: Keep, zfail: Keep, zpas: Keep, write_mask: 1))",
       NotationErrorCode::MissingField, {"zpass"}},
      {"(" + mask + ", depth_write: true, " + op + ", stencil_test: Some((func: Less, ref_value: -1, mask: 1)))",
       NotationErrorCode::ValueOutOfRange, {}},
      {"(" + mask + ", depth_write: true, " + op + ", cull_face: Back)", NotationErrorCode::WrongKind, {}},
  };
  for (const Case& c : cases) {
    const auto read = parse(c.text);
    ASSERT_FALSE(read) << c.text;
    EXPECT_EQ(read.error().code(), c.code) << read.error().to_string();
    // Messages are matched by fragments, so their wording can change around these names. A row
    // with no fragments checks the code alone.
    for (const std::string& m : c.mentions) EXPECT_NE(read.error().message().find(m), std::string::npos) << read.error().message();
  }
}

}  // namespace
}  // namespace torvu
