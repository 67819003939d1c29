#pragma once

// The loaded map's ambient sound emitters.
namespace varlen::client {

struct AmbientSoundSystem {};

}  // namespace varlen::client
