#pragma once

// The in-game HUD's widgets and what keeps them: every handle the HUD build makes (status and
// round lines, scoreboard, buy menu, panels, notices, bars, overlays, chat and console), the
// handles the teardown removes, the outline copies, the values last sent to each widget and the
// HUD font. The HUD code writes it; a teardown starts it afresh as a whole but for the font
// (`take_down_hud`).
#include <array>
#include <optional>
#include <tuple>
#include <vector>

#include "client/hud/hud_sent.hpp"
#include "client/hud/hud_text.hpp"
#include "client/state/field_list.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"
#include "torvu-resource/resource.hpp"

namespace varlen::client {

// A scoreboard button or row under the cursor: (player, x, y, width, height).
using ScoreboardHit = std::tuple<game::PlayerId, game::f32, game::f32, game::f32, game::f32>;
// A report button: (player, reason bit, x, y, width, height).
using ScoreboardReportHit = std::tuple<game::PlayerId, game::u8, game::f32, game::f32, game::f32, game::f32>;

struct HudWidgetSet {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/shown/hud_widget_set_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
