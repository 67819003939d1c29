/*
 * Turns text, HSV values and floats into 8-bit RGBA colors and back, and blends colors channel by
 * channel. Parsing enters at from_str, which sends text starting with '#' to from_hex_str and
 * looks up the rest in a sorted name table; a failure carries the rejected text. Float results are
 * clamped and stripped of NaN before they are cast to bytes, since casting an out-of-range float
 * to an integer is undefined in C++. HSV uses degrees for hue and 0 to 100 for saturation and
 * brightness. Alpha has no place in HSV, so a round trip through it ends with alpha 255.
 */
#include "torvu-core/color.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "torvu-core/color_channel.hpp"
#include "torvu-core/reflect/debug_text.hpp"

namespace torvu {
namespace color_detail {

// The name is a view of a string literal, which lives as long as the program, so an entry owns no
// memory and the whole table can be constexpr.
struct NamedColor {
  std::string_view name;
  Color color;
};

// Entries must stay in byte order, where '_' sorts after the capital letters and a name sorts
// before its own extensions (GOLD, then GOLDEN_ROD). The array size must match too: a missing
// entry leaves an empty name at the end, which breaks the order and fails the assertion below.
constexpr std::array<NamedColor, 140> kNamedColors{{
    {"ALICE_BLUE", Color::ALICE_BLUE},
    {"ANTIQUE_WHITE", Color::ANTIQUE_WHITE},
    {"AQUA", Color::AQUA},
    {"AQUA_MARINE", Color::AQUA_MARINE},
    {"AZURE", Color::AZURE},
    {"BEIGE", Color::BEIGE},
    {"BISQUE", Color::BISQUE},
    {"BLACK", Color::BLACK},
    {"BLANCHED_ALMOND", Color::BLANCHED_ALMOND},
    {"BLUE", Color::BLUE},
    {"BLUE_VIOLET", Color::BLUE_VIOLET},
    {"BROWN", Color::BROWN},
    {"BURLY_WOOD", Color::BURLY_WOOD},
    {"CADET_BLUE", Color::CADET_BLUE},
    {"CHARTREUSE", Color::CHARTREUSE},
    {"CHOCOLATE", Color::CHOCOLATE},
    {"CORAL", Color::CORAL},
    {"CORN_FLOWER_BLUE", Color::CORN_FLOWER_BLUE},
    {"CORN_SILK", Color::CORN_SILK},
    {"CRIMSON", Color::CRIMSON},
    {"CYAN", Color::CYAN},
    {"DARK_BLUE", Color::DARK_BLUE},
    {"DARK_CYAN", Color::DARK_CYAN},
    {"DARK_GOLDEN_ROD", Color::DARK_GOLDEN_ROD},
    {"DARK_GRAY", Color::DARK_GRAY},
    {"DARK_GREEN", Color::DARK_GREEN},
    {"DARK_KHAKI", Color::DARK_KHAKI},
    {"DARK_MAGENTA", Color::DARK_MAGENTA},
    {"DARK_OLIVE_GREEN", Color::DARK_OLIVE_GREEN},
    {"DARK_ORANGE", Color::DARK_ORANGE},
    {"DARK_ORCHID", Color::DARK_ORCHID},
    {"DARK_RED", Color::DARK_RED},
    {"DARK_SALMON", Color::DARK_SALMON},
    {"DARK_SEA_GREEN", Color::DARK_SEA_GREEN},
    {"DARK_SLATE_BLUE", Color::DARK_SLATE_BLUE},
    {"DARK_SLATE_GRAY", Color::DARK_SLATE_GRAY},
    {"DARK_TURQUOISE", Color::DARK_TURQUOISE},
    {"DARK_VIOLET", Color::DARK_VIOLET},
    {"DEEP_PINK", Color::DEEP_PINK},
    {"DEEP_SKY_BLUE", Color::DEEP_SKY_BLUE},
    {"DIM_GRAY", Color::DIM_GRAY},
    {"DODGER_BLUE", Color::DODGER_BLUE},
    {"FIREBRICK", Color::FIREBRICK},
    {"FLORAL_WHITE", Color::FLORAL_WHITE},
    {"FOREST_GREEN", Color::FOREST_GREEN},
    {"GAINSBORO", Color::GAINSBORO},
    {"GHOST_WHITE", Color::GHOST_WHITE},
    {"GOLD", Color::GOLD},
    {"GOLDEN_ROD", Color::GOLDEN_ROD},
    {"GRAY", Color::GRAY},
    {"GREEN", Color::GREEN},
    {"GREEN_YELLOW", Color::GREEN_YELLOW},
    {"HONEYDEW", Color::HONEYDEW},
    {"HOT_PINK", Color::HOT_PINK},
    {"INDIAN_RED", Color::INDIAN_RED},
    {"INDIGO", Color::INDIGO},
    {"IVORY", Color::IVORY},
    {"KHAKI", Color::KHAKI},
    {"LAVENDER", Color::LAVENDER},
    {"LAVENDER_BLUSH", Color::LAVENDER_BLUSH},
    {"LAWN_GREEN", Color::LAWN_GREEN},
    {"LEMON_CHIFFON", Color::LEMON_CHIFFON},
    {"LIGHT_BLUE", Color::LIGHT_BLUE},
    {"LIGHT_CORAL", Color::LIGHT_CORAL},
    {"LIGHT_CYAN", Color::LIGHT_CYAN},
    {"LIGHT_GOLDEN_ROD_YELLOW", Color::LIGHT_GOLDEN_ROD_YELLOW},
    {"LIGHT_GRAY", Color::LIGHT_GRAY},
    {"LIGHT_GREEN", Color::LIGHT_GREEN},
    {"LIGHT_PINK", Color::LIGHT_PINK},
    {"LIGHT_SALMON", Color::LIGHT_SALMON},
    {"LIGHT_SEA_GREEN", Color::LIGHT_SEA_GREEN},
    {"LIGHT_SKY_BLUE", Color::LIGHT_SKY_BLUE},
    {"LIGHT_SLATE_GRAY", Color::LIGHT_SLATE_GRAY},
    {"LIGHT_STEEL_BLUE", Color::LIGHT_STEEL_BLUE},
    {"LIGHT_YELLOW", Color::LIGHT_YELLOW},
    {"LIME", Color::LIME},
    {"LIME_GREEN", Color::LIME_GREEN},
    {"LINEN", Color::LINEN},
    {"MAGENTA", Color::MAGENTA},
    {"MAROON", Color::MAROON},
    {"MEDIUM_AQUA_MARINE", Color::MEDIUM_AQUA_MARINE},
    {"MEDIUM_BLUE", Color::MEDIUM_BLUE},
    {"MEDIUM_ORCHID", Color::MEDIUM_ORCHID},
    {"MEDIUM_PURPLE", Color::MEDIUM_PURPLE},
    {"MEDIUM_SEA_GREEN", Color::MEDIUM_SEA_GREEN},
    {"MEDIUM_SLATE_BLUE", Color::MEDIUM_SLATE_BLUE},
    {"MEDIUM_SPRING_GREEN", Color::MEDIUM_SPRING_GREEN},
    {"MEDIUM_TURQUOISE", Color::MEDIUM_TURQUOISE},
    {"MEDIUM_VIOLET_RED", Color::MEDIUM_VIOLET_RED},
    {"MIDNIGHT_BLUE", Color::MIDNIGHT_BLUE},
    {"MINT_CREAM", Color::MINT_CREAM},
    {"MISTY_ROSE", Color::MISTY_ROSE},
    {"MOCCASIN", Color::MOCCASIN},
    {"NAVAJO_WHITE", Color::NAVAJO_WHITE},
    {"NAVY", Color::NAVY},
    {"OLD_LACE", Color::OLD_LACE},
    {"OLIVE", Color::OLIVE},
    {"OLIVE_DRAB", Color::OLIVE_DRAB},
    {"ORANGE", Color::ORANGE},
    {"ORANGE_RED", Color::ORANGE_RED},
    {"ORCHID", Color::ORCHID},
    {"PALE_GOLDEN_ROD", Color::PALE_GOLDEN_ROD},
    {"PALE_GREEN", Color::PALE_GREEN},
    {"PALE_TURQUOISE", Color::PALE_TURQUOISE},
    {"PALE_VIOLET_RED", Color::PALE_VIOLET_RED},
    {"PAPAYA_WHIP", Color::PAPAYA_WHIP},
    {"PEACH_PUFF", Color::PEACH_PUFF},
    {"PERU", Color::PERU},
    {"PINK", Color::PINK},
    {"PLUM", Color::PLUM},
    {"POWDER_BLUE", Color::POWDER_BLUE},
    {"PURPLE", Color::PURPLE},
    {"RED", Color::RED},
    {"ROSY_BROWN", Color::ROSY_BROWN},
    {"ROYAL_BLUE", Color::ROYAL_BLUE},
    {"SADDLE_BROWN", Color::SADDLE_BROWN},
    {"SALMON", Color::SALMON},
    {"SANDY_BROWN", Color::SANDY_BROWN},
    {"SEA_GREEN", Color::SEA_GREEN},
    {"SEA_SHELL", Color::SEA_SHELL},
    {"SIENNA", Color::SIENNA},
    {"SILVER", Color::SILVER},
    {"SKY_BLUE", Color::SKY_BLUE},
    {"SLATE_BLUE", Color::SLATE_BLUE},
    {"SLATE_GRAY", Color::SLATE_GRAY},
    {"SNOW", Color::SNOW},
    {"SPRING_GREEN", Color::SPRING_GREEN},
    {"STEEL_BLUE", Color::STEEL_BLUE},
    {"TAN", Color::TAN},
    {"TEAL", Color::TEAL},
    {"THISTLE", Color::THISTLE},
    {"TOMATO", Color::TOMATO},
    {"TRANSPARENT", Color::TRANSPARENT},
    {"TURQUOISE", Color::TURQUOISE},
    {"VIOLET", Color::VIOLET},
    {"WHEAT", Color::WHEAT},
    {"WHITE", Color::WHITE},
    {"WHITE_SMOKE", Color::WHITE_SMOKE},
    {"YELLOW", Color::YELLOW},
    {"YELLOW_GREEN", Color::YELLOW_GREEN},
}};

// Equal neighbours still count as sorted, so this doesn't catch a name entered twice; the lookup
// would then return the first of the two.
static_assert(std::ranges::is_sorted(kNamedColors, {}, &NamedColor::name), "looked up by binary search");

// Copies the text into the error, so the error stays valid after the caller's buffer is gone.
std::expected<Color, ColorParseError> failure(std::string_view text) {
  return std::unexpected(ColorParseError{std::string(text)});
}

// Gives -1 for anything that isn't a hex digit, because 0 is a valid result; callers must test for
// a negative value. 'b' and 'B' both give 11.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two bytes from `start` as a base-16 number; a leading "+" is skipped ("+F" is 15).
bool read_hex_pair(std::string_view text, usize start, u8& out) {
  // Short text is refused here, so callers may pass any small fixed offset: "#12345" with start 5
  // needs 7 characters and has 6.
  if (start + 2 > text.size()) return false;
  std::string_view digits = text.substr(start, 2);
  // One character is left after a "+", and it must be a digit, so "++" fails in the loop. A "-"
  // isn't skipped and fails as well.
  if (digits.front() == '+') digits.remove_prefix(1);
  int value = 0;
  for (const char c : digits) {
    const int digit = hex_digit(c);
    if (digit < 0) return false;
    // Two digits reach at most 15 * 16 + 15 = 255, so the cast below loses nothing. "1F" gives 1 *
    // 16 + 15 = 31.
    value = value * 16 + digit;
  }
  // Written on success only; a failed pair leaves the caller's channel as it was.
  out = static_cast<u8>(value);
  return true;
}

// Saturating float-to-int conversion; NaN gives 0.
i32 saturating_i32(f32 value) {
  if (std::isnan(value)) return 0;
  // An f32 can't hold 2147483647 exactly; the nearest value is 2147483648, which is already too
  // big for an i32. The test is therefore >= against that power of two, and every float below it
  // converts without overflow.
  if (value >= 2147483648.0f) return std::numeric_limits<i32>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<i32>::min();
  return static_cast<i32>(value);
}

// The offset is cut toward zero before it is added, so both directions round toward `from`: at t =
// 0.25, 10 to 20 gives 10 + 2 = 12 and 20 to 10 gives 20 - 2 = 18. A t outside 0 to 1 extrapolates
// until the clamp stops it.
u8 lerp_channel(u8 from, u8 to, f32 t) {
  const i32 difference = static_cast<i32>(to) - static_cast<i32>(from);
  // The sum is 64-bit because the offset may be saturated at the i32 maximum, and adding `from` to
  // that would overflow 32 bits.
  const i64 sum = static_cast<i64>(from) + saturating_i32(static_cast<f32>(difference) * t);
  return static_cast<u8>(std::clamp<i64>(sum, 0, 255));
}

// A NaN percent (a NaN saturation or brightness) passes the first clamp and gives 0.
u8 unit_to_channel(f32 percent) {
  // Maps 0 to 100 onto 0 to 1, with anything beyond held at the ends. 50 becomes 0.5, then 127.5,
  // and is stored as 127.
  const f32 unit = std::clamp(percent * 0.01f, 0.0f, 1.0f);
  return channel_from_f32(unit * 255.0f);
}

}  // namespace color_detail

u8 channel_from_f32(f32 value) {
  // Must come before the clamp: comparisons with NaN are false, so std::clamp would hand it
  // straight to the cast.
  if (std::isnan(value)) return 0;
  // The fraction is dropped, not rounded: 127.9 gives 127. Values below 0 give 0 and values above
  // 255 give 255.
  return static_cast<u8>(std::clamp(value, 0.0f, 255.0f));
}

std::expected<Color, ColorParseError> Color::from_str(std::string_view text) {
  using namespace color_detail;
  // Has to precede front(), which is undefined on an empty view.
  if (text.empty()) return failure(text);
  if (text.front() == '#') return from_hex_str(text);

  // Letter case and spaces don't matter for names: "dark blue" becomes "DARK_BLUE". Spaces aren't
  // trimmed, so a leading one turns into '_' and the name isn't found. The work is done on a copy,
  // and the error still shows the text as it was given.
  std::string name(text);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    else if (c == ' ') c = '_';
  }
  const auto it = std::ranges::lower_bound(kNamedColors, std::string_view(name), {}, &NamedColor::name);
  // lower_bound returns the first name not less than the one sought, which may be a different one:
  // "BLAC" lands on BLACK. Equality has to be checked, after the end test because end can't be
  // dereferenced.
  if (it == kNamedColors.end() || it->name != name) return failure(text);
  return it->color;
}

