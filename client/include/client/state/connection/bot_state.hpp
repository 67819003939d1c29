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
#include "client/state/field_list.hpp"
#include "client/state/optional_box.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct BotNavigation {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/connection/bot_navigation_fields.inc"
#undef VARLEN_FIELD
};

struct BotState {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/connection/bot_state_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
