/*
 * Splits a binary glTF container into its JSON chunk and optional BIN chunk. `is_glb` tests
 * nothing but the magic, so bytes it accepts can still fail in `read_glb`, which checks the header
 * and then walks the chunks up to the declared length. The chunks are taken as views into the
 * input, with no copying here.
 */
#include "torvu-impl/import/gltf/glb.hpp"

#include <fmt/format.h>

namespace torvu::gltf {

namespace {

u32 glb_read_u32(std::span<const u8> bytes, usize at) {
  // Little-endian on any host: bytes 10 01 00 00 (hex) give 0x110, which is 272. The caller must
  // have checked that four bytes exist at `at`.
  return u32(bytes[at]) | (u32(bytes[at + 1]) << 8) | (u32(bytes[at + 2]) << 16) | (u32(bytes[at + 3]) << 24);
}

std::unexpected<DocumentError> glb_error(std::string message) {
  return std::unexpected(DocumentError(DocumentError::Kind::Container, {}, std::move(message)));
}

}  // namespace

bool is_glb(std::span<const u8> bytes) { return bytes.size() >= 4 && glb_read_u32(bytes, 0) == kGlbMagic; }

std::expected<GlbChunks, DocumentError> read_glb(std::span<const u8> bytes) {
  if (bytes.size() < kGlbHeaderSize) return glb_error("GLB: unexpected end of header");
  if (glb_read_u32(bytes, 0) != kGlbMagic) return glb_error("GLB: invalid magic");
  const u32 version = glb_read_u32(bytes, 4);
  if (version != 2) return glb_error(fmt::format("GLB: unsupported version {}", version));
  const usize length = glb_read_u32(bytes, 8);
  if (length < kGlbHeaderSize + kGlbChunkHeaderSize) {
    return glb_error(fmt::format("GLB: declared length {} is too small", length));
  }
  // A file longer than the declared length is accepted; the walk stops at `length` and ignores
  // what follows.
  if (length > bytes.size()) {
    return glb_error(
        fmt::format("GLB: declared length {} exceeds the {} bytes of the file", length, bytes.size()));
  }

  std::optional<std::span<const u8>> json;
  std::optional<std::span<const u8>> bin;
  bool other_chunk_seen = false;
  usize at = kGlbHeaderSize;
  while (at < length) {
    if (length - at < kGlbChunkHeaderSize) return glb_error("GLB: unexpected end of chunk header");
    const usize chunk_length = glb_read_u32(bytes, at);
    const u32 chunk_type = glb_read_u32(bytes, at + 4);
    at += kGlbChunkHeaderSize;
    // `at` never exceeds `length` here, so the subtraction cannot wrap, while `at + chunk_length`
    // could where usize has 32 bits. With `length` 40 and `at` 20, a chunk of 20 bytes fits and
    // one of 24 does not.
    if (chunk_length > length - at) {
      return glb_error(fmt::format("GLB: chunk 0x{:08x} of {} bytes does not fit the declared length",
                                   chunk_type, chunk_length));
    }
    if (chunk_length % 4 != 0) {
      return glb_error(fmt::format("GLB: length of chunk 0x{:08x} is not a multiple of 4", chunk_type));
    }
    const std::span<const u8> data = bytes.subspan(at, chunk_length);
    at += chunk_length;

    if (!json) {
      if (chunk_type != kGlbChunkJson) {
        return glb_error(fmt::format("GLB: the first chunk must be JSON, found 0x{:08x}", chunk_type));
      }
      if (chunk_length == 0) return glb_error("GLB: the JSON chunk is empty");
      json = data;
      continue;
    }
    if (chunk_type == kGlbChunkJson) return glb_error("GLB: a second JSON chunk");
    if (chunk_type == kGlbChunkBin) {
      if (bin) return glb_error("GLB: a second BIN chunk");
      // JSON, BIN, other is accepted; JSON, other, BIN is refused.
      if (other_chunk_seen) return glb_error("GLB: the BIN chunk must be the second chunk");
      bin = data;
      continue;
    }
    // Chunks of other types belong to extensions this reader does not know.
    other_chunk_seen = true;
  }
  if (!json) return glb_error("GLB: no JSON chunk");
  return GlbChunks{*json, bin};
}

}  // namespace torvu::gltf
