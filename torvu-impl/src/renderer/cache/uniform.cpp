/*
 * Puts small byte blocks into uniform buffers in two ways. UniformBufferCache gives each write a
 * GPU buffer of its own, taken from sets keyed by padded size and reused after mark_all_free.
 * UniformMemoryAllocator packs blocks into CPU pages and returns page, offset and size; upload
 * then copies changed pages into the GPU buffers of the same index. Its order of use is allocate,
 * upload, draw, then clear before the next round.
 */
#include "torvu-impl/renderer/cache/uniform.hpp"

#include <fmt/format.h>

#include "torvu-core/panic.hpp"

namespace torvu {

namespace uniform_cache_cpp {
// Adds 15 and clears the low four bits, so 20 becomes 32, 16 stays 16 and 0 stays 0.
usize padded16(usize n) { return (n + 15) & ~usize(15); }
}  // namespace uniform_cache_cpp

std::expected<GpuBuffer, FrameworkError> UniformBufferCache::write(GraphicsServer& server,
                                                                   std::span<const u8> bytes) {
  const usize size = uniform_cache_cpp::padded16(bytes.size());
  if (size > 16384) panic("uniform data exceeds 16384 bytes");
  Set& set = sets_[size];
  GpuBuffer buffer;
  // Buffers below free are handed out and those from free on can be taken: with free at 2 of 5,
  // this write gets index 2.
  if (set.free < set.buffers.size()) {
    buffer = set.buffers[set.free++];
  } else {
    auto created = server.create_buffer(GpuBufferDescriptor{fmt::format("UniformBuffer{}", set.buffers.size()),
                                                            size, BufferKind::Uniform, BufferUsage::StreamCopy});
    if (!created) return std::unexpected(created.error());
    set.buffers.push_back(*created);
    // This branch runs only when no buffer was left, so free moves past the new one and marks it
    // taken.
    set.free = set.buffers.size();
    buffer = *created;
  }
  std::vector<u8> padded(bytes.begin(), bytes.end());
  padded.resize(size, 0);
  if (auto written = buffer->write_data(padded); !written) return std::unexpected(written.error());
  return buffer;
}

// Keeps the buffers alive and just rewinds the counters, so later writes of the same size replace
// the bytes of buffers handed out before.
void UniformBufferCache::mark_all_free() {
  for (auto& [size, set] : sets_) set.free = 0;
}

usize UniformBufferCache::alive_count() const {
  usize n = 0;
  for (const auto& [size, set] : sets_) n += set.buffers.size();
  return n;
}

UniformMemoryAllocator::UniformMemoryAllocator(usize max_uniform_buffer_size, usize alignment)
    : alignment_(alignment == 0 ? 1 : alignment), max_uniform_buffer_size_(max_uniform_buffer_size) {}

UniformBlockLocation UniformMemoryAllocator::allocate(std::span<const u8> bytes) {
  const usize size = uniform_cache_cpp::padded16(bytes.size());
  if (size == 0) panic("assertion failed: data.bytes_count() > 0");
  if (size >= max_uniform_buffer_size_) panic("assertion failed: data.bytes_count() < self.max_uniform_buffer_size");
  // Uses division, not a bit mask, so the alignment need not be a power of two; 112 with alignment
  // 256 gives 256.
  auto aligned = [&](usize n) { return (n + alignment_ - 1) / alignment_ * alignment_; };
  usize page = pages_.size();
  for (usize i = 0; i < pages_.size(); ++i) {
    const usize start = aligned(pages_[i].data.size());
    // Testing start first keeps the unsigned subtraction from wrapping.
    if (start <= max_uniform_buffer_size_ && max_uniform_buffer_size_ - start >= size) {
      page = i;
      break;
    }
  }
  if (page == pages_.size()) {
    pages_.emplace_back();
    pages_.back().data.reserve(max_uniform_buffer_size_);
  }
  Page& p = pages_[page];
  p.uploaded = false;
  const usize offset = aligned(p.data.size());
  p.data.resize(offset, 0);
  p.data.insert(p.data.end(), bytes.begin(), bytes.end());
  p.data.resize(offset + size, 0);
  return {page, offset, size};
}

std::expected<void, FrameworkError> UniformMemoryAllocator::upload(GraphicsServer& server) {
  while (gpu_buffers_.size() < pages_.size()) {
    auto created = server.create_buffer(GpuBufferDescriptor{fmt::format("UniformMemoryPage{}", gpu_buffers_.size()),
                                                            max_uniform_buffer_size_, BufferKind::Uniform,
                                                            BufferUsage::StreamCopy});
    if (!created) return std::unexpected(created.error());
    gpu_buffers_.push_back(*created);
  }
  for (usize i = 0; i < pages_.size(); ++i) {
    Page& p = pages_[i];
    // A failed write leaves the flag unset, so the next upload tries that page again and skips the
    // finished ones.
    if (p.uploaded) continue;
    if (p.data.size() > max_uniform_buffer_size_) panic("assertion failed: bytes.len() <= self.max_uniform_buffer_size");
    if (!p.data.empty()) {
      if (auto written = gpu_buffers_[i]->write_data(p.data); !written) return std::unexpected(written.error());
    }
    p.uploaded = true;
  }
  return {};
}

// The emptied pages and their GPU buffers stay for reuse, and new blocks fill from page 0 again,
// so locations returned earlier no longer hold.
void UniformMemoryAllocator::clear() {
  for (Page& p : pages_) {
    p.data.clear();
    p.uploaded = false;
  }
}

}  // namespace torvu
