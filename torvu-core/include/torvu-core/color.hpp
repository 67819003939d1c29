/*
 * Defines an 8-bit RGBA colour, its hue, saturation and brightness counterpart, and a set of named
 * colour constants. Text enters through the parsing functions, which return either a colour or the
 * rejected text. Color::from_hsv and Hsv::from convert between the two types; alpha is lost on the
 * way to Hsv and comes back as opaque. Both types can be saved through a visitor and are exposed
 * to reflection. The constants are declared inside Color and get their values at the end, once the
 * type is complete.
 */
#pragma once

#include <glm/ext/vector_float4.hpp>

#include <expected>
#include <string>
#include <string_view>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// Declared ahead because from_hsv takes an Hsv by reference, for which an incomplete type is
// enough. The full type follows Color.
struct Hsv;

// A text that is not a colour; carries the text exactly as it was given, and no message.
struct ColorParseError {
  std::string text;
  // Returns the bare input, so a caller that shows it to a user has to add its own wording.
  std::string to_string() const { return text; }
};

// Eight bits per channel, straight (not premultiplied) alpha: 0 transparent, 255 opaque.
struct Color {
  // The defaults make a default-built Color opaque white, equal to WHITE, and not black or
  // transparent. Code that needs an empty colour has to ask for TRANSPARENT.
  u8 r = 255;
  u8 g = 255;
  u8 b = 255;
  u8 a = 255;

  // The parameters are u8, so a larger integer wraps in the conversion before it arrives: 256
  // becomes 0. Clamp wider values before the call.
  static constexpr Color from_rgba(u8 r, u8 g, u8 b, u8 a) { return Color{r, g, b, a}; }
  // Fixes alpha at 255, so opaque(255, 0, 0) equals RED.
  static constexpr Color opaque(u8 r, u8 g, u8 b) { return Color{r, g, b, 255}; }

  // "#RRGGBB", "#RRGGBBAA", or one of the named colours, case-insensitive, with spaces or
  // underscores between words ("sky blue", "SKY_BLUE").
  static std::expected<Color, ColorParseError> from_str(std::string_view text);
  // The "#" form alone.
  static std::expected<Color, ColorParseError> from_hex_str(std::string_view text);
  // Opaque; any hue is taken modulo 360.
  static Color from_hsv(const Hsv& hsv);

  // Each channel moves from this colour towards `other` by `t`, truncating toward zero; factors
  // outside 0..1 extrapolate and saturate at 0 and 255.
  Color lerp(Color other, f32 t) const;

  // Channels divided by 255, in the order r, g, b, a (what the GPU uniforms take).
  glm::vec4 as_frgba() const;

  // Color { r: 255, g: 0, b: 0, a: 255 }; the alternate form puts each field on its own line.
  std::string debug(bool alternate = false) const;

  // A region under `name` holding the u8 fields "R", "G", "B" and "A".
  VisitResult visit(std::string_view name, Visitor& visitor);

  // Alpha takes part, so BLACK and TRANSPARENT differ although both have 0, 0, 0 as their colour
  // channels.
  friend constexpr bool operator==(const Color&, const Color&) = default;

  // Reflection uses the lower-case member names, while the saved region uses "R", "G", "B" and
  // "A". The two sets of names are separate, so changing one does not carry over to the other.
  TORVU_REFLECT(Color, "torvu_core::color::Color", "torvu-core", TORVU_FIELD(r), TORVU_FIELD(g), TORVU_FIELD(b),
                TORVU_FIELD(a))

