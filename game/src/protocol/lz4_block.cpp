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

Lz4BlockUnpacker::Lz4BlockUnpacker(std::span<const u8> block, usize capacity)
    : in_(block), capacity_(capacity), out_(own_) {}

Lz4BlockUnpacker::Lz4BlockUnpacker(std::span<const u8> block, usize capacity, std::vector<u8>& out)
    : in_(block), capacity_(capacity), out_(out) {
  out_.clear();
}

std::expected<void, std::string> Lz4BlockUnpacker::unpack_to(usize wanted) {
  // Asking for the capacity means to the block's end: its last sequence may add no bytes.
  const bool to_end = wanted >= capacity_;
  // Room as far as asked, not as far as declared: a short block that declares a large message
  // costs its own bytes.
  if (out_.capacity() < std::min(wanted, capacity_)) out_.reserve(std::min(wanted, capacity_));
  while (!finished_ && (to_end || out_.size() < wanted)) {
    if (match_left_ > 0) {
      // A match may overlap the bytes it produces (a run repeating its last `offset` bytes):
      // each copy repeats the whole periods already written, twice as many each time, into room
      // made once for the whole match.
      const usize produced = out_.size();
      usize n = match_left_;
      if (!to_end) n = std::min(n, wanted - produced);
      out_.resize(produced + n);
      u8* const at = out_.data() + produced;
      for (usize done = 0; done < n;) {
        const usize periods = (produced + done - match_from_) / match_offset_ * match_offset_;
        const usize step = std::min(n - done, periods);
        std::memcpy(at + done, at + done - periods, step);
        done += step;
      }
      match_left_ -= n;
      continue;
    }
    if (pos_ >= in_.size()) return std::unexpected("the input ended inside a sequence");
    const u8 token = in_[pos_++];
    usize literals = token >> 4;
    if (!read_length(in_, pos_, literals)) return std::unexpected("the input ended inside a literal length");
    if (literals > in_.size() - pos_) return std::unexpected("literal run past the end of the input");
    if (literals > capacity_ - out_.size())
      return std::unexpected(fmt::format("output would exceed the declared {} bytes", capacity_));
    out_.insert(out_.end(), in_.begin() + static_cast<isize>(pos_),
                in_.begin() + static_cast<isize>(pos_ + literals));
    pos_ += literals;
    // The last sequence ends after its literals.
    if (pos_ == in_.size()) {
      finished_ = true;
      break;
    }
    if (in_.size() - pos_ < 2) return std::unexpected("the input ended inside a match offset");
    const usize offset = usize(in_[pos_]) | (usize(in_[pos_ + 1]) << 8);
    pos_ += 2;
    if (offset == 0) return std::unexpected("match offset 0");
    if (offset > out_.size())
      return std::unexpected(fmt::format("match offset {} reaches before the start of the output", offset));
    usize match = token & 15;
    if (!read_length(in_, pos_, match)) return std::unexpected("the input ended inside a match length");
    match += kMinMatch;
    if (match > capacity_ - out_.size())
      return std::unexpected(fmt::format("output would exceed the declared {} bytes", capacity_));
    match_from_ = out_.size() - offset;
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
