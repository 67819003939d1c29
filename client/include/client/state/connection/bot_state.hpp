#pragma once

// What a playing bot keeps between ticks. The navigation of the loaded map (`bot_nav`) is built
// once by the bot's navigation stage and starts afresh with each map load (`bot_nav = {}`); the
// bot's own record (`bots`) holds the goal of the last tick, written by the objective stage, and
// the sounds it heard, which the server's events append and the bot forgets as they age.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <glm/vec3.hpp>

#include "client/bot/bot_context.hpp"
#include "client/bot/nav_field.hpp"
#include "client/bot/objective.hpp"
#include "client/state/optional_box.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct BotNavigation {
  OptionalBox<bot::NavGrid> nav_grid;
  bot::FlowFieldCache flow_fields;
  // Why the map's grid could not be built; no new try until the next map.
  std::optional<bot::NavBuildError> nav_build_refusal;
};

struct BotState {
  bot::BotObjective bot_objective;
  std::string last_bot_goal_key;
  // Heard: who, what, where, and the game tick of it.
  std::vector<std::tuple<game::PlayerId, bot::SoundEventKind, glm::vec3, game::u64>> bot_recent_sounds;
};

}  // namespace varlen::client
