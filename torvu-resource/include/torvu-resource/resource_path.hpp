#pragma once

// How the resource system reads paths: by components, the way the registry, the built-in
// container and the loaders' extension tests compare and split them. A path is split at "/":
// empty components are dropped, a leading "." counts as a component of its own, every later
// "." is dropped, and ".." is a component. So "a//b" and "a/./b" are "a/b", while "./a" is not.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-core/types.hpp"

namespace torvu::resource_path {

enum class ComponentKind : u8 { Root, CurDir, ParentDir, Normal };

struct Component {
  ComponentKind kind;
  std::string_view text;  // "/", ".", ".." or the name

  friend bool operator==(const Component&, const Component&) = default;
};

// The components of `path`; the views point into `path`'s own text.
std::vector<Component> components(const std::filesystem::path& path);

// Equal component by component.
bool equal(const std::filesystem::path& a, const std::filesystem::path& b);
// A hash that agrees with `equal`.
usize hash(const std::filesystem::path& path);

// The last component when it is a plain name; none for an empty path, a root, a lone "." or
// a path ending in "..".
std::optional<std::string_view> file_name(const std::filesystem::path& path);
// The path without its last component; none when there is no component to drop, or only a
// root. The parent of a one-name relative path is the empty path.
std::optional<std::filesystem::path> parent(const std::filesystem::path& path);

// The raw bytes after the last "." of the file name; none without a file name, without a dot,
// or when the only dot starts the name. Empty for a name that ends in a dot.
std::optional<std::string_view> extension_bytes(const std::filesystem::path& path);
// The extension when it is valid UTF-8, else none.
std::optional<std::string> extension(const std::filesystem::path& path);
// The extension with invalid UTF-8 replaced by U+FFFD.
std::optional<std::string> extension_lossy(const std::filesystem::path& path);

bool is_valid_utf8(std::string_view text);
// `text` with every invalid UTF-8 sequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view text);

// The quoted, escaped form of a path in log lines and messages: "\"data/a \\\"b\\\".png\"".
std::string quoted(const std::filesystem::path& path);

// Hash and equality by components, for containers keyed by paths.
struct Hasher {
  usize operator()(const std::filesystem::path& path) const { return hash(path); }
};
struct Equal {
  bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const { return equal(a, b); }
};

}  // namespace torvu::resource_path
