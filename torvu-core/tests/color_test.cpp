/*
 * Checks colours from text, named constants, conversion to and from HSV, blending, debug text,
 * saving and loading, and access by reflection. Most tests run a table of inputs through one call
 * and compare the resulting channels. Wherever floats become channels, the expected numbers rest
 * on the same rule: NaN gives 0, values outside 0 to 255 clamp, and fractions are cut off. The
 * later tests fix what a colour holds after a failed load or a refused set.
 */
#include "torvu-core/color.hpp"
#include "torvu-core/color_channel.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "values_test_support.hpp"

namespace torvu {
namespace {

// Turns a failed parse into nullopt, so that the tables can list good and bad texts side by side.
// On the way it checks that the error repeats the input unchanged.
std::optional<Color> parsed(std::string_view text) {
  auto result = Color::from_str(text);
  if (!result) {
    EXPECT_EQ(result.error().text, text) << "the error carries the text as given";
    return std::nullopt;
  }
  return *result;
}

TEST(ColorParse, HexForms) {
  struct Case {
    std::string_view text;
    std::optional<Color> color;
  };
  // The digits are read in pairs, and a pair may be a plus sign and one digit: "+F" is 15. A minus
  // sign, a second plus or a space makes the pair invalid. The length counts the hash and must be
  // 7 or 9 bytes; the last text has 7 bytes but no hex digits.
  const Case cases[] = {
      {"#FF0000", Color{255, 0, 0, 255}},
      {"#ff000080", Color{255, 0, 0, 128}},
      {"#12aBcD", Color{0x12, 0xAB, 0xCD, 255}},
      {"#+F+F+F", Color{15, 15, 15, 255}},
      {"#000000+0", Color{0, 0, 0, 0}},
      {"#FF000", std::nullopt},      // 6 bytes
      {"#FF00000", std::nullopt},    // 8 bytes
      {"#FF0000FFF", std::nullopt},  // 10 bytes
      {"#GG0000", std::nullopt},
      {"#-10000", std::nullopt},
      {"#++0000", std::nullopt},
      {"# F0000", std::nullopt},
      {"#", std::nullopt},
      {"#\xC3\xA9\xC3\xA9\xC3\xA9", std::nullopt},  // multi-byte characters
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.color) << c.text;
}

TEST(ColorParse, NamedForms) {
  const Color sky_blue{135, 206, 235, 255};
  struct Case {
    std::string_view text;
    std::optional<Color> color;
  };
  // Letter case does not matter, and an underscore counts as a space. Nothing else is forgiven:
  // the words must be separated, a leading space or a tab fails, and "grey" is not accepted as
  // another spelling.
  const Case cases[] = {
      {"sky blue", sky_blue},
      {"Sky Blue", sky_blue},
      {"SKY_BLUE", sky_blue},
      {"sky_blue", sky_blue},
      {"skyblue", std::nullopt},
      {" sky blue", std::nullopt},
      {"sky\tblue", std::nullopt},
      {"green", Color{0, 255, 0, 255}},
      {"transparent", Color{0, 0, 0, 0}},
      {"fuchsia", std::nullopt},
      {"grey", std::nullopt},
      {"dark grey", std::nullopt},
      {"", std::nullopt},
      {"alice blue", Color{240, 248, 255, 255}},          // first name
      {"yellow green", Color{154, 205, 50, 255}},         // last name
      {"light golden rod yellow", Color{250, 250, 210, 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.text), c.color) << c.text;
}

TEST(ColorParse, HexFormAloneNeedsTheHash) {
  EXPECT_EQ(Color::from_hex_str("#00FF00"), Color::LIME);
  EXPECT_FALSE(Color::from_hex_str("red").has_value());
  // The length and digits are right here, so only the check of the first character can refuse it.
  EXPECT_FALSE(Color::from_hex_str("x00FF00").has_value());
}

TEST(ColorNames, TellingValues) {
  struct Case {
    Color named;
    Color expected;
  };
  // GREEN and LIME share the value (0, 255, 0), as "green" does when parsed, and the darker green
  // has its own name. AQUA and CYAN are equal as well. TRANSPARENT is black with alpha 0, so it
  // differs from BLACK only in alpha.
  const Case cases[] = {
      {Color::RED, {255, 0, 0, 255}},         {Color::WHITE, {255, 255, 255, 255}},
      {Color::BLACK, {0, 0, 0, 255}},         {Color::LIME, {0, 255, 0, 255}},
      {Color::GREEN, {0, 255, 0, 255}},       {Color::DARK_GREEN, {0, 100, 0, 255}},
      {Color::GRAY, {128, 128, 128, 255}},    {Color::MAGENTA, {255, 0, 255, 255}},
      {Color::AQUA, {0, 255, 255, 255}},      {Color::CYAN, {0, 255, 255, 255}},
      {Color::GOLDEN_ROD, {218, 165, 32, 255}}, {Color::SKY_BLUE, {135, 206, 235, 255}},
      {Color::TRANSPARENT, {0, 0, 0, 0}},     {Color::MAROON, {128, 0, 0, 255}},
      {Color::PURPLE, {128, 0, 128, 255}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.named, c.expected) << c.named.debug();
}

TEST(Hsv, FromColor) {
  struct Case {
    Color color;
    Hsv hsv;
  };
  // Hue is in degrees, saturation and brightness in percent. Black and grey have no hue and report
  // 0; for black the saturation must be 0 too, though its usual formula would divide by a largest
  // channel of 0. Grey 128 has brightness 100 * 128 / 255, about 50.2.
  const Case cases[] = {
      {{255, 0, 0, 255}, {0.0f, 100.0f, 100.0f}},
      {{0, 0, 255, 255}, {240.0f, 100.0f, 100.0f}},
      {{0, 255, 0, 7}, {120.0f, 100.0f, 100.0f}},  // alpha ignored
      {{0, 0, 0, 255}, {0.0f, 0.0f, 0.0f}},
      {{128, 128, 128, 255}, {0.0f, 0.0f, 100.0f * 128.0f / 255.0f}},
  };
  for (const auto& c : cases) {
    const Hsv hsv = Hsv::from(c.color);
    EXPECT_FLOAT_EQ(hsv.hue, c.hsv.hue) << c.color.debug();
    EXPECT_FLOAT_EQ(hsv.saturation, c.hsv.saturation) << c.color.debug();
    EXPECT_FLOAT_EQ(hsv.brightness, c.hsv.brightness) << c.color.debug();
  }
  // Green below blue with red largest: the hue wraps to the top of the circle.
  const Hsv pinkish = Hsv::from(Color{255, 0, 128, 255});
  // By the usual formula the hue is 60 * (0 - 128) / 255, about -30.1, and adding 360 gives about
  // 329.9.
  EXPECT_GT(pinkish.hue, 300.0f);
  EXPECT_LT(pinkish.hue, 360.0f);
}

TEST(Hsv, ToColorBySector) {
  struct Case {
    Hsv hsv;
    Color color;
  };
  // The multiples of 60 are the sector borders, where one channel is just full or just empty. At
  // 30 degrees green is halfway up, 127.5, and is cut to 127. A hue of 360 has to give the same
  // red as 0.
  const Case cases[] = {
      {{0.0f, 100.0f, 100.0f}, {255, 0, 0, 255}},
      {{60.0f, 100.0f, 100.0f}, {255, 255, 0, 255}},
      {{120.0f, 100.0f, 100.0f}, {0, 255, 0, 255}},
      {{180.0f, 100.0f, 100.0f}, {0, 255, 255, 255}},
      {{240.0f, 100.0f, 100.0f}, {0, 0, 255, 255}},
      {{300.0f, 100.0f, 100.0f}, {255, 0, 255, 255}},
      {{360.0f, 100.0f, 100.0f}, {255, 0, 0, 255}},
      {{30.0f, 100.0f, 100.0f}, {255, 127, 0, 255}},
      {{0.0f, 0.0f, 50.0f}, {127, 127, 127, 255}},
      {{0.0f, 100.0f, 150.0f}, {255, 0, 0, 255}},  // brightness past 100 clamps
  };
  for (const auto& c : cases) EXPECT_EQ(Color::from_hsv(c.hsv), c.color) << c.hsv.debug();
}

TEST(Hsv, HueOutsideTheCircleWraps) {
  struct Case {
    f32 hue;
    f32 same_as;
  };
  // Whole turns are added or removed: -60 becomes 300 and 420 becomes 60. The value -1e-9 is the
  // hard one: adding 360 rounds to exactly 360 in f32, so the result of wrapping can be 360 itself
  // and must still act as 0.
  const Case cases[] = {
      {-60.0f, 300.0f}, {-120.0f, 240.0f}, {-359.0f, 1.0f}, {-360.0f, 0.0f},
      {-30.0f, 330.0f}, {420.0f, 60.0f},   {720.0f, 0.0f},  {-1e-9f, 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Color::from_hsv({c.hue, 100.0f, 100.0f}), Color::from_hsv({c.same_as, 100.0f, 100.0f}))
        << c.hue;
  }
  // NaN and infinity have no place on the circle, and they fall back to red, the colour of hue 0.
  EXPECT_EQ(Color::from_hsv({NAN, 100.0f, 100.0f}), Color::RED);
  EXPECT_EQ(Color::from_hsv({INFINITY, 100.0f, 100.0f}), Color::RED);
}

// A NaN converted to an integer is undefined: every float channel goes NaN to 0, then clamps and
// truncates.
TEST(Hsv, NanPartsGiveZeroChannels) {
  struct Case {
    f32 value;
    u8 channel;
  };
  // The values 127.9 and 12.7 show that fractions are cut and not rounded; the infinities clamp to
  // the ends like any other number out of range.
  const Case cases[] = {{NAN, 0},       {-3.0f, 0},      {127.9f, 127}, {12.7f, 12},
                        {300.0f, 255}, {INFINITY, 255}, {-INFINITY, 0}};
  for (const Case& c : cases) EXPECT_EQ(channel_from_f32(c.value), c.channel) << c.value;
  // Brightness and the rising part undefined: those channels are 0, red is the brightness.
  EXPECT_EQ(Color::from_hsv({30.0f, NAN, 100.0f}), (Color{255, 0, 0, 255}));
  // With the brightness undefined all three colour channels become 0. Alpha does not come from the
  // HSV value and stays 255.
  EXPECT_EQ(Color::from_hsv({30.0f, 100.0f, NAN}), (Color{0, 0, 0, 255}));
}

TEST(Hsv, RoundTripOfSaturatedColors) {
  // These colours have only channels of 0 or 255. Channels in between could lose a step, because
  // from_hsv truncates, so they are no fair test of an exact round trip. All are opaque, since an
  // Hsv value does not carry alpha.
  for (const Color color : {Color::RED, Color::LIME, Color::BLUE, Color::YELLOW, Color::CYAN, Color::MAGENTA,
                            Color::BLACK, Color::WHITE}) {
    EXPECT_EQ(Color::from_hsv(Hsv::from(color)), color) << color.debug();
  }
}

TEST(ColorLerp, ChannelsTruncateTowardZero) {
  const Color from{0, 0, 0, 0};
  const Color to{255, 255, 255, 255};
  EXPECT_EQ(from.lerp(to, 0.5f), (Color{127, 127, 127, 127}));
  EXPECT_EQ(from.lerp(to, 0.0f), from);
  EXPECT_EQ(from.lerp(to, 1.0f), to);
  EXPECT_EQ(to.lerp(from, 0.5f), (Color{128, 128, 128, 128}));  // -127.5 truncates to -127
  // Red moves by a quarter of 10, which is 2.5 and truncates to 2, giving 12. Green drops by 25 to
  // 175, blue has no distance to cover, and alpha gains 50 to reach 90.
  EXPECT_EQ((Color{10, 200, 30, 40}).lerp(Color{20, 100, 30, 240}, 0.25f), (Color{12, 175, 30, 90}));
  // A NaN factor must count as no step at all, so the start colour comes back.
  EXPECT_EQ(from.lerp(to, NAN), from);
}

TEST(ColorLerp, FactorsOutsideTheRangeSaturate) {
  const Color mid{100, 100, 100, 100};
  const Color up{200, 200, 200, 200};
  // The factor is not clamped, only the result: 1.5 goes past the target to 100 + 150 = 250, 3.0
  // would give 400 and stops at 255, and -2.0 would give -100 and stops at 0.
  EXPECT_EQ(mid.lerp(up, 1.5f), (Color{250, 250, 250, 250}));
  EXPECT_EQ(mid.lerp(up, 3.0f), (Color{255, 255, 255, 255}));
  EXPECT_EQ(mid.lerp(up, -2.0f), (Color{0, 0, 0, 0}));
  // A step this large does not fit in an integer, so the value must be clamped before it is
  // converted; converting it first would be undefined.
  EXPECT_EQ(mid.lerp(up, 1e30f), (Color{255, 255, 255, 255}));
  EXPECT_EQ(up.lerp(mid, 1e30f), (Color{0, 0, 0, 0}));
  EXPECT_EQ(mid.lerp(up, INFINITY), (Color{255, 255, 255, 255}));
  EXPECT_EQ(mid.lerp(up, -INFINITY), (Color{0, 0, 0, 0}));
}

TEST(Color, NormalisedForm) {
  // Each channel is divided by 255, so 51 becomes 0.2 and 255 becomes exactly 1.
  const glm::vec4 v = Color{255, 0, 51, 128}.as_frgba();
  EXPECT_FLOAT_EQ(v.x, 1.0f);
  EXPECT_FLOAT_EQ(v.y, 0.0f);
  EXPECT_FLOAT_EQ(v.z, 0.2f);
  EXPECT_FLOAT_EQ(v.w, 128.0f / 255.0f);
}

TEST(Color, DebugTexts) {
  EXPECT_EQ(Color::RED.debug(), "Color { r: 255, g: 0, b: 0, a: 255 }");
  EXPECT_EQ(Color::RED.debug(true), "Color {\n    r: 255,\n    g: 0,\n    b: 0,\n    a: 255,\n}");
  EXPECT_EQ((Hsv{0.0f, 100.0f, 100.0f}).debug(), "Hsv { hue: 0.0, saturation: 100.0, brightness: 100.0 }");
  // Very small and very large values switch to an exponent and get no ".0", while plain whole
  // numbers keep it. The next line adds that negative zero keeps its sign.
  EXPECT_EQ((Hsv{0.25f, 1e-7f, 1e20f}).debug(), "Hsv { hue: 0.25, saturation: 1e-7, brightness: 1e20 }");
  EXPECT_EQ((Hsv{-0.0f, NAN, -INFINITY}).debug(), "Hsv { hue: -0.0, saturation: NaN, brightness: -inf }");
}

}  // namespace
}  // namespace torvu

namespace torvu {
namespace {

using values_test::error_text;
using values_test::read_text;
using values_test::round_trip;

TEST(ColorVisit, SavedForm) {
  Visitor writer;
  Color color{1, 2, 3, 4};
  Hsv hsv{200.5f, 50.0f, 25.0f};
  ASSERT_TRUE(torvu::visit("Tint", color, writer));
  ASSERT_TRUE(torvu::visit("Hsv", hsv, writer));
  // Whole floats are saved without a decimal point, 50 and not 50.0 as in the debug text. Fields
  // appear in the order in which the type visits them, which this text fixes.
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n"
            "\tTint[R<u8:1>G<u8:2>B<u8:3>A<u8:4>]{}\n"
            "\tHsv[Hue<f32:200.5>Saturation<f32:50>Brightness<f32:25>]{}\n"
            "}\n");
}

TEST(ColorVisit, RoundTrip) {
  Color color{250, 0, 17, 128};
  // The target starts with other values than the source, so the comparison cannot pass unless the
  // load really filled it in.
  Color loaded = Color::BLACK;
  ASSERT_TRUE(round_trip("Color", color, loaded));
  EXPECT_EQ(loaded, color);

  Hsv hsv{359.25f, 0.5f, 100.0f};
  Hsv loaded_hsv;
  ASSERT_TRUE(round_trip("Hsv", hsv, loaded_hsv));
  EXPECT_EQ(loaded_hsv, hsv);
}

TEST(ColorVisit, FailedLoadKeepsFieldsReadBefore) {
  // B is absent. R and G are read before the error, and A is never reached although the text has
  // it, so the colour ends up as new, new, old, old.
  Visitor reader = read_text("QXTN:0;\n__ROOT__[]{Tint[R<u8:9>G<u8:8>A<u8:7>]{}}");
  Color color{1, 2, 3, 4};
  EXPECT_EQ(error_text(torvu::visit("Tint", color, reader)), "field does not exist: __ROOT__ > Tint > B");
  EXPECT_EQ(color, (Color{9, 8, 3, 4}));

  EXPECT_EQ(error_text(torvu::visit("Missing", color, reader)), "region does not exist: __ROOT__ > Missing");

  // The number 9 would fit in a u8, but the stored type is u32 and the types have to match; the
  // load does not convert.
  Visitor mistyped = read_text("QXTN:0;\n__ROOT__[]{Tint[R<u32:9>]{}}");
  const auto result = torvu::visit("Tint", color, mistyped);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), VisitError::Kind::FieldTypeDoesNotMatch);
  // Still the values from the first load: neither the missing region nor the mistyped field has
  // changed anything.
  EXPECT_EQ(color, (Color{9, 8, 3, 4}));
}

TEST(ColorReflect, DescribesItsFields) {
  const Color color{1, 2, 3, 4};
  const ReflectRef view = ReflectRef::of(color);
  EXPECT_EQ(view.type_name(), "torvu_core::color::Color");
  EXPECT_EQ(view.assembly_name(), "torvu-core");
  EXPECT_EQ(view.doc(), "");
  EXPECT_TRUE(view.query_derived_types().empty());
  EXPECT_EQ(view.debug(), "Color { r: 1, g: 2, b: 3, a: 4 }");

  struct Expected {
    std::string_view name, display_name;
    u8 value;
  };
  const Expected expected[] = {{"r", "R", 1}, {"g", "G", 2}, {"b", "B", 3}, {"a", "A", 4}};
  view.fields_ref([&](std::span<const FieldRef> fields) {
    // The loop runs over the reflected fields and indexes the expected table with the same
    // counter, so a fifth field would read past its end without this check.
    ASSERT_EQ(fields.size(), 4u);
    for (usize i = 0; i < fields.size(); ++i) {
      const FieldDescriptor& d = *fields[i].descriptor;
      EXPECT_EQ(d.name, expected[i].name);
      EXPECT_EQ(d.display_name, expected[i].display_name);
      EXPECT_EQ(d.doc, "");
      EXPECT_EQ(d.tag, "");
      EXPECT_FALSE(d.minimum || d.maximum || d.step || d.precision);
      EXPECT_EQ(fields[i].value.type_name(), "u8");
      auto value = fields[i].cast_value<u8>();
      ASSERT_TRUE(value);
      // The first star unwraps the result of the cast, the second reads the value it refers to.
      EXPECT_EQ(**value, expected[i].value);
    }
  });
}

TEST(ColorReflect, SetFieldChecksNameAndType) {
  Color color{1, 2, 3, 4};

  auto set = values_test::set_field(ReflectMut::of(color), "g", make_reflect_box<u8>(200));
  EXPECT_EQ(values_test::unboxed<u8>(set.previous), 2);
  EXPECT_EQ(color, (Color{1, 200, 3, 4}));

  // Lookup goes by field name and respects case. "G" is the display name of "g", so it is not
  // found, and the boxed value comes back to the caller instead of being lost.
  auto missing = values_test::set_field(ReflectMut::of(color), "G", make_reflect_box<u8>(7));
  EXPECT_TRUE(missing.missing);
  EXPECT_EQ(missing.missing_name, "G");
  EXPECT_EQ(values_test::unboxed<u8>(missing.handed_back), 7);

  // The field exists but holds a u8. The refusal names the type the field has, not the type of the
  // value offered, and hands the value back here too.
  auto wrong = values_test::set_field(ReflectMut::of(color), "g", make_reflect_box<f32>(0.5f));
  EXPECT_TRUE(wrong.wrong_type);
  EXPECT_EQ(wrong.wrong_type_name, "u8");
  EXPECT_EQ(values_test::unboxed<f32>(wrong.handed_back), 0.5f);

  // Neither refused call may leave a trace, so the colour is still the one the first call made.
  EXPECT_EQ(color, (Color{1, 200, 3, 4}));
}

TEST(ColorReflect, WholeValueSetAndClone) {
  Color color = Color::RED;
  auto replaced = ReflectMut::of(color).set(make_reflect_box(Color::BLUE));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(color, Color::BLUE);
  // The helper takes an optional box, so the old value is wrapped before it is unpacked.
  EXPECT_EQ(values_test::unboxed<Color>(std::optional<ReflectBox>(std::move(*replaced))), Color::RED);

  auto refused = ReflectMut::of(color).set(make_reflect_box(Hsv{1.0f, 2.0f, 3.0f}));
  ASSERT_FALSE(refused);
  // On a refused set the error is the rejected value itself: its type is Hsv, and the target keeps
  // its colour.
  EXPECT_EQ(refused.error().type_id(), TypeId::of<Hsv>());
  EXPECT_EQ(color, Color::BLUE);

  EXPECT_EQ(values_test::unboxed<Color>(ReflectRef::of(color).try_clone_box()), Color::BLUE);
}

TEST(HsvReflect, FieldDocsAndNames) {
  const Hsv hsv{10.0f, 20.0f, 30.0f};
  const ReflectRef view = ReflectRef::of(hsv);
  EXPECT_EQ(view.type_name(), "torvu_core::color::Hsv");
  EXPECT_EQ(view.assembly_name(), "torvu-core");
  struct Expected {
    std::string_view name, display_name, doc;
  };
  // The leading space belongs to each doc text and is compared too.
  const Expected expected[] = {{"hue", "Hue", " [0; 360] range"},
                               {"saturation", "Saturation", " [0; 100] range"},
                               {"brightness", "Brightness", " [0; 100] range"}};
  view.fields_ref([&](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 3u);
    for (usize i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(fields[i].descriptor->name, expected[i].name);
      EXPECT_EQ(fields[i].descriptor->display_name, expected[i].display_name);
      EXPECT_EQ(fields[i].descriptor->doc, expected[i].doc);
      // The ranges stand only in the doc text. No limits are set on the descriptor, so nothing
      // here can enforce them.
      EXPECT_FALSE(fields[i].descriptor->minimum || fields[i].descriptor->maximum);
    }
  });
  Hsv edited = hsv;
  auto set = values_test::set_field(ReflectMut::of(edited), "hue", make_reflect_box<f32>(400.0f));
  EXPECT_EQ(values_test::unboxed<f32>(set.previous), 10.0f);
  EXPECT_EQ(edited.hue, 400.0f);  // the picker clamps, the type does not
}

}  // namespace
}  // namespace torvu
