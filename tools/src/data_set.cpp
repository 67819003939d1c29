#include "varlen-tools/data_set.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "varlen-tools/data_generators.hpp"
#include "varlen-tools/glb_writer.hpp"

namespace varlen::tools {

std::string_view data_part_name(DataPart part) {
  switch (part) {
    case DataPart::Maps:
      return "maps";
    case DataPart::Characters:
      return "characters";
    case DataPart::Weapons:
      return "weapons";
    case DataPart::Sounds:
      return "sounds";
    case DataPart::Hrir:
      return "hrir";
    case DataPart::Fonts:
      return "fonts";
    case DataPart::Shaders:
      return "shaders";
    case DataPart::Scripts:
      return "scripts";
  }
  return "maps";
}

namespace data_set_detail {

std::vector<DataGenerator> selected(std::span<const DataPart> parts) {
  std::vector<DataGenerator> out;
  for (DataGenerator& g : data_generators())
    if (std::find(parts.begin(), parts.end(), g.part) != parts.end()) out.push_back(std::move(g));
  return out;
}

}  // namespace data_set_detail

using namespace data_set_detail;

std::vector<std::string> data_set_paths(std::span<const DataPart> parts) {
  std::vector<std::string> out;
  for (const DataGenerator& g : selected(parts)) out.push_back(g.path);
  std::sort(out.begin(), out.end());
  return out;
}

std::expected<std::vector<DataFile>, std::string> write_data_set(const std::filesystem::path& root,
                                                                 std::span<const DataPart> parts) {
  const std::vector<DataGenerator> generators = selected(parts);
  std::vector<DataFile> written(generators.size());
  std::vector<std::string> errors(generators.size());
  std::atomic<usize> next{0};
  // Files are independent of each other and of the order they are made in, so they can be made
  // on several threads without changing a byte.
  auto work = [&] {
    for (usize i = next++; i < generators.size(); i = next++) {
      const DataGenerator& g = generators[i];
      auto bytes = g.make();
      if (!bytes) {
        errors[i] = fmt::format("{}: {}", g.path, bytes.error());
        continue;
      }
      const std::filesystem::path path = root / g.path;
      std::error_code code;
      std::filesystem::create_directories(path.parent_path(), code);
      if (code) {
        errors[i] = fmt::format("cannot create {}: {}", path.parent_path().string(), code.message());
        continue;
      }
      if (auto done = write_file_atomically(path, *bytes); !done) {
        errors[i] = done.error();
        continue;
      }
      written[i] = {g.path, bytes->size()};
    }
  };
  const usize workers = std::clamp<usize>(std::thread::hardware_concurrency(), 1, 8);
  {
    std::vector<std::jthread> threads;
    for (usize t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
  }
  for (const std::string& e : errors)
    if (!e.empty()) return std::unexpected(e);
  std::sort(written.begin(), written.end(), [](const DataFile& a, const DataFile& b) { return a.path < b.path; });
  return written;
}

}  // namespace varlen::tools
