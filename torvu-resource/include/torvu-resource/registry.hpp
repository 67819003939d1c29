#pragma once

// The resource registry: the in-memory index from resource UUIDs to the relative paths of
// their files. It is rebuilt from the ".meta" side files by the refresh
// ("torvu-resource/registry_refresh.hpp") and written whole to its file after every change;
// the file is for people and tools and is never read back.
#include <atomic>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>

#include "torvu-core/engine_hash.hpp"
#include "torvu-core/io.hpp"
#include "torvu-core/sync.hpp"
#include "torvu-core/uuid.hpp"

namespace torvu {

class ResourceIo;

// UUID -> canonical relative path ("data/textures/wall.png"), in ascending UUID order (the
// order of the UUIDs' lower-case text).
using ResourceRegistryMap = std::map<Uuid, std::filesystem::path>;

class ResourceRegistry {
 public:
  static constexpr std::string_view kDefaultPath = "data/resources.registry";

  // The registry the manager makes: "data/resources.registry", the excluded folders "target"
  // and "build", an empty map, not loaded.
  explicit ResourceRegistry(std::shared_ptr<ResourceIo> io = nullptr);
  ResourceRegistry(std::filesystem::path path, std::shared_ptr<ResourceIo> io);

  // Path of the registry file; the refresh walks the folder that holds it.
  const std::filesystem::path& path() const { return path_; }
  const std::shared_ptr<ResourceIo>& io() const { return io_; }

  // True once a refresh has finished. Shared so that the refresh can hold it while the
  // registry lock is released.
  const std::shared_ptr<std::atomic<bool>>& status() const { return status_; }
  bool is_loaded() const { return status_->load(); }

  // Relative paths that the refresh skips with everything below them, compared whole.
  const std::set<std::filesystem::path>& excluded_folders() const { return excluded_folders_; }
  std::set<std::filesystem::path>& excluded_folders_mut() { return excluded_folders_; }

  const ResourceRegistryMap& paths() const { return paths_; }
  bool is_empty() const { return paths_.empty(); }

  std::optional<std::filesystem::path> uuid_to_path(const Uuid& uuid) const;
  std::optional<Uuid> path_to_uuid(const std::filesystem::path& path) const;

  // Adds or moves an entry: a path registered under another UUID before gives that entry up,
  // so that a path keeps at most one UUID. Gives the path `uuid` had before, if any.
  std::optional<std::filesystem::path> register_path(const Uuid& uuid, std::filesystem::path path);
  std::optional<std::filesystem::path> unregister(const Uuid& uuid);
  // Replaces the whole index (the refresh's commit).
  void set_paths(ResourceRegistryMap paths);

  // Writes the file on the calling thread and logs the outcome; no failure reaches the
  // caller. Nothing happens when the IO cannot write. The file is replaced atomically, under
  // the process-wide side-file lock, so that two managers of one process never leave it torn.
  void save_sync() const;

  // The file text: "{}" for an empty map, else one line per entry in UUID order, four spaces,
  // quoted UUID, ": ", quoted path, ",". A path that is not UTF-8 gives the custom error
  // "Unable to serialize resource registry! Reason: path contains invalid UTF-8 characters".
  static std::expected<std::string, io::FileError> render(const ResourceRegistryMap& paths);

 private:
  std::filesystem::path path_;
  std::shared_ptr<std::atomic<bool>> status_;
  std::shared_ptr<ResourceIo> io_;
  std::set<std::filesystem::path> excluded_folders_;
  ResourceRegistryMap paths_;
  // The same entries by hash: loads on every worker look their paths up under the registry's lock.
  EngineMap<Uuid, std::filesystem::path> paths_by_uuid_;
  void set_uuid(std::filesystem::path path, const Uuid& uuid);
  void erase_uuid(const std::filesystem::path& path);

  // path -> UUID, kept in step with `paths_` for requests by path.
  std::map<std::filesystem::path, Uuid> uuids_;
  // The same entries by the exact text of their keys in `uuids_`: a request spelled as the path
  // was registered (the usual case) is found without comparing paths part by part.
  std::unordered_map<std::string, Uuid> uuids_by_text_;
};

// The registry behind its own lock; the manager state and the refresh share it.
class LockedResourceRegistry {
 public:
  explicit LockedResourceRegistry(ResourceRegistry registry) : registry_(std::move(registry)) {}

  class Guard {
   public:
    ResourceRegistry& operator*() const { return *registry_; }
    ResourceRegistry* operator->() const { return registry_; }

   private:
    friend class LockedResourceRegistry;
    Guard(ResourceRegistry& registry, std::unique_lock<std::timed_mutex> lock)
        : registry_(&registry), lock_(std::move(lock)) {}
    ResourceRegistry* registry_;
    std::unique_lock<std::timed_mutex> lock_;
  };

  // Waits at most 10 seconds, then stops the program with "lock timeout".
  Guard lock() { return Guard(registry_, safe_lock(mutex_)); }

 private:
  std::timed_mutex mutex_;
  ResourceRegistry registry_;
};

using SharedResourceRegistry = std::shared_ptr<LockedResourceRegistry>;

inline SharedResourceRegistry make_shared_registry(ResourceRegistry registry) {
  return std::make_shared<LockedResourceRegistry>(std::move(registry));
}

// Serialises the writers of registry and side files in this process: the client's and the
// embedded server's managers refresh the same data folder. Held only around one check-and-write
// (never across a whole scan, so a big data folder cannot make the other manager time out);
// taken after the registry lock when both are held, never before it.
std::timed_mutex& resource_side_file_mutex();

}  // namespace torvu
