#pragma once

// The listening tests a scenario runs in the living player's frame: the HRTF left/right shots'
// clock and last slots, and the spatial audio probe with the mix values to put back when it is
// switched off. The showcase stages and the probe's keys write it; the HUD reads the probe's line.
#include <chrono>
#include <optional>

#include "client/audio/spatial_audio_probe.hpp"
#include "client/state/optional_box.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct ShowcaseState {
  // When the HRTF test began, whether its sync sound played, and each side's last shot.
  std::optional<std::chrono::steady_clock::time_point> hrtf_lr_start;
  bool hrtf_lr_sync_fired = false;
  game::i32 hrtf_lr_right_slot = -1;
  game::i32 hrtf_lr_left_slot = -1;
  OptionalBox<SpatialAudioProbe> spatial_audio_probe;
  // The scenario arms the probe once.
  bool spatial_probe_started = false;
  std::optional<ProbeLayerRestore> spatial_probe_restore;
};

}  // namespace varlen::client