// Accepts "#RRGGBB", with alpha set to 255, and "#RRGGBBAA". "#FF8000" gives 255, 128, 0, 255.
std::expected<Color, ColorParseError> Color::from_hex_str(std::string_view text) {
  using namespace color_detail;
  Color color;
  if (text.empty() || text.front() != '#') return failure(text);
  if (!read_hex_pair(text, 1, color.r) || !read_hex_pair(text, 3, color.g) || !read_hex_pair(text, 5, color.b)) {
    return failure(text);
  }
  // Lengths 7 and 9 are the ones accepted. Eight characters, or trailing text after the alpha
  // pair, fall through to the failure below.
  if (text.size() == 7) {
    color.a = 255;
    return color;
  }
  if (text.size() == 9 && read_hex_pair(text, 7, color.a)) return color;
  return failure(text);
}

Color Color::from_hsv(const Hsv& hsv) {
  using color_detail::unit_to_channel;
  // Wrap the hue into [0, 360) so every hue lands in one of the six sectors.
  f32 hue = std::isfinite(hsv.hue) ? std::fmod(hsv.hue, 360.0f) : 0.0f;
  // fmod keeps the sign of its input, so -30 stays -30 and becomes 330 here.
  if (hue < 0.0f) hue += 360.0f;
  // Adding 360 to a tiny negative hue rounds to exactly 360, which belongs to sector 0.
  if (hue >= 360.0f) hue = 0.0f;

  const f32 s = hsv.saturation;
  const f32 v = hsv.brightness;
  const int sector = std::clamp(static_cast<int>(std::fmod(hue / 60.0f, 6.0f)), 0, 5);
  // The smallest of the three channels, still on the 0 to 100 scale: saturation 50 and brightness
  // 80 give 50 * 80 / 100 = 40.
  const f32 low = (100.0f - s) * v / 100.0f;
  // How far the changing channel has moved from low toward v within its 60 degree sector. Hue 90
  // at full saturation and brightness is sector 1 with step 50, so red falls to 50, green is 100
  // and blue 0, giving the bytes 127, 255, 0.
  const f32 step = std::fmod(hue, 60.0f) / 60.0f * (v - low);
  const f32 rising = low + step;
  const f32 falling = v - step;

  f32 red = 0.0f, green = 0.0f, blue = 0.0f;
  // In each sector one channel stays at v, one stays at low, and the third rises or falls between
  // them, so colors meet without a jump at sector borders.
  switch (sector) {
    case 0: red = v, green = rising, blue = low; break;
    case 1: red = falling, green = v, blue = low; break;
    case 2: red = low, green = v, blue = rising; break;
    case 3: red = low, green = falling, blue = v; break;
    case 4: red = rising, green = low, blue = v; break;
    default: red = v, green = low, blue = falling; break;
  }
  return Color{unit_to_channel(red), unit_to_channel(green), unit_to_channel(blue), 255};
}

