/*
 * Takes paths apart by their text alone, without asking the file system. components sets the rules
 * that equal, hash and parent build on; file_name applies matching rules from the end, and both
 * extension forms start from its result. Because ".." is kept and not resolved, "a/../b" and "b"
 * are different paths.
 */
#include "torvu-resource/resource_path.hpp"

#include <functional>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/utf8.hpp"

namespace torvu::resource_path {

// The parts are views into the path's own text, so the path must outlive the result. "/a//./b/"
// gives the root, "a" and "b", while "./a" keeps its leading dot as CurDir.
std::vector<Component> components(const std::filesystem::path& path) {
  const std::string& text = path.native();
  std::vector<Component> out;
  usize pos = 0;
  if (!text.empty() && text[0] == '/') {
    out.push_back({ComponentKind::Root, std::string_view(text).substr(0, 1)});
    pos = 1;
  }
  // False after a root, so the dot in "/./a" is dropped like an inner one.
  bool first = out.empty();
  while (pos <= text.size()) {
    usize end = text.find('/', pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view part = std::string_view(text).substr(pos, end - pos);
    if (part == ".") {
      if (first) out.push_back({ComponentKind::CurDir, part});
    } else if (part == "..") {
      out.push_back({ComponentKind::ParentDir, part});
    } else if (!part.empty()) {
      out.push_back({ComponentKind::Normal, part});
    }
    if (!part.empty()) first = false;
    pos = end + 1;
  }
  return out;
}

bool equal(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.native() == b.native()) return true;
  return components(a) == components(b);
}

// Hashes the components and not the raw text, so that paths which equal() treats as the same, such
// as "a//b" and "a/b", get the same hash.
usize hash(const std::filesystem::path& path) {
  usize h = 0xcbf29ce484222325ULL;
  for (const Component& c : components(path)) {
    h ^= std::hash<std::string_view>{}(c.text) + static_cast<usize>(c.kind);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// The last component of `components`, found from the end without building the list: empty
// parts and "." are dropped there (a leading "." is a CurDir, which is no name either).
std::optional<std::string_view> file_name(const std::filesystem::path& path) {
  const std::string_view text = path.native();
  usize end = text.size();
  // For "a/b/./" the empty part and the "." are skipped and "b" is returned. For "/" the end
  // reaches 0 and there is no name.
  while (end > 0) {
    const usize slash = text.rfind('/', end - 1);
    const usize start = slash == std::string_view::npos ? 0 : slash + 1;
    const std::string_view part = text.substr(start, end - start);
    if (!part.empty() && part != ".") {
      if (part == "..") return std::nullopt;
      return part;
    }
    if (slash == std::string_view::npos) break;
    end = slash;
  }
  return std::nullopt;
}

// "a" has an empty path as its parent, whereas "/" and the empty path have none, so a loop going
// upwards must stop on both. The result is joined anew: "a//b/c" gives "a/b".
std::optional<std::filesystem::path> parent(const std::filesystem::path& path) {
  const std::vector<Component> parts = components(path);
  if (parts.empty() || parts.back().kind == ComponentKind::Root) return std::nullopt;
  std::string out;
  for (usize i = 0; i + 1 < parts.size(); ++i) {
    // The root's text is itself a slash, so none is added after it.
    if (!out.empty() && out.back() != '/') out.push_back('/');
    out += parts[i].text;
  }
  return std::filesystem::path(std::move(out));
}

std::optional<std::string_view> extension_bytes(const std::filesystem::path& path) {
  const std::optional<std::string_view> name = file_name(path);
  if (!name) return std::nullopt;
  const usize dot = name->rfind('.');
  // A dot at the start belongs to the name, so ".cfg" has no extension. "a." has an empty one, and
  // "a.tar.gz" gives "gz".
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name->substr(dot + 1);
}

std::optional<std::string> extension(const std::filesystem::path& path) {
  const std::optional<std::string_view> bytes = extension_bytes(path);
  // Bytes that are not valid UTF-8 count as no extension here; extension_lossy converts them
  // instead.
  if (!bytes || !is_valid_utf8(*bytes)) return std::nullopt;
  return std::string(*bytes);
}

std::optional<std::string> extension_lossy(const std::filesystem::path& path) {
  const std::optional<std::string_view> bytes = extension_bytes(path);
  if (!bytes) return std::nullopt;
  return to_utf8_lossy(*bytes);
}

bool is_valid_utf8(std::string_view text) { return utf8::is_valid(text); }

std::string to_utf8_lossy(std::string_view text) { return utf8::to_lossy(text); }

std::string quoted(const std::filesystem::path& path) { return debug_text::quoted(path.native()); }

}  // namespace torvu::resource_path
