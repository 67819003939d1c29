/*
 * Turns resource paths and UUIDs into shared handles and drives their loading on a task pool. A
 * request holds the state mutex while it tries built-in resources, the registry and the entries
 * already held; failing those, it records a pending handle and spawns a task. That task works
 * without the state mutex: it finds the path and the loader, commits the result to the handle's
 * header, wakes the waiters and broadcasts the event. ResourceManager wraps the state in a guard
 * that saves a changed registry after unlocking. Where locks nest, the state mutex comes first and
 * the registry's lock comes before the loaders'.
 */
#include "torvu-resource/manager.hpp"

#include <cstring>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/log_enabled.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-resource/registry_refresh.hpp"
#include "torvu-resource/resource_path.hpp"

namespace torvu {
namespace manager_detail {

// What a loading task shares with the manager. The task holds it by shared_ptr, so the registry,
// loaders and IO outlive a manager that is destroyed while a load is running.
struct LoadShares {
  SharedResourceRegistry registry;
  SharedResourceLoaders loaders;
  ResourceEventBroadcaster broadcaster;
  SharedResourceIo io;
};

// The block behind ResourceManager: managers hold it strongly, WeakResourceManager weakly. The
// mutex guards everything in state.
struct Shared {
  Shared(SharedResourceIo io, std::shared_ptr<TaskPool> pool) : state(std::move(io), std::move(pool)) {}
  std::timed_mutex mutex;
  ResourceManagerState state;
};

// Commits a failed load or reload. A reload that fails keeps the data the handle holds.
void commit_failure(const UntypedResource& resource, const std::filesystem::path& path, const LoadError& error,
                    bool reload) {
  // A first load has no earlier data to protect, so the error is committed outright.
  if (!reload) {
    Log::info(fmt::format("Resource {} failed to load. Reason: {}", resource_path::quoted(path), error.to_string()));
    resource.commit_error(path, error);
    return;
  }
  WakersList waiters;
  {
    auto header = resource.lock();
    // Checked under the same lock as the commit below, so the state cannot change between the two.
    // Only data that is still loaded is preserved; a reload begun from a failed or unloaded handle
    // finds it pending here and must commit the error, or its waiters would never be woken.
    if (header->state.is_ok()) {
      Log::info(fmt::format("Resource {} failed to reload, keeping the existing version. Reason: {}",
                            resource_path::quoted(path), error.to_string()));
      return;
    }
    Log::info(fmt::format("Resource {} failed to reload. Reason: {}", resource_path::quoted(path), error.to_string()));
    waiters = header->state.commit(ResourceState::load_error(path, LoadError::wrap(error)));
  }
  // Woken only after the header is unlocked, because a waiter may want that same header at once.
  std::move(waiters).wake_all();
}

// A path's text carried in the loading task's frame. The worker builds its own path from it, so
// that the path's memory is made and freed on one thread: a path made by the requester and
// freed by a worker costs a lock on the requester's heap, which the requester wants for every
// request it makes.
class PathText {
 public:
  explicit PathText(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.size() <= kInline) {
      size_ = text.size();
      std::memcpy(inline_, text.data(), size_);
    } else {
      long_ = text;
      size_ = kLong;
    }
  }
  // The view points into this object, so it must not outlive it or be used after the object is
  // moved.
  std::string_view view() const { return size_ == kLong ? std::string_view(long_) : std::string_view(inline_, size_); }
  std::filesystem::path path() const { return std::filesystem::path(view()); }

