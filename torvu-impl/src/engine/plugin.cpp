/*
 * Gives plugin hooks a default that does nothing and returns an empty result, so a plugin
 * overrides just the hooks it needs, and implements the exit request of the loop controller.
 */
#include "torvu-impl/engine/plugin.hpp"

#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/window/window.hpp"

namespace torvu {

// Nothing is visited by default, so a plugin with state to save has to override this.
VisitResult Plugin::visit(std::string_view, Visitor&) { return {}; }
std::string Plugin::debug() const { return std::string(reflect().type_name()); }

GameResult Plugin::on_register(PluginRegistrationContext&) { return {}; }
GameResult Plugin::init(const std::optional<std::string>&, PluginContext&) { return {}; }
GameResult Plugin::on_loaded(PluginContext&) { return {}; }
GameResult Plugin::on_deinit(PluginContext&) { return {}; }
GameResult Plugin::update(PluginContext&) { return {}; }
GameResult Plugin::post_update(PluginContext&) { return {}; }
GameResult Plugin::on_os_event(const Event&, PluginContext&) { return {}; }
GameResult Plugin::on_graphics_context_initialized(PluginContext&) { return {}; }
GameResult Plugin::before_rendering(PluginContext&) { return {}; }
GameResult Plugin::on_graphics_context_destroyed(PluginContext&) { return {}; }
GameResult Plugin::on_ui_message(PluginContext&, const UiAppMessage&, Handle<std::unique_ptr<UiHost>>) {
  return {};
}
bool Plugin::on_game_error(PluginContext&, const GameError&) { return false; }

// The controller may hold a running flag or an event loop; the accessor that does not apply
// returns null and is skipped. Code after the call still runs.
void LoopController::exit() const {
  if (bool* flag = as_running_flag()) *flag = false;
  if (ActiveEventLoop* loop = as_event_loop()) loop->exit();
}

}  // namespace torvu
