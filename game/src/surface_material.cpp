/*
 * Reads gameplay properties out of mesh and node names: a surface material from a "material_"
 * prefix and a penetration softness from a "wallbang_" marker. Both parsers lowercase the name
 * first, so matching ignores ASCII case. An unknown material is simply absent, while a malformed
 * softness is an error that quotes the original name.
 */
#include "game/surface_material.hpp"

#include <array>

#include <fmt/format.h>

namespace varlen::game {
namespace {

// Indexed by the SurfaceMaterial value in both directions, so the order must follow the enum.
// Entries must be lowercase, because they are compared with lowercased names.
constexpr std::array<std::string_view, kSurfaceMaterialCount> kTags = {
    "concrete", "dirt", "wood", "glass", "metal",   "steel",    "tile",
    "carpet",   "sand", "mud",  "grass", "foliage", "cardboard"};

}  // namespace

std::string_view surface_material_tag(SurfaceMaterial material) {
  return kTags[static_cast<usize>(material)];
}

// Works on bytes without consulting the locale; anything outside A-Z, including UTF-8 bytes, is
// kept.
std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Removes one trailing dot-and-digits group: "wall.001" becomes "wall", while "wall.a1" and
// "wall." stay whole.
std::string strip_blender_suffix(std::string_view name) {
  const usize dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return std::string(name);
  for (char c : name.substr(dot + 1))
    if (c < '0' || c > '9') return std::string(name);
  return std::string(name.substr(0, dot));
}

// "Material_Wood_Door.001" yields "wood": the tag ends at the first underscore or dot after the
// prefix. When neither is found, substr receives npos and keeps the rest.
std::optional<SurfaceMaterial> tag_from_node_name(std::string_view name) {
  constexpr std::string_view kPrefix = "material_";
  const std::string lower = ascii_lowercase(name);
  if (!lower.starts_with(kPrefix)) return std::nullopt;
  std::string_view tag = std::string_view(lower).substr(kPrefix.size());
  tag = tag.substr(0, tag.find('_'));
  tag = tag.substr(0, tag.find('.'));
  for (usize i = 0; i < kTags.size(); ++i)
    if (tag == kTags[i]) return static_cast<SurfaceMaterial>(i);
  return std::nullopt;
}

// A name without the marker succeeds with an empty optional, which callers must tell apart from an
// error.
std::expected<std::optional<u16>, MapError> parse_wallbang_softness(std::string_view name) {
  constexpr std::string_view kMarker = "wallbang_";
  // The numeric suffix has to go first: "Door_Wallbang_50.001" would otherwise leave the token
  // "50.001", which fails on the dot.
  const std::string lower = ascii_lowercase(strip_blender_suffix(name));
  const usize at = lower.find(kMarker);
  if (at == std::string::npos) return std::optional<u16>();
  std::string_view token = std::string_view(lower).substr(at + kMarker.size());
  token = token.substr(0, token.find('_'));
  if (token.empty())
    return std::unexpected(
        MapError{fmt::format("FATAL: wallbang mesh '{}' has empty softness token after 'wallbang_'. Use "
                             "'wallbang_<N>' anywhere in the mesh "
                             "name, where N is 1-9999 (e.g. wallbang_50, wallbang_15, wallbang_400).",
                             name)});
  // An optional leading '+', then only ASCII digits, at most 65535.
  std::string_view digits = token.starts_with('+') ? token.substr(1) : token;
  std::string_view parse_error;
  u32 value = 0;
  if (digits.empty()) parse_error = "invalid digit found in string";
  for (char c : digits) {
    if (c < '0' || c > '9') {
      parse_error = "invalid digit found in string";
      break;
    }
    value = value * 10 + static_cast<u32>(c - '0');
    // The error stays set while the loop goes on, so later wraparound of value can't hide it; a
    // later non-digit only replaces the message.
    if (value > 65535) parse_error = "number too large to fit in target type";
  }
  if (!parse_error.empty())
    return std::unexpected(
        MapError{fmt::format("FATAL: wallbang mesh '{}': could not parse '{}' as integer softness 1-9999: "
                             "{}. Common values: 15 (concrete), "
                             "30 (brick), 50 (wood door), 75 (drywall), 100 (plywood), 200 (sheet metal), "
                             "400 (cardboard / curtain).",
                             name, token, parse_error)});
  // Catches numbers that parse but aren't allowed, such as 0 or 10000; 70000 has already failed
  // above.
  if (value < 1 || value > 9999)
    return std::unexpected(
        MapError{fmt::format("FATAL: wallbang mesh '{}': softness {} out of range [1, 9999].", name, value)});
  return std::optional<u16>(static_cast<u16>(value));
}

}  // namespace varlen::game