 private:
  static constexpr usize kInline = 192;
  // One past the largest inline length, which makes it usable as a marker. A text of 192 bytes has
  // size_ 192 and is read from inline_; one of 300 bytes has size_ 193, and its true length is
  // kept by long_.
  static constexpr usize kLong = kInline + 1;
  usize size_ = 0;
  char inline_[kInline] = {};
  std::string long_;
};

// The loading task. It owns shares of what it needs and none of the manager, and holds no lock
// while the loader works, so the loader may request and await other resources.
// A path the requester found registered comes along, so that the workers need not all queue
// for the registry's lock.
Task<void> load_resource(UntypedResource resource, bool reload, std::shared_ptr<const LoadShares> shares,
                         std::optional<PathText> registered_path) {
  const SharedResourceLoaders& loaders = shares->loaders;
  const ResourceEventBroadcaster& broadcaster = shares->broadcaster;
  const SharedResourceIo& io = shares->io;
  std::optional<PathText>& text = registered_path;
  // No path comes along when the load was started from a handle, as in reload_resource, so it is
  // looked up by UUID. It is copied out so that the registry can be unlocked before any error is
  // committed.
  if (!text) {
    Uuid uuid;
    std::optional<std::filesystem::path> found;
    {
      auto locked = shares->registry->lock();
      uuid = resource.resource_uuid();
      found = locked->uuid_to_path(uuid);
    }
    if (!found) {
      resource.commit_error({}, fmt::format("Resource {} failed to load. The path was not found in the registry!",
                                            uuid.to_string()));
      co_return;
    }
    text.emplace(*found);
  }

  // The path is built once, for the loader, before the lock that every worker and request
  // takes; the rare failures build their own.
  std::optional<Task<ResourceLoader::LoadResult>> work;
  {
    std::filesystem::path for_loader = text->path();
    auto container = loaders->lock();
    if (const ResourceLoader* loader = container->loader_for_path(for_loader)) {
      // The path is given away here; later messages take theirs from text, which stays in the
      // task's frame to the end.
      work.emplace(loader->load(std::move(for_loader), io));
    }
  }
  if (!work) {
    const std::filesystem::path path = text->path();
    resource.commit_error(path, fmt::format("There's no resource loader for {} resource!", resource_path::quoted(path)));
    co_return;
  }

  ResourceLoader::LoadResult result = co_await std::move(*work);
  if (!result) {
    commit_failure(resource, text->path(), result.error(), reload);
    co_return;
  }

  WakersList waiters;
  {
    auto header = resource.lock();
    // Data read from a file belongs in an external header only. Another kind means a caller broke
    // that rule, so this stops the program instead of committing an error.
    if (header->kind != ResourceKind::External) panic("Only external resources can be loaded from files!");
    waiters = header->state.commit(ResourceState::ok(std::move(*result)));
  }
  std::move(waiters).wake_all();
  // Logged before the event goes out: a subscriber that hears of the load finds the line written.
  if (log::enabled(LogLevel::Info)) Log::info(fmt::format("Resource {} was loaded successfully!", text->view()));
  broadcaster.broadcast(reload ? ResourceEvent::reloaded(resource) : ResourceEvent::loaded(resource));
}

}  // namespace manager_detail

// The IO is copied, not moved, because the registry is built on the same instance as the manager.
ResourceManagerState::ResourceManagerState(SharedResourceIo io, std::shared_ptr<TaskPool> pool)
    : loaders(std::make_shared<Locked<ResourceLoadersContainer>>()),
      resource_io(io),
      resource_registry(make_shared_registry(ResourceRegistry(io))),
      task_pool(std::move(pool)) {}

