/*
 * Prints axis and angle values for debugging, refuses radians that are not finite, and carries
 * degrees through JSON as a 32-bit number. The three-component types share one formatter, so their
 * texts differ only in type name.
 */
#include "game/axis.hpp"

#include <cmath>

#include <fmt/format.h>

#include "float_text.hpp"
#include "game/json.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::game {
namespace {

std::string three(std::string_view type, f32 x, f32 y, f32 z) {
  return std::string(type) + "(" + text::debug(x) + ", " + text::debug(y) + ", " + text::debug(z) + ")";
}

}  // namespace

std::string WorldPos::debug() const { return three("WorldPos", x, y, z); }
std::string WorldVec::debug() const { return three("WorldVec", x, y, z); }
std::string Degrees::debug() const { return "Degrees(" + text::debug(value) + ")"; }

Radians::Radians(f32 value) : value_(value) {
  if (!std::isfinite(value)) torvu::panic(fmt::format("Radians::new: non-finite {}", text::display(value)));
}

json::Value to_json(Degrees degrees) { return json::Value::floating32(degrees.value); }

// A JSON number is read as f64 and narrowed to f32; another kind gives an error, not a default.
std::expected<Degrees, json::Error> degrees_from_json(const json::Value& value) {
  if (value.kind() != json::Value::Kind::Number) return std::unexpected(json::invalid_type(value, "f32"));
  return Degrees{static_cast<f32>(value.as_number().as_f64())};
}

}  // namespace varlen::game
