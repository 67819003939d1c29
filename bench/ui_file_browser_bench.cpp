// The file browser against the file system: building the tree of a folder of 1 000 folders and
// 10 000 files on tmpfs against one listing of the same entries with a stat each, and 100 000
// creation events for one folder sent from a watcher's thread and drained by the browser's
// updates, with the longest its queue got.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "torvu-ui/file_browser/fs_tree.hpp"
#include "torvu-ui/file_browser/menu.hpp"
#include "torvu-ui/file_browser/mod.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace ui_file_browser_bench {

class NoDisks final : public DisksProvider {
 public:
  std::vector<Disk> disks() const override { return {}; }
};

std::shared_ptr<const FileBrowserPlatform> quiet_platform() {
  static const std::shared_ptr<const FileBrowserPlatform> platform = std::make_shared<FileBrowserPlatform>(
      FileBrowserPlatform{FsWatcherFactory(), nullptr, std::make_shared<NoDisks>()});
  return platform;
}

// A folder under /dev/shm (tmpfs), removed when the benchmark ends.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view name) {
    const std::filesystem::path shm = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    path_ = shm / fmt::format("torvu-fb-bench-{}-{}", ::getpid(), name);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void touch(const std::filesystem::path& p) { std::ofstream(p) << "x"; }

// `nested`: 1 000 folders of 10 files each; flat: the 1 000 folders and 10 000 files side by side.
const ScratchFolder& fixture(bool nested) {
  static ScratchFolder nested_folder("nested");
  static ScratchFolder flat_folder("flat");
  static bool made = false;
  if (!made) {
    for (int d = 0; d < 1000; ++d) {
      const std::filesystem::path dir = nested_folder.path() / fmt::format("dir{:04}", d);
      std::filesystem::create_directory(dir);
      for (int f = 0; f < 10; ++f) touch(dir / fmt::format("file{}.txt", f));
      std::filesystem::create_directory(flat_folder.path() / fmt::format("dir{:04}", d));
    }
    for (int f = 0; f < 10000; ++f) touch(flat_folder.path() / fmt::format("file{:05}.txt", f));
    made = true;
  }
  return nested ? nested_folder : flat_folder;
}

// The baseline: every entry listed once, with one stat each.
void BM_ListingWithAStatPerEntry(benchmark::State& state) {
  const std::filesystem::path root = fixture(state.range(0) != 0).path();
  usize entries = 0;
  for (auto _ : state) {
    entries = 0;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      benchmark::DoNotOptimize(std::filesystem::status(it->path(), error));
      ++entries;
    }
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_ListingWithAStatPerEntry)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_FsTreeNew(benchmark::State& state) {
  const std::filesystem::path root = fixture(state.range(0) != 0).path();
  const NoDisks disks;
  usize items = 0;
  unsigned long long queries = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto ui = std::make_unique<UserInterface>(glm::vec2(800.0f, 600.0f));
    const RcUiNodeHandle menu(build_item_context_menu(BuildContext(*ui)), ui->sender());
    const unsigned long long before = file_kind_queries();
    state.ResumeTiming();
    const FsTree tree = FsTree::create_or_empty(root, root, PathFilter{}, menu, BuildContext(*ui), disks);
    benchmark::DoNotOptimize(tree.root_items.data());
    state.PauseTiming();
    queries = file_kind_queries() - before;
    items = tree.items_count;
    ui.reset();
    state.ResumeTiming();
  }
  state.counters["items"] = static_cast<double>(items);
  state.counters["kind_queries"] = static_cast<double>(queries);
}
BENCHMARK(BM_FsTreeNew)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// 100 000 creations in one folder, sent from another thread as the watcher sends them, while
// the interface routes and updates as fast as it can; until every message is handled.
void BM_AddsDrainedByUpdate(benchmark::State& state) {
  const ScratchFolder folder("adds");
  std::filesystem::create_directories(folder.path() / "target");
  touch(folder.path() / "target" / "first.txt");
  std::uint32_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    UserInterface ui(glm::vec2(800.0f, 600.0f));
    const Handle<UiNode> browser = FileBrowserBuilder(WidgetBuilder())
                                       .with_root(folder.path())
                                       .with_path(folder.path())
                                       .with_platform(quiet_platform())
                                       .build(BuildContext(ui));
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      while (ui.poll_message()) {
      }
    }
    const std::shared_ptr<FsEventFlow> flow = ui.try_get_of<FileBrowser>(browser)->flow;
    const EventReceiver receiver{ui.sender(), browser, flow};
    const std::filesystem::path target = folder.path() / "target";
    std::atomic<bool> done{false};
    state.ResumeTiming();
    std::thread watcher([&] {
      for (int i = 0; i < 100000; ++i) receiver.send(FsEventMessage(FsEventMessage::Add{target / fmt::format("f{}.txt", i)}));
      done = true;
    });
    for (;;) {
      const bool finished = done.load();
      while (ui.poll_message()) {
      }
      ui.update(ui.screen_size, 0.0f);
      if (finished && ui.try_get_of<FileBrowser>(browser)->fs_events.empty()) {
        while (ui.poll_message()) {
        }
        if (ui.try_get_of<FileBrowser>(browser)->fs_events.empty()) break;
      }
    }
    watcher.join();
    state.PauseTiming();
    peak = std::max(peak, flow->queue_peak.load());
    state.ResumeTiming();
  }
  state.counters["queue_peak"] = static_cast<double>(peak);
}
BENCHMARK(BM_AddsDrainedByUpdate)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ui_file_browser_bench
}  // namespace torvu
