#pragma once

// What the HUD announces about the match: the round summary and its stat rows, the round bonus
// banner and the bonuses waiting for it, the match recap, the map vote, the half-time, overtime
// and ban notices, the kill feed and this frame's damage arcs.
// The server's messages set them; the HUD refresh counts their timers down and draws them.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "client/state/field_list.hpp"
#include "game/protocol/career.hpp"
#include "game/protocol/enums.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"
#include "torvu-core/color.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class UiNode;
}  // namespace torvu

namespace varlen::client {

// One line of the kill feed: its text, the coloured byte ranges of it, and its time left.
struct KillFeedEntry {
  std::string text;
  std::vector<std::pair<std::pair<game::usize, game::usize>, torvu::Color>> spans;
  game::f32 time_remaining = 0.0f;
  std::string debug() const;
};

struct MatchNotices {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/match/match_notices_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
