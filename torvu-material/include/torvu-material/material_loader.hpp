#pragma once

// ".material" files (one object tree, in the text encoding when saved, holding the region
// "Material"), their loader and the deep copy of material resources.
#include <array>
#include <string>
#include <string_view>

#include "torvu-core/visitor/visit_error.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/loader.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu {

class MaterialError {
 public:
  explicit MaterialError(VisitError error) : error_(std::move(error)) {}

  const VisitError& visit_error() const { return error_; }
  // "Failed to visit data source. Reason: {:?}".
  std::string to_string() const;
  // Visit(...).
  std::string debug() const;

 private:
  VisitError error_;
};

// Reads a material through `io`; references to external shaders and textures are resolved by
// `resource_manager`.
Task<std::expected<Material, MaterialError>> material_from_file(std::filesystem::path path, SharedResourceIo io,
                                                                ResourceManager resource_manager);

class MaterialLoader final : public ResourceLoader {
 public:
  static constexpr std::array<std::string_view, 1> kExtensions{"material"};

  explicit MaterialLoader(const ResourceManager& resource_manager) : resource_manager_(resource_manager.downgrade()) {}

  std::span<const std::string_view> extensions() const override { return kExtensions; }
  // Object-tree files, which the resource manager may convert to the binary encoding.
  bool is_native_extension(std::string_view extension) const override;
  Uuid data_type_uuid() const override { return Material::kTypeUuid; }
  // Fails with the `MaterialError` as the load error.
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override;

 private:
  // Weak: the manager holds its loaders.
  WeakResourceManager resource_manager_;
};

// A new material resource that shares nothing mutable with `source`: a loaded source gives an
// embedded copy under a fresh UUID; a failed one a new failed resource; an unloaded one an
// unloaded resource of the same UUID. A pending source gives a pending resource of the same
// UUID that takes its own copy of the material (or the error) when the source's load ends.
Resource<Material> deep_copy(const Resource<Material>& source);

}  // namespace torvu
