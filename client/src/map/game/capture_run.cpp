#include "client/map/game/capture_run.hpp"

#include <filesystem>
#include <numbers>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "client/map/capture_ibl.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/run/map_light_tools.hpp"
#include "client/state/shown/hud_widget_set.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_widgets.hpp"
#include "game/log.hpp"
#include "game/player.hpp"
#include "map/game/capture_readback.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

using NodeHandle = torvu::Handle<torvu::Node>;
using WidgetHandle = torvu::Handle<torvu::UiNode>;

namespace capture_ibl_game_cpp {

constexpr std::string_view kLoadTarget = "client::game_map_load";
constexpr std::string_view kMiscTarget = "client::game_misc";

void set_scene_visible(torvu::Graph& graph, const std::vector<NodeHandle>& nodes, bool visible) {
  for (NodeHandle h : nodes)
    if (graph.try_get_node(h)) graph[h].base_mut().set_visibility(visible);
}

void set_widgets_visible(torvu::UserInterface& ui, std::span<const WidgetHandle> widgets, bool visible) {
  for (WidgetHandle w : widgets)
    if (!w.is_none()) set_widget_visible(ui, w, visible);
}

// The HUD's top-level widgets and which of them are shown, before the capture hides them.
void remember_hud(CaptureIblState& state, const torvu::UserInterface& ui, const std::vector<WidgetHandle>& hud) {
  state.hud_before = hud;
  state.hud_shown.clear();
  for (WidgetHandle w : hud)
    if (widget_shown(ui, w)) state.hud_shown.push_back(w);
}

// Of the nodes the capture hides that the frame does not show again by itself, those shown now.
std::vector<NodeHandle> shown_nodes(const torvu::Graph& graph, NodeHandle weapon_model,
                                    const std::vector<SkyLabel>& sky_labels) {
  std::vector<NodeHandle> out;
  const auto keep = [&](NodeHandle h) {
    if (graph.try_get_node(h) && graph[h].base().visibility()) out.push_back(h);
  };
  keep(weapon_model);
  for (const SkyLabel& label : sky_labels) keep(label.sprite);
  return out;
}

bool any_face_missing(const std::vector<std::pair<std::string, glm::vec3>>& probes, std::string_view map_dir) {
  for (const auto& [name, position] : probes)
    for (const CaptureFace& face : kCaptureFaces) {
      std::error_code error;
      if (!std::filesystem::exists(capture_face_path(map_dir, name, face.name), error) || error) return true;
    }
  return false;
}

// The debug balls and the map's markers: hidden for every face, shown again at the end.
void set_markers_visible(torvu::Graph& graph, const CaptureIblFrame& frame, bool visible) {
  for (const std::vector<NodeHandle>* list :
       {&std::as_const(frame.tools.debug_ibl_balls), &frame.map.bomb_zone_red_indicators,
        &frame.map.bomb_zone_blue_indicators, &frame.map.spawn_markers})
    set_scene_visible(graph, *list, visible);
}

// The HUD's overlays and lines, hidden for every face; what was shown is remembered once.
void hide_hud(CaptureIblState& state, torvu::UserInterface& ui, const CaptureIblFrame& frame) {
  if (!state.hud_before) remember_hud(state, ui, frame.hud.hud_handles);
  const WidgetHandle overlays[] = {frame.crosshair_root, frame.hud.overlay_bg, frame.hud.buy_menu_panel};
  set_widgets_visible(ui, overlays, false);
  set_widgets_visible(ui, frame.hud.hud_handles, false);
}

// The first-person weapon, the markers and the sky labels, hidden for every face.
void hide_scene_extras(CaptureIblState& state, torvu::Graph& graph, const CaptureIblFrame& frame) {
  if (!state.scene_shown) state.scene_shown = shown_nodes(graph, frame.weapon_model, frame.map.sky_labels);
  set_scene_visible(graph, {frame.weapon_model}, false);
  set_markers_visible(graph, frame, false);
  for (const SkyLabel& label : frame.map.sky_labels) set_scene_visible(graph, {label.sprite}, false);
}

// The player and the camera at the current probe, looking along the current face with a
// quarter-turn field of view.
void aim_at_face(const CaptureIblState& state, torvu::Graph& graph, const CaptureIblFrame& frame) {
  const glm::vec3 position = state.probes.at(state.current_probe).second;
  frame.player.position = game::WorldPos(position);
  frame.player.velocity = game::WorldVec();
  const CaptureFace& face = kCaptureFaces.at(state.current_face);
  if (!graph.try_get_node(frame.camera)) torvu::panic("the client's camera node is gone while capturing light probes");
  torvu::Transform& transform = graph[frame.camera].base_mut().local_transform_mut();
  transform.set_position(position);
  transform.set_rotation(capture_face_rotation(face.yaw, face.pitch));
  if (auto* cam = graph.try_get_as_mut<torvu::Camera>(frame.camera)) {
    if (const torvu::PerspectiveProjection* perspective = cam->projection.get().as_perspective()) {
      torvu::PerspectiveProjection wide = *perspective;
      wide.fov = std::numbers::pi_v<f32> / 2.0f;
      cam->projection.replace_and_mark(torvu::Projection::perspective(wide));
    }
  }
}

// The drawn frame saved as the current face's picture; nothing before the graphics exist.
void write_face(CaptureIblState& state, torvu::PluginContext& context, torvu::Handle<torvu::Scene> scene) {
  const auto& [probe_name, position] = state.probes.at(state.current_probe);
  const std::string path = capture_face_path(state.map_dir, probe_name, kCaptureFaces.at(state.current_face).name);
  if (torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized()) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) torvu::panic(fmt::format("FATAL: --capture-ibl cannot create '{}': {}", folder.string(), error.message()));
    auto picture = capture_readback::read_ldr_frame(*graphics, scene);
    if (!picture) torvu::panic(picture.error());
    if (auto saved = save_face_from_rgba(path, picture->width, picture->height, picture->rgba); !saved)
      torvu::panic(saved.error());
    VLOG_INFO(kMiscTarget, "CAPTURE_IBL: wrote {}", path);
  } else {
    VLOG_DEBUG(kMiscTarget, "CAPTURE_IBL: graphics context not yet initialized, skipping frame");
  }
  state.started = true;
}

