#pragma once

// A non-positional sound to play after a delay, as a producer asks for it: seconds, file, class.
#include <string_view>
#include <tuple>

#include "client/audio/sound_class.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

using Delayed2dSound = std::tuple<game::f32, std::string_view, SoundClass>;

}  // namespace varlen::client
