#pragma once

// GPU buffers: vertex, index, uniform and pixel buffers.
#include <expected>
#include <memory>
#include <span>
#include <string>

#include "torvu-core/types.hpp"
#include "torvu-graphics/error.hpp"

namespace torvu {

enum class BufferKind : u8 { Vertex, Index, Uniform, PixelRead, PixelWrite };

enum class BufferUsage : u8 {
  StreamDraw,
  StreamRead,
  StreamCopy,
  StaticDraw,
  StaticRead,
  StaticCopy,
  DynamicDraw,
  DynamicRead,
  DynamicCopy,
};

struct GpuBufferDescriptor {
  std::string name;  // debug label
  usize size = 0;    // bytes allocated at creation
  BufferKind kind = BufferKind::Vertex;
  BufferUsage usage = BufferUsage::StaticDraw;
};

class GpuBufferTrait {
 public:
  virtual ~GpuBufferTrait() = default;
  virtual BufferUsage usage() const = 0;
  virtual BufferKind kind() const = 0;
  virtual usize size() const = 0;
  // Reallocates only when `bytes` is longer than the buffer; a shorter write keeps the old tail.
  virtual std::expected<void, FrameworkError> write_data(std::span<const u8> bytes) = 0;
  // Fills `destination` from the start of the buffer.
  virtual std::expected<void, FrameworkError> read_data(std::span<u8> destination) = 0;
};
using GpuBuffer = std::shared_ptr<GpuBufferTrait>;

}  // namespace torvu
