/*
 * Chooses the loader for a resource by its file extension and supplies the defaults that concrete
 * loaders inherit. The container holds its loaders in the order they were added and replaces one
 * only by another of the same dynamic type. Look-ups walk that order, and the first loader
 * claiming the extension wins. Conversion is a plain copy unless a loader declares the extension
 * native, in which case ASCII visitor files are rewritten as binary.
 */
#include "torvu-resource/loader.hpp"

#include <fmt/format.h>

#include "torvu-core/visitor/visitor_file.hpp"
#include "torvu-resource/import_options.hpp"
#include "torvu-resource/resource_path.hpp"

namespace torvu {
namespace loader_detail {

// The parameters are taken by value so that they live in the task's frame: the caller may be gone
// by the time the load is awaited.
Task<std::expected<void, io::FileError>> convert_ascii_to_binary(std::filesystem::path source,
                                                                 std::filesystem::path destination,
                                                                 SharedResourceIo io) {
  auto bytes = co_await io->load_file(source);
  if (!bytes) co_return std::unexpected(std::move(bytes.error()));
  switch (Visitor::detect_format(*bytes)) {
    case VisitorFormat::Binary:
      co_return co_await io->copy_file(std::move(source), std::move(destination));
    case VisitorFormat::Ascii: {
      auto tree = Visitor::load_from_memory(*bytes);
      if (!tree) {
        co_return std::unexpected(io::FileError::custom(
            fmt::format("Unable to load {}. Reason: {}", source.native(), tree.error().to_string())));
      }
      if (auto saved = save_binary_to_file(*tree, destination); !saved) {
        co_return std::unexpected(io::FileError::custom(
            fmt::format("Unable to save {}. Reason: {}", destination.native(), saved.error().to_string())));
      }
      co_return std::expected<void, io::FileError>();
    }
    default:
      co_return std::unexpected(io::FileError::custom("Unknown format!"));
  }
}

}  // namespace loader_detail

bool ResourceLoader::is_native_extension(std::string_view) const { return false; }

// A linear scan that ignores case, so a loader that lists "abc" also accepts "ABC".
bool ResourceLoader::supports_extension(std::string_view extension) const {
  for (const std::string_view known : extensions()) {
    if (cmp_strings_case_insensitive(known, extension)) return true;
  }
  return false;
}

Task<std::expected<void, io::FileError>> ResourceLoader::convert(std::filesystem::path source,
                                                                 std::filesystem::path destination,
                                                                 SharedResourceIo io) const {
  const auto extension = resource_path::extension(source);
  // The base is_native_extension says no to everything, so the ASCII conversion is reached only
  // through a loader that overrides it. A path without an extension is copied too.
  if (extension && is_native_extension(*extension)) {
    return loader_detail::convert_ascii_to_binary(std::move(source), std::move(destination), std::move(io));
  }
  return io->copy_file(std::move(source), std::move(destination));
}

Task<std::unique_ptr<BaseImportOptions>> ResourceLoader::try_load_import_settings(std::filesystem::path,
                                                                                  SharedResourceIo) const {
  // Path and IO are released here, before the task is driven.
  return ready_task(std::unique_ptr<BaseImportOptions>());
}

std::unique_ptr<BaseImportOptions> ResourceLoader::default_import_options() const { return nullptr; }

// The loader must not be null, since it is dereferenced at once for its type. A replacement takes
// over the old loader's position, so its precedence in look-ups is unchanged, and the old one is
// handed back to the caller.
std::unique_ptr<ResourceLoader> ResourceLoadersContainer::set(std::unique_ptr<ResourceLoader> loader) {
  const std::type_index type(typeid(*loader));
  for (auto& existing : loaders_) {
    if (std::type_index(typeid(*existing)) == type) return std::exchange(existing, std::move(loader));
  }
  loaders_.push_back(std::move(loader));
  return nullptr;
}

// The pointer is borrowed from the container, and set may give that loader away, so look it up and
// use it under the container's lock.
const ResourceLoader* ResourceLoadersContainer::loader_for_extension(std::string_view extension) const {
  for (const auto& loader : loaders_) {
    if (loader->supports_extension(extension)) return loader.get();
  }
  return nullptr;
}

// Both look the extension up in place: they run under the loaders' lock for every load.
const ResourceLoader* ResourceLoadersContainer::loader_for_path(const std::filesystem::path& path) const {
  const auto extension = resource_path::extension_bytes(path);
  if (!extension) return nullptr;
  if (resource_path::is_valid_utf8(*extension)) return loader_for_extension(*extension);
  return loader_for_extension(resource_path::to_utf8_lossy(*extension));
}

// Only the first loader that claims the extension is asked; a later one with the right data type
// does not count. Unlike loader_for_path, an extension that is not valid UTF-8 is refused here
// instead of being matched through its lossy text.
bool ResourceLoadersContainer::is_extension_matches_type(const std::filesystem::path& path,
                                                         const Uuid& type_uuid) const {
  const auto extension = resource_path::extension_bytes(path);
  if (!extension || !resource_path::is_valid_utf8(*extension)) return false;
  const ResourceLoader* loader = loader_for_extension(*extension);
  return loader != nullptr && loader->data_type_uuid() == type_uuid;
}

}  // namespace torvu
