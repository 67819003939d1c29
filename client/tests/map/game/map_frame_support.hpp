#pragma once

// The renderer's side of the map frame test, in its own unit (the renderer's headers and the UI
// toolkit's, which the game record brings, name some types alike).
#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "torvu-core/pool/pool.hpp"
#include "torvu-core/types.hpp"

namespace torvu {
class GpuFrameBufferTrait;
class GraphicsServer;
class Renderer;
class Scene;
struct UiDrawList;
}  // namespace torvu

namespace varlen::client::map_test {

// Small shadow maps keep a software GL quick; the client's own sizes show what a player sees
// (a 128-texel cube face is coarse enough to stripe a floor that the client's 2048 draws clean).
enum class ShadowMapSizes { Small, Client };

// One frame of the scenes with the client's quality settings, the sun's cascades on or off, a
// user interface's frame drawn over it when given: RGBA, top row first; empty when drawing failed
// (the reason goes to `error`).
std::vector<torvu::u8> render_scenes(std::shared_ptr<torvu::GraphicsServer> server,
                                     torvu::Pool<torvu::Scene>& scenes, torvu::u32 width, torvu::u32 height,
                                     std::string& error, bool cascade_shadows = true,
                                     const torvu::UiDrawList* ui = nullptr,
                                     ShadowMapSizes sizes = ShadowMapSizes::Small);
// Gives `renderer` an off-screen back buffer of that size (returned, to read the frame from) and
// those quality settings.
std::expected<std::shared_ptr<torvu::GpuFrameBufferTrait>, std::string> prepare_renderer(
    const std::shared_ptr<torvu::GraphicsServer>& server, torvu::Renderer& renderer, torvu::u32 width,
    torvu::u32 height, bool cascade_shadows = true, ShadowMapSizes sizes = ShadowMapSizes::Small);
// `<test output>/<name>.png`, for a person to look at; the path, or empty.
std::string write_png(const std::vector<torvu::u8>& rgba, torvu::u32 width, torvu::u32 height,
                      const std::string& name);

}  // namespace varlen::client::map_test
