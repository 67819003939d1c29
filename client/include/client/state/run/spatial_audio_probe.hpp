#pragma once

// The spatial-audio check that plays test sounds around the listener: which layer of the mix it
// plays, whether the layer was picked by hand, and where its beacon cycle stands.
#include <optional>
#include <string>
#include <string_view>

#include "game/scalars.hpp"

namespace varlen::client {

enum class ProbeMode : game::u8 { DirectOnly, DirectReverb, ReverbOnly, Occlusion, AllLayers };

// The layer's name in the status line and the log.
constexpr std::string_view probe_mode_label(ProbeMode mode) {
  switch (mode) {
    case ProbeMode::DirectOnly:
      return "DIRECT ONLY (dry HRTF)";
    case ProbeMode::DirectReverb:
      return "DIRECT + REVERB";
    case ProbeMode::ReverbOnly:
      return "REVERB ONLY (bus soloed)";
    case ProbeMode::Occlusion:
      return "OCCLUSION (near vs far)";
    case ProbeMode::AllLayers:
      return "ALL LAYERS";
  }
  return "ALL LAYERS";
}

// The mix values the probe's layers overwrite, as they were before its first layer.
struct ProbeLayerRestore {
  game::f32 reverb = 1.0f;
  std::optional<game::f32> gameplay_gain;  // none without a "Gameplay" bus
};

struct SpatialAudioProbe {
  ProbeMode mode = ProbeMode::DirectOnly;
  bool manual = false;
  bool far_phase = false;
  game::f32 warmup = 0.0f;
  game::f32 elapsed = 0.0f;
  game::f32 beacon_timer = 1.3f;
  game::u32 beacons_fired = 0;
  game::u32 dir_index = 0;
  std::string status = "SPATIAL AUDIO PROBE  |  starting…";
  // Taken when the first layer is applied; switching the probe off puts it back.
  std::optional<ProbeLayerRestore> saved;
};

}  // namespace varlen::client
