#pragma once

// The last tone-mapped frame of a scene, read back from the renderer.
#include <expected>
#include <string>
#include <vector>

#include "game/scalars.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
struct InitializedGraphicsContext;
class Scene;
}  // namespace torvu

namespace varlen::client::capture_readback {

struct Frame {
  game::u32 width = 0;
  game::u32 height = 0;
  std::vector<game::u8> rgba;  // rows from the top
};

// The frame, or the capture's "FATAL: ..." text of why there is none.
std::expected<Frame, std::string> read_ldr_frame(torvu::InitializedGraphicsContext& graphics,
                                                 torvu::Handle<torvu::Scene> scene);

}  // namespace varlen::client::capture_readback
