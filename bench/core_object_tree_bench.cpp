// Loading object trees from bytes, next to memcpys measured in the same run. A loader's large
// stores (field blocks, node chunks) are fresh mappings advised to 2 MiB pages, so the copies it
// is held against write into such mappings too; each counter names its copy.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/visitor/visit_blob.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_shared.hpp"
#include "torvu-core/visitor/tree_memory.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-core/visitor/visitor_node.hpp"

namespace core_object_tree_bench {

using namespace torvu;

// Ten plain fields, the shape of a small scene object.
struct SmallNode {
  std::string name = "Node";
  glm::vec3 position{1.5f, -2.0f, 3.25f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f, 1.0f, 1.0f};
  u32 flags = 7;
  f32 weight = 0.125f;
  bool visible = true;
  u64 id = 0;
  glm::u8vec4 tint{255, 128, 64, 255};
  i32 layer = -3;

  VisitResult visit(std::string_view region_name, Visitor& visitor) {
    auto region = visitor.enter_region(region_name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
    TORVU_VISIT_TRY(torvu::visit("Position", position, visitor));
    TORVU_VISIT_TRY(torvu::visit("Rotation", rotation, visitor));
    TORVU_VISIT_TRY(torvu::visit("Scale", scale, visitor));
    TORVU_VISIT_TRY(torvu::visit("Flags", flags, visitor));
    TORVU_VISIT_TRY(torvu::visit("Weight", weight, visitor));
    TORVU_VISIT_TRY(torvu::visit("Visible", visible, visitor));
    TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
    TORVU_VISIT_TRY(torvu::visit("Tint", tint, visitor));
    return torvu::visit("Layer", layer, visitor);
  }
};

// A few nodes each holding one large array of plain numbers.
struct ArrayNode {
  std::vector<f32> values;
  VisitResult visit(std::string_view region_name, Visitor& visitor) {
    auto region = visitor.enter_region(region_name);
    if (!region) return std::unexpected(std::move(region).error());
    PodVecView<f32> view(values);
    return torvu::visit("Values", view, visitor);
  }
};

Visitor small_tree(usize count) {
  std::vector<SmallNode> nodes(count);
  for (usize i = 0; i < count; ++i) {
    nodes[i].name = "Node" + std::to_string(i);
    nodes[i].id = i;
  }
  Visitor visitor;
  if (!torvu::visit("Nodes", nodes, visitor)) std::abort();
  return visitor;
}

Visitor array_tree(usize arrays, usize floats_each) {
  std::vector<ArrayNode> nodes(arrays);
  for (auto& node : nodes) node.values.assign(floats_each, 0.25f);
  Visitor visitor;
  if (!torvu::visit("Arrays", nodes, visitor)) std::abort();
  return visitor;
}

// Blocks the allocator maps on their own (large arrays) are not in its arena's count, and what
// large trees map for themselves is in neither, so all three are added.
usize heap_in_use() {
  const auto info = mallinfo2();
  return info.uordblks + info.hblkhd + object_tree_mapped_bytes();
}

// Anonymous bytes of this process in memory: what a load faulted in, however it was allocated.
// File pages are left out: a forked child maps the program's code afresh, and what of it the load
// runs would count as memory of the tree.
usize resident_bytes() {
  long pages = 0;
  long resident = 0;
  long file_backed = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld %ld", &pages, &resident, &file_backed) != 3) resident = file_backed = 0;
    std::fclose(statm);
  }
  return static_cast<usize>(resident - file_backed) * static_cast<usize>(::sysconf(_SC_PAGESIZE));
}

// `bytes` copied into `size` bytes (the file repeated until they are full) of a new anonymous
// mapping advised to 2 MiB pages and aligned to them, as the loader maps its large stores: the
// time of the mapping, its page faults and the copy; unmapping is not timed.
double huge_page_copy_seconds(std::span<const u8> bytes, usize size) {
  constexpr usize kHugePage = usize{2} << 20;
  const usize mapped = (size + kHugePage - 1) / kHugePage * kHugePage;
  const auto start = std::chrono::steady_clock::now();
  void* reserved = ::mmap(nullptr, mapped + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (reserved == MAP_FAILED) std::abort();
  auto* at = reinterpret_cast<u8*>((reinterpret_cast<std::uintptr_t>(reserved) + kHugePage - 1) / kHugePage * kHugePage);
  (void)::madvise(at, mapped, MADV_HUGEPAGE);
  for (usize done = 0; done < size;) {
    const usize n = std::min(bytes.size(), size - done);
    std::memcpy(at + done, bytes.data(), n);
    done += n;
  }
  benchmark::DoNotOptimize(at);
  benchmark::ClobberMemory();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::munmap(reserved, mapped + kHugePage);
  return seconds;
}

// Loads `bytes` each iteration (the tree destroyed in the timed loop too); reports the tree's
// heap bytes per file byte and the speed as a share of two copies of the file's bytes, measured
// alongside, outside the timed loop: "pct_of_memcpy" into memory already touched (no page faults,
// a bound the load cannot reach: it maps and faults in its large stores each iteration), and
// "pct_of_huge_page_memcpy" into a new mapping on 2 MiB pages, faulted in as the load's are.
usize load_with_peer(benchmark::State& state, std::span<const u8> bytes) {
  std::vector<u8> copy(bytes.size());
  usize tree_bytes = 0;
  for (auto _ : state) {
    const usize before = heap_in_use();
    auto visitor = Visitor::load_from_memory(bytes);
    if (!visitor) std::abort();
    tree_bytes = heap_in_use() - before;
    benchmark::DoNotOptimize(visitor);
  }
  // Each copy is the fastest of its rounds: on a shared machine the others only add waiting.
  constexpr int kRounds = 8;
  const auto fastest = [&](auto&& round) {
    double best = 1e9;
    for (int i = 0; i < kRounds; ++i) {
      const auto start = std::chrono::steady_clock::now();
      round();
      benchmark::ClobberMemory();
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  };
  std::memcpy(copy.data(), bytes.data(), bytes.size());
  const double copy_seconds = fastest([&] { std::memcpy(copy.data(), bytes.data(), bytes.size()); });
  double huge_seconds = 1e9;
  for (int i = 0; i < kRounds; ++i) huge_seconds = std::min(huge_seconds, huge_page_copy_seconds(bytes, bytes.size()));
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * bytes.size()));
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["tree_per_file"] = static_cast<double>(tree_bytes) / static_cast<double>(bytes.size());
  state.counters["memcpy_s"] = copy_seconds;
  // Share of memcpy speed: memcpy time over load time, set per iteration by the counter flags.
  state.counters["pct_of_memcpy"] =
      benchmark::Counter(copy_seconds * 100.0, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pct_of_huge_page_memcpy"] =
      benchmark::Counter(huge_seconds * 100.0, benchmark::Counter::kIsIterationInvariantRate);
  return tree_bytes;
}

// Heap bytes of the loaded tree per small node (ten fields each, plus the list's own entry).
void count_per_node(benchmark::State& state, usize tree_bytes) {
  state.counters["tree_B_per_node"] = static_cast<double>(tree_bytes) / static_cast<double>(state.range(0));
}

void BM_ObjectTreeLoadBinarySmallNodes(benchmark::State& state) {
  const auto bytes = small_tree(static_cast<usize>(state.range(0))).save_binary_to_vec().value();
  count_per_node(state, load_with_peer(state, bytes));
}
BENCHMARK(BM_ObjectTreeLoadBinarySmallNodes)->Arg(60000)->Unit(benchmark::kMillisecond);

// One load the way a game loads a scene once: in a child process whose freed heap pages went
// back to the system, with big blocks mapped afresh, so that every page of the tree is faulted in.
// Reports the load's time with the tree's size, and in the same child after it, two copies into
// new mappings on 2 MiB pages (the page kind of the tree's large stores, which hold all but its
// last few MB; the rest is the allocator's 4 KiB pages): the file's bytes ("pct_of_huge_page_memcpy",
// the same bytes in, a plain copy out) and as many bytes as the tree made resident, the file
// copied over and over ("pct_of_huge_page_memcpy_tree_size", the same bytes out, nothing parsed).
// Nodes of small fields keep them packed until they are first read, so the first read of every
// field after the load, which makes them Fields, is timed too ("first_read_ms", not in the load).
// Before the load the child reads one byte of each page of the file (see touch_pages), as the
// copies after it find them read.
//
// Figures (60,000 nodes, a 12.2 MB file, pinned to one core, old and new taken in turn, three
// rounds each, the machine's load 4-6 on 15 cores): the load's instructions (callgrind on the
// child's load) 26.2 M before the reader read runs of like leaves in one call, 21.4 M after (436
// and 356 a node); its page faults 151-155 before, 38-40 after (the list's 480 KB of
// handles took 116 in 4 KiB pages before it shared the records' huge pages, and the field arena
// faulted in a huge page for its twenty fields); its time 4.2-4.7 ms before, 3.5-3.7 ms after;
// "pct_of_huge_page_memcpy" 46-48 % before, 60-63 % after. Here a fresh 4 KiB page takes about
// 4 us to fault in and a 2 MiB one about 150 us. Reading the pages first takes about 0.4 ms off
// the load alone, and nothing off the copies after it. The tree stays 0.74 of the file, 150
// bytes a node.
struct FreshLoad {
  double load_seconds = 0;
  double first_read_seconds = 0;
  double file_copy_seconds = 0;
  double tree_size_copy_seconds = 0;
  usize tree_bytes = 0;
  usize resident_bytes = 0;  // faulted in by the load
  long page_faults = 0;      // during the load
};

long minor_faults() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// A forked child's first read of each page it inherited is slow (about 0.2 ms for the 3,000
// pages of the file here, and more within a load or a copy, which stall on each new page). The
// copies after the load read pages the load has read, and a game reads a file it wrote into its
// own buffer, so the child reads one byte of every page of the file before the load too.
void touch_pages(std::span<const u8> bytes) {
  const auto page = static_cast<usize>(::sysconf(_SC_PAGESIZE));
  u8 sum = 0;
  for (usize at = 0; at < bytes.size(); at += page) sum += *static_cast<const volatile u8*>(&bytes[at]);
  // The bytes need not start a page: the last one may stand on a page the strides skip.
  if (!bytes.empty()) sum += *static_cast<const volatile u8*>(&bytes.back());
  benchmark::DoNotOptimize(sum);
}

FreshLoad load_in_fresh_child(std::span<const u8> bytes) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  const pid_t child = ::fork();
  if (child < 0) std::abort();
  if (child == 0) {
    ::close(fds[0]);
    // A fixed threshold also keeps glibc from raising it after big blocks are freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    malloc_trim(0);
    touch_pages(bytes);
    FreshLoad result;
    const usize before = heap_in_use();
    const usize resident_before = resident_bytes();
    const long faults_before = minor_faults();
    const auto start = std::chrono::steady_clock::now();
    auto visitor = Visitor::load_from_memory(bytes);
    const auto end = std::chrono::steady_clock::now();
    result.page_faults = minor_faults() - faults_before;
    if (!visitor) ::_exit(1);
    benchmark::DoNotOptimize(visitor);
    result.tree_bytes = heap_in_use() - before;
    result.resident_bytes = resident_bytes() - resident_before;
    result.load_seconds = std::chrono::duration<double>(end - start).count();
    const auto read_start = std::chrono::steady_clock::now();
    usize read = 0;
    for (usize i = 0; i < visitor->node_count(); ++i) {
      for (const Field& field : visitor->node(VisitorNodeHandle{static_cast<u32>(i), 1}).fields) {
        read += static_cast<usize>(field.kind.type()) + field.name.id();
      }
    }
    benchmark::DoNotOptimize(read);
    result.first_read_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - read_start).count();
    result.file_copy_seconds = huge_page_copy_seconds(bytes, bytes.size());
    result.tree_size_copy_seconds = huge_page_copy_seconds(bytes, result.resident_bytes);
    const bool written = ::write(fds[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  FreshLoad result;
  const bool read_all = ::read(fds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!read_all || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return result;
}

void BM_ObjectTreeLoadBinarySmallNodesFreshProcess(benchmark::State& state) {
  const auto bytes = small_tree(static_cast<usize>(state.range(0))).save_binary_to_vec().value();
  double load_total = 0;
  double first_read_total = 0;
  double file_copy_total = 0;
  double tree_size_copy_total = 0;
  usize tree_bytes = 0;
  usize resident = 0;
  long page_faults = 0;
  for (auto _ : state) {
    const FreshLoad load = load_in_fresh_child(bytes);
    page_faults = load.page_faults;
    resident = load.resident_bytes;
    state.SetIterationTime(load.load_seconds);
    load_total += load.load_seconds;
    first_read_total += load.first_read_seconds;
    file_copy_total += load.file_copy_seconds;
    tree_size_copy_total += load.tree_size_copy_seconds;
    tree_bytes = load.tree_bytes;
  }
  state.SetBytesProcessed(static_cast<i64>(state.iterations() * bytes.size()));
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["tree_per_file"] = static_cast<double>(tree_bytes) / static_cast<double>(bytes.size());
  // Whole pages, so a little above the tree's own bytes.
  state.counters["resident_per_file"] = static_cast<double>(resident) / static_cast<double>(bytes.size());
  state.counters["pct_of_huge_page_memcpy"] = file_copy_total / load_total * 100.0;
  state.counters["pct_of_huge_page_memcpy_tree_size"] = tree_size_copy_total / load_total * 100.0;
  state.counters["page_faults"] = static_cast<double>(page_faults);
  state.counters["first_read_ms"] = first_read_total * 1e3 / static_cast<double>(state.iterations());
  count_per_node(state, tree_bytes);
}
BENCHMARK(BM_ObjectTreeLoadBinarySmallNodesFreshProcess)->Arg(60000)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ObjectTreeLoadBinaryPodArrays(benchmark::State& state) {
  const auto bytes = array_tree(8, static_cast<usize>(state.range(0))).save_binary_to_vec().value();
  load_with_peer(state, bytes);
}
BENCHMARK(BM_ObjectTreeLoadBinaryPodArrays)->Arg(2'000'000)->Unit(benchmark::kMillisecond);

void BM_ObjectTreeLoadTextSmallNodes(benchmark::State& state) {
  const std::string text = small_tree(static_cast<usize>(state.range(0))).save_ascii_to_string();
  count_per_node(state,
                 load_with_peer(state, std::span<const u8>(reinterpret_cast<const u8*>(text.data()), text.size())));
}
BENCHMARK(BM_ObjectTreeLoadTextSmallNodes)->Arg(60000)->Unit(benchmark::kMillisecond);

// Writing the list's tree, then reading it back into records: each entry is a region found by
// name among all the list's entries.
void BM_ObjectTreeWriteSmallNodes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(small_tree(static_cast<usize>(state.range(0))));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ObjectTreeWriteSmallNodes)->Arg(60000)->Unit(benchmark::kMillisecond);

// Writing a list of distinct shared values: each is looked up by identity among those written
// before it, as a saved interface does for the thousands of materials and embedded resources of
// its widgets.
void BM_ObjectTreeWriteSharedValues(benchmark::State& state) {
  std::vector<std::shared_ptr<u32>> values;
  for (i64 i = 0; i < state.range(0); ++i) values.push_back(std::make_shared<u32>(static_cast<u32>(i)));
  for (auto _ : state) {
    Visitor visitor;
    if (!torvu::visit("Values", values, visitor)) std::abort();
    benchmark::DoNotOptimize(visitor.shared_count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ObjectTreeWriteSharedValues)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ObjectTreeReadBackSmallNodes(benchmark::State& state) {
  const auto bytes = small_tree(static_cast<usize>(state.range(0))).save_binary_to_vec().value();
  auto visitor = Visitor::load_from_memory(std::span<const u8>(bytes));
  if (!visitor) std::abort();
  for (auto _ : state) {
    std::vector<SmallNode> read;
    if (!torvu::visit("Nodes", read, *visitor)) std::abort();
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ObjectTreeReadBackSmallNodes)->Arg(60000)->Unit(benchmark::kMillisecond);

}  // namespace core_object_tree_bench
