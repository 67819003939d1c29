#pragma once

// The bit field's label icon, looked up beside the built-in icons so that the layout unit, which
// only hands it to its draw commands, need not parse the texture headers.
#include <optional>

#include "torvu-ui/draw.hpp"

namespace torvu::bit_layout {

// The decoded bits icon; none while it cannot be decoded.
const std::optional<TextureResource>& label_icon();

}  // namespace torvu::bit_layout
