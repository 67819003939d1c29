#pragma once

// The compact little-endian encoding of single protocol values: messages, records and the
// game types they carry (weapons, inventories). Fields follow each other in declaration order
// with nothing between them; texts and lists carry a 64-bit count, optional values one tag byte,
// enumerations a 32-bit variant index. Decoding ignores bytes after a complete value.
//
// Defined for the protocol's own types only (the definitions sit in the library).
#include <expected>
#include <span>
#include <vector>

#include "game/protocol/wire_error.hpp"

namespace varlen::game::protocol {

template <class T>
std::expected<std::vector<u8>, WireError> encode(const T& value);

template <class T>
std::expected<T, WireError> decode(std::span<const u8> bytes);

// The exact length of `encode(value)`.
template <class T>
usize encoded_size(const T& value);

}  // namespace varlen::game::protocol
