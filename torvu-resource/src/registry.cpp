/*
 * Binds resource UUIDs to paths in both directions and saves the binding as notation text. Four
 * maps hold the same pairs: paths_ is the one that is saved, paths_by_uuid_ answers by UUID, and
 * uuids_ and uuids_by_text_ answer by path and by exact spelling. A change must reach all four, or
 * look-ups and the saved file disagree. The methods do not lock the maps themselves, so callers
 * hold the registry's lock.
 */
#include "torvu-resource/registry.hpp"

#include <mutex>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/notation/notation.hpp"
#include "torvu-resource/resource_io.hpp"
#include "torvu-resource/resource_path.hpp"

namespace torvu {

ResourceRegistry::ResourceRegistry(std::shared_ptr<ResourceIo> io)
    : ResourceRegistry(std::filesystem::path(kDefaultPath), std::move(io)) {}

ResourceRegistry::ResourceRegistry(std::filesystem::path path, std::shared_ptr<ResourceIo> io)
    : path_(std::move(path)),
      status_(std::make_shared<std::atomic<bool>>(false)),
      io_(std::move(io)),
      excluded_folders_{"target", "build"} {}

std::optional<std::filesystem::path> ResourceRegistry::uuid_to_path(const Uuid& uuid) const {
  const auto it = paths_by_uuid_.find(uuid);
  if (it == paths_by_uuid_.end()) return std::nullopt;
  return it->second;
}

std::optional<Uuid> ResourceRegistry::path_to_uuid(const std::filesystem::path& path) const {
  if (const auto exact = uuids_by_text_.find(path.native()); exact != uuids_by_text_.end()) return exact->second;
  // A miss on the exact text is not final: the same path may be stored under another spelling.
  const auto it = uuids_.find(path);
  if (it == uuids_.end()) return std::nullopt;
  return it->second;
}

// Keeps one UUID per path and one path per UUID. With U1 at "a" and U2 at "b", registering U2 at
// "a" drops U1 altogether, frees "b" and returns "b".
std::optional<std::filesystem::path> ResourceRegistry::register_path(const Uuid& uuid, std::filesystem::path path) {
  if (const auto other = uuids_.find(path); other != uuids_.end() && other->second != uuid) {
    paths_.erase(other->second);
    paths_by_uuid_.erase(other->second);
    uuids_by_text_.erase(other->first.native());
    // Goes last, because the line above still reads the key stored in this entry.
    uuids_.erase(other);
  }
  std::optional<std::filesystem::path> previous;
  if (const auto it = paths_.find(uuid); it != paths_.end()) {
    previous = std::move(it->second);
    erase_uuid(*previous);
    it->second = path;
  } else {
    paths_.emplace(uuid, path);
  }
  paths_by_uuid_[uuid] = path;
  set_uuid(std::move(path), uuid);
  return previous;
}

void ResourceRegistry::set_uuid(std::filesystem::path path, const Uuid& uuid) {
  // An equal path spelled otherwise keeps the key it was first stored under.
  const auto [it, inserted] = uuids_.try_emplace(std::move(path), uuid);
  if (!inserted) it->second = uuid;
  // Uses the stored key's spelling, not the argument's, so that erase_uuid can later remove the
  // text entry through that same key.
  uuids_by_text_[it->first.native()] = uuid;
}

void ResourceRegistry::erase_uuid(const std::filesystem::path& path) {
  const auto it = uuids_.find(path);
  if (it == uuids_.end()) return;
  uuids_by_text_.erase(it->first.native());
  uuids_.erase(it);
}

std::optional<std::filesystem::path> ResourceRegistry::unregister(const Uuid& uuid) {
  const auto it = paths_.find(uuid);
  if (it == paths_.end()) return std::nullopt;
  std::filesystem::path path = std::move(it->second);
  paths_.erase(it);
  paths_by_uuid_.erase(uuid);
  erase_uuid(path);
  return path;
}

void ResourceRegistry::set_paths(ResourceRegistryMap paths) {
  paths_ = std::move(paths);
  uuids_.clear();
  uuids_by_text_.clear();
  paths_by_uuid_.clear();
  paths_by_uuid_.reserve(paths_.size());
  // If two UUIDs share a path, both still resolve to it, but the path resolves to the one visited
  // last.
  for (const auto& [uuid, path] : paths_) {
    set_uuid(path, uuid);
    paths_by_uuid_.emplace(uuid, path);
  }
}

std::expected<std::string, io::FileError> ResourceRegistry::render(const ResourceRegistryMap& paths) {
  auto text = write_notation(paths);
  if (!text) {
    return std::unexpected(io::FileError::custom(
        fmt::format("Unable to serialize resource registry! Reason: {}", text.error().to_string())));
  }
  return std::move(*text);
}

// Does nothing without an IO that can write. Failures are logged and not returned, and a parent
// folder that cannot be made does not stop the write attempt, which reports its own error.
void ResourceRegistry::save_sync() const {
  if (!io_ || !io_->can_write()) return;

  if (const auto parent = resource_path::parent(path_); parent && !parent->empty() && !io_->exists_sync(*parent)) {
    if (auto made = io_->create_dir_all_sync(*parent); !made) {
      Log::err(fmt::format("Operation failed! Reason: {}", made.error().to_string()));
    }
  }

  std::expected<void, io::FileError> written;
  if (auto text = render(paths_); !text) {
    written = std::unexpected(std::move(text.error()));
  } else {
    const std::span<const u8> bytes(reinterpret_cast<const u8*>(text->data()), text->size());
    // Taken after rendering, so the process-wide lock covers only the write.
    auto lock = safe_lock(resource_side_file_mutex());
    written = io_->write_file_atomic_sync(path_, bytes);
  }
  if (written) {
    Log::info(fmt::format("The registry was successfully saved to {}!", path_.native()));
  } else {
    Log::err(fmt::format("Unable to write the resource registry at the {} path! Reason: {}", path_.native(),
                         written.error().debug()));
  }
}

std::timed_mutex& resource_side_file_mutex() {
  // Created on first use, which the language makes thread-safe, and shared by the whole process.
  static std::timed_mutex mutex;
  return mutex;
}

}  // namespace torvu
