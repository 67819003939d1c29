/*
 * Hands out the data held in a resource header, or panics with the reason why there is none. Both
 * access functions test for loaded data first, then unloaded, then pending, and treat whatever
 * remains as a failed load. guard_debug goes through the same order but returns the text instead
 * of panicking, so a header can be printed in any state.
 */
#include "torvu-resource/resource.hpp"

#include <fmt/format.h>

#include "torvu-core/panic.hpp"
#include "torvu-resource/resource_path.hpp"

namespace torvu::resource_detail {

ResourceData& shared_access(ResourceHeader& header, TypeId expected, std::string_view type_name) {
  ResourceState& state = header.state;
  if (ResourceState::Ok* ok = state.as_ok()) {
    ResourceData& data = ok->data.get();
    // The reference goes back as the ResourceData base, so this comparison is what ties it to the
    // type the caller expects.
    if (data.reflect().type_id() != expected) panic("Type mismatch!");
    return data;
  }
  if (state.is_unloaded()) {
    panic(fmt::format("Attempt to get reference to resource data while it is unloaded! Type {}", type_name));
  }
  if (state.is_pending()) {
    panic(fmt::format("Attempt to get reference to resource data while it is loading! Type {}", type_name));
  }
  // Dereferenced without a test because loaded, unloaded and pending have been ruled out above; a
  // further state would need its own branch before this line.
  const ResourceState::LoadError& failed = *state.as_load_error();
  panic(fmt::format("Attempt to get reference to resource data which failed to load! Type {}. Path: {}. Error: {}",
                    type_name, failed.path.empty() ? std::string("Unknown") : resource_path::quoted(failed.path),
                    failed.error.debug()));
}

ResourceData& exclusive_access(ResourceHeader& header, TypeId expected) {
  ResourceState& state = header.state;
  if (ResourceState::Ok* ok = state.as_ok()) {
    ResourceData& data = ok->data.get();
    if (data.reflect().type_id() != expected) panic("Type mismatch!");
    return data;
  }
  if (state.is_unloaded()) panic("Attempt to get reference to resource data while it is unloaded!");
  if (state.is_pending()) panic("Attempt to get reference to resource data while it is loading!");
  panic("Attempt to get reference to resource data which failed to load!");
}

std::string guard_debug(const ResourceHeader& header, bool alternate) {
  const ResourceState& state = header.state;
  if (const ResourceState::Ok* ok = state.as_ok()) return ok->data.debug(alternate);
  if (state.is_unloaded()) return "Attempt to get reference to resource data while it is unloaded!";
  if (state.is_pending()) return "Attempt to get reference to resource data while it is loading!";
  return "Attempt to get reference to resource data which failed to load!";
}

}  // namespace torvu::resource_detail
