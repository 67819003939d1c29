/*
 * Lets the data write itself into a fresh visitor, then saves that as ASCII; a failed visit skips
 * the save and leaves the file at path alone.
 */
#include "torvu-resource/object_tree_loader.hpp"

#include "torvu-core/visitor/visitor_file.hpp"

namespace torvu {

std::expected<void, io::FileError> save_object_tree(ResourceData& data, std::string_view root,
                                                    const std::filesystem::path& path) {
  Visitor visitor;
  VisitResult written = data.visit(root, visitor);
  if (written) written = save_ascii_to_file(visitor, path);
  if (!written) return std::unexpected(io::FileError::custom(written.error().to_string()));
  return {};
}

}  // namespace torvu
