/*
 * Hands out anonymous memory mappings aligned to kPageBytes and takes them back, whole or from the
 * tail. One relaxed atomic counter follows map, trim and unmap, and object_tree_mapped_bytes
 * reports it. After a trim, unmap must be given the size trim returned, or the bytes already given
 * back are subtracted twice.
 */
#include "visitor/huge_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "torvu-core/visitor/tree_memory.hpp"

namespace torvu {
namespace huge_pages {
namespace {

std::atomic<usize> mapped_total{0};

}  // namespace

void* map(usize bytes) {
  // One page more than needed, to cut an aligned run out of it.
  void* reserved = ::mmap(nullptr, bytes + kPageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reserved == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(reserved);
  // With 2 MiB asked for and a start at 3 MiB, the run is 4 to 6 MiB, and the 1 MiB on either side
  // of it is unmapped.
  const std::uintptr_t aligned = (start + kPageBytes - 1) / kPageBytes * kPageBytes;
  const std::uintptr_t end = start + bytes + kPageBytes;
  if (aligned != start) ::munmap(reserved, aligned - start);
  if (end != aligned + bytes) ::munmap(reinterpret_cast<void*>(aligned + bytes), end - (aligned + bytes));
  // Advice only: refused, the mapping still works with small pages.
  (void)::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
  mapped_total.fetch_add(bytes, std::memory_order_relaxed);
  return reinterpret_cast<void*>(aligned);
}

void unmap(void* at, usize bytes) {
  ::munmap(at, bytes);
  mapped_total.fetch_sub(bytes, std::memory_order_relaxed);
}

usize trim(void* at, usize bytes, usize used) {
  static const auto small_page = static_cast<usize>(::sysconf(_SC_PAGESIZE));
  // With 4 KiB pages, 5000 used bytes keep 8192.
  const usize kept = (used + small_page - 1) / small_page * small_page;
  if (kept >= bytes) return bytes;
  if (::munmap(static_cast<std::byte*>(at) + kept, bytes - kept) != 0) return bytes;
  mapped_total.fetch_sub(bytes - kept, std::memory_order_relaxed);
  return kept;
}

}  // namespace huge_pages

usize object_tree_mapped_bytes() { return huge_pages::mapped_total.load(std::memory_order_relaxed); }

}  // namespace torvu
