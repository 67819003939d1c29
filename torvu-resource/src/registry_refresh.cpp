#include "torvu-resource/registry_refresh.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <optional>
#include <string>
#include <system_error>

#include "torvu-core/log.hpp"
#include "torvu-core/sync.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/meta.hpp"
#include "torvu-resource/resource_path.hpp"

namespace torvu {
namespace registry_refresh_detail {

using FileResult = std::expected<void, io::FileError>;

bool is_not_found(const io::FileError& error) {
  return error.kind() == io::FileError::Kind::Io && error.code() == std::errc::no_such_file_or_directory;
}

bool is_already_there(const io::FileError& error) {
  return error.kind() == io::FileError::Kind::Io && error.code() == std::errc::file_exists;
}

std::string_view as_text(const std::vector<u8>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::span<const u8> as_bytes(const std::string& text) {
  return std::span<const u8>(reinterpret_cast<const u8*>(text.data()), text.size());
}

// R or one of its parents is an excluded folder (whole relative paths).
bool is_excluded(const std::filesystem::path& path, const std::set<std::filesystem::path>& excluded) {
  if (excluded.empty()) return false;
  std::optional<std::filesystem::path> at = path;
  while (at && !at->empty()) {
    if (excluded.contains(*at)) return true;
    at = resource_path::parent(*at);
  }
  return false;
}

// A symbolic link whose target is not a file inside `root` (the data folder, resolved).
// Links are judged on the local file system: a path that is not a link there passes.
bool leaves_folder(const std::filesystem::path& path, const std::optional<std::filesystem::path>& root) {
  std::error_code error;
  const auto status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::is_symlink(status)) return false;
  const auto target = std::filesystem::canonical(path, error);
  if (error || !root) return true;
  const auto [in_root, in_target] = std::mismatch(root->begin(), root->end(), target.begin(), target.end());
  return in_root != root->end();
}

// Creates `path` with `bytes` only when no file of that name exists, without a moment in which
// the file exists with part of its content. Fails with "file exists" when one is there.
FileResult publish_new_file(const ResourceIo& io, const std::filesystem::path& path, std::span<const u8> bytes) {
  if (dynamic_cast<const FsResourceIo*>(&io) != nullptr) {
    // Written beside the target, then hard-linked to its name: link() refuses an existing name,
    // also one that another process has just made.
    static std::atomic<u64> counter{0};
    const auto name = resource_path::file_name(path);
    if (!name) return std::unexpected(io::FileError::io(std::make_error_code(std::errc::invalid_argument)));
    const std::filesystem::path folder = resource_path::parent(path).value_or(std::filesystem::path());
    const std::filesystem::path temp = (folder.empty() ? std::filesystem::path(".") : folder) /
                                       fmt::format(".{}.{}.{}.new", *name, ::getpid(), counter.fetch_add(1));
    if (auto written = io.write_file_sync(temp, bytes); !written) return written;
    const int linked = ::link(temp.c_str(), path.c_str());
    const int link_error = errno;
    (void)io.delete_file_sync(temp);
    if (linked == 0) return {};
    if (link_error == EEXIST) return std::unexpected(io::FileError::io(std::make_error_code(std::errc::file_exists)));
    // File systems without hard links: the in-process lock still keeps this exclusive.
    if (link_error != EPERM && link_error != ENOTSUP && link_error != EOPNOTSUPP && link_error != EXDEV) {
      return std::unexpected(io::FileError::io({link_error, std::generic_category()}));
    }
  }
  if (io.exists_sync(path)) return std::unexpected(io::FileError::io(std::make_error_code(std::errc::file_exists)));
  return io.write_file_atomic_sync(path, bytes);
}

void warn_unreadable(const std::filesystem::path& resource, const std::filesystem::path& side_file,
                     const io::FileError& error) {
  Log::warn(fmt::format(
      "Unable to read metadata for {} resource. Reason: {}. The metadata file {} is left as it is and the resource "
      "keeps the UUID it had, if any.",
      resource_path::quoted(resource), error.to_string(), resource_path::quoted(side_file)));
}

// The IO's deferred operations are driven one at a time on the refresh's thread: a refresh
// awaits thousands of them, and a chain of that many nested awaits would grow the stack
// wherever the compiler does not turn the hand-over into a tail call (sanitizer builds).
template <class T>
T drive(Task<T> task) {
  return block_on(std::move(task));
}

// A new side file for a resource whose side file is missing or malformed; gives the UUID the
// resource is registered with, or none when the side file turned out unreadable.
std::optional<Uuid> renew_side_file(const ResourceIo& io, const std::filesystem::path& resource,
                                    const std::filesystem::path& side_file, io::FileError reason) {
  // Held across the re-read and the write only.
  auto lock = safe_lock(resource_side_file_mutex());

  // Another manager of this process may have written the side file since it was read.
  auto again = drive(io.load_file(side_file));
  std::optional<std::vector<u8>> malformed;
  if (again) {
    auto meta = ResourceMetadata::from_bytes(as_text(*again));
    if (meta) return meta->resource_id;
    reason = std::move(meta.error());
    malformed = std::move(*again);
  } else if (!is_not_found(again.error())) {
    warn_unreadable(resource, side_file, again.error());
    return std::nullopt;
  }

  Log::warn(fmt::format(
      "Unable to load metadata for {} resource. Reason: {}.\n"
      "                            The metadata file will be added/recreated, do **NOT** delete it!\n"
      "                            Add it to the version control!",
      resource_path::quoted(resource), reason.to_string()));

  if (malformed) {
    std::filesystem::path backup = side_file;
    backup += ".bak";
    if (auto kept = io.write_file_atomic_sync(backup, *malformed); !kept) {
      Log::warn(fmt::format("Unable to keep the malformed metadata file {} as {}, so it is left as it is. Reason: {}",
                            resource_path::quoted(side_file), resource_path::quoted(backup), kept.error().to_string()));
      return std::nullopt;
    }
    Log::warn(fmt::format("The malformed metadata file {} was kept as {}.", resource_path::quoted(side_file),
                          resource_path::quoted(backup)));
  }

  const ResourceMetadata meta = ResourceMetadata::new_with_random_id();
  const std::string text = meta.to_text();
  FileResult written = malformed ? io.write_file_atomic_sync(side_file, as_bytes(text))
                                 : publish_new_file(io, side_file, as_bytes(text));
  if (!written && is_already_there(written.error())) {
    // Another process created it between the check and the write: its UUID is the one.
    auto theirs = drive(io.load_file(side_file));
    if (theirs) {
      if (auto read = ResourceMetadata::from_bytes(as_text(*theirs))) return read->resource_id;
    }
  }
  if (!written) {
    Log::warn(fmt::format("Unable to save resource {} metadata. Reason: {}", resource_path::quoted(resource),
                          written.error().to_string()));
  }
  return meta.resource_id;
}

// The UUID of one supported resource from its side file, making the side file when needed.
std::optional<Uuid> resource_uuid(const ResourceIo& io, const std::filesystem::path& resource) {
  const std::filesystem::path side_file = ResourceMetadata::side_file_path(resource);
  auto loaded = drive(io.load_file(side_file));
  if (loaded) {
    auto meta = ResourceMetadata::from_bytes(as_text(*loaded));
    if (meta) return meta->resource_id;
    return renew_side_file(io, resource, side_file, std::move(meta.error()));
  }
  if (!is_not_found(loaded.error())) {
    warn_unreadable(resource, side_file, loaded.error());
    return std::nullopt;
  }
  return renew_side_file(io, resource, side_file, std::move(loaded.error()));
}

bool same_entries(const ResourceRegistryMap& a, const ResourceRegistryMap& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.first == y.first && resource_path::equal(x.second, y.second);
         });
}

