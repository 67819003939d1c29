#pragma once

// The finish step of the client's map load: the model the begin step requested becomes the
// playable scene in one engine update (the shared loader, then the client's stages in a fixed
// order: collision and glass, lights, spawn points, markers, sound, probes, custom shaders,
// materials and the sun, the camera), and the removal of what a map left in the scene.
#include <expected>
#include <functional>
#include <string_view>

#include <glm/vec3.hpp>

#include "client/map/game/capture_run.hpp"
#include "client/map/game/map_markers.hpp"
#include "client/state/run/scenario_link.hpp"
#include "game/map_error.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Model;
class Scene;
class SceneContainer;
class ResourceManager;
}  // namespace torvu

namespace varlen::client {

struct BotNavigation;
struct ClientConfig;
struct LocalArms;
struct AreaDisplay;
struct MapScene;

// What the load builds into and reads: the map's record, the navigation of the map, the capture,
// the label font, the local player's arms (the weapon's render path told to a scenario), the
// scenario runner, the player and camera, the client scene, and the stages that are other
// subsystems' (the sky labels' texts, the sounds).
struct MapLoadParts {
  MapScene& map;
  AreaDisplay& areas_shown;
  BotNavigation& bot_nav;
  MapLightTools& tools;
  LabelFont& label_font;
  const LocalArms& arms;
  ScenarioLink test_player;
  const game::PlayerState& player;
  torvu::Handle<torvu::Node> camera;
  torvu::Handle<torvu::Scene> scene;
  CaptureIblArming run;
  // Gives the sky labels their texts for the match as it stands.
  std::function<void(torvu::Scene&)> update_sky_labels;
  // The sound stages, which are the audio's: the map's ambience beds from its markers, and the
  // game's sounds with the bomb beep track asked for.
  std::function<MapStage(torvu::Scene&, torvu::ResourceManager&)> load_ambience;
  std::function<MapStage(torvu::ResourceManager&)> preload_sounds;
};

// What a finished load leaves for the first-person models, which their owner takes: the sun's
// colour times its intensity (the map's record keeps its direction and its plain colour).
struct MapLoaded {
  glm::vec3 sun_color{0.0f};
};

// Dresses the loaded `model` (the join's pending load, which the caller takes) into the client
// scene and ends with `map_loaded` and `current_map_path`. A map content fault of any stage
// returns its "FATAL: ..." text after the removal has taken away what this load built; a scene
// handle that does not resolve is a program fault and stops the program.
std::expected<MapLoaded, game::MapError> finish_client_map_load(const MapLoadParts& parts,
                                                                torvu::Resource<torvu::Model> model,
                                                                torvu::SceneContainer& scenes,
                                                                torvu::ResourceManager& resources,
                                                                std::string_view map_path);

// What a map leaves in the client scene, taken away before the next load: the map subtree, the
// collision bodies, outlines, area overlays, spawn markers, sky labels and the map's lights; the
// map's record and its navigation start afresh.
void remove_previous_map(MapScene& map, AreaDisplay& areas_shown, BotNavigation& bot_nav, torvu::Scene& scene);

// A map fault ends the program when the map was asked for on the command line (a scenario,
// --map, --host-map); otherwise the join is dropped and the text shown.
bool map_faults_are_fatal(const ClientConfig& config);

}  // namespace varlen::client
