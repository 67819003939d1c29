/*
 * Decides which paths a file browser shows, by kind and by extension. A filter either accepts
 * directories alone, or accepts directories plus the files whose extension is among its types,
 * with an empty type list letting every file through. Callers that already know the kind of a path
 * pass it in and spare a file system query; the other route asks the disk and counts the query.
 */
#include "torvu-ui/file_browser/filter.hpp"

#include <algorithm>
#include <atomic>
#include <system_error>

#include "torvu-core/utf8.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu {

namespace filter_cpp {

std::atomic<unsigned long long> kind_queries{0};

// The comparison is exact, so `PNG` does not match `png`, and a path without an extension matches
// no type.
bool extension_in(const std::filesystem::path& path, const std::vector<FileType>& types) {
  const std::optional<std::string> extension = path_extension(path);
  if (!extension) return false;
  return std::any_of(types.begin(), types.end(), [&](const FileType& t) { return t.extension == *extension; });
}

}  // namespace filter_cpp

// Returns the text after the last dot, without the dot: `a.tar.gz` gives `gz`, `name.` gives an
// empty extension, and `.profile` gives none because its only dot comes first.
std::optional<std::string> path_extension(const std::filesystem::path& path) {
  const std::string& text = path.native();
  // The last component: a trailing separator leaves an empty one, which is not a name.
  const std::size_t slash = text.rfind('/');
  const std::string_view name = slash == std::string::npos ? std::string_view(text)
                                                           : std::string_view(text).substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return utf8::to_lossy(name.substr(dot + 1));
}

// Follows links, and answers false for a missing path or a failed query instead of throwing.
bool is_existing_directory(const std::filesystem::path& path) {
  // Relaxed order is enough, as the counter guards no other data.
  filter_cpp::kind_queries.fetch_add(1, std::memory_order_relaxed);
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

unsigned long long file_kind_queries() { return filter_cpp::kind_queries.load(std::memory_order_relaxed); }

bool PathFilter::supports_all(const std::filesystem::path& path) const {
  return supports_all_of_kind(path, is_existing_directory(path));
}

bool PathFilter::supports_all_of_kind(const std::filesystem::path& path, bool is_dir) const {
  if (folders_only) return is_dir;
  if (is_dir || types.empty()) return true;
  return filter_cpp::extension_in(path, types);
}

bool PathFilter::supports_specific_type(const std::filesystem::path& path, std::optional<std::size_t> index) const {
  if (folders_only) return is_existing_directory(path);
  if (index) {
    // An index past the end of the type list matches nothing, which also keeps the access below in
    // range.
    if (*index >= types.size()) return false;
    const std::optional<std::string> extension = path_extension(path);
    return extension && *extension == types[*index].extension;
  }
  return types.empty() || filter_cpp::extension_in(path, types);
}

VisitResult FileType::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Description", description, visitor));
  return torvu::visit("Extension", extension, visitor);
}

VisitResult PathFilter::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("FoldersOnly", folders_only, visitor));
  return torvu::visit("Types", types, visitor);
}

}  // namespace torvu
