#pragma once

// Random bytes from the operating system, for keys and ids that must not be guessable.
#include <expected>
#include <span>

#include "torvu-core/types.hpp"

namespace torvu {

// A kernel call that failed for another reason than an interrupt: its errno, and how many bytes
// of the span were filled before it.
struct OsRandomFailure {
  int error = 0;
  usize filled = 0;
};

// Fills `out` from the kernel's random source, retrying interrupted and short reads.
std::expected<void, OsRandomFailure> read_os_random(std::span<u8> out);

// The same, the rest from the standard library's random device where the kernel call is
// unavailable (very old kernels, seccomp filters).
void fill_os_random(std::span<u8> out);

}  // namespace torvu