  // Named colours: the extended colour keywords, except GREEN (same as LIME) and TRANSPARENT.
  static const Color ALICE_BLUE;
  // These are declared const and not constexpr, because Color is still incomplete inside its own
  // body and a constexpr member would need its value here. A new colour takes two edits: a
  // declaration in this list and an inline constexpr definition at the end.
  static const Color ANTIQUE_WHITE;
  static const Color AQUA;
  // Words are split by underscores even where the colour keyword is one word, as here and in
  // CORN_FLOWER_BLUE or GOLDEN_ROD. FIREBRICK and GAINSBORO stay unsplit.
  static const Color AQUA_MARINE;
  static const Color AZURE;
  static const Color BEIGE;
  static const Color BISQUE;
  static const Color BLACK;
  static const Color BLANCHED_ALMOND;
  static const Color BLUE;
  static const Color BLUE_VIOLET;
  static const Color BROWN;
  static const Color BURLY_WOOD;
  static const Color CADET_BLUE;
  static const Color CHARTREUSE;
  static const Color CHOCOLATE;
  static const Color CORAL;
  static const Color CORN_FLOWER_BLUE;
  static const Color CORN_SILK;
  static const Color CRIMSON;
  static const Color CYAN;
  static const Color DARK_BLUE;
  static const Color DARK_CYAN;
  static const Color DARK_GOLDEN_ROD;
  static const Color DARK_GRAY;
  static const Color DARK_GREEN;
  static const Color DARK_KHAKI;
  static const Color DARK_MAGENTA;
  static const Color DARK_OLIVE_GREEN;
  static const Color DARK_ORANGE;
  static const Color DARK_ORCHID;
  static const Color DARK_RED;
  static const Color DARK_SALMON;
  static const Color DARK_SEA_GREEN;
  static const Color DARK_SLATE_BLUE;
  static const Color DARK_SLATE_GRAY;
  static const Color DARK_TURQUOISE;
  static const Color DARK_VIOLET;
  static const Color DEEP_PINK;
  static const Color DEEP_SKY_BLUE;
  static const Color DIM_GRAY;
  static const Color DODGER_BLUE;
  static const Color FIREBRICK;
  static const Color FLORAL_WHITE;
  static const Color FOREST_GREEN;
  static const Color GAINSBORO;
  static const Color GHOST_WHITE;
  static const Color GOLD;
  static const Color GOLDEN_ROD;
  static const Color GRAY;
  // The colour keyword green is 0, 128, 0, and no constant here has that value. Code that ports a
  // style sheet has to build it with opaque(0, 128, 0).
  static const Color GREEN;
  static const Color GREEN_YELLOW;
  static const Color HONEYDEW;
  static const Color HOT_PINK;
  static const Color INDIAN_RED;
  static const Color INDIGO;
  static const Color IVORY;
  static const Color KHAKI;
  static const Color LAVENDER;
  static const Color LAVENDER_BLUSH;
  static const Color LAWN_GREEN;
  static const Color LEMON_CHIFFON;
  static const Color LIGHT_BLUE;
  static const Color LIGHT_CORAL;
  static const Color LIGHT_CYAN;
  static const Color LIGHT_GOLDEN_ROD_YELLOW;
  static const Color LIGHT_GRAY;
  static const Color LIGHT_GREEN;
  static const Color LIGHT_PINK;
  static const Color LIGHT_SALMON;
  static const Color LIGHT_SEA_GREEN;
  static const Color LIGHT_SKY_BLUE;
  static const Color LIGHT_SLATE_GRAY;
  static const Color LIGHT_STEEL_BLUE;
  static const Color LIGHT_YELLOW;
  static const Color LIME;
  static const Color LIME_GREEN;
  static const Color LINEN;
  static const Color MAGENTA;
  static const Color MAROON;
  static const Color MEDIUM_AQUA_MARINE;
  static const Color MEDIUM_BLUE;
  static const Color MEDIUM_ORCHID;
  static const Color MEDIUM_PURPLE;
  static const Color MEDIUM_SEA_GREEN;
  static const Color MEDIUM_SLATE_BLUE;
  static const Color MEDIUM_SPRING_GREEN;
  static const Color MEDIUM_TURQUOISE;
  static const Color MEDIUM_VIOLET_RED;
  static const Color MIDNIGHT_BLUE;
  static const Color MINT_CREAM;
  static const Color MISTY_ROSE;
  static const Color MOCCASIN;
  static const Color NAVAJO_WHITE;
  static const Color NAVY;
  static const Color OLD_LACE;
  static const Color OLIVE;
  static const Color OLIVE_DRAB;
  static const Color ORANGE;
  static const Color ORANGE_RED;
  static const Color ORCHID;
  static const Color PALE_GOLDEN_ROD;
  static const Color PALE_GREEN;
  static const Color PALE_TURQUOISE;
  static const Color PALE_VIOLET_RED;
  static const Color PAPAYA_WHIP;
  static const Color PEACH_PUFF;
  static const Color PERU;
  static const Color PINK;
  static const Color PLUM;
  static const Color POWDER_BLUE;
  static const Color PURPLE;
  static const Color RED;
  static const Color ROSY_BROWN;
  static const Color ROYAL_BLUE;
  static const Color SADDLE_BROWN;
  static const Color SALMON;
  static const Color SANDY_BROWN;
  static const Color SEA_GREEN;
  static const Color SEA_SHELL;
  static const Color SIENNA;
  static const Color SILVER;
  static const Color SKY_BLUE;
  static const Color SLATE_BLUE;
  static const Color SLATE_GRAY;
  static const Color SNOW;
  static const Color SPRING_GREEN;
  static const Color STEEL_BLUE;
  static const Color TAN;
  static const Color TEAL;
  static const Color THISTLE;
  static const Color TOMATO;
  // The one constant whose alpha is not 255.
  static const Color TRANSPARENT;
  static const Color TURQUOISE;
  static const Color VIOLET;
  static const Color WHEAT;
  static const Color WHITE;
  static const Color WHITE_SMOKE;
  static const Color YELLOW;
  static const Color YELLOW_GREEN;
};
// A field of most widgets and materials: built once, in tables.cpp.
TORVU_REFLECT_TABLE_ELSEWHERE(Color)

