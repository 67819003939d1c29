#pragma once

// Small builders for hand-written glTF test files: little-endian byte lists and GLB containers.
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-core/types.hpp"

namespace gltf_test {

using torvu::f32;
using torvu::u16;
using torvu::u32;
using torvu::u8;
using torvu::usize;

// A growing little-endian byte list.
struct ByteWriter {
  std::vector<u8> bytes;

  template <class T>
  ByteWriter& put(std::initializer_list<T> values) {
    for (T value : values) {
      u8 raw[sizeof(T)];
      std::memcpy(raw, &value, sizeof(T));
      bytes.insert(bytes.end(), raw, raw + sizeof(T));
    }
    return *this;
  }
  ByteWriter& f32s(std::initializer_list<f32> values) { return put(values); }
  ByteWriter& u32s(std::initializer_list<u32> values) { return put(values); }
  ByteWriter& u16s(std::initializer_list<u16> values) { return put(values); }
  ByteWriter& u8s(std::initializer_list<u8> values) { return put(values); }
  ByteWriter& text(std::string_view text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    return *this;
  }
  ByteWriter& pad_to_4(u8 fill = 0) {
    while (bytes.size() % 4 != 0) bytes.push_back(fill);
    return *this;
  }
};

struct GlbChunk {
  u32 type;
  std::vector<u8> data;
};

// A GLB file of the given chunks; lengths are written as they are, so chunks can be broken.
inline std::vector<u8> make_glb_chunks(const std::vector<GlbChunk>& chunks, long declared_length = -1) {
  ByteWriter body;
  for (const GlbChunk& chunk : chunks) {
    body.u32s({static_cast<u32>(chunk.data.size()), chunk.type});
    body.bytes.insert(body.bytes.end(), chunk.data.begin(), chunk.data.end());
  }
  ByteWriter file;
  const u32 length =
      declared_length >= 0 ? static_cast<u32>(declared_length) : static_cast<u32>(12 + body.bytes.size());
  file.u32s({0x46546C67u, 2u, length});
  file.bytes.insert(file.bytes.end(), body.bytes.begin(), body.bytes.end());
  return file.bytes;
}

// A valid GLB with a JSON chunk (padded with spaces) and, when `bin` is not empty, a BIN chunk
// (padded with zeros).
inline std::vector<u8> make_glb(std::string_view json, std::vector<u8> bin = {}) {
  ByteWriter json_chunk;
  json_chunk.text(json).pad_to_4(' ');
  std::vector<GlbChunk> chunks{{0x4E4F534Au, json_chunk.bytes}};
  if (!bin.empty()) {
    while (bin.size() % 4 != 0) bin.push_back(0);
    chunks.push_back({0x004E4942u, bin});
  }
  return make_glb_chunks(chunks);
}

inline std::span<const u8> as_bytes(std::string_view text) {
  return {reinterpret_cast<const u8*>(text.data()), text.size()};
}

}  // namespace gltf_test
