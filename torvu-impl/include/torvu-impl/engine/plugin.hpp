#pragma once

// How the engine knows the game: a plugin is called at fixed points of the engine's life, each
// time with a short-lived view of the engine (PluginContext). Every operation returns a result;
// a failure is queued with the operation's name and reported later, never stopping the loop.
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "torvu-core/reflect/reflect.hpp"
#include "torvu-core/reflect/type_id.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-impl/scene/game_error.hpp"

namespace torvu {

struct PluginContext;
struct Event;
class UiAppMessage;
class UiHost;
class SerializationContext;
class DynTypeConstructorContainer;
class ResourceManager;

// What a (re)loaded plugin registers its types with.
struct PluginRegistrationContext {
  const std::shared_ptr<SerializationContext>& serialization_context;
  const std::shared_ptr<DynTypeConstructorContainer>& dyn_type_constructors;
  const ResourceManager& resource_manager;
};

class Plugin {
 public:
  virtual ~Plugin() = default;

  // ---- Identity, state and reflection (PluginOf supplies the first three) -----------------------
  virtual TypeId type_id() const = 0;
  // The name of the code unit that defines the plugin's type: what decides which nodes, scripts
  // and constructors belong to it on a hot reload.
  virtual std::string_view assembly_name() const = 0;
  virtual ReflectRef reflect() const = 0;
  // Saves and restores the plugin's state across a reload.
  virtual VisitResult visit(std::string_view name, Visitor& visitor);
  virtual std::string debug() const;

  // ---- Operations, in the order the engine's life calls them --------------------------------------
  // ("register" is a keyword of the language.)
  virtual GameResult on_register(PluginRegistrationContext& context);
  virtual GameResult init(const std::optional<std::string>& scene_path, PluginContext& context);
  virtual GameResult on_loaded(PluginContext& context);
  virtual GameResult on_deinit(PluginContext& context);
  virtual GameResult update(PluginContext& context);
  virtual GameResult post_update(PluginContext& context);
  virtual GameResult on_os_event(const Event& event, PluginContext& context);
  virtual GameResult on_graphics_context_initialized(PluginContext& context);
  virtual GameResult before_rendering(PluginContext& context);
  virtual GameResult on_graphics_context_destroyed(PluginContext& context);
  virtual GameResult on_ui_message(PluginContext& context, const UiAppMessage& message,
                                   Handle<std::unique_ptr<UiHost>> ui);
  // True when the plugin dealt with the error; false lets the engine log it.
  virtual bool on_game_error(PluginContext& context, const GameError& error);
};

// Identity and reflection from the derived type's reflection table.
template <class Derived>
class PluginOf : public Plugin {
 public:
  TypeId type_id() const override { return TypeId::of<Derived>(); }
  std::string_view assembly_name() const override { return Reflector<Derived>::assembly_name_text; }
  ReflectRef reflect() const override { return ReflectRef::of(static_cast<const Derived&>(*this)); }
};

// A plugin whose code can be replaced while the engine runs.
class ReloadablePlugin {
 public:
  using ReloadCallback = FunctionRef<std::expected<void, std::string>(Plugin& new_plugin)>;

  virtual ~ReloadablePlugin() = default;
  virtual bool reload_pending() const = 0;
  virtual const Plugin& loaded_plugin() const = 0;
  virtual Plugin& loaded_plugin_mut() = 0;
  virtual bool is_loaded() const = 0;
  virtual void prepare_reload() = 0;
  // Replaces the code and hands the new plugin object to `callback`.
  virtual std::expected<void, std::string> reload(ReloadCallback callback) = 0;
};

class PluginContainer {
 public:
  static PluginContainer make_static(std::unique_ptr<Plugin> plugin) { return PluginContainer(std::move(plugin)); }
  static PluginContainer make_reloadable(std::unique_ptr<ReloadablePlugin> plugin) {
    return PluginContainer(std::move(plugin));
  }

  bool is_static() const { return value_.index() == 0; }
  ReloadablePlugin* as_reloadable() {
    auto* reloadable = std::get_if<1>(&value_);
    return reloadable ? reloadable->get() : nullptr;
  }
  // The current plugin object.
  Plugin& get() { return value_.index() == 0 ? *std::get<0>(value_) : std::get<1>(value_)->loaded_plugin_mut(); }
  const Plugin& get() const {
    return value_.index() == 0 ? *std::get<0>(value_) : std::get<1>(value_)->loaded_plugin();
  }

 private:
  explicit PluginContainer(std::unique_ptr<Plugin> plugin) : value_(std::in_place_index<0>, std::move(plugin)) {}
  explicit PluginContainer(std::unique_ptr<ReloadablePlugin> plugin)
      : value_(std::in_place_index<1>, std::move(plugin)) {}
  std::variant<std::unique_ptr<Plugin>, std::unique_ptr<ReloadablePlugin>> value_;
};

using PluginList = std::vector<PluginContainer>;

}  // namespace torvu
