#pragma once

// The listening tests a scenario runs in the living player's frame: the HRTF left/right shots'
// clock and last slots, and the spatial audio probe with the mix values to put back when it is
// switched off, and the materials of the foliage showcase. The showcase stages and the probe's
// keys write it; the HUD reads the probe's line.
#include <chrono>
#include <optional>
#include <vector>

#include "client/state/field_list.hpp"
#include "client/state/optional_box.hpp"
#include "client/state/run/spatial_audio_probe.hpp"
#include "game/scalars.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Material;
}  // namespace torvu

namespace varlen::client {

struct ShowcaseState {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/run/showcase_state_fields.inc"
#undef VARLEN_FIELD
  // Not one of the fields: the materials of the foliage showcase, which sway with the map's.
  std::vector<torvu::Resource<torvu::Material>> spawned_foliage_materials;
};

}  // namespace varlen::client
