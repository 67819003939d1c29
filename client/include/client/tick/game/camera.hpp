#pragma once

// Where the camera looks from: the living player's eye between ticks, and the camera node's
// placement in every spectator mode.
#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "client/config/client_config.hpp"
#include "client/state/local/local_controls.hpp"
#include "client/state/local/local_prediction.hpp"
#include "client/state/local/local_view.hpp"
#include "client/state/queues/tick_sound_cues.hpp"
#include "game/player.hpp"
#include "game/protocol/records.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Graph;
class Node;
}  // namespace torvu

namespace varlen::client {

// The scope dropped, with a zoom sound still to come, and the death camera started at the pose
// of the local player's death.
void start_death_camera(LocalView& view, TickSoundCues& sounds, const DeathCameraStart& death);

// The living player's eye for one frame.
struct CameraPose {
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 position{0.0f};
  game::f32 yaw = 0.0f;    // with the mouse motion no tick has taken yet, not wrapped
  game::f32 pitch = 0.0f;  // the same, within −1.5..1.5
};

// What the living camera reads beside the local records: the player's state of the current tick,
// and how the mouse turns the view.
struct CameraReads {
  const game::PlayerState& state;
  // A scripted run turns by a fixed scale instead of the settings' sensitivity.
  bool scripted = false;
  game::f32 mouse_sensitivity = 0.0f;
  bool invert_y = false;
  DebugCamMode debug_cam = DebugCamMode::First;
};

// The eye of the living player at `alpha` of the current tick interval (0 the previous tick, 1
// the current one), turned at once by the mouse motion gathered since the last tick, or the
// debug camera's view of the player. A non-finite view angle stops the program.
CameraPose alive_camera_pose(const LocalPrediction& prediction, const LocalControls& controls, const LocalView& view,
                             const CameraReads& reads, game::f32 alpha);

// A view's orientation, as the server's records carry it: the yaw about the world's vertical
// axis applied after the pitch about the camera's side axis (a positive pitch looks down).
using game::protocol::view_rotation;

// The camera node at `position` and `rotation`, written only when one of them changed. A camera
// handle that names no live node stops the program with the pool's error.
void place_camera(torvu::Graph& graph, torvu::Handle<torvu::Node> camera, glm::vec3 position, glm::quat rotation);

// The first-person camera at `position`: a 75 degree perspective from 2.5 cm to 2 km, manual
// exposure, no grading, with the sound listener riding on it (every positional sound reads the
// listener, which moves with the node).
torvu::Handle<torvu::Node> build_player_camera(torvu::Graph& graph, glm::vec3 position);

}  // namespace varlen::client
