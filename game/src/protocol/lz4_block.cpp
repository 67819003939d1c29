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
  const auto ensure = [&](usize end) {
    if (end > out_.size()) {
      out_.resize(std::max(end, std::min(capacity_, 2 * out_.size())));
      out = out_.data();
    }
  };
  const u8* const in = in_.data();
  // The bytes made so far are the buffer's, whichever way the call ends.
  struct Settle {
    std::vector<u8>& bytes;
    const usize& produced;
    ~Settle() { bytes.resize(produced); }
  } settle{out_, produced};
  while (!finished_ && (to_end || produced < wanted)) {
    if (match_left_ > 0) {
      // A match may overlap the bytes it produces (a run repeating its last `offset` bytes).
      usize n = match_left_;
      if (!to_end) n = std::min(n, wanted - produced);
      ensure(produced + n);
      u8* const at = out + produced;
      if (n <= 32 && match_offset_ >= 8 && produced + n + 8 <= out_.size()) {
        // Short, from at least a word back: word by word, each from bytes already final. The last
        // word may write past the match, into room the next bytes overwrite or the end cuts off.
        for (usize i = 0; i < n; i += 8) {
          u64 word;
          std::memcpy(&word, at + i - match_offset_, 8);
          std::memcpy(at + i, &word, 8);
        }
      } else if (n <= 32) {
        // Short: byte by byte, each from `offset` back, which repeats a run of any period.
        for (usize i = 0; i < n; ++i) at[i] = at[i - match_offset_];
      } else {
        // Long: each copy repeats the whole periods already written, twice as many each time.
        for (usize done = 0; done < n;) {
          const usize periods = (produced + done - match_from_) / match_offset_ * match_offset_;
          const usize step = std::min(n - done, periods);
          std::memcpy(at + done, at + done - periods, step);
          done += step;
        }
      }
      produced += n;
      match_left_ -= n;
      continue;
    }
    if (pos_ >= in_.size()) return std::unexpected("the input ended inside a sequence");
    const u8 token = in[pos_++];
    usize literals = token >> 4;
    if (!read_length(in_, pos_, literals)) return std::unexpected("the input ended inside a literal length");
    if (literals > in_.size() - pos_) return std::unexpected("literal run past the end of the input");
    if (literals > capacity_ - produced)
      return std::unexpected(fmt::format("output would exceed the declared {} bytes", capacity_));
    if (literals <= 16 && in_.size() - pos_ >= 16 && produced + 16 <= out_.size()) {
      // A short run as one fixed-size copy of the block's next bytes, past the run into room.
      std::memcpy(out + produced, in + pos_, 16);
    } else {
      ensure(produced + literals);
      if (literals != 0) std::memcpy(out + produced, in + pos_, literals);
    }
    produced += literals;
    pos_ += literals;
    // The last sequence ends after its literals.
    if (pos_ == in_.size()) {
      finished_ = true;
      break;
    }
    if (in_.size() - pos_ < 2) return std::unexpected("the input ended inside a match offset");
    const usize offset = usize(in[pos_]) | (usize(in[pos_ + 1]) << 8);
    pos_ += 2;
    if (offset == 0) return std::unexpected("match offset 0");
    if (offset > produced)
      return std::unexpected(fmt::format("match offset {} reaches before the start of the output", offset));
    usize match = token & 15;
    if (!read_length(in_, pos_, match)) return std::unexpected("the input ended inside a match length");
    match += kMinMatch;
    if (match > capacity_ - produced)
      return std::unexpected(fmt::format("output would exceed the declared {} bytes", capacity_));
    match_from_ = produced - offset;
    match_offset_ = offset;
    match_left_ = match;
  }
  return {};
}

std::expected<std::vector<u8>, std::string> decompress_lz4_block(std::span<const u8> in, usize capacity) {
  Lz4BlockUnpacker unpacker(in, capacity);
  if (auto done = unpacker.unpack_to(capacity); !done) return std::unexpected(std::move(done).error());
  return std::move(unpacker).take();
}

}  // namespace varlen::game::protocol
