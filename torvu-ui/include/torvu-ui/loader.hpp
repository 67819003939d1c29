#pragma once

// Loading saved user interfaces ("ui" files) as resources, and the start-up registration of the
// UI's resource types, built-ins and loaders with a resource manager.
#include <expected>
#include <filesystem>
#include <memory>

#include "torvu-core/dyn_type.hpp"
#include "torvu-resource/loader.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

class UserInterface;

class UserInterfaceLoader final : public ResourceLoader {
 public:
  // The manager resolves the resources a scene names; it owns its loaders, so the loader does not
  // keep it alive.
  UserInterfaceLoader(WeakResourceManager resource_manager, std::shared_ptr<WidgetConstructorContainer> constructors,
                      std::shared_ptr<DynTypeConstructorContainer> dyn_type_constructors);

  std::span<const std::string_view> extensions() const override;
  bool is_native_extension(std::string_view extension) const override;
  Uuid data_type_uuid() const override;
  Task<LoadResult> load(std::filesystem::path path, SharedResourceIo io) const override;

 private:
  WeakResourceManager resource_manager_;
  std::shared_ptr<WidgetConstructorContainer> constructors_;
  std::shared_ptr<DynTypeConstructorContainer> dyn_type_constructors_;
};

// Reads a UI scene file, waits for the resources it names, wires its nodes and resolves its
// prefab instances. A scene that would wait for itself (directly or through other UI scenes)
// fails instead of waiting for ever.
Task<std::expected<std::unique_ptr<UserInterface>, VisitError>> load_user_interface_from_file(
    std::filesystem::path path, std::shared_ptr<WidgetConstructorContainer> constructors,
    std::shared_ptr<DynTypeConstructorContainer> dyn_type_constructors, ResourceManager resource_manager,
    SharedResourceIo io);

// The UI's data types (user interfaces, styles, fonts), the built-in styles and fonts, and the
// user interface and font loaders.
void register_ui_resources(const ResourceManager& manager, std::shared_ptr<WidgetConstructorContainer> constructors,
                           std::shared_ptr<DynTypeConstructorContainer> dyn_type_constructors);

}  // namespace torvu
