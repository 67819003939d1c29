#pragma once

// The 3D set behind the main menu: a floor, a backdrop and a side wall, three directional lights
// and a warm point light, and a red soldier holding still in front of the client's camera. Up
// while the main page is shown without a connection, down on any other page or once connected.
namespace torvu {
class SceneContainer;
}

namespace varlen::client {

class Game;

// Builds or tears the set down as the screen and the connection ask; nothing otherwise.
void keep_home_menu_scene(Game& game, torvu::SceneContainer& scenes);

}  // namespace varlen::client
