#pragma once

// The light-probe capture that --capture-ibl asks for, armed once the map is loaded, and its
// step: one cube face of one probe per update, then the second pass and the stitching.
#include <functional>

#include "client/map/game/map_stage.hpp"
#include "client/state/game_state.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
struct PluginContext;
class UiNode;
}  // namespace torvu

namespace varlen::game {
struct PlayerState;
}

namespace varlen::client {

struct HudWidgetSet;

// What arming reads beside the map: whether the run asked for the capture or hosts a map, and how
// the process ends (the app's end, or the one a test injects).
struct CaptureIblArming {
  bool capture_ibl = false;
  bool host_map = false;
  bool capture_ibl_equirect = false;
  const std::function<void(int status)>& end_process;
};

MapStage arm_capture_ibl(MapLightTools& tools, const MapScene& map, const CaptureIblArming& run,
                         std::string_view map_path);

// What a capture step moves: the camera and the player onto the probe, the HUD, crosshair and
// first-person weapon hidden while it runs and shown again after.
struct CaptureIblFrame {
  MapLightTools& tools;
  const MapScene& map;
  const HudWidgetSet& hud;
  torvu::Handle<torvu::UiNode> crosshair_root;
  torvu::Handle<torvu::Node> weapon_model;
  game::PlayerState& player;
  torvu::Handle<torvu::Node> camera;
  torvu::Handle<torvu::Scene> scene;
  GameState game_state;
  CaptureIblArming run;
};

// What a step changed behind the HUD refresh's back, for the HUD's owner to act on: the widgets'
// values are to be queued again, and the HUD, rebuilt while the capture hid it, built anew.
struct CaptureHudAfter {
  bool resend = false;
  bool rebuild = false;
};

CaptureHudAfter tick_capture_ibl(const CaptureIblFrame& frame, torvu::PluginContext& context);

}  // namespace varlen::client
