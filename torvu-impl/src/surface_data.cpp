/*
 * Lays out vertex attributes back to back and hashes the resulting layout. with_layout assigns the
 * offsets first, because compute_layout_hash covers them along with the attribute count and order.
 */
#include "torvu-impl/surface_data.hpp"

#include <bit>

namespace torvu {

void WordHasher::write_word(u64 word) { state_ = (std::rotl(state_, 5) ^ word) * 0x517cc1b727220a95ull; }

void WordHasher::write_bytes(std::span<const u8> bytes) {
  const auto little_endian = [](std::span<const u8> part) {
    u64 word = 0;
    for (usize i = 0; i < part.size(); ++i) word |= static_cast<u64>(part[i]) << (8 * i);
    return word;
  };
  // Input is cut into words of 8 bytes, then at most one of 4, then single bytes: 13 bytes make
  // three words, so splitting the same data over several calls can change the hash.
  while (bytes.size() >= 8) {
    write_word(little_endian(bytes.first(8)));
    bytes = bytes.subspan(8);
  }
  if (bytes.size() >= 4) {
    write_word(little_endian(bytes.first(4)));
    bytes = bytes.subspan(4);
  }
  for (const u8 byte : bytes) write_word(byte);
}

u64 VertexBuffer::compute_layout_hash(std::span<const VertexAttribute> dense_layout) {
  WordHasher hasher;
  hasher.write_word(dense_layout.size());
  for (const VertexAttribute& a : dense_layout) {
    hasher.write_word(static_cast<u64>(a.usage));
    hasher.write_word(static_cast<u64>(a.data_type));
    hasher.write_word(a.size);
    hasher.write_word(a.divisor);
    hasher.write_word(a.offset);
    hasher.write_word(a.shader_location);
    hasher.write_word(a.normalized ? 1 : 0);
  }
  return hasher.finish();
}

VertexBuffer VertexBuffer::with_layout(std::span<const VertexAttribute> attributes, u32 vertex_count,
                                       std::vector<u8> data) {
  VertexBuffer buffer;
  u32 offset = 0;
  for (VertexAttribute attribute : attributes) {
    // Attributes of 12 and 8 bytes get offsets 0 and 12 and a vertex size of 20; the total must
    // fit in a u8.
    attribute.offset = static_cast<u8>(offset);
    offset += attribute.byte_size();
    buffer.dense_layout.push_back(attribute);
    // With a repeated usage the last attribute wins here, while dense_layout keeps both.
    buffer.sparse_layout[static_cast<usize>(attribute.usage)] = attribute;
  }
  buffer.vertex_size = static_cast<u8>(offset);
  buffer.vertex_count = vertex_count;
  buffer.data = std::move(data);
  buffer.layout_hash = compute_layout_hash(buffer.dense_layout);
  return buffer;
}

}  // namespace torvu
