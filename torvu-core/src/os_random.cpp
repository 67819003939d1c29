/*
 * Fills a byte span from the kernel's random source, and lets std::random_device supply the rest
 * when getrandom fails partway.
 */
#include "torvu-core/os_random.hpp"

#include <sys/random.h>
#include <sys/types.h>

#include <cerrno>
#include <random>

namespace torvu {

std::expected<void, OsRandomFailure> read_os_random(std::span<u8> out) {
  usize filled = 0;
  while (filled < out.size()) {
    const ssize_t n = ::getrandom(out.data() + filled, out.size() - filled, 0);
    // getrandom may deliver fewer bytes than asked, so the loop goes on from filled; a call
    // interrupted by a signal is retried.
    if (n > 0)
      filled += static_cast<usize>(n);
    else if (n < 0 && errno != EINTR)
      return std::unexpected(OsRandomFailure{errno, filled});
  }
  return {};
}

void fill_os_random(std::span<u8> out) {
  const auto read = read_os_random(out);
  if (read) return;
  std::random_device device;
  for (usize i = read.error().filled; i < out.size(); ++i) out[i] = static_cast<u8>(device());
}

}  // namespace torvu