// Hue in degrees (0..360), saturation and brightness in percent (0..100); nothing is clamped.
struct Hsv {
  // With the three defaults at zero an Hsv stands for black, whereas a default Color is white.
  // Converting one default does not give the other.
  f32 hue = 0.0f;
  // A percentage and not a fraction: full saturation is 100, so a value of 1.0 is almost grey.
  f32 saturation = 0.0f;
  f32 brightness = 0.0f;

  // Alpha is ignored.
  static Hsv from(Color color);

  // Hsv { hue: 0.0, saturation: 100.0, brightness: 100.0 }.
  std::string debug(bool alternate = false) const;

  // A region under `name` (the colour picker gives "Hsv") holding the f32 fields "Hue",
  // "Saturation" and "Brightness".
  VisitResult visit(std::string_view name, Visitor& visitor);

  // Compares the floats exactly. Hues 0 and 360 are the same colour to from_hsv but unequal here,
  // and a NaN field makes a value unequal to itself.
  friend constexpr bool operator==(const Hsv&, const Hsv&) = default;

  // The ranges are documentation text attached to the fields. Code that writes through reflection
  // can still store values outside them.
  TORVU_REFLECT(Hsv, "torvu_core::color::Hsv", "torvu-core", TORVU_FIELD(hue).doc(" [0; 360] range"),
                TORVU_FIELD(saturation).doc(" [0; 100] range"), TORVU_FIELD(brightness).doc(" [0; 100] range"))
};

// ---- Named colour values -------------------------------------------------------------------

