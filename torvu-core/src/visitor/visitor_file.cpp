/*
 * Saves a visitor's object tree to a path, as text or as binary. Each save function builds the
 * whole output in memory first and only then hands it to the shared replace step, so an encoding
 * error returns before the path is touched.
 */
#include "torvu-core/visitor/visitor_file.hpp"

#include <span>

#include "torvu-core/replace_file.hpp"

namespace torvu {
namespace visitor_file {

// A replaced file keeps its permissions.
VisitResult replace_file(const std::filesystem::path& path, std::span<const u8> bytes) {
  io::ReplaceFileOptions options;
  options.keep_permissions = true;
  options.sync = true;
  if (auto replaced = io::replace_file(path, bytes, options); !replaced)
    return std::unexpected(VisitError::io_os(replaced.error().error));
  return {};
}

}  // namespace visitor_file

VisitResult save_ascii_to_file(const Visitor& visitor, const std::filesystem::path& path) {
  const auto text = visitor.try_save_ascii_to_string();
  if (!text) return std::unexpected(text.error());
  // The span borrows the string's memory, so text has to stay alive until the replace returns.
  return visitor_file::replace_file(path, std::span<const u8>(reinterpret_cast<const u8*>(text->data()), text->size()));
}

VisitResult save_binary_to_file(const Visitor& visitor, const std::filesystem::path& path) {
  auto bytes = visitor.save_binary_to_vec();
  if (!bytes) return std::unexpected(std::move(bytes).error());
  return visitor_file::replace_file(path, *bytes);
}

}  // namespace torvu
