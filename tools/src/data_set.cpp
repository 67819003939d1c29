/*
 * Turns the list of generators into files under a root folder, or into a sorted list of their
 * paths. Both routes go through the same selection, which keeps the wanted parts and adds a .meta
 * side file after each resource that needs one, so a listing names exactly what a write would
 * produce. Writing spreads the entries over a few threads that share one atomic counter and put
 * their outcomes into slots of their own. The outcomes are read only after the threads have
 * joined.
 */
#include "varlen-tools/data_set.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "torvu-core/sip_hash.hpp"
#include "torvu-core/uuid.hpp"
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
  // Reached only by a value that is none of the enumerators; it keeps the function from ending
  // without a result.
  return "maps";
}

namespace data_set_detail {

// Works on the last path component, so a dot in a folder name does not count.
// "characters/soldier.glb" gives "glb"; a name without a dot, or with only a leading one as in
// ".hidden", gives an empty view. Without a slash, npos + 1 wraps to 0 and the whole path is the
// name.
std::string_view extension_of(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);
  const usize dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

// The parts' generators, each resource's side file after it.
std::vector<DataGenerator> selected(std::span<const DataPart> parts) {
  std::vector<DataGenerator> out;
  for (DataGenerator& g : data_generators()) {
    if (std::find(parts.begin(), parts.end(), g.part) == parts.end()) continue;
    // The side text, the part and the side path are all taken from the generator before it is
    // moved into the list below, which leaves its path unusable.
    std::optional<std::string> side = resource_side_file(g.path);
    const DataPart part = g.part;
    std::string side_path = g.path + ".meta";
    out.push_back(std::move(g));
    if (side)
      out.push_back({part, std::move(side_path), [text = std::move(*side)]() -> std::expected<std::vector<u8>, std::string> {
                       return std::vector<u8>(text.begin(), text.end());
                     }});
  }
  return out;
}

}  // namespace data_set_detail

using namespace data_set_detail;

// The id depends on the path alone, not on the content, so regenerating a file keeps its id while
// renaming or moving it changes the id. Changing either key pair below would change the id of each
// resource.
std::optional<std::string> resource_side_file(std::string_view path) {
  const std::string_view extension = extension_of(path);
  if (std::find(std::begin(kResourceExtensions), std::end(kResourceExtensions), extension) ==
      std::end(kResourceExtensions))
    return std::nullopt;
  // Two SipHash-2-4 digests of the path under fixed keys: 128 bits that only the path decides.
  const auto digest = [&](torvu::SipKeys keys) {
    torvu::SipHasher24 hasher(keys);
    hasher.write(std::span(reinterpret_cast<const u8*>(path.data()), path.size()));
    return hasher.finish();
  };
  const torvu::u64 high = digest({0x7661726c656e2064ULL, 0x6174612073657420ULL});
  const torvu::u64 low = digest({0x7265736f75726365ULL, 0x2069642073696465ULL});
  torvu::Uuid::Bytes bytes{};
  // Stores both digests with the most significant byte first: for i = 0 the shift is 56 and takes
  // the top byte, for i = 7 it is 0 and takes the lowest.
  for (usize i = 0; i < 8; ++i) {
    bytes[i] = static_cast<u8>(high >> (56 - 8 * i));
    bytes[8 + i] = static_cast<u8>(low >> (56 - 8 * i));
  }
  // A version 8 UUID (made by its own rule, not drawn at random), RFC 4122 variant.
  bytes[6] = static_cast<u8>((bytes[6] & 0x0F) | 0x80);
  // Keeps the low six bits and sets the top two to binary 10, so 0xFF becomes 0xBF.
  bytes[8] = static_cast<u8>((bytes[8] & 0x3F) | 0x80);
  return fmt::format("(\n    resource_id: \"{}\",\n)", torvu::Uuid(bytes).to_string());
}

std::vector<std::string> data_set_paths(std::span<const DataPart> parts) {
  std::vector<std::string> out;
  for (const DataGenerator& g : selected(parts)) out.push_back(g.path);
  std::sort(out.begin(), out.end());
  return out;
}

std::expected<std::vector<DataFile>, std::string> write_data_set(const std::filesystem::path& root,
                                                                 std::span<const DataPart> parts) {
  const std::vector<DataGenerator> generators = selected(parts);
  // One slot per generator, sized before the threads start. Each index is claimed by one thread,
  // so the slots need no lock.
  std::vector<DataFile> written(generators.size());
  std::vector<std::string> errors(generators.size());
  std::atomic<usize> next{0};
  // Files are independent of each other and of the order they are made in, so they can be made
  // on several threads without changing a byte.
  auto work = [&] {
    // The post-increment claims an index atomically. A failed file records its error and the loop
    // goes on, so one failure does not stop the others from being made.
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
  // hardware_concurrency() may return 0 when the count is unknown; the clamp then leaves one
  // worker, the calling thread.
  const usize workers = std::clamp<usize>(std::thread::hardware_concurrency(), 1, 8);
  {
    // The threads join when this block ends, which must happen before the errors and results below
    // are read.
    std::vector<std::jthread> threads;
    for (usize t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
  }
  // Reports the first error in generator order, not in time, so the message does not depend on
  // thread timing. Files already written stay on disk.
  for (const std::string& e : errors)
    if (!e.empty()) return std::unexpected(e);
  std::sort(written.begin(), written.end(), [](const DataFile& a, const DataFile& b) { return a.path < b.path; });
  return written;
}

}  // namespace varlen::tools
