#pragma once

// The renderer's side of the menu frame test, in its own unit: a scene frame with a user
// interface's frame drawn over it.
#include <memory>
#include <string>
#include <vector>

#include "torvu-core/pool/pool.hpp"
#include "torvu-core/types.hpp"

namespace torvu {
class GraphicsServer;
class Scene;
struct UiDrawList;
}  // namespace torvu

namespace varlen::client::menu_test {

// RGBA, top row first; empty when drawing failed (the reason goes to `error`).
std::vector<torvu::u8> render_scene_with_ui(std::shared_ptr<torvu::GraphicsServer> server,
                                            torvu::Pool<torvu::Scene>& scenes, const torvu::UiDrawList& ui,
                                            torvu::u32 width, torvu::u32 height, std::string& error);

}  // namespace varlen::client::menu_test
