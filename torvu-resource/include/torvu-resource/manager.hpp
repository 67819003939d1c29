#pragma once

// The resource manager: the engine's one shared place where resources live. `ResourceManager`
// is a small shared handle; every copy refers to one `ResourceManagerState` behind one lock
// (10 s, then "lock timeout"). The state owns the resources in use, the loaders, the
// constructors, the built-ins, the registry, the file access and the event subscribers, and
// hands loading work to the engine's task pool.
//
// Locks: the state first, then at most one inner lock at a time (registry, loaders, a header,
// broadcaster, constructors). Loading tasks hold no share of the manager: they work on their
// own shares of the registry, loaders, broadcaster and IO. Scans of the data folder and file
// writes never run while the state is locked: a path registered by a request is written to the
// registry file when the state guard is released.
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "torvu-core/task_pool.hpp"
#include "torvu-resource/built_in_resource.hpp"
#include "torvu-resource/constructor.hpp"
#include "torvu-resource/event.hpp"
#include "torvu-resource/loader.hpp"
#include "torvu-resource/registry.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/resource_io.hpp"

namespace torvu {

class FileSystemWatcher;

// Seconds an unused resource stays in the manager.
inline constexpr f32 kResourceTimeToLive = 60.0f;

namespace manager_detail {
struct Shared;
struct LoadShares;
}  // namespace manager_detail

struct TimedEntry {
  UntypedResource value;
  f32 time_to_live = kResourceTimeToLive;
};

class ResourceManagerState {
 public:
  ResourceManagerState(SharedResourceIo io, std::shared_ptr<TaskPool> task_pool);
  // Lets go of the data of the resources that, the manager's shares gone, only hold one another
  // (models that instance each other or themselves), so that they do not outlive it.
  ~ResourceManagerState();
  ResourceManagerState(const ResourceManagerState&) = delete;
  ResourceManagerState& operator=(const ResourceManagerState&) = delete;

  SharedResourceLoaders loaders;
  ResourceEventBroadcaster event_broadcaster;
  BuiltInResourcesContainer built_in_resources;
  SharedResourceIo resource_io;
  SharedResourceRegistry resource_registry;
  std::shared_ptr<TaskPool> task_pool;
  ResourceConstructorContainer constructors_container;
  std::shared_ptr<FileSystemWatcher> watcher;

  // Every resource the manager created and still holds, in creation order (no built-ins).
  const std::vector<TimedEntry>& resources() const { return resources_; }

  // Records a resource the manager has just created: `Added` goes out, then the resource is
  // appended with 60 s to live.
  void add_resource_and_notify(UntypedResource resource);

  // A built-in for that path, else the handle for the canonical path (see `find_or_load`).
  // A path the IO refuses to canonicalise (it climbs above the working folder or lies outside
  // it) gives a fresh handle in the load-error state and an ERROR line; nothing is registered.
  UntypedResource request(const std::filesystem::path& path);
  // The handle already held for the path; else, for a path neither registered nor supported by a
  // loader, a fresh load-error handle that is not recorded; else a new pending handle, recorded
  // and loading (the path registered under a fresh UUID when it was not).
  UntypedResource find_or_load(std::filesystem::path canonical_path);
  // For handles read from object trees: replaces `handle` by the one held with the same UUID
  // (starting it when unloaded) or by a built-in; otherwise records it and, when external and
  // not loaded, starts its load.
  void request_resource(UntypedResource& handle);
  // Runs the load on the task pool; before the registry has finished loading the handle fails
  // at once with "The resource registry is unavailable!".
  void spawn_loading_task(const UntypedResource& handle, bool reload);
  // The same, with whether the registry is loaded as the caller read it under the registry's lock,
  // and the path registered for the handle's UUID when the caller read that too (else the task
  // looks it up).
  void spawn_loading_task(const UntypedResource& handle, bool reload, bool registry_loaded,
                          std::optional<std::filesystem::path> registered_path = std::nullopt);
  // Loads again with the reload flag: a loaded handle keeps its data until the new data is in
  // (and keeps it when the reload fails); a pending handle is left alone.
  void reload_resource(const UntypedResource& handle);
  // The expiry pass: resources held only by the manager for `time_to_live` seconds of steps
  // are dropped, with "Removed" for those the registry knows.
  void update(f32 elapsed_seconds);

  // The registered path of `uuid`, else the path of a built-in with that UUID.
  std::optional<std::filesystem::path> uuid_to_resource_path(const Uuid& uuid) const;

