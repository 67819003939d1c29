#pragma once

// Asynchronous read-back: a colour attachment copied into a pixel buffer, collected later
// without stalling the frame that asked for it.
#include <expected>
#include <memory>
#include <optional>
#include <vector>

#include "torvu-core/types.hpp"
#include "torvu-graphics/error.hpp"
#include "torvu-math/rect.hpp"

namespace torvu {

class GpuFrameBufferTrait;

class GpuAsyncReadBufferTrait {
 public:
  virtual ~GpuAsyncReadBufferTrait() = default;
  // Does nothing (and succeeds) while a request is running. The rectangle defaults to the
  // whole attachment.
  virtual std::expected<void, FrameworkError> schedule_pixels_transfer(const GpuFrameBufferTrait& frame_buffer,
                                                                       u32 color_attachment,
                                                                       std::optional<Rect<i32>> rect) = 0;
  virtual bool is_request_running() const = 0;
  // The pixels once the transfer has completed; none before. A transfer the driver reports as
  // failed ends the request and yields an error instead of stale bytes.
  virtual std::expected<std::optional<std::vector<u8>>, FrameworkError> try_read() = 0;
};
using GpuAsyncReadBuffer = std::shared_ptr<GpuAsyncReadBufferTrait>;

}  // namespace torvu
