#pragma once

// The renderer's side of the UI tests, in its own unit: the engine's renderer headers and the UI
// toolkit's headers name some types alike (resource aliases), so no unit includes both.
#include <memory>
#include <string>
#include <vector>

#include "torvu-core/types.hpp"

namespace torvu {
class GraphicsServer;
struct UiDrawList;
}  // namespace torvu

namespace varlen::client::test {

// `list` drawn by the renderer's UI pass over a black frame of `width` x `height`: RGBA, top row
// first; empty when drawing failed (the reason goes to the log).
std::vector<torvu::u8> render_ui_frame(std::shared_ptr<torvu::GraphicsServer> server, const torvu::UiDrawList& list,
                                       torvu::u32 width, torvu::u32 height);
// `<test output>/<name>.png`, for a person to look at.
bool write_frame_png(const std::vector<torvu::u8>& rgba, torvu::u32 width, torvu::u32 height, const std::string& name);

}  // namespace varlen::client::test
