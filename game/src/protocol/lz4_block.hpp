#pragma once

// Decoding of one raw LZ4 block, checking every step: the library's own decoder accepts a match
// offset of 0, which a datagram must not carry.
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::game::protocol {

// A block unpacked as far as asked: a decoder can refuse a message from its first bytes, so a
// datagram declaring a large message costs what was unpacked, not what it declares. A long match
// is split, so asking for n bytes never unpacks many more.
class Lz4BlockUnpacker {
 public:
  // At most `capacity` bytes come out; more is an error.
  Lz4BlockUnpacker(std::span<const u8> block, usize capacity);
  // The same into `out`, emptied first, whose capacity a caller keeps from block to block.
  Lz4BlockUnpacker(std::span<const u8> block, usize capacity, std::vector<u8>& out);
  Lz4BlockUnpacker(const Lz4BlockUnpacker&) = delete;
  Lz4BlockUnpacker& operator=(const Lz4BlockUnpacker&) = delete;

  // Unpacks until at least `wanted` bytes are out or the block is finished (to its end for
  // `capacity` or more); the error says what was wrong, and the unpacker is then of no use.
  std::expected<void, std::string> unpack_to(usize wanted);
  bool finished() const { return finished_; }
  std::span<const u8> bytes() const { return out_; }
  std::vector<u8> take() && { return std::move(out_); }

 private:
  std::span<const u8> in_;
  usize capacity_;
  usize pos_ = 0;
  std::vector<u8> own_;
  std::vector<u8>& out_;
  // A match not yet copied in full: where its source began, its offset, what is left of it.
  usize match_from_ = 0;
  usize match_offset_ = 0;
  usize match_left_ = 0;
  bool finished_ = false;
};

// The bytes the block produces, at most `capacity`; the error says what was wrong.
std::expected<std::vector<u8>, std::string> decompress_lz4_block(std::span<const u8> block, usize capacity);

}  // namespace varlen::game::protocol