// Alpha is blended like the other channels. t = 0 gives this color and t = 1 gives `other`; a NaN
// t adds an offset of 0 and so also gives this color.
Color Color::lerp(Color other, f32 t) const {
  using color_detail::lerp_channel;
  return Color{lerp_channel(r, other.r, t), lerp_channel(g, other.g, t), lerp_channel(b, other.b, t),
               lerp_channel(a, other.a, t)};
}

glm::vec4 Color::as_frgba() const {
  return glm::vec4(static_cast<f32>(r) / 255.0f, static_cast<f32>(g) / 255.0f, static_cast<f32>(b) / 255.0f,
                   static_cast<f32>(a) / 255.0f);
}

// std::to_string promotes a u8 to int, so channels print as numbers and not as characters.
std::string Color::debug(bool alternate) const {
  const std::array<debug_text::Field, 4> fields{{{"r", std::to_string(r)},
                                                 {"g", std::to_string(g)},
                                                 {"b", std::to_string(b)},
                                                 {"a", std::to_string(a)}}};
  return debug_text::struct_text("Color", fields, alternate);
}

// Each channel is visited under its own one-letter name inside the region, so these names are part
// of the stored form and must match between writing and reading.
VisitResult Color::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("R", r, visitor));
  TORVU_VISIT_TRY(torvu::visit("G", g, visitor));
  TORVU_VISIT_TRY(torvu::visit("B", b, visitor));
  return torvu::visit("A", a, visitor);
}

