/*
 * Reads a material file through a visitor into a Material, turns failures into load errors, and
 * copies material resources in whatever state the source is. MaterialLoader::load passes its weak
 * manager to load_material, which upgrades it and awaits material_from_file. deep_copy clones a
 * finished material at once; for one still loading it returns a pending copy and queues a
 * CopyOnLoad waker on the source, which later carries the result across.
 */
#include "torvu-material/material_loader.hpp"

#include <atomic>

#include "torvu-core/io.hpp"

namespace torvu {

namespace material_loader_cpp {

Task<ResourceLoader::LoadResult> load_material(std::filesystem::path path, SharedResourceIo io,
                                               WeakResourceManager weak_manager) {
  // A manager that is already gone ends the load before any file access. Otherwise the upgraded
  // handle is moved on into material_from_file.
  std::optional<ResourceManager> manager = weak_manager.upgrade();
  if (!manager) co_return std::unexpected(LoadError("The resource manager is gone."));
  auto material = co_await material_from_file(std::move(path), std::move(io), std::move(*manager));
  if (!material) co_return std::unexpected(LoadError::from(std::move(material.error())));
  co_return std::make_unique<Material>(std::move(*material));
}

// The copy of a pending material, made when the source's load ends: a waker kept in the
// source's list of waiters, woken after the source's header is unlocked.
struct CopyOnLoad {
  // Starts at 1 for the waker that deep_copy builds around the raw pointer. fetch_sub returns the
  // old count, so the drop that sees 1 was the last and deletes the object.
  std::atomic<usize> refs{1};
  UntypedResource source;
  UntypedResource copy;

  static void clone(const void* data) { static_cast<CopyOnLoad*>(const_cast<void*>(data))->refs.fetch_add(1); }
  static void drop(const void* data) {
    auto* self = static_cast<CopyOnLoad*>(const_cast<void*>(data));
    if (self->refs.fetch_sub(1) == 1) delete self;
  }
  static void wake(const void* data) { static_cast<const CopyOnLoad*>(data)->complete(); }

  // Builds the new state under the source's lock but commits it after that scope ends, so the
  // source is not held while the copy is touched.
  void complete() const {
    std::optional<ResourceState> next;
    {
      auto header = source.lock();
      if (const ResourceState::Ok* ok = header->state.as_ok()) {
        if (auto data = ok->data.get().try_clone_box()) next = ResourceState::ok(std::move(data));
      } else if (const ResourceState::LoadError* error = header->state.as_load_error()) {
        next = ResourceState::load_error(error->path, error->error);
      }
    }
    // Without a cloned value or an error there is nothing to commit, and a copy that has stopped
    // loading keeps its state.
    if (!next || !copy.is_loading()) return;
    copy.commit(std::move(*next));
  }

  static constexpr Waker::VTable kVTable{&clone, &wake, &drop};
};

}  // namespace material_loader_cpp

std::string MaterialError::to_string() const { return "Failed to visit data source. Reason: " + error_.debug(); }

std::string MaterialError::debug() const { return "Visit(" + error_.debug() + ")"; }

Task<std::expected<Material, MaterialError>> material_from_file(std::filesystem::path path, SharedResourceIo io,
                                                                ResourceManager resource_manager) {
  auto bytes = co_await io->load_file(path);
  if (!bytes) co_return std::unexpected(MaterialError(VisitError::file_load(bytes.error())));
  auto visitor = Visitor::load_from_memory(std::span<const u8>(*bytes));
  if (!visitor) co_return std::unexpected(MaterialError(std::move(visitor.error())));
  // Must precede the visit, so that the manager is on the blackboard while the material's contents
  // are read.
  visitor->blackboard().register_object(std::make_shared<ResourceManager>(std::move(resource_manager)));
  Material material;
  if (auto read = material.visit("Material", *visitor); !read) co_return std::unexpected(MaterialError(read.error()));
  co_return material;
}

bool MaterialLoader::is_native_extension(std::string_view extension) const {
  return cmp_strings_case_insensitive(extension, "material");
}

Task<ResourceLoader::LoadResult> MaterialLoader::load(std::filesystem::path path, SharedResourceIo io) const {
  return material_loader_cpp::load_material(std::move(path), std::move(io), resource_manager_);
}

Resource<Material> deep_copy(const Resource<Material>& source) {
  using material_loader_cpp::CopyOnLoad;
  // Held until return, so the waker is added to the same pending state that was tested.
  auto header = source.untyped.lock();
  const Uuid uuid = header->uuid;
  if (const ResourceState::Ok* ok = header->state.as_ok()) {
    const auto* material = dynamic_cast<const Material*>(&ok->data.get());
    // A finished material gets a fresh UUID and is embedded; the pending and unloaded copies below
    // keep the source's UUID and are external.
    if (material != nullptr) return Resource<Material>::new_ok(Uuid::new_v4(), ResourceKind::Embedded, *material);
  }
  if (const ResourceState::LoadError* error = header->state.as_load_error()) {
    return Resource<Material>(UntypedResource::new_load_error(error->path, error->error));
  }
  if (ResourceState::Pending* pending = header->state.as_pending()) {
    Resource<Material> copy(UntypedResource::new_pending(uuid, ResourceKind::External));
    auto* task = new CopyOnLoad{};
    task->source = source.untyped;
    task->copy = copy.untyped;
    const Waker waker(&CopyOnLoad::kVTable, task);
    pending->wakers.add(waker);
    return copy;
  }
  // Loaded data that is not a Material also ends here, because the cast above gives null.
  return Resource<Material>(UntypedResource::new_unloaded(uuid, ResourceKind::External));
}

}  // namespace torvu
