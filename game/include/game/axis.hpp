#pragma once

// Positions, vectors and angles in world space (metres, y up).
#include <expected>
#include <string>

#include <glm/vec3.hpp>

#include "game/scalars.hpp"

namespace varlen::game {

namespace json {
class Value;
struct Error;
}  // namespace json

struct WorldPos {
  f32 x = 0.0f, y = 0.0f, z = 0.0f;

  constexpr WorldPos() = default;
  constexpr WorldPos(f32 x_, f32 y_, f32 z_) : x(x_), y(y_), z(z_) {}
  constexpr explicit WorldPos(const glm::vec3& v) : x(v.x), y(v.y), z(v.z) {}
  constexpr glm::vec3 vec() const { return {x, y, z}; }

  friend constexpr bool operator==(const WorldPos&, const WorldPos&) = default;
  // "WorldPos(1.0, 2.0, 3.0)"
  std::string debug() const;
};

struct WorldVec {
  f32 x = 0.0f, y = 0.0f, z = 0.0f;

  constexpr WorldVec() = default;
  constexpr WorldVec(f32 x_, f32 y_, f32 z_) : x(x_), y(y_), z(z_) {}
  constexpr explicit WorldVec(const glm::vec3& v) : x(v.x), y(v.y), z(v.z) {}
  constexpr glm::vec3 vec() const { return {x, y, z}; }

  friend constexpr bool operator==(const WorldVec&, const WorldVec&) = default;
  std::string debug() const;
};

// An angle in degrees.
struct Degrees {
  f32 value = 0.0f;

  friend constexpr bool operator==(const Degrees&, const Degrees&) = default;
  std::string debug() const;
};

// An angle in radians; making one of a value that is not finite stops the program.
class Radians {
 public:
  explicit Radians(f32 value);
  f32 get() const { return value_; }

  friend constexpr bool operator==(const Radians&, const Radians&) = default;

 private:
  f32 value_ = 0.0f;
};

// JSON form (settings and crosshair files): a plain number. Reading accepts any number and
// narrows it to f32; anything else is an "invalid type" error. Writing gives the shortest
// decimal form, null for a value that is not finite.
json::Value to_json(Degrees degrees);
std::expected<Degrees, json::Error> degrees_from_json(const json::Value& value);

}  // namespace varlen::game
