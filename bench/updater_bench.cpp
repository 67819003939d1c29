// The self-updater's costs: a 100 MB payload downloaded from the loopback HTTPS site, checked,
// extracted and swapped into a fresh root (with the peak resident-memory growth it causes), the
// extraction alone, and the boot check against a closed loopback port (what every test start
// and an offline start pay).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "client-test/updater/https_fixture.hpp"
#include "client-test/updater/zip_writer.hpp"
#include "client/updater/payload.hpp"
#include "client/updater/updater.hpp"
#include "game/log.hpp"

namespace {

using namespace varlen::client::updater;
namespace ut = varlen::client::updater::testing;
namespace fs = std::filesystem;

// Mostly already-compressed content (binaries, packed textures and sounds) stored as is, and a
// part of text that deflates, like a build's data files.
struct BenchPayload {
  std::string zip;
  varlen::game::u64 extracted = 0;
};

const BenchPayload& bench_payload() {
  static const BenchPayload payload = [] {
    std::mt19937_64 rng(7);
    const auto random_bytes = [&rng](size_t n) {
      std::string out(n, '\0');
      for (size_t i = 0; i + 8 <= n; i += 8) {
        const uint64_t v = rng();
        std::memcpy(out.data() + i, &v, 8);
      }
      return out;
    };
    std::vector<ut::ZipEntry> entries = {ut::ZipEntry::folder("linux/"),
                                         ut::ZipEntry::file("linux/varlen", random_bytes(30 << 20), 0755)};
    for (int i = 0; i < 6; ++i) {
      entries.push_back(
          ut::ZipEntry::file("linux/data/pack" + std::to_string(i) + ".bin", random_bytes(10 << 20)));
    }
    std::string text;
    while (text.size() < (30 << 20))
      text += "map node mesh_" + std::to_string(rng() % 100000) + " position 1.5 2.5 3.5\n";
    entries.push_back(ut::ZipEntry{"linux/data/maps.txt", ut::ZipEntry::Kind::File, text, 0644, true});
    BenchPayload out;
    for (const ut::ZipEntry& e : entries) out.extracted += e.data.size();
    out.zip = ut::make_zip(entries);
    return out;
  }();
  return payload;
}

long proc_status_kb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  }
  return 0;
}

// Resets the peak (VmHWM) to the current resident size.
void reset_peak_rss() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The site in a process of its own, so that the resident memory measured is the client's alone.
class SiteProcess {
 public:
  explicit SiteProcess(const std::string& zip) {
    int ready[2], hold[2];
    if (::pipe(ready) != 0 || ::pipe(hold) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(hold[1]);
      {
        ut::HttpsFixture server;
        server.serve_body("/downloads/varlen-linux.zip", zip);
        const std::string hello = server.base_url() + "\n" + server.ca_file().string() + "\n";
        (void)!::write(ready[1], hello.data(), hello.size());
        char byte;
        while (::read(hold[0], &byte, 1) > 0) {
        }
      }
      std::_Exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    hold_ = hold[1];
    std::string hello;
    char buffer[512];
    for (ssize_t n; hello.find('\n', hello.find('\n') + 1) == std::string::npos &&
                    (n = ::read(ready[0], buffer, sizeof buffer)) > 0;) {
      hello.append(buffer, static_cast<size_t>(n));
    }
    ::close(ready[0]);
    const size_t first = hello.find('\n');
    base_url = hello.substr(0, first);
    ca_file = hello.substr(first + 1, hello.find('\n', first + 1) - first - 1);
  }
  ~SiteProcess() {
    if (hold_ >= 0) ::close(hold_);  // the site ends and removes its CA file
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }

  std::string base_url;
  std::string ca_file;

 private:
  pid_t pid_ = -1;
  int hold_ = -1;
};

// The first install of a process also pays the one-time start of the TLS library and the parse of
// the system's certificate authorities; the counters give that one and the steady ones apart.
void BM_UpdaterDownloadAndInstall100MB(benchmark::State& state) {
  const BenchPayload& payload = bench_payload();
  SiteProcess site(payload.zip);
  const Manifest manifest{"bench", "ba9876543210", ut::sha256_hex(payload.zip), payload.zip.size()};
  UpdateTransport transport{site.ca_file};
  long first_growth_kb = -1, worst_later_kb = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ut::TempDir dir;
    const fs::path root = dir.path();
    std::ofstream(root / "varlen") << "old build";
    fs::create_directories(root / ".varlen-update");
    reset_peak_rss();
    const long before_kb = proc_status_kb("VmRSS:");
    state.ResumeTiming();

    const fs::path staging = root / ".varlen-update";
    if (!download_payload(payload_url(site.base_url), manifest, staging / "payload.zip", nullptr,
                          transport) ||
        !extract_payload(staging / "payload.zip", staging / "extract", manifest.bytes * kExtractSizeFactor)) {
      state.SkipWithError("install failed");
      break;
    }
    const std::expected<fs::path, std::string> fresh = check_new_installation(staging / "extract", "varlen");
    if (!fresh) {
      state.SkipWithError("payload refused");
      break;
    }
    swap_into_place(root, *fresh);

    state.PauseTiming();
    const long growth_kb = proc_status_kb("VmHWM:") - before_kb;
    if (first_growth_kb < 0) {
      first_growth_kb = growth_kb;
    } else {
      worst_later_kb = std::max(worst_later_kb, growth_kb);
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.zip.size()));
  state.counters["rss_growth_first_MB"] = static_cast<double>(first_growth_kb) / 1024.0;
  state.counters["rss_growth_later_MB"] = static_cast<double>(worst_later_kb) / 1024.0;
}
BENCHMARK(BM_UpdaterDownloadAndInstall100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_UpdaterExtract100MB(benchmark::State& state) {
  const BenchPayload& payload = bench_payload();
  ut::TempDir dir;
  const fs::path zip = dir.path() / "payload.zip";
  std::ofstream(zip, std::ios::binary)
      .write(payload.zip.data(), static_cast<std::streamsize>(payload.zip.size()));
  int round = 0;
  for (auto _ : state) {
    const fs::path target = dir.path() / ("extract" + std::to_string(round++));
    if (!extract_payload(zip, target, payload.zip.size() * kExtractSizeFactor)) {
      state.SkipWithError("extraction failed");
      break;
    }
    state.PauseTiming();
    fs::remove_all(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.extracted));
}
BENCHMARK(BM_UpdaterExtract100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The check's warning is formatted as usual, then dropped.
class BenchNullSink final : public varlen::game::log::Sink {
 public:
  void line(varlen::game::log::Level, std::string_view, std::string_view) override {}
};

void BM_UpdaterBootCheckClosedPort(benchmark::State& state) {
  BenchNullSink quiet;
  varlen::game::log::Sink* previous = varlen::game::log::set_sink(&quiet);
  ut::TempDir dir;
  UpdateSetup setup;
  setup.build_hash = "0123456789ab";
  setup.executable = dir.path() / "varlen";
  const BootUpdate boot{.update_url = "https://127.0.0.1:1", .test_scenario = true};
  for (auto _ : state) {
    benchmark::DoNotOptimize(run_boot_sequence(boot, setup));
  }
  varlen::game::log::set_sink(previous);
}
BENCHMARK(BM_UpdaterBootCheckClosedPort)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