// On to the next face, probe or pass (the second pass captures again under the cubes of the
// first); false when the last face of the last pass is written.
bool move_to_next_face(CaptureIblState& state, const MapScene& map, torvu::Scene& scene) {
  if (++state.current_face == kCaptureFaces.size()) {
    state.current_face = 0;
    ++state.current_probe;
  }
  if (state.current_probe < state.probes.size()) {
    state.wait_frames = kCaptureWaitUpdates;
    return true;
  }
  if (state.pass != 0) return false;
  VLOG_INFO(kMiscTarget,
            "CAPTURE_IBL: pass {} complete ({} probes × 6 faces). Reloading cubes from disk for next pass...",
            state.pass, state.probes.size());
  if (map.hdri_probes) HdriProbeSystem::reload_cubemaps(map.hdri_probes->markers, scene.hdri_probes, state.map_dir);
  state.current_probe = 0;
  state.current_face = 0;
  state.wait_frames = kCaptureWaitUpdates;
  state.pass = 1;
  return true;
}

// The pictures stitched when asked, the cubes loaded, everything hidden shown again; the run
// ends here when the command line asked for the capture.
void finish_capture(const CaptureIblState& state, torvu::UserInterface& ui, torvu::Scene& scene,
                    const CaptureIblFrame& frame, CaptureHudAfter& after) {
  VLOG_INFO(kMiscTarget, "CAPTURE_IBL: all {} pass(es) complete ({} probes × 6 faces each). Stitching equirects...",
            kCapturePasses, state.probes.size());
  if (frame.run.capture_ibl_equirect)
    for (const auto& [name, at] : state.probes)
      if (auto stitched = stitch_equirect(state.map_dir, name); !stitched) torvu::panic(stitched.error());
  if (frame.map.hdri_probes)
    HdriProbeSystem::reload_cubemaps(frame.map.hdri_probes->markers, scene.hdri_probes, state.map_dir);
  const WidgetHandle shown[] = {frame.crosshair_root};
  set_widgets_visible(ui, shown, true);
  // The lines the refresh never shows or hides (health, money, scores, ammunition) would stay
  // hidden for the rest of the session: what was shown is shown again. A HUD rebuilt meanwhile
  // is built anew, which is its state as found.
  if (state.hud_before == frame.hud.hud_handles)
    set_widgets_visible(ui, state.hud_shown, true);
  else
    after.rebuild = true;
  set_markers_visible(scene.graph, frame, true);
  if (state.scene_shown) set_scene_visible(scene.graph, *state.scene_shown, true);
  if (frame.run.capture_ibl) {
    VLOG_INFO(kMiscTarget, "CAPTURE_IBL: explicit flag, done, exiting");
    frame.run.end_process(0);
    return;
  }
  VLOG_INFO(kMiscTarget, "CAPTURE_IBL: auto-trigger complete, dropping into gameplay");
}

}  // namespace capture_ibl_game_cpp