// Breaks reference cycles among resources that nothing else uses, since handles in a ring would
// keep each other alive for good. Say A and B link to each other: each has two uses, its entry and
// the other's link, and shares counts both, so neither is kept and their data is released. If
// outside code also holds A, its use count is 3 against 2 shares, so A is kept, and B with it
// through A's link.
ResourceManagerState::~ResourceManagerState() {
  // Handles held from outside the manager's resources, or by a resource whose header is busy,
  // keep what they reach; the rest is held only by the manager and by links among themselves.
  std::unordered_map<const void*, usize> at;
  std::vector<usize> shares(resources_.size(), 0);
  for (usize i = 0; i < resources_.size(); ++i) {
    // Maps a resource's identity to its first entry. A second entry for the same resource adds to
    // the first one's count and keeps 0 itself, which is how the loops below skip it.
    const auto [it, fresh] = at.emplace(resources_[i].value.identity(), i);
    ++shares[it->second];
  }
  std::vector<std::vector<usize>> links(resources_.size());
  for (usize i = 0; i < resources_.size(); ++i) {
    if (shares[i] == 0) continue;
    // Tried, not waited for, so that a header locked elsewhere cannot stall destruction. The links
    // of a busy resource go uncounted; their targets then show more uses than shares and are kept.
    const auto header = resources_[i].value.try_lock();
    if (!header) continue;
    if (const ResourceState::Ok* ok = (*header)->state.as_ok()) {
      ok->data.get().for_each_link([&](const UntypedResource& link) {
        if (const auto it = at.find(link.identity()); it != at.end()) {
          ++shares[it->second];
          links[i].push_back(it->second);
        }
      });
    }
  }
  std::vector<bool> kept(resources_.size(), false);
  std::vector<usize> stack;
  for (usize i = 0; i < resources_.size(); ++i) {
    // More uses than the entries and counted links explain means that someone outside holds a
    // handle.
    if (shares[i] != 0 && resources_[i].value.use_count() > shares[i]) stack.push_back(i);
  }
  // Everything reachable from a kept resource is kept as well. Marking an entry on its first visit
  // ends the walk when links form a ring.
  while (!stack.empty()) {
    const usize i = stack.back();
    stack.pop_back();
    if (kept[i]) continue;
    kept[i] = true;
    stack.insert(stack.end(), links[i].begin(), links[i].end());
  }
  // Dropped after every header is unlocked: the data's destruction lets its links go.
  std::vector<ResourceState> released;
  for (usize i = 0; i < resources_.size(); ++i) {
    // An entry with no links to other entries cannot be part of a cycle, so ordinary destruction
    // of the entries is enough for it.
    if (kept[i] || links[i].empty()) continue;
    if (auto header = resources_[i].value.try_lock(); header && (*header)->state.is_ok()) {
      released.push_back(std::exchange((*header)->state, ResourceState::unloaded()));
    }
  }
  released.clear();
}

void ResourceManagerState::add_resource_and_notify(UntypedResource resource) {
  event_broadcaster.broadcast(ResourceEvent::added(resource));
  // The position is taken before the push, so it is the slot the entry is about to fill: with
  // three entries held, 3 is recorded. The UUID is likewise read before the handle is moved away.
  index_.emplace(resource.resource_uuid(), resources_.size());
  resources_.push_back(TimedEntry{std::move(resource), kResourceTimeToLive});
}

// Null means that no entry answers to this UUID now. The pointer refers into resources_, so use it
// before entries are added or removed.
TimedEntry* ResourceManagerState::find_entry(const Uuid& uuid) {
  const auto it = index_.find(uuid);
  if (it == index_.end()) return nullptr;
  TimedEntry& entry = resources_[it->second];
  // The index keeps the UUID an entry had when it was recorded; reading an object tree into a
  // recorded embedded header may have changed it since.
  if (entry.value.resource_uuid() != uuid) return nullptr;
  return &entry;
}

// Needed after entries have moved, since the index stores positions. It also records the UUIDs as
// they are now, including those that changed after an entry was added.
void ResourceManagerState::rebuild_index() {
  index_.clear();
  for (usize i = 0; i < resources_.size(); ++i) index_.emplace(resources_[i].value.resource_uuid(), i);
}

// The caller holds the registry's lock, as the reference implies. Only a new or changed binding
// sets the save flag; registering the same pair again returns early and causes no write.
void ResourceManagerState::register_path(ResourceRegistry& registry, const Uuid& uuid,
                                         const std::filesystem::path& path) {
  if (path.empty()) panic("Registering empty path.");
  const auto previous = registry.uuid_to_path(uuid);
  if (!previous) {
    Log::info(fmt::format("Registered: {} -> {}", uuid.to_string(), resource_path::quoted(path)));
  } else if (!resource_path::equal(*previous, path)) {
    Log::info(fmt::format("Registry update: {} -> {}", uuid.to_string(), resource_path::quoted(path)));
  } else {
    return;
  }
  (void)registry.register_path(uuid, path);
  registry_save_pending_ = true;
}

