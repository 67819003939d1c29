#include "torvu-core/uuid.hpp"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>

#include <fmt/format.h>

#include "torvu-core/os_random.hpp"

namespace torvu {

namespace uuid_cpp {

// Kernel randomness fetched a block at a time per thread. Imports make a UUID per key, curve and
// surface, and a system call (or libuuid, which also reseeds the C library's locked generator
// on every call) per UUID was a tenth of an import's time.
std::atomic<u64> forks{0};

struct RandomBlock {
  std::array<u8, 512> bytes{};
  usize used = bytes.size();
  u64 fork_generation = 0;

  void take(std::span<u8> out) {
    // A forked child must not hand out its parent's remaining bytes.
    const u64 generation = forks.load(std::memory_order_relaxed);
    if (generation != fork_generation || used + out.size() > bytes.size()) refill(generation);
    std::memcpy(out.data(), bytes.data() + used, out.size());
    used += out.size();
  }

  void refill(u64 generation) {
    fill_os_random(bytes);
    used = 0;
    fork_generation = generation;
  }
};

thread_local RandomBlock block;
const int atfork_registered = pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1, std::memory_order_relaxed); });

}  // namespace uuid_cpp

Uuid Uuid::new_v4() {
  (void)uuid_cpp::atfork_registered;
  Bytes bytes{};
  uuid_cpp::block.take(bytes);
  bytes[6] = static_cast<u8>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<u8>((bytes[8] & 0x3F) | 0x80);
  return Uuid(bytes);
}

std::string Uuid::to_string() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (usize i = 0; i < bytes_.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(kDigits[bytes_[i] >> 4]);
    out.push_back(kDigits[bytes_[i] & 0x0F]);
  }
  return out;
}

std::string UuidError::to_string() const {
  switch (kind) {
    case Kind::InvalidLength:
      return fmt::format("invalid length: expected 32 or 36 characters, found {}", found);
    case Kind::InvalidCharacter:
      return fmt::format("invalid character: expected a hex digit, found `{}` at {}", character, index);
    case Kind::InvalidGroupCount:
      return fmt::format("invalid group count: expected 5, found {}", found);
    case Kind::InvalidGroupLength:
      return fmt::format("invalid group length in group {}: expected {}, found {}", group, expected, found);
  }
  return "invalid uuid";
}

std::string UuidError::debug() const {
  switch (kind) {
    case Kind::InvalidLength:
      return fmt::format("InvalidLength {{ found: {} }}", found);
    case Kind::InvalidCharacter:
      if (static_cast<u8>(character) < 0x20 || static_cast<u8>(character) >= 0x7F) {
        return fmt::format("InvalidCharacter {{ character: '\\x{:02x}', index: {} }}",
                           static_cast<u8>(character), index);
      }
      return fmt::format("InvalidCharacter {{ character: '{}', index: {} }}", character, index);
    case Kind::InvalidGroupCount:
      return fmt::format("InvalidGroupCount {{ found: {} }}", found);
    case Kind::InvalidGroupLength:
      return fmt::format("InvalidGroupLength {{ group: {}, found: {}, expected: {} }}", group, found,
                         expected);
  }
  return "Invalid";
}

}  // namespace torvu
