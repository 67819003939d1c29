#pragma once

// Pictures of rendered frames for the renderer tests: read back, written as PNG files into the
// test output, compared with the reviewed goldens under tests/renderer/golden/.
//
// TORVU_UPDATE_GOLDENS=1 writes the frames as the new goldens instead of comparing.
#include <filesystem>
#include <string>
#include <vector>

#include "torvu-core/types.hpp"
#include "torvu-graphics/framebuffer.hpp"

namespace torvu {
class GraphicsServer;
class Renderer;
}  // namespace torvu

namespace torvu::test {

struct Picture {
  u32 width = 0;
  u32 height = 0;
  std::vector<u8> rgba;  // top row first
  std::array<u8, 4> at(u32 x, u32 y) const {
    const u8* p = &rgba[(static_cast<usize>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

// Colour attachment `index`, rows turned top first.
Picture read_picture(GpuFrameBufferTrait& frame_buffer, usize index, u32 width, u32 height);
// Writes `<test output>/<name>.png` for a person to look at; the failure text, or empty.
std::string write_picture(const Picture& picture, const std::string& name);
// Writes `<test output>/<name>.png` and compares with the golden of that name (at most 2/255 per
// channel, at most 0.1 % of the pixels beyond it); the failure text says what differed.
std::string compare_with_golden(const Picture& picture, const std::string& name);

// A surfaceless context has no window frame buffer: the renderer's frames go to an off-screen one
// of this size (colour and depth-stencil), which is returned to read them back.
GpuFrameBuffer redirect_frames(GraphicsServer& server, Renderer& renderer, u32 width, u32 height);

}  // namespace torvu::test
