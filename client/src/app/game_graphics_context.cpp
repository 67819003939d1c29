#include <algorithm>

#include <glm/vec2.hpp>

#include "client/app/game_struct.hpp"
#include "client/config/settings.hpp"
#include "client/scenario/test_input.hpp"
#include "client/ui/ui_host.hpp"
#include "game/log.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"

namespace varlen::client {

torvu::QualitySettings client_quality_settings(bool fxaa) {
  torvu::QualitySettings q;
  q.point_shadows_enabled = true;
  q.point_shadow_map_size = 2048;
  q.point_shadow_precision = 1;
  q.point_soft_shadows = true;
  q.point_shadows_distance = 20.0f;
  q.point_shadows_fade_range = 1.0f;
  q.spot_shadows_enabled = true;
  q.spot_shadow_map_size = 2048;
  q.spot_shadow_precision = 1;
  q.spot_soft_shadows = true;
  q.spot_shadows_distance = 20.0f;
  q.spot_shadows_fade_range = 1.0f;
  q.cascade_shadows.enabled = true;
  q.cascade_shadows.size = 2048;
  q.cascade_shadows.precision = 1;
  q.cascade_shadows.soft_shadows = true;
  q.ambient_occlusion_enabled = false;
  q.ambient_occlusion_radius = 0.5f;
  q.light_scatter_enabled = false;
  q.fxaa_enabled = fxaa;
  q.parallax_mapping_enabled = false;
  q.occlusion_culling_enabled = false;
  q.light_occlusion_culling_enabled = false;
  return q;
}

torvu::QualitySettings hosted_bot_quality_settings() {
  torvu::QualitySettings q = client_quality_settings(false);
  q.point_shadows_enabled = q.spot_shadows_enabled = q.cascade_shadows.enabled = false;
  // The least maps the renderer takes: at 2048 they hold some 160 MB, in main memory on a
  // software renderer.
  q.point_shadow_map_size = q.spot_shadow_map_size = q.cascade_shadows.size = 16;
  return q;
}

bool scenario_takes_pictures(const ClientConfig& config, const TestInputPlayer& runner) {
  if (config.screenshot_interval > 0.0f || config.debug_ibl || !runner.pose_capture_expected.empty()) return true;
  if (!runner.scenario) return false;
  return std::ranges::any_of(runner.scenario->frames,
                             [](const test_input::InputFrame& f) { return f.screenshot.has_value(); });
}

torvu::QualitySettings unpictured_scenario_quality_settings(bool fxaa) {
  torvu::QualitySettings q = hosted_bot_quality_settings();
  q.fxaa_enabled = fxaa;
  return q;
}

torvu::GameResult Game::on_graphics_context_initialized(torvu::PluginContext& context) {
  VLOG_INFO("client", "Graphics context initialized");
  if (torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized()) {
    // Nobody watches a host's bot: the entry gives it no scene renderer; given one, its frames
    // hold its interface only, on the least shadow maps. What it sees of the world comes from
    // the scene graph, not from pixels.
    const bool bot = is_hosted_bot();
    // Three soft 2048² shadow sets cost a software renderer most of a frame; under load a
    // scenario client then runs too few updates a second and its simulated time falls behind.
    const bool unpictured = !bot && harness.test_player && !scenario_takes_pictures(config, *harness.test_player);
    torvu::Renderer* renderer = graphics->renderer->scene_renderer.get();
    if (renderer) {
      // A failed shadow-map rebuild leaves the old maps; the run goes on without a word.
      (void)renderer->set_quality_settings(bot          ? hosted_bot_quality_settings()
                                           : unpictured ? unpictured_scenario_quality_settings(settings.fxaa)
                                                        : client_quality_settings(settings.fxaa));
      renderer->set_scenes_drawn(!bot);
    }
    if (!renderer) {
      // A window without a scene renderer is only cleared: nothing draws the interface, so it
      // builds no draw list.
      VLOG_INFO("client", "{}: none, the window is only cleared", bot ? "Renderer for a host's bot" : "Renderer");
    } else if (bot) {
      VLOG_INFO("client", "Renderer for a host's bot: the interface only, no scenes or shadows");
    } else if (unpictured) {
      VLOG_INFO("client", "Renderer for a scenario that keeps no pictures: no shadows, FXAA {}",
                settings.fxaa ? "on" : "off");
    } else {
      VLOG_INFO("client",
                "Renderer: SSAO off, light scatter off, point/spot shadows ON, CSM ON, HDR on, FXAA {}",
                settings.fxaa ? "on" : "off");
    }
    const glm::uvec2 size = graphics->window->inner_size();
    auto host = std::make_unique<UserInterfaceHost>(glm::vec2(size));
    host->set_drawn(renderer != nullptr);
    context.user_interfaces.spawn(std::move(host));
    VLOG_INFO("client", "Created UserInterface with size {}x{}", size.x, size.y);
  }
  initialized = true;
  return {};
}

}  // namespace varlen::client
