#pragma once

// What the client's sound passes keep between frames: the map's ambience, the room at the
// listener, the tinnitus and wind mixes and their two loops, the other players' wind loops, the
// sources the sound-effects pass tracks, the local shot and landing sounds, the planted bomb's
// beep (its phase, source, track and occlusion), and the buffers the map load keeps warm. The frame's mix pass and sound-effects
// pass write it; the tick asks for a landing sound and the network handlers give the local
// tinnitus level and restart the beep at the plant. The output device the mix plays
// on is opened by the plugin's start and reopened on a device change.
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/audio/ambient_sounds.hpp"
#include "client/audio/game_audio_output.hpp"
#include "client/audio/room_estimator.hpp"
#include "client/audio/sound_class.hpp"
#include "client/audio/tinnitus.hpp"
#include "client/audio/wind.hpp"
#include "client/state/field_list.hpp"
#include "client/state/optional_box.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Node;
namespace sound {
class SoundBuffer;
}
}  // namespace torvu

namespace varlen::client {

struct AudioState {
  using NodeHandle = torvu::Handle<torvu::Node>;
  using SoundBufferResource = torvu::Resource<torvu::sound::SoundBuffer>;

#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/shown/audio_state_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
