#include "torvu-resource/built_in_resource.hpp"

namespace torvu {

std::string_view DataSource::extension_text() const {
  return std::visit([](const auto& e) { return std::string_view(e); }, extension);
}

std::span<const u8> DataSource::byte_view() const {
  return std::visit([](const auto& b) { return std::span<const u8>(b); }, bytes);
}

std::optional<UntypedBuiltInResource> BuiltInResourcesContainer::add_untyped(UntypedBuiltInResource resource) {
  if (auto it = resources_.find(resource.id); it != resources_.end()) {
    return std::exchange(it->second, std::move(resource));
  }
  std::filesystem::path key = resource.id;
  resources_.emplace(std::move(key), std::move(resource));
  return std::nullopt;
}

const UntypedBuiltInResource* BuiltInResourcesContainer::find(const std::filesystem::path& path) const {
  const auto it = resources_.find(path);
  return it == resources_.end() ? nullptr : &it->second;
}

const UntypedBuiltInResource* BuiltInResourcesContainer::find_by_uuid(const Uuid& uuid) const {
  for (const auto& [path, resource] : resources_) {
    if (resource.resource_uuid == uuid) return &resource;
  }
  return nullptr;
}

}  // namespace torvu
