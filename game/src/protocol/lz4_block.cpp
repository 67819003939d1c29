#include "lz4_block.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace varlen::game::protocol {
namespace {

constexpr usize kMinMatch = 4;

// A length nibble of 15 continues in bytes of 255 until a smaller byte ends it.
bool read_length(std::span<const u8> in, usize& pos, usize& length) {
  if (length != 15) return true;
  for (;;) {
    if (pos >= in.size()) return false;
    const u8 b = in[pos++];
    length += b;
    if (b != 255) return true;
  }
}

}  // namespace

std::expected<std::vector<u8>, std::string> decompress_lz4_block(std::span<const u8> in, usize capacity) {
  // Room for the declared length, written only as far as the block fills it: a short block that
  // declares a large message costs its own bytes, not the declared ones.
  std::vector<u8> out;
  out.reserve(capacity);
  usize pos = 0, produced = 0;
  for (;;) {
    if (pos >= in.size()) return std::unexpected("the input ended inside a sequence");
    const u8 token = in[pos++];
    usize literals = token >> 4;
    if (!read_length(in, pos, literals)) return std::unexpected("the input ended inside a literal length");
    if (literals > in.size() - pos) return std::unexpected("literal run past the end of the input");
    if (literals > capacity - produced)
      return std::unexpected(fmt::format("output would exceed the declared {} bytes", capacity));
    out.insert(out.end(), in.begin() + static_cast<isize>(pos),
               in.begin() + static_cast<isize>(pos + literals));
    pos += literals;
    produced += literals;
    // The last sequence ends after its literals.
    if (pos == in.size()) break;
    if (in.size() - pos < 2) return std::unexpected("the input ended inside a match offset");
    const usize offset = usize(in[pos]) | (usize(in[pos + 1]) << 8);
    pos += 2;
    if (offset == 0) return std::unexpected("match offset 0");
    if (offset > produced)
      return std::unexpected(fmt::format("match offset {} reaches before the start of the output", offset));
    usize match = token & 15;
    if (!read_length(in, pos, match)) return std::unexpected("the input ended inside a match length");
    match += kMinMatch;
    if (match > capacity - produced)
      return std::unexpected(fmt::format("output would exceed the declared {} bytes", capacity));
    // A match may overlap the bytes it produces (a run repeating its last `offset` bytes): each
    // copy takes only bytes already written, from the run's start, twice as many each time.
    const usize from = produced - offset;
    out.resize(produced + match);
    for (usize left = match; left > 0;) {
      const usize n = std::min(produced - from, left);
      std::memcpy(out.data() + produced, out.data() + from, n);
      produced += n;
      left -= n;
    }
  }
  return out;
}

}  // namespace varlen::game::protocol