UntypedResource ResourceManagerState::request(const std::filesystem::path& path) {
  if (!built_in_resources.is_empty()) {
    // Built-in resources are matched by the path as given, before it is canonicalized, and take
    // precedence over a file.
    if (const UntypedBuiltInResource* built_in = built_in_resources.find(path)) return built_in->resource;
  }
  auto canonical = resource_io->canonicalize_path(path);
  if (!canonical) {
    // Paths come from map and model files too: refuse them without stopping and without
    // touching anything outside the working folder.
    const std::string message = fmt::format("Unable to load resource {} because its path is invalid! Reason: {}",
                                            resource_path::quoted(path), canonical.error().to_string());
    Log::err(message);
    // The failed handle is not recorded among the entries, so a later request for the path is
    // examined afresh.
    return UntypedResource::new_load_error(path, LoadError(message));
  }
  return find_or_load(std::move(*canonical));
}

// Expects a canonical path. A registered path with a live entry gives back that entry's handle;
// one without gets a new handle under its old UUID; an unregistered path with a supported
// extension gets a random UUID first. With the state mutex held throughout, a second request for
// the same path finds the first one's entry and does not start another load.
UntypedResource ResourceManagerState::find_or_load(std::filesystem::path path) {
  Uuid uuid;
  bool registry_loaded = false;
  std::optional<Uuid> registered;
  {
    // Held for the registry's own look-up only. The load started here is handed the path, so
    // that the workers need not take this lock as well.
    auto registry = resource_registry->lock();
    // Read while the lock is held anyway and passed on, which spares spawn_loading_task a second
    // locking.
    registry_loaded = registry->is_loaded();
    registered = registry->path_to_uuid(path);
    if (!registered) {
      const auto extension = resource_path::extension(path);
      const bool supported = extension && loaders->lock()->is_supported_extension(*extension);
      if (!supported) {
        return UntypedResource::new_load_error(
            path, LoadError(fmt::format("Unable to load resource {} because it is not supported!", path.native())));
      }
      uuid = Uuid::new_v4();
      register_path(*registry, uuid, path);
    }
  }
  if (registered) {
    if (TimedEntry* entry = find_entry(*registered)) return entry->value;
    uuid = *registered;
  }
  UntypedResource resource = UntypedResource::new_pending(uuid, ResourceKind::External);
  // Recorded before the task starts, so that the added event precedes the loaded one and a request
  // made during the load finds the pending entry.
  add_resource_and_notify(resource);
  spawn_loading_task(resource, false, registry_loaded, std::move(path));
  return resource;
}

// Makes the caller's handle the shared one for its UUID, so that all holders see the same state.
// If neither an entry nor a built-in resource has that UUID, the caller's own handle is adopted as
// the entry.
void ResourceManagerState::request_resource(UntypedResource& handle) {
  const Uuid uuid = handle.resource_uuid();
  if (TimedEntry* entry = find_entry(uuid)) {
    handle = entry->value;
    // Only an unloaded entry is started here. One that has failed is returned as it is, and
    // reload_resource is the way to try it again.
    if (handle.is_unloaded()) {
      handle.make_pending();
      spawn_loading_task(handle, false);
    }
    return;
  }
  if (const UntypedBuiltInResource* built_in = built_in_resources.find_by_uuid(uuid)) {
    handle = built_in->resource;
    return;
  }
  bool start = false;
  {
    auto header = handle.lock();
    // A pending handle is loading elsewhere already; making it pending again would drop its waiters.
    start = header->kind == ResourceKind::External && !header->state.is_ok() && !header->state.is_pending();
    if (start) header->state = ResourceState::pending();
  }
  add_resource_and_notify(handle);
  if (start) spawn_loading_task(handle, false);
}

// For callers that know the handle but not its path; the task will look the path up by UUID.
void ResourceManagerState::spawn_loading_task(const UntypedResource& handle, bool reload) {
  spawn_loading_task(handle, reload, resource_registry->lock()->is_loaded());
}

void ResourceManagerState::spawn_loading_task(const UntypedResource& handle, bool reload, bool registry_loaded,
                                              std::optional<std::filesystem::path> registered_path) {
  // Without a loaded registry, UUIDs cannot be resolved to paths. The error is committed at once
  // so that the handle does not stay pending with no task behind it.
  if (!registry_loaded) {
    handle.commit_error({}, "The resource registry is unavailable!");
    Log::err("The resource registry is unavailable!");
    return;
  }
  std::optional<manager_detail::PathText> text;
  if (registered_path) text.emplace(*registered_path);
  task_pool->spawn(manager_detail::load_resource(handle, reload, load_shares(), std::move(text)));
}

