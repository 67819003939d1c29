#pragma once

// The HUD's refresh of one frame update over the records it reads and the few of other groups it
// keeps: the areas in their order. What the caller owns comes in as callbacks: what runs before
// the scoreboard's area (the recap's countdown, the pointer the scoreboard frees), the teammates
// speaking and whether the server counts as official (both asked only while the scoreboard shows).
#include <functional>
#include <string>
#include <vector>

#include "game/player_id.hpp"
#include "game/scalars.hpp"

namespace torvu {
class Graph;
}

namespace varlen::client {

struct AreaDisplay;
struct BombBars;
struct BombTracking;
struct ChatState;
struct ClientConfig;
struct ConnectionState;
struct ConsoleState;
struct CrosshairView;
struct EffectsState;
struct GameSettings;
struct GroundWeapons;
struct HudWidgetSet;
struct LocalArms;
struct LocalControls;
struct LocalInventory;
struct LocalSenses;
struct LocalView;
struct MapScene;
struct MatchNotices;
struct MatchStatus;
struct PeerRoster;
struct PlayerController;
struct PlayerTallies;
struct RemotePlayers;
struct ScenarioHarness;
struct ScreenFlashes;
struct ShowcaseState;
struct Spectating;
class UserInterfaceHost;

// The records the HUD reads and leaves alone, as their owners hold them.
struct HudSources {
  const BombTracking& bomb;
  const LocalArms& arms;
  const LocalInventory& local_inventory;
  const PlayerTallies& tallies;
  const MatchStatus& match;
  const LocalSenses& local_senses;
  const ConsoleState& console;
  const LocalControls& controls;
  const PlayerController& player;
  const ConnectionState& connection;
  const RemotePlayers& remote;
  const PeerRoster& roster;
  const Spectating& spectating;
  const LocalView& local_view;
  const CrosshairView& crosshair_view;
  const MapScene& map_scene;
  const AreaDisplay& areas_shown;
  const GroundWeapons& ground;
  const EffectsState& effects;
  const ShowcaseState& showcases;
  const ScenarioHarness& harness;
  const ClientConfig& config;
  const GameSettings& settings;
};

// One refresh of the HUD in `host`'s interface. `console_suggestions` are the completions of the
// console's input line (none while the panel is not built); `scene` is the scene's graph, whose
// weapon model the zoom hides (none without a scene); `before_scoreboard` runs just before the
// scoreboard's area.
void refresh_hud(HudWidgetSet& hud, ChatState& chat, MatchNotices& notices, BombBars& bars, ScreenFlashes& flashes,
                 const HudSources& in, std::vector<std::string> console_suggestions,
                 const std::function<std::vector<game::PlayerId>()>& team_speakers,
                 const std::function<bool()>& counts_as_official,
                 const std::function<void()>& before_scoreboard, torvu::Graph* scene, UserInterfaceHost& host,
                 game::f32 dt);

}  // namespace varlen::client
