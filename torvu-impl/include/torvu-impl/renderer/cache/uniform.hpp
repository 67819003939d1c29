#pragma once

// Uniform data of a frame: per-size reusable GPU buffers for single blocks, and the pages into
// which every block of a pass is packed and uploaded once.
#include <expected>
#include <span>
#include <unordered_map>
#include <vector>

#include "torvu-graphics/server.hpp"
#include "torvu-graphics/uniform.hpp"

namespace torvu {

class UniformBufferCache {
 public:
  // A buffer of the padded size of `bytes` holding them; buffers of one size are reused from
  // frame to frame ("UniformBuffer0", "UniformBuffer1", ...).
  std::expected<GpuBuffer, FrameworkError> write(GraphicsServer& server, std::span<const u8> bytes);
  // Every buffer free again for the new frame.
  void mark_all_free();
  usize alive_count() const;

 private:
  struct Set {
    std::vector<GpuBuffer> buffers;
    usize free = 0;
  };
  std::unordered_map<usize, Set> sets_;
};

struct UniformBlockLocation {
  usize page = 0;
  usize offset = 0;
  usize size = 0;
  friend bool operator==(const UniformBlockLocation&, const UniformBlockLocation&) = default;
};

class UniformMemoryAllocator {
 public:
  UniformMemoryAllocator(usize max_uniform_buffer_size, usize alignment);

  // The block padded to 16, placed first-fit at an aligned offset of a page.
  UniformBlockLocation allocate(std::span<const u8> bytes);
  // Creates the missing page buffers ("UniformMemoryPage{i}") and writes the changed pages.
  std::expected<void, FrameworkError> upload(GraphicsServer& server);
  // Pages emptied for the new frame; they and their buffers stay.
  void clear();

  const GpuBuffer& page_buffer(usize page) const { return gpu_buffers_.at(page); }
  usize page_count() const { return pages_.size(); }
  std::span<const u8> page_bytes(usize page) const { return pages_.at(page).data; }

 private:
  struct Page {
    std::vector<u8> data;
    bool uploaded = false;
  };
  std::vector<GpuBuffer> gpu_buffers_;
  std::vector<Page> pages_;
  usize alignment_;
  usize max_uniform_buffer_size_;
};

}  // namespace torvu
