#include "lz4_block.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace varlen::game::protocol {
namespace {

constexpr usize kMinMatch = 4;
constexpr usize kRoomAtOnce = usize(64) << 10;
// The most a word-wise copy writes past the bytes it copies.
constexpr usize kCopySlack = 16;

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

Lz4BlockUnpacker::Lz4BlockUnpacker(std::span<const u8> block, usize capacity)
    : in_(block), capacity_(capacity), out_(own_) {}

Lz4BlockUnpacker::Lz4BlockUnpacker(std::span<const u8> block, usize capacity, std::vector<u8>& out)
    : in_(block), capacity_(capacity), out_(out) {
  out_.clear();
}

std::expected<void, std::string> Lz4BlockUnpacker::unpack_to(usize wanted) {
  // Asking for the capacity means to the block's end: its last sequence may add no bytes.
  const bool to_end = wanted >= capacity_;
  usize produced = out_.size();
  // Room made at once for what this call can produce, written through a pointer: within the
  // declared bytes, within what the rest of the block can make (a sequence makes at most 255 bytes
  // for each of its own), past the wanted bytes by at most one literal run, and at most
  // `kRoomAtOnce` more: a short block that declares a large message costs what its own bytes could
  // make, not what it declares, and a large one grows its room as it goes.
  const usize left = in_.size() - pos_;
  usize room = std::min({capacity_, produced + match_left_ + 255 * left, produced + kRoomAtOnce});
  if (!to_end) room = std::min(room, std::max(wanted, produced) + left);
  // A little more than that, so that short copies can move whole words past their ends.
  out_.resize(std::max(room, produced) + kCopySlack);
  u8* out = out_.data();
  usize room_end = out_.size();
  const auto ensure = [&](usize end) {
    if (end > room_end) {
      out_.resize(std::max(end, std::min(capacity_, 2 * room_end)));
      out = out_.data();
      room_end = out_.size();
    }
  };
  const u8* const in = in_.data();
  const usize in_size = in_.size();
  const usize capacity = capacity_;
  // The state worked on in locals, which the bytes written cannot alias, and put back, with the
  // bytes made so far as the buffer's, whichever way the call ends.
  usize pos = pos_;
  usize match_from = match_from_;
  usize match_offset = match_offset_;
  usize match_left = match_left_;
  bool finished = finished_;
  struct Settle {
    Lz4BlockUnpacker& self;
    const usize& produced;
    const usize& pos;
    const usize& match_from;
    const usize& match_offset;
    const usize& match_left;
    const bool& finished;
    ~Settle() {
      self.out_.resize(produced);
      self.pos_ = pos;
      self.match_from_ = match_from;
      self.match_offset_ = match_offset;
      self.match_left_ = match_left;
      self.finished_ = finished;
    }
  } settle{*this, produced, pos, match_from, match_offset, match_left, finished};
  while (!finished && (to_end || produced < wanted)) {
    if (match_left > 0) {
      // A match may overlap the bytes it produces (a run repeating its last `offset` bytes).
      usize n = match_left;
      if (!to_end) n = std::min(n, wanted - produced);
      ensure(produced + n);
      u8* const at = out + produced;
      if (n <= 32 && match_offset >= 8 && produced + n + 8 <= room_end) {
        // Short, from at least a word back: word by word, each from bytes already final. The last
        // word may write past the match, into room the next bytes overwrite or the end cuts off.
        for (usize i = 0; i < n; i += 8) {
          u64 word;
          std::memcpy(&word, at + i - match_offset, 8);
          std::memcpy(at + i, &word, 8);
        }
      } else if (n <= 32 && match_offset == 1) {
        // A run of one byte.
        std::memset(at, at[-1], n);
      } else if (n <= 32) {
        // Short: byte by byte, each from `offset` back, which repeats a run of any period.
        for (usize i = 0; i < n; ++i) at[i] = at[i - match_offset];
      } else {
        // Long: each copy repeats the whole periods already written, twice as many each time.
        for (usize done = 0; done < n;) {
          const usize periods = (produced + done - match_from) / match_offset * match_offset;
          const usize step = std::min(n - done, periods);
          std::memcpy(at + done, at + done - periods, step);
          done += step;
        }
      }
      produced += n;
      match_left -= n;
      continue;
    }
    if (pos >= in_size) return std::unexpected("the input ended inside a sequence");
    const u8 token = in[pos++];
    usize literals = token >> 4;
    if (!read_length(in_, pos, literals)) return std::unexpected("the input ended inside a literal length");
    if (literals > in_size - pos) return std::unexpected("literal run past the end of the input");
    if (literals > capacity - produced)
      return std::unexpected(fmt::format("output would exceed the declared {} bytes", capacity));
    if (literals <= 16 && in_size - pos >= 16 && produced + 16 <= room_end) {
      // A short run as one fixed-size copy of the block's next bytes, past the run into room.
      std::memcpy(out + produced, in + pos, 16);
    } else {
      ensure(produced + literals);
      if (literals != 0) std::memcpy(out + produced, in + pos, literals);
    }
    produced += literals;
    pos += literals;
    // The last sequence ends after its literals.
    if (pos == in_size) {
      finished = true;
      break;
    }
    if (in_size - pos < 2) return std::unexpected("the input ended inside a match offset");
    const usize offset = usize(in[pos]) | (usize(in[pos + 1]) << 8);
    pos += 2;
    if (offset == 0) return std::unexpected("match offset 0");
    if (offset > produced)
      return std::unexpected(fmt::format("match offset {} reaches before the start of the output", offset));
    usize match = token & 15;
    if (!read_length(in_, pos, match)) return std::unexpected("the input ended inside a match length");
    match += kMinMatch;
    if (match > capacity - produced)
      return std::unexpected(fmt::format("output would exceed the declared {} bytes", capacity));
    match_from = produced - offset;
    match_offset = offset;
    match_left = match;
  }
  return {};
}

std::expected<std::vector<u8>, std::string> decompress_lz4_block(std::span<const u8> in, usize capacity) {
  Lz4BlockUnpacker unpacker(in, capacity);
  if (auto done = unpacker.unpack_to(capacity); !done) return std::unexpected(std::move(done).error());
  return std::move(unpacker).take();
}

}  // namespace varlen::game::protocol