Hsv Hsv::from(Color color) {
  const f32 r = static_cast<f32>(color.r) / 255.0f;
  const f32 g = static_cast<f32>(color.g) / 255.0f;
  const f32 b = static_cast<f32>(color.b) / 255.0f;
  const f32 max = std::max({r, g, b});
  const f32 min = std::min({r, g, b});

  f32 hue = 0.0f;
  // Grays have no hue, and their range of 0 would be a division by zero, so hue stays 0 for them.
  if (max != min) {
    const f32 range = max - min;
    // Exact comparison is sound here, as max is a copy of one of the three values. The offsets 0,
    // 120 and 240 place the result around red, green or blue: (0, 128, 255) gives 60 * (0 - 0.502)
    // + 240, about 209.9.
    if (max == r) {
      hue = 60.0f * (g - b) / range;
      // Colors between magenta and red come out negative: (255, 0, 128) gives about -30.1 and is
      // moved to 329.9.
      if (g < b) hue += 360.0f;
    } else if (max == g) {
      hue = 60.0f * (b - r) / range + 120.0f;
    } else {
      hue = 60.0f * (r - g) / range + 240.0f;
    }
  }
  // Black would otherwise compute 0 / 0.
  const f32 saturation = max == 0.0f ? 0.0f : (1.0f - min / max) * 100.0f;
  return Hsv{hue, saturation, max * 100.0f};
}

VisitResult Hsv::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Hue", hue, visitor));
  TORVU_VISIT_TRY(torvu::visit("Saturation", saturation, visitor));
  return torvu::visit("Brightness", brightness, visitor);
}

std::string Hsv::debug(bool alternate) const {
  using debug_text::f32_text;
  const std::array<debug_text::Field, 3> fields{
      {{"hue", f32_text(hue)}, {"saturation", f32_text(saturation)}, {"brightness", f32_text(brightness)}}};
  return debug_text::struct_text("Hsv", fields, alternate);
}

}  // namespace torvu
