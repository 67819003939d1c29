/*
 * Keeps a resource's identity and load state, and copies or prints them. A pending state gathers
 * the wakers of those who wait; commit replaces it with the outcome and hands the wakers to its
 * caller, who wakes them through wake_all. Copying goes from header to state to the data itself,
 * and data that cannot copy itself makes the whole copy come back as nullopt.
 */
#include "torvu-resource/resource_header.hpp"

#include <fmt/format.h>

#include <array>

#include "torvu-core/panic.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-resource/resource_path.hpp"

namespace torvu {

std::string_view to_string(ResourceKind kind) { return kind == ResourceKind::Embedded ? "Embedded" : "External"; }

bool WakersList::contains(const Waker& waker) const {
  for (const Waker& w : wakers) {
    if (w == waker) return true;
  }
  return false;
}

void WakersList::add(const Waker& waker) {
  // A waker that is already listed is not added again, so one that registers on several polls is
  // still woken once.
  if (!contains(waker)) wakers.push_back(waker);
}

void WakersList::wake_all() && {
  // The list is emptied into a local first, so a waker that adds to this list while it runs does
  // not disturb the loop.
  std::vector<Waker> taken = std::move(wakers);
  for (Waker& waker : taken) std::move(waker).wake();
}

std::string WakersList::debug(bool alternate) const {
  std::vector<std::string> items;
  items.reserve(wakers.size());
  for (const Waker& w : wakers) {
    items.push_back(fmt::format("Waker {{ data: {}, vtable: {} }}", w.data(), static_cast<const void*>(w.vtable())));
  }
  const std::array<std::string, 1> list{debug_text::list_text(items, alternate)};
  return debug_text::tuple_text("WakersList", list, alternate);
}

ResourceDataWrapper::ResourceDataWrapper(std::unique_ptr<ResourceData> data) : data_(std::move(data)) {
  // debug() dereferences data_ without a test, so a null pointer is stopped here.
  if (!data_) panic("Resource data must not be empty!");
}

std::string ResourceDataWrapper::debug(bool alternate) const {
  const std::array<std::string, 1> items{data_->reflect().debug(alternate)};
  return debug_text::tuple_text("ResourceDataWrapper", items, alternate);
}

ResourceState ResourceState::pending() {
  ResourceState state;
  state.value = Pending{};
  return state;
}

ResourceState ResourceState::load_error(std::filesystem::path path, ::torvu::LoadError error) {
  ResourceState state;
  state.value = LoadError{std::move(path), std::move(error)};
  return state;
}

ResourceState ResourceState::ok(std::unique_ptr<ResourceData> data) {
  ResourceState state;
  state.value = Ok{ResourceDataWrapper(std::move(data))};
  return state;
}

WakersList ResourceState::commit(ResourceState next) {
  // Only an outcome may be committed; this check comes before the old state is touched.
  if (next.is_pending()) panic("A resource state cannot be committed as pending!");
  WakersList waiters;
  // The wakers must be taken out before the assignment below, which destroys the old Pending. With
  // two waiters the caller gets both back and the state already holds the outcome; from a state
  // other than pending the list is empty.
  if (Pending* pending = as_pending()) waiters = std::move(pending->wakers);
  value = std::move(next.value);
  return waiters;
}

std::optional<ResourceState> ResourceState::try_clone() const {
  ResourceState copy;
  // The numbers follow the order of the variant's alternatives: 0 unloaded, 1 pending, 2 load
  // error, then ok. to_string relies on the same order, so reordering them means changing both
  // switches.
  switch (value.index()) {
    case 0: break;
    // The wakers are copied along, so the original and the copy both hold them.
    case 1: copy.value = Pending{std::get<Pending>(value).wakers}; break;
    case 2: copy.value = std::get<LoadError>(value); break;
    default: {
      std::unique_ptr<ResourceData> data = std::get<Ok>(value).data.get().try_clone_box();
      // A null copy has to leave here, as the wrapper below would panic on it.
      if (!data) return std::nullopt;
      copy.value = Ok{ResourceDataWrapper(std::move(data))};
    }
  }
  return copy;
}

std::string ResourceState::to_string() const {
  switch (value.index()) {
    case 0: return "Unloaded";
    case 1: return "Pending";
    case 2: {
      const LoadError& failed = std::get<LoadError>(value);
      if (failed.path.empty()) return failed.error.to_string() + " (for unknown path)";
      return fmt::format("{} (for {})", failed.error.to_string(), resource_path::quoted(failed.path));
    }
    default: return "Ok";
  }
}

std::string ResourceState::debug(bool alternate) const {
  // Only a failed load gets a detailed form; loaded data prints as plain "Ok", without its
  // content.
  if (const LoadError* failed = as_load_error()) {
    return fmt::format("LoadError {}: {}", failed->error.debug(alternate), resource_path::quoted(failed->path));
  }
  return to_string();
}

std::optional<ReflectBox> Reflector<ResourceState>::try_clone_box(const ResourceState& state) {
  auto copy = state.try_clone();
  if (!copy) return std::nullopt;
  return make_reflect_box(std::move(*copy));
}

// A default header gets a random UUID and starts out failed, not unloaded, so asking for its data
// panics with the path given as "Unknown".
ResourceHeader::ResourceHeader()
    : uuid(Uuid::new_v4()),
      kind(ResourceKind::Embedded),
      state(ResourceState::load_error({}, ::torvu::LoadError("Default resource state of unknown type."))) {}

std::optional<ResourceHeader> ResourceHeader::try_clone() const {
  auto copy = state.try_clone();
  if (!copy) return std::nullopt;
  // The copy keeps the UUID, so two separate headers then carry the same one.
  return ResourceHeader(uuid, kind, std::move(*copy));
}

std::string ResourceHeader::to_string() const {
  std::string text = uuid.to_string();
  text += kind == ResourceKind::Embedded ? ":Embed:" : ":Extern:";
  // A failure is spelled out here instead of through state.to_string(), which would use its "(for
  // ...)" form. An external resource still loading gives its UUID followed by ":Extern:Pending".
  if (const ResourceState::LoadError* failed = state.as_load_error()) {
    text += fmt::format("Error({}, {})", resource_path::quoted(failed->path), failed->error.to_string());
  } else {
    text += state.to_string();
  }
  return text;
}

std::string ResourceHeader::debug(bool alternate) const {
  const std::array<debug_text::Field, 3> fields{{
      {"uuid", uuid.to_string()},
      {"kind", std::string(torvu::to_string(kind))},
      {"state", state.debug(alternate)},
  }};
  return debug_text::struct_text("ResourceHeader", fields, alternate);
}

std::optional<ReflectBox> Reflector<ResourceHeader>::try_clone_box(const ResourceHeader& header) {
  auto copy = header.try_clone();
  if (!copy) return std::nullopt;
  return make_reflect_box(std::move(*copy));
}

}  // namespace torvu