// Reuses one set of shares for many loads, which saves an allocation for each. If the registry,
// loaders, broadcaster or IO of the state has been replaced since, a new set is made, and tasks
// already running keep the old one through their own pointer.
const std::shared_ptr<const manager_detail::LoadShares>& ResourceManagerState::load_shares() {
  const manager_detail::LoadShares* shares = load_shares_.get();
  if (shares == nullptr || shares->registry != resource_registry || shares->loaders != loaders ||
      !(shares->broadcaster == event_broadcaster) || shares->io != resource_io) {
    load_shares_ = std::make_shared<const manager_detail::LoadShares>(
        manager_detail::LoadShares{resource_registry, loaders, event_broadcaster, resource_io});
  }
  return load_shares_;
}

// A pending handle already has a load under way, and resetting it would lose its waiters. Loaded
// data stays in place and usable while the reload runs; commit_failure relies on this to keep it
// if the reload fails. Any other state becomes pending.
void ResourceManagerState::reload_resource(const UntypedResource& handle) {
  {
    auto header = handle.lock();
    if (header->state.is_pending()) return;
    if (!header->state.is_ok()) header->state = ResourceState::pending();
  }
  spawn_loading_task(handle, true);
}

// Ages out entries that only the manager holds and closes the gaps in one pass. With five entries
// of which the second expires, kept is 1 when i reaches 2, so the third moves into slot 1, the
// others follow, and the one leftover slot is erased.
void ResourceManagerState::update(f32 elapsed_seconds) {
  usize kept = 0;
  for (usize i = 0; i < resources_.size(); ++i) {
    TimedEntry& entry = resources_[i];
    // One use is the entry itself, so more than one means a handle is held elsewhere. That
    // restores the full time to live; the countdown covers only an unbroken stretch without use.
    if (entry.value.use_count() > 1) {
      entry.time_to_live = kResourceTimeToLive;
    } else {
      entry.time_to_live -= elapsed_seconds;
    }
    if (entry.time_to_live > 0.0f) {
      if (kept != i) resources_[kept] = std::move(entry);
      ++kept;
      continue;
    }
    // An expired entry is not moved, so it is overwritten or erased below, which lets its handle
    // go. The event carries the path, as the resource itself is on its way out.
    auto registry = resource_registry->lock();
    if (auto path = registry->uuid_to_path(entry.value.resource_uuid())) {
      Log::info(fmt::format("Resource {} destroyed because it is not used anymore!", resource_path::quoted(*path)));
      event_broadcaster.broadcast(ResourceEvent::removed(std::move(*path)));
    }
  }
  // With nothing removed no entry has changed place, so the index still holds.
  if (kept == resources_.size()) return;
  resources_.erase(resources_.begin() + static_cast<std::ptrdiff_t>(kept), resources_.end());
  rebuild_index();
}

std::optional<std::filesystem::path> ResourceManagerState::uuid_to_resource_path(const Uuid& uuid) const {
  if (auto path = resource_registry->lock()->uuid_to_path(uuid)) return path;
  if (const UntypedBuiltInResource* built_in = built_in_resources.find_by_uuid(uuid)) return built_in->id;
  return std::nullopt;
}

// ---- ResourceManager ----------------------------------------------------------------------

ResourceManager::ResourceManager(SharedResourceIo io, std::shared_ptr<TaskPool> task_pool)
    : shared_(std::make_shared<manager_detail::Shared>(std::move(io), std::move(task_pool))) {}

ResourceManager::StateGuard::~StateGuard() {
  // A guard that was moved from owns no lock and must not touch the state.
  if (!lock_.owns_lock()) return;
  SharedResourceRegistry to_save;
  if (shared_->state.registry_save_pending_) {
    // The flag is cleared and the registry pointer copied while the mutex is held; the save comes
    // after unlocking, so writing the file does not hold the state mutex. Several registrations
    // under one guard end in a single save.
    shared_->state.registry_save_pending_ = false;
    to_save = shared_->state.resource_registry;
  }
  lock_.unlock();
  if (to_save) to_save->lock()->save_sync();
}

