/*
 * Checks the text form of the texture import options, the record with the most fields, together
 * with its view through reflection. A literal default text anchors the layout in both directions.
 * Further tests cover absent fields, a record with changed values throughout, and refused texts.
 * The reflection test then pins the type name, field names and debug output that other code can
 * look up.
 */
#include "torvu-resource/options/texture_import_options.hpp"

#include <gtest/gtest.h>

#include <string>

namespace torvu {
namespace texture_import_options_test {

// Field order, indent and number style are part of the expectation: floats keep a decimal part, as
// in 16.0, while the integer levels have none.
constexpr std::string_view kDefaultText =
    "(\n"
    "    minification_filter: LinearMipMapLinear,\n"
    "    magnification_filter: Linear,\n"
    "    s_wrap_mode: Repeat,\n"
    "    t_wrap_mode: Repeat,\n"
    "    r_wrap_mode: Repeat,\n"
    "    anisotropy: 16.0,\n"
    "    compression: NoCompression,\n"
    "    mip_filter: Bilinear,\n"
    "    flip_green_channel: false,\n"
    "    base_level: 0,\n"
    "    max_level: 1000,\n"
    "    min_lod: -1000.0,\n"
    "    max_lod: 1000.0,\n"
    "    lod_bias: 0.0,\n"
    ")";

TEST(TextureImportOptions, DefaultRecordLayout) {
  EXPECT_EQ(import_options_to_text(TextureImportOptions{}), kDefaultText);
  EXPECT_EQ(import_options_from_text<TextureImportOptions>(kDefaultText), TextureImportOptions{});
}

TEST(TextureImportOptions, AbsentFieldsTakeTheDefaults) {
  // An absent anisotropy means the default 16.0, as a missing side file does.
  EXPECT_EQ(import_options_from_text<TextureImportOptions>("()"), TextureImportOptions{});

  // One expected record is reused for the three partial texts below. It is reset to the defaults
  // before a new field is set, otherwise the earlier change would leak into the next comparison.
  TextureImportOptions expected;
  expected.anisotropy = 4.0f;
  EXPECT_EQ(import_options_from_text<TextureImportOptions>("TextureImportOptions(anisotropy: 4.0)"), expected);

  expected = {};
  expected.compression = CompressionOptions::Quality;
  EXPECT_EQ(import_options_from_text<TextureImportOptions>("(\n  compression: Quality, // block compressed\n)"),
            expected);

  // The misspelt field carries a different filter, Nearest, so the check also shows that its value
  // does not reach mip_filter. A typing error in a field name thus gives no read error and leaves
  // that field at its default.
  expected = {};
  expected.mip_filter = MipFilter::Lanczos;
  EXPECT_EQ(import_options_from_text<TextureImportOptions>("(mip_fliter: Nearest, mip_filter: Lanczos)"), expected)
      << "a misspelt field is skipped";
}

// The values differ from the defaults in all fourteen fields, so a field lost in writing or
// reading would come back as its default and break the final comparison. The three wrap modes also
// differ from one another, which would reveal swapped axes. A new field needs a non-default value
// here as well.
TEST(TextureImportOptions, EveryFieldRoundTrips) {
  TextureImportOptions options;
  options.minification_filter = TextureMinificationFilter::NearestMipMapLinear;
  options.magnification_filter = TextureMagnificationFilter::Nearest;
  options.s_wrap_mode = TextureWrapMode::ClampToEdge;
  options.t_wrap_mode = TextureWrapMode::MirroredRepeat;
  options.r_wrap_mode = TextureWrapMode::MirrorClampToEdge;
  options.anisotropy = 0.1f;
  options.compression = CompressionOptions::Speed;
  options.mip_filter = MipFilter::CatmullRom;
  options.flip_green_channel = true;
  options.base_level = 2;
  options.max_level = 7;
  options.min_lod = -3.5f;
  options.max_lod = 12.25f;
  options.lod_bias = -0.25f;
  const auto text = import_options_to_text(options);
  ASSERT_TRUE(text.has_value());
  // 0.1 has no exact binary form. The writer must give the short text that reads back as the same
  // float, not a long tail of digits; the other fractions used here, such as 12.25, are exact.
  EXPECT_NE(text->find("    anisotropy: 0.1,\n"), std::string::npos) << *text;
  EXPECT_EQ(import_options_from_text<TextureImportOptions>(*text), options);
}

TEST(TextureImportOptions, MalformedTexts) {
  // Enum names match by case, 1 does not stand for true, and a second record after the first is
  // refused. An empty text is an error too, although an empty record is valid and gives the
  // defaults.
  const std::string_view rejected[] = {
      "(minification_filter: Bilinear)",  // a MipFilter name, not a minification filter
      "(mip_filter: bilinear)",
      "(anisotropy: 1.0, anisotropy: 2.0)",
      "(base_level: -1)",
      "(flip_green_channel: 1)",
      "SamplerOptions()",
      "() ()",
      "",
  };
  for (const auto text : rejected) {
    EXPECT_FALSE(import_options_from_text<TextureImportOptions>(text).has_value()) << text;
  }
}

TEST(TextureImportOptions, Reflection) {
  const TextureImportOptions options;
  const ReflectRef view = ReflectRef::of(options);
  EXPECT_EQ(view.type_name(), "torvu_texture::TextureImportOptions");
  std::vector<std::string> names;
  // The field list is handed to a callback, so the display names are copied into strings for use
  // after it returns.
  view.fields_ref([&](std::span<const FieldRef> fields) {
    for (const auto& f : fields) names.emplace_back(f.descriptor->display_name);
  });
  // The count has to change with the record; checking the first, third and last name then catches
  // a shifted order.
  ASSERT_EQ(names.size(), 14u);
  EXPECT_EQ(names.front(), "Minification Filter");
  EXPECT_EQ(names[2], "S Wrap Mode");
  EXPECT_EQ(names.back(), "Lod Bias");
  EXPECT_TRUE(view.debug().starts_with("TextureImportOptions { minification_filter: LinearMipMapLinear,"))
      << view.debug();
}

}  // namespace texture_import_options_test
}  // namespace torvu
