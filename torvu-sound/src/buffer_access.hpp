#pragma once

#include "torvu-resource/resource_header.hpp"
#include "torvu-sound/buffer.hpp"

namespace torvu::sound {

// The sound buffer held by a locked header, or null when it is not loaded or holds other data.
inline SoundBuffer* loaded_sound_buffer(ResourceHeader& header) {
  auto* ok = header.state.as_ok();
  return ok != nullptr ? dynamic_cast<SoundBuffer*>(&ok->data.get()) : nullptr;
}

}  // namespace torvu::sound