ResourceManagerState& ResourceManager::StateGuard::operator*() const { return shared_->state; }
ResourceManagerState* ResourceManager::StateGuard::operator->() const { return &shared_->state; }

// In a call such as state()->request(path) the guard is a temporary that holds the mutex until the
// full expression ends. A thread that still has a guard must not call this again, because
// std::timed_mutex is not recursive.
ResourceManager::StateGuard ResourceManager::state() const { return StateGuard(*shared_, safe_lock(shared_->mutex)); }

UntypedResource ResourceManager::request_untyped(const std::filesystem::path& path) const {
  return state()->request(path);
}

UntypedResource ResourceManager::request_typed(const std::filesystem::path& path, const Uuid& type_uuid) const {
  auto locked = state();
  UntypedResource resource = locked->request(path);
  // The actual type is known only once data is loaded, and it is not waited for. Otherwise the
  // loader for the extension decides, so a handle is refused only when both checks fail.
  if (const auto loaded_type = resource.type_uuid_non_blocking(); loaded_type && *loaded_type == type_uuid) {
    return resource;
  }
  if (locked->loaders->lock()->is_extension_matches_type(path, type_uuid)) return resource;
  // A file of the wrong kind is bad input, not a broken program: the caller gets a failed handle.
  const std::string message = fmt::format(
      "Unable to get a resource of type {} from {}! The resource has no associated loader for its extension and "
      "its actual data has some other data type!",
      type_uuid.to_string(), resource_path::quoted(path));
  Log::err(message);
  return UntypedResource::new_load_error(path, LoadError(message));
}

void ResourceManager::request_resource(UntypedResource& handle) const { state()->request_resource(handle); }

// The type is checked only if data is loaded and the header is free. A pending, failed or busy
// resource passes unchecked, so success here does not prove the type.
void ResourceManager::request_resource_typed(UntypedResource& handle, const Uuid& type_uuid) const {
  auto locked = state();
  locked->request_resource(handle);
  std::optional<Uuid> actual;
  if (auto header = handle.try_lock()) {
    if (const ResourceState::Ok* ok = (*header)->state.as_ok()) actual = ok->data.get().type_uuid();
  }
  if (!actual || *actual == type_uuid) return;
  const std::string message = fmt::format(
      "Unable to get a resource of type {} from resource UUID {}! The resource is loaded but its actual data has "
      "type {}!",
      type_uuid.to_string(), handle.resource_uuid().to_string(), actual->to_string());
  Log::err(message);
  // Only the caller's handle is replaced; the manager's entry keeps its data for other holders.
  handle = UntypedResource::new_load_error({}, LoadError(message));
}

void ResourceManager::reload_resource(const UntypedResource& handle) const { state()->reload_resource(handle); }

void ResourceManager::update(f32 elapsed_seconds) const { state()->update(elapsed_seconds); }

void ResourceManager::update_or_load_registry() const {
  RegistryRefreshShares shares;
  {
    auto locked = state();
    shares.io = locked->resource_io;
    shares.registry = locked->resource_registry;
    // The loaders pointer is captured by value, so the callback works without the state. Copying
    // the shares out lets the refresh run after the state mutex is released.
    shares.supports_extension = [loaders = locked->loaders](std::string_view extension) {
      return loaders->lock()->is_supported_extension(extension);
    };
  }
  refresh_resource_registry(shares);
}

bool ResourceManager::registry_is_loaded() const {
  auto locked = state();
  return locked->resource_registry->lock()->is_loaded();
}

Handle<ResourceEventSender> ResourceManager::subscribe(ResourceEventSender sender) const {
  return state()->event_broadcaster.add(std::move(sender));
}

WeakResourceManager ResourceManager::downgrade() const { return WeakResourceManager(shared_); }

// Empty once the last strong owner is gone. The manager returned keeps the state alive for as long
// as it exists.
std::optional<ResourceManager> WeakResourceManager::upgrade() const {
  auto shared = shared_.lock();
  if (!shared) return std::nullopt;
  return ResourceManager(std::move(shared));
}

}  // namespace torvu
