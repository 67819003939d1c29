#pragma once

// The rules of the join that need no game state: the map path a server may name, the map file's
// SHA-256 and its short text, and the round-trip figure a pong gives.
#include <array>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "game/scalars.hpp"

namespace varlen::client {

using game::u32;
using game::u64;
using game::u8;
using game::usize;

using Sha256 = std::array<u8, 32>;

// The largest map file the client reads or hashes.
inline constexpr u64 kMaxMapFileBytes = 512ull << 20;
// Ping samples kept.
inline constexpr usize kPingHistoryLength = 30;

// A map path as a server names it, checked against the local data folder under the working
// directory: relative, under "data/maps/", ending in ".glb", no empty, "." or ".." component,
// no backslash or NUL, resolving (links followed) inside "data/", a regular file of at most
// `max_bytes`. The path as given when it passes, else why not.
std::expected<std::string, std::string> validate_server_map_path(std::string_view path,
                                                                 u64 max_bytes = kMaxMapFileBytes);

// The SHA-256 of the file, read in blocks; a file larger than `max_bytes` or one that cannot be
// read is the error's text.
std::expected<Sha256, std::string> sha256_file(const std::filesystem::path& path,
                                               u64 max_bytes = kMaxMapFileBytes);

// The first four bytes as eight lower-case hexadecimal digits.
std::string hex_short(const Sha256& hash);

// A tunable's value from the server: taken when the server replicates it, refused with a warning
// (at most one a second) for a client-only one (the sound ones), which stays as this client has it.
void take_server_tunable(std::string_view name, game::f32 value);

// A pong's round trip in milliseconds: the time now minus the echoed send time, 0 when the echo
// lies ahead, held to the 32-bit range.
u32 pong_sample_ms(u64 now_unix_ms, u64 echoed_unix_ms);
// The smoothed round trip after a sample: the sample itself at first, then four fifths of the
// last figure and one fifth of the sample (worked in 64 bits, rounded down). The sample joins
// the history, which keeps the newest 30.
u32 smoothed_ping_ms(u32 current_ping_ms, u32 sample);
// A round trip as the ping message carries it.
constexpr game::u16 saturate_ping_ms(u32 ms) { return ms > 0xFFFF ? game::u16(0xFFFF) : static_cast<game::u16>(ms); }
template <class Queue>
void record_ping_sample(u32& current_ping_ms, Queue& history, u32 sample) {
  current_ping_ms = smoothed_ping_ms(current_ping_ms, sample);
  history.push_back(sample);
  while (history.size() > kPingHistoryLength) history.pop_front();
}

}  // namespace varlen::client
