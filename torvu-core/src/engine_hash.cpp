/*
 * Splits the bytes into little-endian words of 8, then at most one of 4, then single bytes, so 13
 * bytes make three write_word calls; shifting makes the words independent of the host's byte
 * order.
 */
#include "torvu-core/engine_hash.hpp"

namespace torvu {

EngineHasher& EngineHasher::write_bytes(std::span<const u8> bytes) {
  const auto little_endian = [](std::span<const u8> part) {
    u64 word = 0;
    for (usize i = 0; i < part.size(); ++i) word |= static_cast<u64>(part[i]) << (8 * i);
    return word;
  };
  while (bytes.size() >= 8) {
    write_word(little_endian(bytes.first(8)));
    bytes = bytes.subspan(8);
  }
  if (bytes.size() >= 4) {
    write_word(little_endian(bytes.first(4)));
    bytes = bytes.subspan(4);
  }
  for (const u8 byte : bytes) write_word(byte);
  return *this;
}

}  // namespace torvu
