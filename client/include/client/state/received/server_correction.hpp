#pragma once

// What the server said of the local player's own movement and life, waiting for the tick: its
// last answer to the predicted ticks, whether it put the player somewhere else (a respawn, a round
// start, a repaired missed respawn), so that the predicted ticks are forgotten, and the spectator
// mode a death or a new life asks for. The snapshot and the life events write it; the frame's
// reconcile and the spectator controls take it.
#include <optional>

#include "client/state/field_list.hpp"
#include "client/state/match/round_phase.hpp"
#include "client/tick/game_tick.hpp"

namespace varlen::client {

struct ServerCorrection {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/received/server_correction_fields.inc"
#undef VARLEN_FIELD
  // Not one of the fields: the predicted ticks are to go before the next answer is compared.
  bool forget_predicted_ticks = false;
  // Not one of the fields: the spectator mode a death, a respawn or a round start asks for, which
  // the spectator controls take (forgetting the followed player) after each message.
  std::optional<SpectatorMode> pending_spectator_mode;
};

// The server placed the local player anew: the answer waiting is dropped and the predicted ticks
// go at the next reconcile, before any tick is predicted again.
inline void reset_prediction(ServerCorrection& correction) {
  correction.pending_reconcile.reset();
  correction.forget_predicted_ticks = true;
}

}  // namespace varlen::client