// With the registry locked: takes the scan's map, logs what is new and saves when it changed.
// Whether it saved (or tried to).
bool commit_scan(ResourceRegistry& registry, RegistryScan scan) {
  ResourceRegistryMap next = std::move(scan.paths);
  for (const auto& path : scan.unreadable) {
    if (const auto kept = registry.path_to_uuid(path); kept && !next.contains(*kept)) next.emplace(*kept, path);
  }
  if (same_entries(next, registry.paths())) return false;
  for (const auto& [uuid, path] : next) {
    const auto before = registry.paths().find(uuid);
    if (before == registry.paths().end() || !resource_path::equal(before->second, path)) {
      Log::info(fmt::format("Resource {} was registered with {} UUID.", resource_path::quoted(path), uuid.to_string()));
    }
  }
  registry.set_paths(std::move(next));
  registry.save_sync();
  return true;
}

void refresh(const RegistryRefreshShares& shares) {
  std::set<std::filesystem::path> excluded;
  std::shared_ptr<std::atomic<bool>> status;
  std::filesystem::path registry_path;
  {
    auto registry = shares.registry->lock();
    excluded = registry->excluded_folders();
    status = registry->status();
    registry_path = registry->path();
  }
  status->exchange(false);
  if (!shares.io->can_read_directories() || !shares.io->can_write()) return;

  auto scan = scan_resource_folder(*shares.io, shares.supports_extension, registry_path, excluded);

  auto registry = shares.registry->lock();
  if (!scan) {
    Log::warn(fmt::format("Unable to list the folder of {}, the resource registry keeps its {} entries! Reason: {}",
                          resource_path::quoted(registry_path), registry->paths().size(), scan.error().to_string()));
  } else {
    // A save that failed is not tried again: a read-only data folder gets one error, not two.
    if (!commit_scan(*registry, std::move(*scan)) && !shares.io->exists_sync(registry_path)) registry->save_sync();
  }
  status->exchange(true);
  Log::info("Resource registry finished loading.");
}

}  // namespace registry_refresh_detail

