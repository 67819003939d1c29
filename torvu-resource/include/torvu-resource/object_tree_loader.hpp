#pragma once

// Loaders and saving of resources stored as a single object tree under one root region (tile
// sets, brushes, curves): the file is read through the resource IO, parsed in either encoding,
// the resource manager goes on the visitor's blackboard so that references inside resolve
// through it, and a default data value is visited under the root name.
//
// The data type names its file:
//
//   struct Curve : ResourceDataOf<Curve> {
//     static constexpr std::string_view kRootName = "Curve";
//     static constexpr std::array<std::string_view, 2> kExtensions{"curve", "crv"};
//     void after_load();  // optional: rebuild what is not stored
//   };
//   class CurveLoader final : public ObjectTreeLoader<Curve> { using ObjectTreeLoader::ObjectTreeLoader; };
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>

#include "torvu-core/io.hpp"
#include "torvu-resource/loader.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-resource/resource_io.hpp"

namespace torvu {

// Visits `data` under `root` in a new writing visitor and writes the tree in the text encoding.
std::expected<void, io::FileError> save_object_tree(ResourceData& data, std::string_view root,
                                                    const std::filesystem::path& path);

// The data read from an object-tree file in memory; file and visit errors are the load error.
template <class T>
ResourceLoader::LoadResult load_object_tree_from_memory(std::span<const u8> bytes,
                                                        const std::optional<ResourceManager>& manager) {
  auto visitor = Visitor::load_from_memory(bytes);
  if (!visitor) return std::unexpected(LoadError::from(std::move(visitor.error())));
  if (manager) visitor->blackboard().register_object(std::make_shared<ResourceManager>(*manager));
  auto data = std::make_unique<T>();
  if (auto read = data->visit(T::kRootName, *visitor); !read) {
    return std::unexpected(LoadError::from(std::move(read.error())));
  }
  if constexpr (requires(T & t) { t.after_load(); }) data->after_load();
  return std::unique_ptr<ResourceData>(std::move(data));
}

template <class T>
Task<ResourceLoader::LoadResult> load_object_tree(std::filesystem::path path, SharedResourceIo io,
                                                  WeakResourceManager weak_manager) {
  auto bytes = co_await io->load_file(path);
  if (!bytes) co_return std::unexpected(LoadError::from(VisitError::file_load(bytes.error())));
  co_return load_object_tree_from_memory<T>(std::span<const u8>(*bytes), weak_manager.upgrade());
}

template <class T>
class ObjectTreeLoader : public ResourceLoader {
 public:
  explicit ObjectTreeLoader(WeakResourceManager resource_manager)
      : resource_manager_(std::move(resource_manager)) {}

  std::span<const std::string_view> extensions() const override { return T::kExtensions; }
  // Any of the extensions in any letter case.
  bool is_native_extension(std::string_view extension) const override {
    for (std::string_view own : T::kExtensions) {
      if (cmp_strings_case_insensitive(extension, own)) return true;
    }
    return false;
  }
  Uuid data_type_uuid() const override { return T::kTypeUuid; }
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override {
    return load_object_tree<T>(std::move(path), std::move(io), resource_manager_);
  }

 private:
  WeakResourceManager resource_manager_;
};

}  // namespace torvu
