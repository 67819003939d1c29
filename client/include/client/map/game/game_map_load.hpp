#pragma once

// The finish step of the client's map load: the model the begin step requested becomes the
// playable scene in one engine update (the shared loader, then the client's stages in a fixed
// order: collision and glass, lights, spawn points, markers, sound, probes, custom shaders,
// materials and the sun, the camera), and the removal of what a map left in the scene.
#include <expected>
#include <string_view>

#include "game/map_error.hpp"

namespace torvu {
class Scene;
class SceneContainer;
class ResourceManager;
}  // namespace torvu

namespace varlen::client {

class Game;
struct ClientConfig;

// Dresses the map of `pending_map_load` (taken, left empty) into the client scene and ends with
// `map_loaded` and `current_map_path`. A map content fault of any stage returns its "FATAL: ..."
// text after the removal has taken away what this load built; no pending model and a scene
// handle that does not resolve are program faults and stop the program.
std::expected<void, game::MapError> finish_map_load_for_client(Game& game, torvu::SceneContainer& scenes,
                                                               torvu::ResourceManager& resources,
                                                               std::string_view map_path);

// What a map leaves in the client scene, taken away before the next load: the map subtree, the
// collision bodies, outlines, spawn markers, sky labels and the map's lights; the per-map lists
// and collider handles emptied.
void remove_previous_map(Game& game, torvu::Scene& scene);

// A map fault ends the program when the map was asked for on the command line (a scenario,
// --map, --host-map); otherwise the join is dropped and the text shown.
bool map_faults_are_fatal(const ClientConfig& config);

}  // namespace varlen::client
