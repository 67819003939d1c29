#pragma once

// The binary glTF container: a 12-byte header ("glTF", version 2, total length) and chunks of
// (length, type, data), the first one JSON, an optional BIN chunk right after it, and chunks
// of other types skipped. Every length is checked against the header's total, and the total
// against the bytes given; bytes after the declared total are ignored.
#include <expected>
#include <optional>
#include <span>

#include "torvu-core/types.hpp"
#include "torvu-impl/import/gltf/error.hpp"

namespace torvu::gltf {

inline constexpr u32 kGlbMagic = 0x46546C67;      // "glTF"
inline constexpr u32 kGlbChunkJson = 0x4E4F534A;  // "JSON"
inline constexpr u32 kGlbChunkBin = 0x004E4942;   // "BIN\0"
inline constexpr usize kGlbHeaderSize = 12;
inline constexpr usize kGlbChunkHeaderSize = 8;

// Views into the container's bytes.
struct GlbChunks {
  std::span<const u8> json;
  std::optional<std::span<const u8>> bin;
};

// True when the bytes start with the GLB magic.
bool is_glb(std::span<const u8> bytes);
std::expected<GlbChunks, DocumentError> read_glb(std::span<const u8> bytes);

}  // namespace torvu::gltf
