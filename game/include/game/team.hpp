#pragma once

#include <expected>
#include <string_view>

#include "game/scalars.hpp"

namespace varlen::game {

namespace json {
class Value;
struct Error;
}  // namespace json

// The wire value is the position.
enum class Team : u32 { Spectator = 0, Red = 1, Blue = 2 };
constexpr u32 variant_count(Team) { return 3; }

// "Spectator", "Red", "Blue": the debug text and the JSON form.
std::string_view team_name(Team team);

// JSON: the variant name as a string; "red" (any other text) is an unknown-variant error.
json::Value to_json(Team team);
std::expected<Team, json::Error> team_from_json(const json::Value& value);

}  // namespace varlen::game
