#pragma once

// Resource loaders: one per resource data type. A loader says which file extensions it reads,
// which of them are the engine's own object-tree format, how a file becomes data, how a file of
// its kind converts from the text encoding of the object-tree format to the binary one, and
// whether the data has import options in a side file.
//
// A loader's `load` only makes a task; the task does the work when driven, on a task-pool
// thread, with no lock of the resource system held. A loader that needs other resources
// requests them through the manager and awaits them (`co_await handle.wait()`): the task then
// suspends and frees its thread, so a small pool cannot deadlock on nested loads. A loader that
// holds the manager should hold a `WeakResourceManager`, since the manager holds its loaders.
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <typeindex>
#include <vector>

#include "torvu-core/io.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-core/visitor/visit_shared.hpp"
#include "torvu-resource/load_error.hpp"
#include "torvu-resource/resource_data.hpp"
#include "torvu-resource/resource_io.hpp"

namespace torvu {

class BaseImportOptions;

class ResourceLoader {
 public:
  using LoadResult = std::expected<std::unique_ptr<ResourceData>, LoadError>;

  virtual ~ResourceLoader() = default;

  // Lower case, without the dot, in the order the extension test tries them.
  virtual std::span<const std::string_view> extensions() const = 0;
  // Whether files with this extension are object-tree files; none are unless a loader says so.
  virtual bool is_native_extension(std::string_view extension) const;
  // True when an entry of `extensions` equals `extension` ignoring case (same UTF-8 byte length,
  // then the characters' lower-case forms).
  bool supports_extension(std::string_view extension) const;
  virtual Uuid data_type_uuid() const = 0;
  virtual Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const = 0;
  // Text object-tree files of a native extension are written in the binary encoding at
  // `destination` (directly to the local file system); everything else is copied through the
  // IO. Failures are the result ("Unknown format!", "Unable to load {}. Reason: {}",
  // "Unable to save {}. Reason: {}", or the IO's error) and are not logged.
  virtual Task<std::expected<void, io::FileError>> convert(std::filesystem::path source,
                                                           std::filesystem::path destination,
                                                           SharedResourceIo io) const;
  // The import options read from the resource's side file; none unless the loader has options.
  virtual Task<std::unique_ptr<BaseImportOptions>> try_load_import_settings(std::filesystem::path path,
                                                                            SharedResourceIo io) const;
  virtual std::unique_ptr<BaseImportOptions> default_import_options() const;
};

// The registered loaders, searched in registration order.
class ResourceLoadersContainer {
 public:
  ResourceLoadersContainer() = default;
  ResourceLoadersContainer(ResourceLoadersContainer&&) = default;
  ResourceLoadersContainer& operator=(ResourceLoadersContainer&&) = default;

  // A loader of a type already registered replaces it in place (keeping its position in the
  // search order) and the replaced one is handed back.
  std::unique_ptr<ResourceLoader> set(std::unique_ptr<ResourceLoader> loader);
  template <class L, class... Args>
  L& add(Args&&... args) {
    auto loader = std::make_unique<L>(std::forward<Args>(args)...);
    L& added = *loader;
    (void)set(std::move(loader));
    return added;
  }
  template <class L>
  const L* find() const {
    for (const auto& loader : loaders_) {
      if (std::type_index(typeid(*loader)) == std::type_index(typeid(L))) return static_cast<const L*>(loader.get());
    }
    return nullptr;
  }

  usize len() const { return loaders_.size(); }
  bool is_empty() const { return loaders_.empty(); }
  std::span<const std::unique_ptr<ResourceLoader>> loaders() const { return loaders_; }

  // The first loader, in registration order, that takes `extension`.
  const ResourceLoader* loader_for_extension(std::string_view extension) const;
  // By the path's extension (invalid UTF-8 replaced); none without an extension.
  const ResourceLoader* loader_for_path(const std::filesystem::path& path) const;
  bool is_supported_extension(std::string_view extension) const { return loader_for_extension(extension) != nullptr; }
  // Whether the loader that would load `path` produces data of type `type_uuid`; false without an
  // extension (or one that is not UTF-8) and without a loader.
  bool is_extension_matches_type(const std::filesystem::path& path, const Uuid& type_uuid) const;

 private:
  std::vector<std::unique_ptr<ResourceLoader>> loaders_;
};

using SharedResourceLoaders = std::shared_ptr<Locked<ResourceLoadersContainer>>;

}  // namespace torvu
