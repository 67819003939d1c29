// Feeds arbitrary entry lists to the updater's payload entry checks, and the same bytes to the
// manifest parser. Records are a kind byte, a path and (for a link) a target, each ended by a NUL.
// An accepted entry must be relative without "." or ".." parts, must not lie at or below a link
// accepted before it, must not be nested deeper than the limit nor come past the entry limit, and
// an accepted link must resolve inside the top folder it sits in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "client/updater/payload.hpp"
#include "client/updater/updater.hpp"

namespace {

using varlen::client::updater::PayloadEntryCheck;
using Kind = PayloadEntryCheck::Kind;

std::vector<std::string> fuzz_parts(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (const char c : path) {
    if (c == '/') {
      if (!part.empty() && part != ".") parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty() && part != ".") parts.push_back(part);
  return parts;
}

std::string_view take_field(std::string_view& data) {
  const size_t end = data.find('\0');
  const std::string_view field = data.substr(0, end);
  data = end == std::string_view::npos ? std::string_view{} : data.substr(end + 1);
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  std::string_view data(reinterpret_cast<const char*>(bytes), size);
  (void)varlen::client::updater::parse_manifest(data);

  PayloadEntryCheck check;
  std::set<std::string> links;
  size_t checked = 0;
  while (!data.empty()) {
    const Kind kind = static_cast<Kind>(static_cast<uint8_t>(data.front()) % 4);
    data.remove_prefix(1);
    const std::string_view path = take_field(data);
    const std::string_view target = kind == Kind::Symlink ? take_field(data) : std::string_view{};
    const auto accepted = check.check(path, kind, target);
    ++checked;
    if (!accepted) continue;
    if (checked > PayloadEntryCheck::kMaxEntries) std::abort();

    const std::vector<std::string> parts = fuzz_parts(*accepted);
    if (parts.size() > PayloadEntryCheck::kMaxDepth) std::abort();
    if (!accepted->empty() && accepted->front() == '/') std::abort();
    for (const std::string& p : parts) {
      if (p == "..") std::abort();
    }
    std::string prefix;
    for (const std::string& p : parts) {
      prefix += prefix.empty() ? p : "/" + p;
      if (links.contains(prefix)) std::abort();  // at or below an earlier link
    }
    if (kind != Kind::Symlink) continue;
    if (target.empty() || target.front() == '/') std::abort();
    std::vector<std::string> at(parts.begin(), parts.end() - 1);
    const size_t floor = parts.size() >= 2 ? 1 : 0;
    for (const std::string& step : fuzz_parts(target)) {
      if (step != "..") {
        at.push_back(step);
      } else if (at.size() <= floor) {
        std::abort();  // the target leaves the link's top folder
      } else {
        at.pop_back();
      }
    }
    links.insert(*accepted);
  }
  return 0;
}
