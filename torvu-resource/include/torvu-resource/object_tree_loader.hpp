#pragma once

// Loaders of resources kept as object-tree files (either encoding): the bytes are read through
// the resource IO, parsed with `Visitor::load_from_memory`, the resource manager (when the loader
// has one) is put on the visitor's blackboard for the references inside, and the data is read
// from the tree's root. A loader is one `Traits` record:
//
//   struct CurveFile {
//     using Data = CurveResourceState;                       // has kTypeUuid
//     static constexpr std::array<std::string_view, 2> kExtensions{"curve", "crv"};
//     static Data make();                                    // the value read into
//     static VisitResult read(Data&, Visitor&);              // from the root
//     static LoadError io_error(io::FileError);              // error mapper
//     static LoadError visit_error(VisitError);
//     static std::expected<void, LoadError> fix_up(Data&);   // optional, after reading
//   };
//   using CurveLoader = ObjectTreeLoader<CurveFile>;
#include <memory>
#include <optional>

#include "torvu-core/io.hpp"
#include "torvu-core/visitor/visit_error.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-resource/loader.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu {

template <class Traits>
Task<ResourceLoader::LoadResult> load_object_tree(std::filesystem::path path, SharedResourceIo io,
                                                  std::optional<WeakResourceManager> manager) {
  using Data = typename Traits::Data;
  auto bytes = co_await io->load_file(path);
  if (!bytes) co_return std::unexpected(Traits::io_error(std::move(bytes.error())));
  auto visitor = Visitor::load_from_memory(std::span<const u8>(*bytes));
  if (!visitor) co_return std::unexpected(Traits::visit_error(std::move(visitor.error())));
  if (manager) {
    std::optional<ResourceManager> strong = manager->upgrade();
    if (!strong) co_return std::unexpected(LoadError("The resource manager is gone."));
    visitor->blackboard().register_object(std::make_shared<ResourceManager>(std::move(*strong)));
  }
  auto data = std::make_unique<Data>(Traits::make());
  if (auto read = Traits::read(*data, *visitor); !read) {
    co_return std::unexpected(Traits::visit_error(std::move(read.error())));
  }
  if constexpr (requires { Traits::fix_up(*data); }) {
    if (auto fixed = Traits::fix_up(*data); !fixed) co_return std::unexpected(std::move(fixed.error()));
  }
  co_return std::unique_ptr<ResourceData>(std::move(data));
}

template <class Traits>
class ObjectTreeLoader : public ResourceLoader {
 public:
  // Without a manager, references inside the files are not resolved.
  ObjectTreeLoader() = default;
  // Weak: the manager holds its loaders.
  explicit ObjectTreeLoader(const ResourceManager& manager) : manager_(manager.downgrade()) {}

  std::span<const std::string_view> extensions() const override { return Traits::kExtensions; }
  // Every extension of the loader, in any letter case.
  bool is_native_extension(std::string_view extension) const override {
    for (const std::string_view own : Traits::kExtensions) {
      if (cmp_strings_case_insensitive(extension, own)) return true;
    }
    return false;
  }
  Uuid data_type_uuid() const override { return Traits::Data::kTypeUuid; }
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override {
    return load_object_tree<Traits>(std::move(path), std::move(io), manager_);
  }

 private:
  std::optional<WeakResourceManager> manager_;
};

}  // namespace torvu
