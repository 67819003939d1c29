#pragma once

// The registry refresh: every supported file under the data folder gets a UUID that does not
// change between runs, kept in its ".meta" side file, and the registry is rebuilt from those
// side files and written to its file.
//
// The refresh takes its own shares of what it needs, so the caller takes them under the
// manager's state lock and releases that lock before refreshing: the scan and every file
// write run without it, and other users of the manager do not wait for a big data folder.
//
// The client's and the embedded server's managers refresh the same folder in one process: a
// side file is created only where none exists (checked again under the process-wide
// side-file lock, and published without replacing one that another process made meanwhile),
// and the registry and side files are replaced atomically. A side file that cannot be read
// for a reason other than "not found" is left alone; a malformed one is kept beside itself as
// "<name>.meta.bak" before it is rewritten.
#include <expected>
#include <filesystem>
#include <functional>
#include <set>
#include <string_view>
#include <vector>

#include "torvu-core/io.hpp"
#include "torvu-core/types.hpp"
#include "torvu-resource/registry.hpp"
#include "torvu-resource/resource_io.hpp"

namespace torvu {

// Whether a registered loader takes a file extension (given without the dot). The manager's
// filter locks its loaders container for each call.
using ResourceExtensionFilter = std::function<bool(std::string_view extension)>;

struct RegistryRefreshShares {
  SharedResourceIo io;
  SharedResourceRegistry registry;
  ResourceExtensionFilter supports_extension;
};

// What a scan found.
struct RegistryScan {
  // One entry per supported file, by the UUID of its side file.
  ResourceRegistryMap paths;
  // Supported files whose side file exists but could not be read; each keeps the UUID the
  // registry held for it, if any.
  std::vector<std::filesystem::path> unreadable;
};

// Folder levels below the data folder that a scan goes down.
inline constexpr usize kRegistryScanMaxDepth = 256;

// Walks the folder that holds `registry_path` ("." when it has none) in sorted path order, so
// that the outcome does not depend on the file system's listing order. Symbolic links are not
// followed into folders, and a link to a file outside the data folder is left out. Fails only
// when the folder itself cannot be listed. Drives the IO's deferred operations to their end
// on the calling thread (the blocking executor), so it must not run on a task-pool thread.
std::expected<RegistryScan, io::FileError> scan_resource_folder(const ResourceIo& io,
                                                                const ResourceExtensionFilter& supports_extension,
                                                                const std::filesystem::path& registry_path,
                                                                const std::set<std::filesystem::path>& excluded_folders);

// The whole refresh, driven to its end on the calling thread: `status` is false while it runs
// and true after it. Does nothing (and leaves `status` false) when the IO cannot list folders
// or cannot write. When the data folder cannot be listed the registry keeps its entries.
// Must not be called from a task-pool thread.
void refresh_resource_registry(const RegistryRefreshShares& shares);

}  // namespace torvu