std::expected<RegistryScan, io::FileError> scan_resource_folder(const ResourceIo& io,
                                                                const ResourceExtensionFilter& supports_extension,
                                                                const std::filesystem::path& registry_path,
                                                                const std::set<std::filesystem::path>& excluded_folders) {
  namespace detail = registry_refresh_detail;
  std::filesystem::path folder = resource_path::parent(registry_path).value_or(std::filesystem::path());
  if (folder.empty()) folder = ".";
  Log::info(fmt::format("Scanning {} folder for supported resources...", folder.native()));

  if (auto listed = detail::drive(io.read_directory(folder)); !listed) return std::unexpected(std::move(listed.error()));
  auto walked = detail::drive(io.walk_directory(folder, kRegistryScanMaxDepth));
  std::vector<std::filesystem::path> entries;
  if (walked) entries = std::move(*walked).collect();
  std::sort(entries.begin(), entries.end());

  std::error_code error;
  std::optional<std::filesystem::path> root = std::filesystem::canonical(folder, error);
  if (error) root.reset();

  RegistryScan scan;
  for (const auto& entry : entries) {
    if (resource_path::equal(entry, folder)) continue;
    auto resource = io.canonicalize_path(entry);
    if (!resource) {
      Log::warn(fmt::format(
          "Unable to make relative path from {} path! The resource won't be included in the registry! Reason: {}",
          resource_path::quoted(entry), resource.error().debug()));
      continue;
    }
    if (detail::is_excluded(*resource, excluded_folders)) continue;
    // The walk goes into folders by itself, and does not follow links to folders.
    if (detail::drive(io.is_dir(*resource))) continue;
    const auto extension = resource_path::extension(*resource);
    if (!extension || !supports_extension || !supports_extension(*extension)) continue;
    if (detail::leaves_folder(*resource, root)) {
      Log::warn(fmt::format("The symbolic link {} does not lead to a file inside the {} folder; it is left out of "
                            "the registry.",
                            resource_path::quoted(*resource), folder.native()));
      continue;
    }

    const auto uuid = detail::resource_uuid(io, *resource);
    if (!uuid) {
      scan.unreadable.push_back(std::move(*resource));
      continue;
    }
    auto [at, inserted] = scan.paths.try_emplace(*uuid, *resource);
    if (!inserted) {
      Log::warn(fmt::format("Resource UUID collision between {} and {}", resource_path::quoted(*resource),
                            resource_path::quoted(at->second)));
      at->second = std::move(*resource);
    }
  }
  return scan;
}

void refresh_resource_registry(const RegistryRefreshShares& shares) {
  registry_refresh_detail::refresh(shares);
}

}  // namespace torvu
