#pragma once

// What the X server itself says of a window, asked over a connection of the test's own: Xlib's
// headers stay in its source.
#include <optional>

#include <glm/vec2.hpp>

#include "torvu-core/types.hpp"

namespace torvu::engine_testing {

// The window's size as the X server has it; none when there is no X server or no such window.
std::optional<glm::uvec2> x_server_window_size(u64 window);
// The colour (0xRRGGBB) the X server shows at `at` in the window; none as above.
std::optional<u32> x_server_window_pixel(u64 window, glm::uvec2 at);

}  // namespace torvu::engine_testing
