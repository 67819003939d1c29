#pragma once

// What the last snapshot said of the local player's senses: the flash's blindness and the
// ears' ring. The snapshot handler writes it; the HUD's flash overlay and the sound mix read it.
#include "client/state/field_list.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct LocalSenses {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/received/local_senses_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
