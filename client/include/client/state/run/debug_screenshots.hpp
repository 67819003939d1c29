#pragma once

// The debug screenshots' own state: when the interval capture (`--screenshot-interval`) last took
// one, and how many were numbered so far. The interval code in the frame and the menu update reads
// and resets the time; each capture (`capture_screenshot`) counts itself.
#include "client/state/field_list.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct DebugScreenshots {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/run/debug_screenshots_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