 private:
  friend class ResourceManager;
  TimedEntry* find_entry(const Uuid& uuid);
  // With the registry locked by the caller: logs and inserts, and asks for a registry save
  // once the state is released.
  void register_path(ResourceRegistry& registry, const Uuid& uuid, const std::filesystem::path& path);
  void rebuild_index();
  // The registry, loaders, broadcaster and IO as one share for the loading tasks: each task then
  // takes one count instead of four, on a count the workers do not all touch at once. Made again
  // when one of the members was replaced.
  const std::shared_ptr<const manager_detail::LoadShares>& load_shares();

  std::shared_ptr<const manager_detail::LoadShares> load_shares_;
  std::vector<TimedEntry> resources_;
  // UUID (as recorded) -> position in `resources_`.
  std::unordered_map<Uuid, usize> index_;
  bool registry_save_pending_ = false;
};

class WeakResourceManager;

class ResourceManager {
 public:
  // Fills the state: empty containers, the registry "data/resources.registry" (not loaded, with
  // its own share of `io`), no loaders, constructors or built-ins. Reads no file.
  ResourceManager(SharedResourceIo io, std::shared_ptr<TaskPool> task_pool);

  // Exclusive access to the state. Releasing it writes the registry file when paths were
  // registered meanwhile (after the state's lock is released).
  class StateGuard {
   public:
    StateGuard(StateGuard&& other) noexcept = default;
    StateGuard& operator=(StateGuard&&) = delete;
    ~StateGuard();
    ResourceManagerState& operator*() const;
    ResourceManagerState* operator->() const;

   private:
    friend class ResourceManager;
    StateGuard(manager_detail::Shared& shared, std::unique_lock<std::timed_mutex> lock)
        : shared_(&shared), lock_(std::move(lock)) {}
    manager_detail::Shared* shared_;
    std::unique_lock<std::timed_mutex> lock_;
  };

  StateGuard state() const;

  // A handle for `path` at once; the data loads in the background.
  UntypedResource request_untyped(const std::filesystem::path& path) const;
  // A typed handle: accepted when it already holds data of T, or when the loader of the path's
  // extension produces T. Otherwise (no loader, or one of another type) a fresh handle in the
  // load-error state and an ERROR line.
  template <class T>
  Resource<T> request(const std::filesystem::path& path) const {
    return Resource<T>(request_typed(path, resource_type_uuid<T>()));
  }
  void request_resource(UntypedResource& handle) const;
  // As the untyped one; loaded data of another type than T is reported and the handle replaced
  // by one in the load-error state.
  template <class T>
  void request_resource(Resource<T>& handle) const {
    request_resource_typed(handle.untyped, resource_type_uuid<T>());
  }
  void reload_resource(const UntypedResource& handle) const;

  void update(f32 elapsed_seconds) const;
  // Rebuilds the registry from the side files under the data folder; the scan and the writes run
  // after the state's lock is released. Must not be called from a task-pool thread.
  void update_or_load_registry() const;
  bool registry_is_loaded() const;

  Handle<ResourceEventSender> subscribe(ResourceEventSender sender) const;

  template <class L, class... Args>
  void add_loader(Args&&... args) const {
    state()->loaders->lock()->template add<L>(std::forward<Args>(args)...);
  }
  template <class T>
  void add_constructor() const {
    state()->constructors_container.template add<T>();
  }
  template <class T>
  void add_built_in(const BuiltInResource<T>& resource) const {
    state()->built_in_resources.add(resource);
  }

  WeakResourceManager downgrade() const;

  friend bool operator==(const ResourceManager& a, const ResourceManager& b) { return a.shared_ == b.shared_; }

 private:
  friend class WeakResourceManager;
  explicit ResourceManager(std::shared_ptr<manager_detail::Shared> shared) : shared_(std::move(shared)) {}
  UntypedResource request_typed(const std::filesystem::path& path, const Uuid& type_uuid) const;
  void request_resource_typed(UntypedResource& handle, const Uuid& type_uuid) const;

  std::shared_ptr<manager_detail::Shared> shared_;
};

// A manager reference that does not keep it alive: for loaders, which the manager owns.
class WeakResourceManager {
 public:
  WeakResourceManager() = default;
  std::optional<ResourceManager> upgrade() const;

 private:
  friend class ResourceManager;
  explicit WeakResourceManager(std::weak_ptr<manager_detail::Shared> shared) : shared_(std::move(shared)) {}
  std::weak_ptr<manager_detail::Shared> shared_;
};

}  // namespace torvu
