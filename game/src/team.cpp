/*
 * Converts teams to and from their JSON string form, with team_name as the single source of the
 * spelling for both directions.
 */
#include "game/team.hpp"

#include "game/json.hpp"

namespace varlen::game {

std::string_view team_name(Team team) {
  switch (team) {
    case Team::Spectator:
      return "Spectator";
    case Team::Red:
      return "Red";
    case Team::Blue:
      return "Blue";
  }
  // Reached only by a value outside the enumerators; team_from_json doesn't accept this text back.
  return "?";
}

json::Value to_json(Team team) { return json::Value::string(std::string(team_name(team))); }

std::expected<Team, json::Error> team_from_json(const json::Value& value) {
  if (value.kind() != json::Value::Kind::String)
    return std::unexpected(json::invalid_type(value, "enum Team"));
  // Matching is exact and case-sensitive, so "red" is reported as an unknown variant.
  for (Team team : {Team::Spectator, Team::Red, Team::Blue})
    if (value.as_string() == team_name(team)) return team;
  return std::unexpected(json::unknown_variant(value.as_string(), "`Spectator`, `Red`, `Blue`"));
}

}  // namespace varlen::game
