#pragma once

// Gathering the resources an object refers to, by walking it through reflection: a scene's or a
// UI scene's loader collects them and waits for them before it reports the scene as loaded.
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "torvu-core/reflect/reflect.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

class ResourceManager;

// Handles by identity: a resource met several times is held once.
using UsedResources = std::unordered_set<UntypedResource>;

// Adds every resource handle found in `value` to `set`. Lists of plain numbers are skipped
// whole; arrays, inheritable variables, maps (keys and values) and fields are walked; the walk
// stops at a handle and never enters a resource's data. Takes no lock of the resource system.
// Nesting deeper than `kMaxUsedResourcesDepth` is not walked.
void collect_used_resources(ReflectRef value, UsedResources& set);

inline constexpr usize kMaxUsedResourcesDepth = 512;

// The handles of `set` registered under `path` (a scene referring to its own file), each locked
// briefly, then the manager's state and registry. The caller must not hold the manager's state.
std::vector<UntypedResource> resources_registered_at(const UsedResources& set, const ResourceManager& manager,
                                                     const std::filesystem::path& path);

}  // namespace torvu
