#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>

#include "torvu-core/task_pool.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define TORVU_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define TORVU_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define TORVU_POISON(address, size) ((void)(address), (void)(size))
#define TORVU_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

// Task frames and contexts are made on the thread that spawns a task and usually end on a pool
// worker. Handed straight to malloc, every such free takes the lock of the spawning thread's
// arena, which that thread takes for each block it makes: with a few workers they queue on
// each other, and the spawning thread sleeps on its own heap. So blocks up to 1 KiB go back to
// the thread that made them: a free on another thread pushes the block onto that thread's
// list without a lock, and the maker takes the whole list back when its own runs dry.
namespace torvu::task_detail {
namespace {

constexpr usize kGrain = 64;
constexpr usize kClasses = 16;
constexpr usize kHeader = 16;  // keeps the block's payload at malloc's alignment
constexpr usize kKeptBytesPerClass = 256 * 1024;

constexpr usize class_bytes(usize cls) { return (cls + 1) * kGrain; }
constexpr usize kept_blocks(usize cls) { return kKeptBytesPerClass / class_bytes(cls); }

struct FreeBlock {
  FreeBlock* next;
};

struct BlockCache;

struct Header {
  BlockCache* owner;  // null: a plain malloc block
  usize cls;
};
static_assert(sizeof(Header) == kHeader);

// Marks a thread's list once the thread has gone: later frees hand their block to malloc.
// (A function, not a constant: it must hold before any static initialiser spawns a task.)
FreeBlock* closed_mark() { return reinterpret_cast<FreeBlock*>(alignof(FreeBlock)); }

struct alignas(64) RemoteList {
  std::atomic<FreeBlock*> head{nullptr};
};

struct BlockCache {
  // One for the thread, one for each block made from malloc and not yet given back to it.
  std::atomic<usize> refs{1};
  FreeBlock* local[kClasses] = {};
  usize local_count[kClasses] = {};
  RemoteList remote[kClasses];
};

std::atomic<usize> g_live_blocks{0};

void release(BlockCache* cache) {
  if (cache->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete cache;
}

Header* header_of(FreeBlock* block) { return reinterpret_cast<Header*>(block) - 1; }

void give_back(Header* header) {
  BlockCache* owner = header->owner;
  std::free(header);
  g_live_blocks.fetch_sub(1, std::memory_order_relaxed);
  if (owner) release(owner);
}

// Unpoisons a kept block: its header first, which gives its size.
FreeBlock* take(FreeBlock* block) {
  TORVU_UNPOISON(header_of(block), kHeader);
  TORVU_UNPOISON(block, class_bytes(header_of(block)->cls) - kHeader);
  return block;
}

void keep(FreeBlock* block, FreeBlock* next, usize cls) {
  block->next = next;
  TORVU_POISON(block, class_bytes(cls) - kHeader);
  TORVU_POISON(header_of(block), kHeader);
}

void give_back_list(FreeBlock* block) {
  while (block) {
    FreeBlock* next = take(block)->next;
    give_back(header_of(block));
    block = next;
  }
}

// The thread's cache, made on its first block. Plain pointers, so that every use is a plain TLS
// read; the closer below gives the cache up when the thread ends.
thread_local BlockCache* t_cache = nullptr;
thread_local bool t_gone = false;

struct CacheCloser {
  bool armed = false;
  ~CacheCloser() {
    BlockCache* cache = std::exchange(t_cache, nullptr);
    t_gone = true;
    if (!cache) return;
    for (usize cls = 0; cls < kClasses; ++cls) {
      give_back_list(std::exchange(cache->local[cls], nullptr));
      give_back_list(cache->remote[cls].head.exchange(closed_mark(), std::memory_order_acquire));
    }
    release(cache);
  }
};
thread_local CacheCloser t_closer;

// Null while the thread is ending: its blocks then come from malloc alone.
BlockCache* this_thread_cache() {
  if (t_cache || t_gone) return t_cache;
  t_closer.armed = true;  // registers the closer for this thread
  t_cache = new BlockCache();
  return t_cache;
}

void* plain_block(usize size, BlockCache* owner, usize cls) {
  void* raw = std::malloc(kHeader + (owner ? class_bytes(cls) - kHeader : size));
  if (!raw) throw std::bad_alloc();
  g_live_blocks.fetch_add(1, std::memory_order_relaxed);
  auto* header = static_cast<Header*>(raw);
  header->owner = owner;
  header->cls = cls;
  if (owner) owner->refs.fetch_add(1, std::memory_order_relaxed);
  return header + 1;
}

// Takes back what other threads freed; keeps what fits under the class's cap.
FreeBlock* collect_remote(BlockCache& cache, usize cls) {
  FreeBlock* list = cache.remote[cls].head.exchange(nullptr, std::memory_order_acquire);
  usize& count = cache.local_count[cls];
  FreeBlock* kept = nullptr;
  while (list) {
    FreeBlock* next = list->next;  // queued blocks are not poisoned: see free_block
    if (count < kept_blocks(cls)) {
      keep(list, kept, cls);
      kept = list;
      ++count;
    } else {
      give_back(header_of(list));
    }
    list = next;
  }
  return kept;
}

}  // namespace

void* allocate_block(usize size) {
  const usize cls = (size + kHeader + kGrain - 1) / kGrain - 1;
  if (cls >= kClasses) return plain_block(size, nullptr, kClasses);
  BlockCache* cache = this_thread_cache();
  if (!cache) return plain_block(size, nullptr, kClasses);
  if (!cache->local[cls]) cache->local[cls] = collect_remote(*cache, cls);
  if (FreeBlock* block = cache->local[cls]) {
    cache->local[cls] = take(block)->next;
    --cache->local_count[cls];
    return block;
  }
  return plain_block(size, cache, cls);
}

void free_block(void* payload) noexcept {
  if (!payload) return;
  auto* block = static_cast<FreeBlock*>(payload);
  Header* header = header_of(block);
  BlockCache* owner = header->owner;
  if (!owner) {
    give_back(header);
    return;
  }
  const usize cls = header->cls;
  if (owner == t_cache) {
    if (owner->local_count[cls] >= kept_blocks(cls)) {
      give_back(header);
      return;
    }
    keep(block, owner->local[cls], cls);
    owner->local[cls] = block;
    ++owner->local_count[cls];
    return;
  }
  // Queued unpoisoned: the maker may take the block the moment it is on the list.
  std::atomic<FreeBlock*>& head = owner->remote[cls].head;
  FreeBlock* seen = head.load(std::memory_order_relaxed);
  do {
    if (seen == closed_mark()) {
      give_back(header);
      return;
    }
    block->next = seen;
  } while (!head.compare_exchange_weak(seen, block, std::memory_order_release, std::memory_order_relaxed));
}

usize live_task_blocks() { return g_live_blocks.load(std::memory_order_relaxed); }

}  // namespace torvu::task_detail
