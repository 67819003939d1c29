#pragma once

// Resources compiled into the program (standard shaders, default fonts, placeholder textures,
// basic shapes). Each is made once per process, already loaded under a UUID fixed in the
// program, and registered with every manager under a path of its own; a request for that path
// gives the built-in's handle without touching the file system.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "torvu-resource/resource.hpp"
#include "torvu-resource/resource_path.hpp"

namespace torvu {

// The embedded data a built-in was made from. Each field either borrows from the program
// image (the usual case, no copy) or owns its content.
struct DataSource {
  std::variant<std::string_view, std::string> extension;  // "shader" for "standard/standard.shader"
  std::variant<std::span<const u8>, std::vector<u8>> bytes;

  std::string_view extension_text() const;
  std::span<const u8> byte_view() const;
};

struct UntypedBuiltInResource {
  std::filesystem::path id;  // the path under which it is requested
  std::optional<DataSource> data_source;
  UntypedResource resource;
  Uuid resource_uuid;
};

template <class T>
struct BuiltInResource {
  std::filesystem::path id;
  std::optional<DataSource> data_source;  // none for generated built-ins
  Resource<T> resource;

  // Reads the UUID from the header (locked, 10 s).
  UntypedBuiltInResource to_untyped() const {
    return UntypedBuiltInResource{id, data_source, resource.untyped, resource.untyped.resource_uuid()};
  }
};

// Built-ins by path; paths compare component by component.
class BuiltInResourcesContainer {
 public:
  // Stores `resource` under its id; a built-in stored under an equal path is replaced (the
  // stored key stays) and handed back.
  std::optional<UntypedBuiltInResource> add_untyped(UntypedBuiltInResource resource);
  template <class T>
  void add(const BuiltInResource<T>& resource) {
    (void)add_untyped(resource.to_untyped());
  }

  const UntypedBuiltInResource* find(const std::filesystem::path& path) const;
  const UntypedBuiltInResource* find_by_uuid(const Uuid& uuid) const;
  bool is_empty() const { return resources_.empty(); }
  usize len() const { return resources_.size(); }
  const auto& entries() const { return resources_; }

 private:
  std::unordered_map<std::filesystem::path, UntypedBuiltInResource, resource_path::Hasher, resource_path::Equal>
      resources_;
};

}  // namespace torvu