using namespace capture_ibl_game_cpp;

MapStage arm_capture_ibl(MapLightTools& tools, const MapScene& map, const CaptureIblArming& run,
                         std::string_view map_path) {
  std::vector<std::pair<std::string, glm::vec3>> probes;
  if (map.hdri_probes)
    for (const hdri_probes::Marker& marker : map.hdri_probes->markers)
      probes.emplace_back(marker.raw_name, probe_capture_position(marker.aabb));
  const std::string map_dir = std::filesystem::path(map_path).parent_path().string();

  bool arm = run.capture_ibl;
  if (!arm && run.host_map && !probes.empty() && any_face_missing(probes, map_dir)) {
    VLOG_WARN(kLoadTarget,
              "CAPTURE_IBL: one or more probe face JPEGs are missing under {}/hdris/ — auto-triggering capture for "
              "this session (host-map mapper workflow).",
              map_dir);
    arm = true;
  }
  if (!arm) return {};
  if (probes.empty()) {
    VLOG_WARN(kLoadTarget, "CAPTURE_IBL: --capture-ibl set but map has no hdri_* markers, exiting");
    run.end_process(0);
    return {};
  }
  const usize count = probes.size();
  CaptureIblState state;
  state.probes = std::move(probes);
  state.map_dir = map_dir;
  tools.capture_ibl_state = std::move(state);
  VLOG_INFO(kLoadTarget, "CAPTURE_IBL: {} probe(s) queued for capture in '{}'", count, map_dir);
  return {};
}

CaptureHudAfter tick_capture_ibl(const CaptureIblFrame& frame, torvu::PluginContext& context) {
  OptionalBox<CaptureIblState>& running = frame.tools.capture_ibl_state;
  if (!running || frame.scene.is_none()) return {};
  if (frame.game_state != GameState::Playing) {
    if (running->started)
      torvu::panic(fmt::format(
          "FATAL: --capture-ibl left the Playing state mid-capture (now {}). Remaining cube faces would capture "
          "whatever replaced the scene and overwrite the good ones — refusing to continue.",
          game_state_name(frame.game_state)));
    return {};
  }
  torvu::UserInterface& ui = ui_container::first_mut(context.user_interfaces).user_interface();
  hide_hud(*running, ui, frame);
  // Changed behind the HUD refresh's back: it queues every value again at its next step.
  CaptureHudAfter after{.resend = true};

  CaptureIblState state = std::move(*running);
  running.reset();

  torvu::Scene* client_scene = context.scenes.try_get(frame.scene);
  if (client_scene == nullptr) torvu::panic("The handle must be valid!");
  torvu::Graph& graph = client_scene->graph;
  hide_scene_extras(state, graph, frame);
  if (state.pass == 0) {
    client_scene->active_hdri_probes = {std::nullopt, std::nullopt};
    client_scene->hdri_probe_blend = 0.0f;
  }
  aim_at_face(state, graph, frame);

  if (state.wait_frames > 0) {
    --state.wait_frames;
    running = std::move(state);
    return after;
  }
  write_face(state, context, frame.scene);
  if (move_to_next_face(state, frame.map, *client_scene)) {
    running = std::move(state);
    return after;
  }
  finish_capture(state, ui, *client_scene, frame, after);
  return after;
}

}  // namespace varlen::client