inline constexpr Color Color::ALICE_BLUE{240, 248, 255, 255};
// The numbers are red, green, blue and alpha, in the order of the members. inline lets the header
// be included in several source files without duplicate definitions, and constexpr makes the
// values usable in constant expressions, although the declarations in the class say just const.
inline constexpr Color Color::ANTIQUE_WHITE{250, 235, 215, 255};
// Same value as CYAN. Comparison looks at channels alone, so a colour cannot be traced back to one
// of the two names.
inline constexpr Color Color::AQUA{0, 255, 255, 255};
inline constexpr Color Color::AQUA_MARINE{127, 255, 212, 255};
inline constexpr Color Color::AZURE{240, 255, 255, 255};
inline constexpr Color Color::BEIGE{245, 245, 220, 255};
inline constexpr Color Color::BISQUE{255, 228, 196, 255};
inline constexpr Color Color::BLACK{0, 0, 0, 255};
inline constexpr Color Color::BLANCHED_ALMOND{255, 235, 205, 255};
// In Hsv terms this is hue 240 with saturation and brightness at 100; RED lies at hue 0 and LIME
// at 120.
inline constexpr Color Color::BLUE{0, 0, 255, 255};
inline constexpr Color Color::BLUE_VIOLET{138, 43, 226, 255};
inline constexpr Color Color::BROWN{165, 42, 42, 255};
inline constexpr Color Color::BURLY_WOOD{222, 184, 135, 255};
inline constexpr Color Color::CADET_BLUE{95, 158, 160, 255};
inline constexpr Color Color::CHARTREUSE{127, 255, 0, 255};
inline constexpr Color Color::CHOCOLATE{210, 105, 30, 255};
inline constexpr Color Color::CORAL{255, 127, 80, 255};
inline constexpr Color Color::CORN_FLOWER_BLUE{100, 149, 237, 255};
inline constexpr Color Color::CORN_SILK{255, 248, 220, 255};
inline constexpr Color Color::CRIMSON{220, 20, 60, 255};
inline constexpr Color Color::CYAN{0, 255, 255, 255};
inline constexpr Color Color::DARK_BLUE{0, 0, 139, 255};
inline constexpr Color Color::DARK_CYAN{0, 139, 139, 255};
inline constexpr Color Color::DARK_GOLDEN_ROD{184, 134, 11, 255};
// Lighter than GRAY, 169 against 128, as in the colour keywords. From dark to light the neutral
// greys run DIM_GRAY 105, GRAY 128, DARK_GRAY 169, SILVER 192, LIGHT_GRAY 211, GAINSBORO 220,
// WHITE_SMOKE 245.
inline constexpr Color Color::DARK_GRAY{169, 169, 169, 255};
inline constexpr Color Color::DARK_GREEN{0, 100, 0, 255};
inline constexpr Color Color::DARK_KHAKI{189, 183, 107, 255};
inline constexpr Color Color::DARK_MAGENTA{139, 0, 139, 255};
inline constexpr Color Color::DARK_OLIVE_GREEN{85, 107, 47, 255};
inline constexpr Color Color::DARK_ORANGE{255, 140, 0, 255};
inline constexpr Color Color::DARK_ORCHID{153, 50, 204, 255};
inline constexpr Color Color::DARK_RED{139, 0, 0, 255};
inline constexpr Color Color::DARK_SALMON{233, 150, 122, 255};
// Despite the prefix this is paler than SEA_GREEN, which is 46, 139, 87.
inline constexpr Color Color::DARK_SEA_GREEN{143, 188, 143, 255};
inline constexpr Color Color::DARK_SLATE_BLUE{72, 61, 139, 255};
inline constexpr Color Color::DARK_SLATE_GRAY{47, 79, 79, 255};
inline constexpr Color Color::DARK_TURQUOISE{0, 206, 209, 255};
inline constexpr Color Color::DARK_VIOLET{148, 0, 211, 255};
inline constexpr Color Color::DEEP_PINK{255, 20, 147, 255};
inline constexpr Color Color::DEEP_SKY_BLUE{0, 191, 255, 255};
inline constexpr Color Color::DIM_GRAY{105, 105, 105, 255};
inline constexpr Color Color::DODGER_BLUE{30, 144, 255, 255};
inline constexpr Color Color::FIREBRICK{178, 34, 34, 255};
inline constexpr Color Color::FLORAL_WHITE{255, 250, 240, 255};
inline constexpr Color Color::FOREST_GREEN{34, 139, 34, 255};
inline constexpr Color Color::GAINSBORO{220, 220, 220, 255};
inline constexpr Color Color::GHOST_WHITE{248, 248, 255, 255};
inline constexpr Color Color::GOLD{255, 215, 0, 255};
inline constexpr Color Color::GOLDEN_ROD{218, 165, 32, 255};
// As a float this is 128 / 255, about 0.502, and not exactly one half. Going halfway from BLACK to
// WHITE with lerp gives 127, since 127.5 is truncated, so the result is not equal to GRAY.
inline constexpr Color Color::GRAY{128, 128, 128, 255};
// Equal to LIME in every channel, so a change to one has to be made to the other if they are to
// stay the same.
inline constexpr Color Color::GREEN{0, 255, 0, 255};
inline constexpr Color Color::GREEN_YELLOW{173, 255, 47, 255};
inline constexpr Color Color::HONEYDEW{240, 255, 240, 255};
inline constexpr Color Color::HOT_PINK{255, 105, 180, 255};
inline constexpr Color Color::INDIAN_RED{205, 92, 92, 255};
inline constexpr Color Color::INDIGO{75, 0, 130, 255};
inline constexpr Color Color::IVORY{255, 255, 240, 255};
inline constexpr Color Color::KHAKI{240, 230, 140, 255};
inline constexpr Color Color::LAVENDER{230, 230, 250, 255};
inline constexpr Color Color::LAVENDER_BLUSH{255, 240, 245, 255};
// Nearly the same as CHARTREUSE, 124, 252, 0 against 127, 255, 0, but the two do not compare
// equal.
inline constexpr Color Color::LAWN_GREEN{124, 252, 0, 255};
inline constexpr Color Color::LEMON_CHIFFON{255, 250, 205, 255};
inline constexpr Color Color::LIGHT_BLUE{173, 216, 230, 255};
inline constexpr Color Color::LIGHT_CORAL{240, 128, 128, 255};
inline constexpr Color Color::LIGHT_CYAN{224, 255, 255, 255};
inline constexpr Color Color::LIGHT_GOLDEN_ROD_YELLOW{250, 250, 210, 255};
inline constexpr Color Color::LIGHT_GRAY{211, 211, 211, 255};
inline constexpr Color Color::LIGHT_GREEN{144, 238, 144, 255};
inline constexpr Color Color::LIGHT_PINK{255, 182, 193, 255};
inline constexpr Color Color::LIGHT_SALMON{255, 160, 122, 255};
inline constexpr Color Color::LIGHT_SEA_GREEN{32, 178, 170, 255};
inline constexpr Color Color::LIGHT_SKY_BLUE{135, 206, 250, 255};
inline constexpr Color Color::LIGHT_SLATE_GRAY{119, 136, 153, 255};
inline constexpr Color Color::LIGHT_STEEL_BLUE{176, 196, 222, 255};
inline constexpr Color Color::LIGHT_YELLOW{255, 255, 224, 255};
inline constexpr Color Color::LIME{0, 255, 0, 255};
inline constexpr Color Color::LIME_GREEN{50, 205, 50, 255};
inline constexpr Color Color::LINEN{250, 240, 230, 255};
// The keyword fuchsia names the same value; there is no constant of that name here.
inline constexpr Color Color::MAGENTA{255, 0, 255, 255};
inline constexpr Color Color::MAROON{128, 0, 0, 255};
inline constexpr Color Color::MEDIUM_AQUA_MARINE{102, 205, 170, 255};
inline constexpr Color Color::MEDIUM_BLUE{0, 0, 205, 255};
inline constexpr Color Color::MEDIUM_ORCHID{186, 85, 211, 255};
inline constexpr Color Color::MEDIUM_PURPLE{147, 112, 219, 255};
inline constexpr Color Color::MEDIUM_SEA_GREEN{60, 179, 113, 255};
inline constexpr Color Color::MEDIUM_SLATE_BLUE{123, 104, 238, 255};
inline constexpr Color Color::MEDIUM_SPRING_GREEN{0, 250, 154, 255};
inline constexpr Color Color::MEDIUM_TURQUOISE{72, 209, 204, 255};
inline constexpr Color Color::MEDIUM_VIOLET_RED{199, 21, 133, 255};
inline constexpr Color Color::MIDNIGHT_BLUE{25, 25, 112, 255};
inline constexpr Color Color::MINT_CREAM{245, 255, 250, 255};
inline constexpr Color Color::MISTY_ROSE{255, 228, 225, 255};
inline constexpr Color Color::MOCCASIN{255, 228, 181, 255};
inline constexpr Color Color::NAVAJO_WHITE{255, 222, 173, 255};
// Darker than DARK_BLUE, 128 against 139. MAROON and DARK_RED are in the same relation in the red
// channel.
inline constexpr Color Color::NAVY{0, 0, 128, 255};
inline constexpr Color Color::OLD_LACE{253, 245, 230, 255};
inline constexpr Color Color::OLIVE{128, 128, 0, 255};
inline constexpr Color Color::OLIVE_DRAB{107, 142, 35, 255};
// Two hexadecimal digits per channel turn this into "#FFA500": 255 is FF, 165 is A5 and 0 is 00.
// Its hue is 60 * 165 / 255, about 38.8 degrees.
inline constexpr Color Color::ORANGE{255, 165, 0, 255};
inline constexpr Color Color::ORANGE_RED{255, 69, 0, 255};
inline constexpr Color Color::ORCHID{218, 112, 214, 255};
inline constexpr Color Color::PALE_GOLDEN_ROD{238, 232, 170, 255};
inline constexpr Color Color::PALE_GREEN{152, 251, 152, 255};
inline constexpr Color Color::PALE_TURQUOISE{175, 238, 238, 255};
inline constexpr Color Color::PALE_VIOLET_RED{219, 112, 147, 255};
inline constexpr Color Color::PAPAYA_WHIP{255, 239, 213, 255};
inline constexpr Color Color::PEACH_PUFF{255, 218, 185, 255};
inline constexpr Color Color::PERU{205, 133, 63, 255};
inline constexpr Color Color::PINK{255, 192, 203, 255};
inline constexpr Color Color::PLUM{221, 160, 221, 255};
inline constexpr Color Color::POWDER_BLUE{176, 224, 230, 255};
inline constexpr Color Color::PURPLE{128, 0, 128, 255};
inline constexpr Color Color::RED{255, 0, 0, 255};
inline constexpr Color Color::ROSY_BROWN{188, 143, 143, 255};
inline constexpr Color Color::ROYAL_BLUE{65, 105, 225, 255};
inline constexpr Color Color::SADDLE_BROWN{139, 69, 19, 255};
inline constexpr Color Color::SALMON{250, 128, 114, 255};
inline constexpr Color Color::SANDY_BROWN{244, 164, 96, 255};
inline constexpr Color Color::SEA_GREEN{46, 139, 87, 255};
inline constexpr Color Color::SEA_SHELL{255, 245, 238, 255};
inline constexpr Color Color::SIENNA{160, 82, 45, 255};
inline constexpr Color Color::SILVER{192, 192, 192, 255};
// The constant behind the text forms "sky blue" and "SKY_BLUE"; in hexadecimal it is "#87CEEB".
// LIGHT_SKY_BLUE differs from it in the blue channel alone, 250 against 235.
inline constexpr Color Color::SKY_BLUE{135, 206, 235, 255};
inline constexpr Color Color::SLATE_BLUE{106, 90, 205, 255};
inline constexpr Color Color::SLATE_GRAY{112, 128, 144, 255};
inline constexpr Color Color::SNOW{255, 250, 250, 255};
inline constexpr Color Color::SPRING_GREEN{0, 255, 127, 255};
inline constexpr Color Color::STEEL_BLUE{70, 130, 180, 255};
inline constexpr Color Color::TAN{210, 180, 140, 255};
inline constexpr Color Color::TEAL{0, 128, 128, 255};
inline constexpr Color Color::THISTLE{216, 191, 216, 255};
inline constexpr Color Color::TOMATO{255, 99, 71, 255};
// Black with zero alpha. Because alpha is straight, lerp moves the colour channels as well: RED
// halfway to this is about half as red at half alpha, which darkens the fade. To fade without
// darkening, go towards the same red, green and blue with alpha 0.
inline constexpr Color Color::TRANSPARENT{0, 0, 0, 0};
inline constexpr Color Color::TURQUOISE{64, 224, 208, 255};
inline constexpr Color Color::VIOLET{238, 130, 238, 255};
inline constexpr Color Color::WHEAT{245, 222, 179, 255};
// as_frgba gives 1.0 in the four components, since 255 / 255 is exact. As a multiplier such a
// colour leaves the other factor unchanged.
inline constexpr Color Color::WHITE{255, 255, 255, 255};
inline constexpr Color Color::WHITE_SMOKE{245, 245, 245, 255};
inline constexpr Color Color::YELLOW{255, 255, 0, 255};
inline constexpr Color Color::YELLOW_GREEN{154, 205, 50, 255};

}  // namespace torvu
