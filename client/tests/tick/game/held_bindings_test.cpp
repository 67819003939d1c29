// The input capture: key events in their order of handling (probe, scenario, shader reload, map
// vote, console, spectating, chat, buy menu, bindings) and mouse buttons (scoreboard, spectating,
// fire, chords, the sniper zoom).
#include <algorithm>
#include <functional>
#include <map>

#include "client/audio/fake_audio_io.hpp"
#include "client/audio/sound_class.hpp"
#include "client/tick/game/input_events.hpp"
#include "client/voice/voice_capture.hpp"
#include "input_support.hpp"

namespace varlen::client::tick_test {
namespace {

namespace CM = proto::client_messages;
using Button = torvu::MouseButton::Kind;

// One row of the table test. The loop runs setup, then events, then check, all on a game built
// fresh for the row, so no row sees another's Game state.
struct KeyCase {
  std::string_view name;
  // Writes the starting state straight into Game instead of reaching it by key events, so that the
  // events under test are the only input the row handles.
  std::function<void(Game&)> setup;
  std::function<void(Game&)> events;
  // Takes the whole TickGame because many rows also look at its log. The messages are collected
  // before check runs, so keys that a check sends itself are not in that list.
  std::function<void(TickGame&, const std::vector<Sent>&)> check;
  bool in_data = false;  // run in the generated data's folder (the shader files)
};

// Rows that need no preparation name this function: calling an empty std::function throws
// std::bad_function_call, and the loop calls setup without testing it.
void no_setup(Game&) {}

TEST(KeyboardInput, EventSequencesInTheirOrderOfHandling) {
  const KeyCase cases[] = {
      {"F9 toggles the probe, not the input overlay, and the probe takes its digits", no_setup,
       [](Game& g) {
         // Two digits are sent and the later one decides: the mode left at the end is the one
         // Digit2 picks.
         send_keys(g, {down(KeyCode::F9), up(KeyCode::F9), down(KeyCode::Digit3), down(KeyCode::Digit2)});
       },
       [](TickGame& t, const std::vector<Sent>& sent) {
         const Game& g = t.game;
         ASSERT_TRUE(g.showcases.spatial_audio_probe);
         EXPECT_EQ(g.showcases.spatial_audio_probe->mode, ProbeMode::DirectReverb);
         EXPECT_TRUE(g.showcases.spatial_audio_probe->manual);
         EXPECT_EQ(g.debug_overlay.active_overlay, DebugOverlay::None);
         EXPECT_EQ(g.player.weapons.current_slot, game::WeaponSlot::Knife);  // Digit2 stayed the probe's
         EXPECT_TRUE(t.log.contains("SPATIAL_AUDIO manual mode -> DIRECT + REVERB"));
         EXPECT_TRUE(sent.empty());
       }},
      {"F9 again switches the probe off and clears the occlusion bypass",
       [](Game& g) {
         // The probe is put there directly, so the single F9 press below is the one that switches
         // it off.
         g.showcases.spatial_audio_probe.emplace();
         // The bypass lives in a process-wide global and not in Game. Building a new game does not
         // clear it, which is why the loop resets these globals around the rows.
         audio_mix_globals().occlusion_bypass = true;
       },
       [](Game& g) {
         // Digit0 comes after the probe is gone, so the check also covers that a digit then leaves
         // the bypass off.
         send_keys(g, {down(KeyCode::F9), down(KeyCode::Digit0)});
       },
       [](TickGame& t, const std::vector<Sent>&) {
         EXPECT_FALSE(t.game.showcases.spatial_audio_probe);
         EXPECT_FALSE(audio_mix_globals().occlusion_bypass);
         EXPECT_TRUE(t.log.contains("SPATIAL_AUDIO probe OFF"));
       }},
      {"F11 toggles the Input overlay", no_setup, [](Game& g) { send_keys(g, {down(KeyCode::F11)}); },
       [](TickGame& t, const std::vector<Sent>&) {
         EXPECT_EQ(t.game.debug_overlay.active_overlay, DebugOverlay::Input);
         EXPECT_TRUE(t.game.debug_overlay.overlay_dirty);
         EXPECT_TRUE(t.log.contains("Overlay: Input"));
       }},
      {"a scenario drops every event but the probe's",
       [](Game& g) { g.config.test_scenario = "shoot_target"; },
       [](Game& g) {
         // One key for each side of the scenario check: W belongs to the bindings and Backquote to
         // the console, both handled after it and dropped, while F9 is handled before it and still
         // works.
         send_keys(g, {down(KeyCode::KeyW), down(KeyCode::Backquote), down(KeyCode::F9)});
       },
       [](TickGame& t, const std::vector<Sent>&) {
         EXPECT_FALSE(t.game.controls.input.forward);
         EXPECT_FALSE(t.game.console.console_open);
         EXPECT_TRUE(t.game.showcases.spatial_audio_probe);
       }},
      {"F10 does nothing unless hosting", no_setup, [](Game& g) { send_keys(g, {down(KeyCode::F10)}); },
       [](TickGame& t, const std::vector<Sent>&) { EXPECT_FALSE(t.log.contains("SHADER_RELOAD")); }},
      {"F10 reloads the shaders when hosting", [](Game& g) { g.config.host_map = "data/maps/yard/map.glb"; },
       [](Game& g) { send_keys(g, {down(KeyCode::F10)}); },
       [](TickGame& t, const std::vector<Sent>&) {
         // The text is matched only up to "in ", so what the log line says after that does not
         // matter to the test.
         EXPECT_TRUE(t.log.contains("SHADER_RELOAD: 0 custom + 0 map_default in "));
       },
       true},
      {"digits vote with the console open; a map past the list is no vote",
       [](Game& g) {
         g.notices.map_vote_active = true;
         // The second name ends in a newline on purpose: the log check below expects it written as
         // a backslash and an n, which keeps the entry on one line.
         g.notices.map_vote_maps = {"yard", "dock\n"};
         g.console.console_open = true;
       },
       [](Game& g) {
         // Digit n votes for index n - 1. Digit2 adds index 1, Digit1 adds index 0, the second
         // Digit2 takes index 1 back, and Digit9 would be index 8 in a list of two, so it sends
         // nothing. That leaves the set {0} and three messages.
         send_keys(g, {down(KeyCode::Digit2), up(KeyCode::Digit2), down(KeyCode::Digit1),
                       down(KeyCode::Digit2), down(KeyCode::Digit9)});
       },
       [](TickGame& t, const std::vector<Sent>& sent) {
         EXPECT_EQ(t.game.roster.my_map_vote, (std::unordered_set<u8>{0}));
         // The console was open all along, so an empty line shows that the vote took the digits
         // before the console could.
         EXPECT_EQ(t.game.console.console_input, "");
         EXPECT_EQ(sent,
                   (std::vector<Sent>{unreliable(CM::MapVote{1, true}), unreliable(CM::MapVote{0, true}),
                                      unreliable(CM::MapVote{1, false})}));
         EXPECT_TRUE(t.log.contains("Cast map vote for index 1 (dock\\n)"));
         EXPECT_TRUE(t.log.contains("Withdrew map vote for index 1"));
       }},
      {"an observer's digits do not vote",
       [](Game& g) {
         g.notices.map_vote_active = true;
         g.notices.map_vote_maps = {"yard"};
         // The vote is active and Digit1 names a map in the list, so being an observer is all that
         // stops this vote.
         g.spectating.observer = true;
       },
       [](Game& g) { send_keys(g, {down(KeyCode::Digit1)}); },
       [](TickGame& t, const std::vector<Sent>& sent) {
         EXPECT_TRUE(t.game.roster.my_map_vote.empty());
         EXPECT_TRUE(sent.empty());
       }},
      {"Backquote while chatting opens the console over the chat line, clearing held input",
       [](Game& g) {
         g.controls.chat_input_active = true;
         g.controls.chat_input_buffer = "hi";
         g.controls.input.forward = true;
         g.controls.input_press_latch.jump = true;
       },
       [](Game& g) {
         // Both text fields are open once Backquote is handled. The x must land in the console
         // alone, since the console comes before chat in the order, and the chat line keeps "hi"
         // for when the console closes.
         send_keys(g, {down(KeyCode::Backquote), down(KeyCode::KeyX, U'x'), up(KeyCode::KeyX)});
       },
       [](TickGame& t, const std::vector<Sent>&) {
         const Game& g = t.game;
         EXPECT_TRUE(g.console.console_open);
         EXPECT_EQ(g.console.console_input, "x");
         EXPECT_TRUE(g.controls.chat_input_active);
         EXPECT_EQ(g.controls.chat_input_buffer, "hi");
         // No release for forward is ever sent here, so only the opening of the console can have
         // cleared it. Without that the player would walk on while typing. The latch is cleared
         // too, or the earlier jump would still reach a later tick.
         EXPECT_EQ(g.controls.input, game::PlayerInput{});
         EXPECT_EQ(g.controls.input_press_latch, PlayerInputPressLatch{});
         ASSERT_EQ(g.console.console_log.size(), 1u);
         EXPECT_EQ(g.console.console_log[0],
                   "dev console — `help`, or `list grenade` to see grenade knobs. Backtick closes.");
       }},
      {"the console keeps at most 200 characters, never a typed backquote, and Escape closes it",
       [](Game& g) { g.console.console_open = true; },
       [](Game& g) {
         // The limit counts characters and not bytes: é takes two bytes in UTF-8, so the 200 kept
         // fill 400 bytes. Backspace removes one whole é and leaves 199, the backquote typed on
         // another key is dropped, and the a makes 200 again.
         type_text(g, KeyCode::KeyE, U'é', 250);
         send_keys(g, {down(KeyCode::Backspace), down(KeyCode::KeyQ, U'`'), down(KeyCode::KeyA, U'a')});
       },
       [](TickGame& t, const std::vector<Sent>&) {
         std::string expected;
         for (int i = 0; i < 199; ++i) expected += "é";
         EXPECT_EQ(t.game.console.console_input, expected + "a");
         // Escape is sent from the check because the events' result, the full line, has to be read
         // before closing empties it.
         send_keys(t.game, {down(KeyCode::Escape)});
         EXPECT_FALSE(t.game.console.console_open);
         EXPECT_EQ(t.game.console.console_input, "");
       }},
      {"the chat line keeps about 100 bytes and Enter sends it reliably", no_setup,
       [](Game& g) {
         // U opens the line whose message carries true as its second field; the line opened with T
         // sends false, as a later row shows.
         send_keys(g, {down(KeyCode::KeyU), up(KeyCode::KeyU)});
         // Of the 150 letters typed 100 stay. Backspace then leaves 99, which is the length of the
         // message expected below.
         type_text(g, KeyCode::KeyB, U'b', 150);
         send_keys(g, {down(KeyCode::Backspace), down(KeyCode::Enter)});
       },
       [](TickGame& t, const std::vector<Sent>& sent) {
         EXPECT_FALSE(t.game.controls.chat_input_active);
         EXPECT_EQ(sent, (std::vector<Sent>{reliable(CM::Chat{std::string(99, 'b'), true})}));
       }},
      {"a release while chatting still lets the held key go",
       [](Game& g) { g.controls.input.forward = true; },
       [](Game& g) {
         // The press of W is text for the line, but its release still goes on to the bindings.
         // Otherwise forward, held since before the line opened, would stay on for as long as the
         // player types.
         send_keys(g, {down(KeyCode::KeyT), down(KeyCode::KeyW, U'w'), up(KeyCode::KeyW), up(KeyCode::KeyT)});
       },
       [](TickGame& t, const std::vector<Sent>&) {
         EXPECT_EQ(t.game.controls.chat_input_buffer, "w");
         EXPECT_FALSE(t.game.controls.input.forward);
       }},
      // Their releases set off the drop, the pickup and the dual reload; the presses went to the line.
      {"the drop, use and reload keys typed into the chat line drop, pick up and reload nothing",
       [](Game& g) {
         // Gives each of the three keys something to act on: a pistol to drop, a target to pick
         // up, and a pistol short of ammo beside a held off-hand one for the dual reload. Without
         // these the checks would pass even if the releases did act.
         g.player = PlayerController::local(800);
         g.player.weapons.pistol->ammo = 3;
         g.player.weapons.offhand = game::Weapon::full(WeaponType::Pistol);
         g.player.weapons.offhand_held = true;
         g.ground.pickup_target = 7;
       },
       [](Game& g) {
         send_keys(g, {down(KeyCode::KeyT), up(KeyCode::KeyT), down(KeyCode::KeyG, U'g'), up(KeyCode::KeyG),
                       down(KeyCode::KeyE, U'e'), up(KeyCode::KeyE), down(KeyCode::KeyR, U'r'),
                       up(KeyCode::KeyR)});
       },
       [](TickGame& t, const std::vector<Sent>& sent) {
         const Game& g = t.game;
         EXPECT_EQ(g.controls.chat_input_buffer, "ger");
         EXPECT_TRUE(sent.empty());
         ASSERT_TRUE(g.player.weapons.pistol);
         EXPECT_TRUE(g.player.weapons.offhand);
         EXPECT_EQ(g.player.weapons.current_slot, game::WeaponSlot::Pistol);
         EXPECT_FALSE(g.player.weapons.pistol->is_reloading);
         EXPECT_FALSE(g.controls.input.drop_key);
         EXPECT_FALSE(g.controls.input.use_key);
       }},
      {"a drop key held when the chat line opens is let go there without dropping",
       [](Game& g) { g.player = PlayerController::local(800); },
       [](Game& g) {
         // The reverse of the row above: here the press came before the line and did set drop_key.
         // Its release while typing must clear that flag, yet send no drop.
         send_keys(g, {down(KeyCode::KeyG), down(KeyCode::KeyT), up(KeyCode::KeyG)});
       },
       [](TickGame& t, const std::vector<Sent>& sent) {
         EXPECT_TRUE(t.game.controls.chat_input_active);
         EXPECT_FALSE(t.game.controls.input.drop_key);
         EXPECT_TRUE(sent.empty());
       }},
      // Death does not close a line being typed: its keys (the camera's W, space and digits too)
      // still belong to it, and Enter or Escape still end it.
      {"a line opened before dying takes the spectator camera's keys and Enter sends it", no_setup,
       [](Game& g) {
         send_keys(g, {down(KeyCode::KeyT), up(KeyCode::KeyT)});
         // The mode changes only after the line is open, because T opens no chat for a spectator.
         // This is the order of events when a player dies while typing.
         g.spectating.spectator_mode = SpectatorMode::FollowPlayer;
         send_keys(g, {down(KeyCode::KeyW, U'w'), up(KeyCode::KeyW), down(KeyCode::KeyA, U'a'),
                       down(KeyCode::Space, U' '), up(KeyCode::Space), down(KeyCode::Digit2, U'2'),
                       down(KeyCode::Enter)});
       },
       [](TickGame& t, const std::vector<Sent>& sent) {
         EXPECT_FALSE(t.game.controls.chat_input_active);
         EXPECT_EQ(sent, (std::vector<Sent>{reliable(CM::Chat{"wa 2", false})}));
         // Space would have switched the camera to FreeRoam had it reached the spectator keys, so
         // an unchanged mode shows that the line kept it.
         EXPECT_EQ(t.game.spectating.spectator_mode, SpectatorMode::FollowPlayer);
         EXPECT_FALSE(t.game.controls.input.forward);
         EXPECT_FALSE(t.game.controls.input.left);
       }},
      {"Escape closes a line left open in the death camera", no_setup,
       [](Game& g) {
         send_keys(g, {down(KeyCode::KeyU), up(KeyCode::KeyU)});
         g.spectating.spectator_mode = SpectatorMode::DeathCam;
         // The d puts text in the line first, so the empty buffer and the lack of a message show
         // that Escape throws the text away and does not send it.
         send_keys(g, {down(KeyCode::KeyD, U'd'), down(KeyCode::Escape)});
       },
       [](TickGame& t, const std::vector<Sent>& sent) {
         EXPECT_FALSE(t.game.controls.chat_input_active);
         EXPECT_EQ(t.game.controls.chat_input_buffer, "");
         EXPECT_TRUE(sent.empty());
       }},
      {"a buy menu left open at death: its digits buy nothing, Escape and B close it",
       [](Game& g) {
         g.controls.buy_menu_open = true;
         g.spectating.spectator_mode = SpectatorMode::DeathCam;
       },
       [](Game& g) {
         send_keys(g, {down(KeyCode::Digit4), down(KeyCode::Escape)});
         // Checked here and not in the row's check, since the menu is opened again on the next
         // line for the second way of closing it, and the check sees only the final state.
         EXPECT_FALSE(g.controls.buy_menu_open);
         g.controls.buy_menu_open = true;
         g.spectating.spectator_mode = SpectatorMode::FollowPlayer;
         send_keys(g, {down(KeyCode::KeyB), up(KeyCode::KeyB)});
       },
       [](TickGame& t, const std::vector<Sent>& sent) {
         EXPECT_FALSE(t.game.controls.buy_menu_open);
         EXPECT_EQ(t.game.spectating.spectator_mode, SpectatorMode::FollowPlayer);
         EXPECT_TRUE(sent.empty());
       }},
      {"spectating, the physical Tab shows the scoreboard whatever its binding; no chat",
       [](Game& g) {
         g.spectating.spectator_mode = SpectatorMode::FollowPlayer;
         g.settings.key_scoreboard = "KeyP";
       },
       [](Game& g) {
         // KeyP, the rebound scoreboard key, is pressed last and not released. When the check lets
         // go of Tab, tab_held turns false although P is still down, so the binding has no say
         // while spectating.
         send_keys(g, {down(KeyCode::Tab), down(KeyCode::KeyT), down(KeyCode::KeyP)});
       },
       [](TickGame& t, const std::vector<Sent>&) {
         EXPECT_TRUE(t.game.controls.tab_held);
         EXPECT_FALSE(t.game.controls.chat_input_active);
         send_keys(t.game, {up(KeyCode::Tab)});
         EXPECT_FALSE(t.game.controls.tab_held);
       }},
      {"spectating, jump toggles the free camera, whose held keys move it",
       [](Game& g) { g.spectating.spectator_mode = SpectatorMode::FollowPlayer; },
       [](Game& g) {
         // The order matters: W moves the camera only once Space has switched it to FreeRoam. The
         // Space press is used up by the switch, so input.jump stays false.
         send_keys(g, {down(KeyCode::Space), up(KeyCode::Space), down(KeyCode::KeyW)});
       },
       [](TickGame& t, const std::vector<Sent>&) {
         EXPECT_EQ(t.game.spectating.spectator_mode, SpectatorMode::FreeRoam);
         EXPECT_TRUE(t.game.controls.input.forward);
         EXPECT_FALSE(t.game.controls.input.jump);
         send_keys(t.game, {up(KeyCode::KeyW)});
         EXPECT_FALSE(t.game.controls.input.forward);
       }},
      {"in the death camera only Tab acts",
       [](Game& g) { g.spectating.spectator_mode = SpectatorMode::DeathCam; },
       [](Game& g) {
         // The same keys as in the free camera row plus Tab. In the death camera Space does not
         // leave the mode and W sets no movement.
         send_keys(g, {down(KeyCode::KeyW), down(KeyCode::Tab), down(KeyCode::Space)});
       },
       [](TickGame& t, const std::vector<Sent>&) {
         EXPECT_FALSE(t.game.controls.input.forward);
         EXPECT_TRUE(t.game.controls.tab_held);
         EXPECT_EQ(t.game.spectating.spectator_mode, SpectatorMode::DeathCam);
       }},
      {"an observer's reload hands the camera to the director and back",
       [](Game& g) {
         g.spectating.spectator_mode = SpectatorMode::FollowPlayer;
         g.spectating.observer = true;
       },
       [](Game& g) {
         // The director starts on, so the first press logs MANUAL and the second AUTO. Turning it
         // on again also sets the dwell timer to 8 seconds, and with nobody to follow the camera
         // goes to FreeRoam.
         send_keys(g, {down(KeyCode::KeyR), up(KeyCode::KeyR), down(KeyCode::KeyR)});
       },
       [](TickGame& t, const std::vector<Sent>& sent) {
         EXPECT_TRUE(t.game.spectating.director_auto);
         EXPECT_FLOAT_EQ(t.game.spectating.director_dwell_timer, 8.0f);
         EXPECT_EQ(t.game.spectating.spectator_mode, SpectatorMode::FreeRoam);  // nobody to follow
         EXPECT_TRUE(t.log.contains("Camera director: MANUAL"));
         EXPECT_TRUE(t.log.contains("Camera director: AUTO"));
         EXPECT_TRUE(sent.empty());
       }},
      {"a key bound to a held binding and an action does only the held one",
       [](Game& g) {
         g.player = PlayerController::local(800);
         // A magazine that is not full gives the reload something to do, so the is_reloading check
         // below can tell whether the action ran as well.
         g.player.weapons.pistol->ammo = 3;
         g.settings.key_reload = "KeyW";
       },
       [](Game& g) { send_keys(g, {down(KeyCode::KeyW)}); },
       [](TickGame& t, const std::vector<Sent>& sent) {
         EXPECT_TRUE(t.game.controls.input.forward);
         EXPECT_TRUE(t.game.controls.input_press_latch.forward);
         EXPECT_EQ(t.game.controls.socd_fb_last, HeldBind::Forward);
         EXPECT_FALSE(t.game.player.weapons.pistol->is_reloading);
         EXPECT_TRUE(sent.empty());
       }},
      {"two actions on one key: the first in the order wins",
       [](Game& g) {
         g.settings.key_chat = "KeyB";
         g.match.game_phase = GamePhase::Warmup;
       },
       [](Game& g) { send_keys(g, {down(KeyCode::KeyB)}); },
       [](TickGame& t, const std::vector<Sent>&) {
         // Opening the buy menu is tried before chat, so it takes the shared key and the chat
         // binding does not see the press.
         EXPECT_TRUE(t.game.controls.buy_menu_open);
         EXPECT_FALSE(t.game.controls.chat_input_active);
       }},
      {"the last of left and right pressed is remembered; a tap stays latched", no_setup,
       [](Game& g) {
         // A is held throughout, while D and Space are tapped. The held state ends with left
         // alone, but the latch keeps all three presses until a tick reads them, and the last of
         // the left and right pair stays Right even after D is released.
         send_keys(g, {down(KeyCode::KeyA), down(KeyCode::KeyD), up(KeyCode::KeyD), down(KeyCode::Space),
                       up(KeyCode::Space)});
       },
       [](TickGame& t, const std::vector<Sent>&) {
         const Game& g = t.game;
         EXPECT_TRUE(g.controls.input.left);
         EXPECT_FALSE(g.controls.input.right);
         EXPECT_FALSE(g.controls.input.jump);
         EXPECT_EQ(g.controls.socd_lr_last, HeldBind::Right);
         PlayerInputPressLatch latch;
         latch.left = latch.right = latch.jump = true;
         EXPECT_EQ(g.controls.input_press_latch, latch);
       }},
      {"buy digits are blocked while Tab is held; Shift refunds; Digit0 is item 10; B closes",
       [](Game& g) {
         g.controls.buy_menu_open = true;
         g.local_inventory.my_refundable_slots = {4};
       },
       [](Game& g) {
         // Digit3 with Tab down buys nothing; after Tab is released the same key buys item 3. With
         // Shift held Digit4 refunds slot 4, which setup listed as refundable, and Digit0 after
         // the release buys item 10. That gives three messages in this order.
         send_keys(g, {down(KeyCode::Tab), down(KeyCode::Digit3), up(KeyCode::Tab), down(KeyCode::Digit3),
                       down(KeyCode::ShiftLeft), down(KeyCode::Digit4), up(KeyCode::ShiftLeft),
                       down(KeyCode::Digit0), down(KeyCode::KeyB)});
       },
       [](TickGame& t, const std::vector<Sent>& sent) {
         EXPECT_FALSE(t.game.controls.buy_menu_open);
         EXPECT_EQ(sent, (std::vector<Sent>{reliable(CM::BuyWeapon{3, false}), unreliable(CM::RefundWeapon{4}),
                                            reliable(CM::BuyWeapon{10, false})}));
       }},
      {"team switch: Spectator to Red, Red to Blue, Blue to Red",
       [](Game& g) { g.roster.local_team = game::Team::Spectator; },
       [](Game& g) {
         // Each press works from the team the one before it left in roster.local_team. That field
         // therefore changes at the press itself, with no server answer in this row: Spectator,
         // Red, Blue, Red.
         for (int i = 0; i < 3; ++i) send_keys(g, {down(KeyCode::F2), up(KeyCode::F2)});
       },
       [](TickGame& t, const std::vector<Sent>& sent) {
         EXPECT_EQ(t.game.roster.local_team, game::Team::Red);
         EXPECT_EQ(sent, (std::vector<Sent>{unreliable(CM::ChangeTeam{game::Team::Red}),
                                            unreliable(CM::ChangeTeam{game::Team::Blue}),
                                            unreliable(CM::ChangeTeam{game::Team::Red})}));
       }},
      {"ready during warm-up, short-match consent with Shift",
       [](Game& g) { g.match.game_phase = GamePhase::Warmup; },
       [](Game& g) {
         // The second F1 comes with Shift down, so it gives the short-match consent and does not
         // take the ready state back. The right Shift counts as well as the left, and its release
         // clears shift_held.
         send_keys(
             g, {down(KeyCode::F1), down(KeyCode::ShiftRight), down(KeyCode::F1), up(KeyCode::ShiftRight)});
       },
       [](TickGame& t, const std::vector<Sent>& sent) {
         EXPECT_TRUE(t.game.roster.is_ready);
         EXPECT_TRUE(t.game.roster.is_short_consent);
         EXPECT_FALSE(t.game.controls.shift_held);
         EXPECT_EQ(sent, (std::vector<Sent>{reliable(CM::SetReady{true}),
                                            reliable(CM::SetShortStartConsent{true})}));
       }},
      {"slot keys switch, wait for a cook, and load the off hand with its modifier",
       [](Game& g) {
         g.player = PlayerController::local(800);
         g.player.weapons.primary = game::Weapon::full(WeaponType::Rifle);
       },
       [](Game& g) {
         send_keys(g, {down(KeyCode::Digit1)});
         // While a grenade is cooking the slot key is ignored. Had Digit3 switched to the knife
         // here, the rifle would be the previous weapon and the quick switch at the end would
         // return to it and not to the pistol.
         g.held_grenades.cooking_grenade = CookingGrenade{};
         send_keys(g, {down(KeyCode::Digit3)});
         g.held_grenades.cooking_grenade.reset();
         // With the modifier down the digits load the off hand and leave the current slot alone:
         // Digit3 sends the knife and Digit5 sends nothing. Alt must be up again before Q for a
         // plain quick switch.
         send_keys(g, {down(KeyCode::AltLeft), down(KeyCode::Digit3), down(KeyCode::Digit5),
                       up(KeyCode::AltLeft), down(KeyCode::KeyQ)});
       },
       [](TickGame& t, const std::vector<Sent>& sent) {
         // Quick switch went back to the pistol the rifle replaced.
         EXPECT_EQ(t.game.player.weapons.current_slot, game::WeaponSlot::Pistol);
         EXPECT_FALSE(t.game.controls.offhand_modifier_held);
         EXPECT_EQ(sent,
                   (std::vector<Sent>{reliable(CM::LoadOffhand{game::weapon_index(WeaponType::Knife)})}));
       }},
      {"inspect, the area overlay and a pickup on releasing use", [](Game& g) { g.ground.pickup_target = 7; },
       [](Game& g) {
         // The pickup goes out on the release of E, not on its press, because a mouse button
         // clicked while E is held makes a chord of it instead.
         send_keys(g, {down(KeyCode::KeyI), down(KeyCode::F3), down(KeyCode::KeyE), up(KeyCode::KeyE)});
       },
       [](TickGame& t, const std::vector<Sent>& sent) {
         EXPECT_TRUE(t.game.arms.viewmodel.inspect_active);
         EXPECT_TRUE(t.game.area_display.area_overlay_visible);
         EXPECT_TRUE(t.log.contains("Area overlay: ON (0 zones)"));
         EXPECT_EQ(sent, (std::vector<Sent>{reliable(CM::PickupWeapon{7, 0})}));
       }},
  };
  for (const KeyCase& c : cases) {
    // Puts the row's name in each failure message. A failed ASSERT inside a check leaves only that
    // lambda, so the remaining rows still run.
    SCOPED_TRACE(c.name);
    reset_audio_mix_globals();
    TickGame t;
    // Must come before setup and events, since the shader reload in that row looks for its files
    // while it handles the key.
    if (c.in_data) t.enter_data();
    c.setup(t.game);
    c.events(t.game);
    c.check(t, received(t));
  }
  // Leaves the process-wide audio globals at their defaults for the tests that run after this one.
  reset_audio_mix_globals();
}

TEST(KeyboardInput, PushToTalkStartsTheCaptureAndPausesIt) {
  TickGame t(false);
  Game& g = t.game;
  auto no_microphone = std::make_shared<FakeAudioIo>();
  // Makes the fake device fail when its input configuration is asked for. Push-to-talk still
  // records the key as held, but no capture is created and the reason goes to the log.
  no_microphone->input_config_error = "no device";
  g.voice.voice_audio_io = no_microphone;
  send_keys(g, {down(KeyCode::KeyF)});
  EXPECT_TRUE(g.controls.ptt_held);
  EXPECT_FALSE(g.voice.voice_capture);
  EXPECT_TRUE(t.log.contains("voice capture failed: config query: no device"));
  send_keys(g, {up(KeyCode::KeyF)});

  // A capture that is there transmits while the key is held and drops its queue on release.
  auto channel = std::make_shared<VoiceFrameChannel>();
  g.voice.voice_capture.emplace(VoiceCapture(channel, "mic"));
  send_keys(g, {down(KeyCode::KeyF)});
  EXPECT_TRUE(g.voice.voice_capture->transmitting());
  EXPECT_TRUE(g.voice.voice_capture->playing());
  EXPECT_TRUE(g.voice.voice_encoder);
  // Leaves one frame waiting in the channel. The send has to succeed, or the empty channel
  // expected after the release would prove nothing. A frame left there would be old speech waiting
  // at the next press.
  ASSERT_TRUE(channel->try_send(VoiceFrameSamples(960, 0)));
  send_keys(g, {up(KeyCode::KeyF)});
  EXPECT_FALSE(g.controls.ptt_held);
  EXPECT_FALSE(g.voice.voice_capture->transmitting());
  EXPECT_FALSE(g.voice.voice_capture->playing());
  EXPECT_FALSE(channel->try_recv());
}

// ---- Mouse buttons ----

TEST(MouseInput, ChordsFireAndTheSniperZoom) {
  TickGame t;
  Game& g = t.game;
  g.player = PlayerController::local(800);
  // A target is needed for the chord to send anything: use with the right button then asks for
  // item 9 with hand 2, where a plain release of use sends 0.
  g.ground.pickup_target = 9;

  // A chord click does not fire; use released afterwards picks up nothing more.
  send_keys(g, {down(KeyCode::KeyE)});
  mouse(g, Button::Right, true);
  EXPECT_FALSE(g.controls.input.secondary_fire);
  mouse(g, Button::Right, false);
  send_keys(g, {up(KeyCode::KeyE)});
  // Exactly one message, read after E is released, so the release added no second pickup. Reading
  // also empties the list, and the later checks count only what came since.
  EXPECT_EQ(received(t), (std::vector<Sent>{reliable(CM::PickupWeapon{9, 2})}));

  mouse(g, Button::Left, true);
  EXPECT_TRUE(g.controls.input.fire);
  mouse(g, Button::Left, false);
  EXPECT_FALSE(g.controls.input.fire);

  // The right button with a sniper rifle in hand zooms once per press.
  g.player.weapons.primary = game::Weapon::full(WeaponType::Sniper);
  // Owning the sniper rifle is not enough, since the zoom looks at the weapon in hand.
  g.player.weapons.switch_to_slot(game::WeaponSlot::Primary);
  mouse(g, Button::Right, true);
  EXPECT_TRUE(g.controls.input.secondary_fire);
  EXPECT_TRUE(g.local_view.is_zoomed);
  EXPECT_TRUE(g.tick_sounds.pending_zoom_sound);
  mouse(g, Button::Right, false);
  // Read after the button's release: one sound for the press and none for letting go.
  EXPECT_EQ(received(t), (std::vector<Sent>{unreliable(CM::PlayerSound{proto::PlayerSoundType::Zoom})}));
  EXPECT_TRUE(t.log.contains("Sniper zoom: ON"));

  // With a drawn off-hand weapon the right button only sets secondary fire.
  g.player.weapons.offhand = game::Weapon::full(WeaponType::Pistol);
  g.player.weapons.offhand_held = true;
  mouse(g, Button::Right, true);
  EXPECT_TRUE(g.controls.input.secondary_fire);
  // The zoom from the earlier press is still on. If this press had toggled it too, it would now be
  // off.
  EXPECT_TRUE(g.local_view.is_zoomed);
  EXPECT_TRUE(received(t).empty());

  // A button bound to a held binding acts through the bindings after fire.
  g.settings.key_jump = "MouseMiddle";
  mouse(g, Button::Middle, true);
  EXPECT_TRUE(g.controls.input.jump);
}

TEST(MouseInput, SpectatorsCycleAndTestRunsDropEvents) {
  TickGame t(false);
  Game& g = t.game;
  g.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  g.spectating.observer = true;
  // A spectator's click changes the followed player and does not fire. It also takes the camera
  // from the director, which was on until then.
  mouse(g, Button::Left, true);
  EXPECT_FALSE(g.spectating.director_auto);
  EXPECT_FALSE(g.controls.input.fire);

  g.spectating.spectator_mode = SpectatorMode::FreeRoam;
  // Both buttons count as held from before. Their releases must still clear the flags while
  // spectating, or the player would come back firing with no button down.
  g.controls.input.fire = g.controls.input.secondary_fire = true;
  mouse(g, Button::Left, true);
  mouse(g, Button::Left, false);
  mouse(g, Button::Right, false);
  EXPECT_FALSE(g.controls.input.fire);
  EXPECT_FALSE(g.controls.input.secondary_fire);

  // Back in play, so only the scenario can be what drops this press.
  g.spectating.spectator_mode = SpectatorMode::None;
  g.config.test_scenario = "shoot_target";
  mouse(g, Button::Left, true);
  EXPECT_FALSE(g.controls.input.fire);
}

TEST(MouseInput, ScoreboardBoxesAndTheVoiceDrag) {
  const PlayerId other{4};
  const std::string client = "00000000000000000000000000000004";
  struct Case {
    std::string_view name;
    std::pair<f32, f32> cursor;
    bool hits;
  };
  // The mute box of player 4 spans x 100..120, y 50..60: left and top edges in, right and bottom out.
  const Case cases[] = {
      {"left top corner", {100.0f, 50.0f}, true}, {"inside", {119.9f, 59.9f}, true},
      {"right edge", {120.0f, 55.0f}, false},     {"bottom edge", {110.0f, 60.0f}, false},
      {"left of it", {99.99f, 55.0f}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TickGame t(false);
    Game& g = t.game;
    g.controls.tab_held = true;
    // The box names a player id, while the mute is stored in the settings under the client id, so
    // the click needs this mapping to find whom to mute.
    g.roster.peer_client_ids[other] = client;
    g.hud.scoreboard_mute_hits = {{other, 100.0f, 50.0f, 20.0f, 10.0f}};
    g.controls.cursor_screen_pos = c.cursor;
    mouse(g, Button::Left, true);
    EXPECT_EQ(g.settings.voice_playback_factor(client) == 0.0f, c.hits);
    // A click that misses the boxes falls through to fire, even with the scoreboard showing.
    EXPECT_EQ(g.controls.input.fire, !c.hits);
  }

  TickGame t;
  Game& g = t.game;
  g.controls.tab_held = true;
  g.roster.peer_client_ids[other] = client;
  g.settings.set_player_voice_volume(client, 1.5f);
  // The second field picks the reason: 1 is the cheat box over x 0..10 and 0 the toxic one over x
  // 10..20. Both end at y 10, clear of the row box, which starts at y 20.
  g.hud.scoreboard_report_hits = {{other, 1, 0.0f, 0.0f, 10.0f, 10.0f}, {other, 0, 10.0f, 0.0f, 10.0f, 10.0f}};
  g.hud.scoreboard_row_hits = {{other, 0.0f, 20.0f, 300.0f, 20.0f}};

  // A drag that moved saves and leaves the mute alone; a click on the row toggles it.
  g.controls.cursor_screen_pos = {50.0f, 30.0f};
  mouse(g, Button::Left, true);
  ASSERT_TRUE(g.volume_drag.voice_drag);
  EXPECT_EQ(g.volume_drag.voice_drag->player_id, other);
  EXPECT_FLOAT_EQ(g.volume_drag.voice_drag->initial_y, 30.0f);
  EXPECT_FLOAT_EQ(g.volume_drag.voice_drag->initial_volume, g.settings.player_voice_volume(client));
  // Set by hand, as no cursor movement is sent here. The release reads this flag to tell a drag
  // from a click.
  g.volume_drag.voice_drag->moved = true;
  // Any earlier file has to go first, so that finding one after the release shows that this drag
  // saved it.
  std::filesystem::remove(t.folder.path() / "settings.json");
  mouse(g, Button::Left, false);
  EXPECT_FALSE(g.volume_drag.voice_drag);
  EXPECT_NE(g.settings.voice_playback_factor(client), 0.0f);
  // Saved through the settings file's writer: the owner alone may read it. An earlier scenario
  // run in this process may have turned writes off for good.
  if (settings_writes_enabled()) {
    const auto saved = std::filesystem::status(t.folder.path() / "settings.json");
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(saved.permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  // This time nothing moved between press and release, so the release counts as a click and mutes
  // the player.
  mouse(g, Button::Left, true);
  mouse(g, Button::Left, false);
  EXPECT_EQ(g.settings.voice_playback_factor(client), 0.0f);
  EXPECT_FALSE(g.controls.input.fire);

  // The report boxes: the cheat box reports cheating, the other toxic behaviour.
  g.controls.cursor_screen_pos = {5.0f, 5.0f};
  mouse(g, Button::Left, true);
  g.controls.cursor_screen_pos = {15.0f, 5.0f};
  mouse(g, Button::Left, true);
  const std::vector<Sent> sent = received(t);
  // The indexing below needs both entries. The count also shows that the drag and the mute sent
  // nothing to the server.
  ASSERT_EQ(sent.size(), 2u);
  const auto* cheat = std::get_if<CM::ReportPlayer>(&sent[0].message.value);
  const auto* toxic = std::get_if<CM::ReportPlayer>(&sent[1].message.value);
  ASSERT_TRUE(cheat && toxic);
  EXPECT_EQ(cheat->reason, proto::ReportReason::Cheating);
  EXPECT_EQ(toxic->reason, proto::ReportReason::Toxic);

  // The kick box marks the player for kicking; a second click takes the mark back.
  g.hud.scoreboard_kick_hits = {{other, 20.0f, 0.0f, 10.0f, 10.0f}};
  g.controls.cursor_screen_pos = {25.0f, 5.0f};
  // Each press counts as a click by itself, with no release needed between them: the first sends
  // true and the second false.
  mouse(g, Button::Left, true);
  mouse(g, Button::Left, true);
  EXPECT_EQ(received(t),
            (std::vector<Sent>{reliable(CM::KickVote{other, true}), reliable(CM::KickVote{other, false})}));
  EXPECT_FALSE(g.controls.input.fire);
}

// A click whose press and release come in one frame (a touchpad's tap, a slow frame) still reaches
// the server as fire for one tick, as a tap of a movement key does; a held button fires on.
TEST(MouseInput, AClickPressedAndReleasedBetweenTwoTicksFiresForOneTick) {
  TickGame t;
  Game& g = t.game;
  g.player = PlayerController::local(800);
  // Each tick's fire as the server reads it (a batch repeats the last ticks' frames).
  const auto fire_by_tick = [&t] {
    std::map<u64, bool> fire;
    for (const auto& batch : t.batches())
      for (const auto& frame : batch.frames) fire[frame.client_tick.value] = frame.fire;
    return fire;
  };
  // Lets two ticks go by before the click, and the call below discards their frames.
  t.ticks(2);
  (void)fire_by_tick();
  // Both events arrive before the next tick, so by then the held flag is already false and only
  // the remembered press can carry the shot. One tick must read it and clear it: exactly one of
  // the ticks fires, and the newest does not.
  mouse(g, Button::Left, true);
  mouse(g, Button::Left, false);
  t.ticks(3);
  std::map<u64, bool> fired = fire_by_tick();
  ASSERT_GE(fired.size(), 3u);
  EXPECT_EQ(std::ranges::count_if(fired, [](const auto& tick) { return tick.second; }), 1) << "one tick of fire";
  EXPECT_FALSE(fired.rbegin()->second);

  mouse(g, Button::Left, true);
  t.ticks(3);
  fired = fire_by_tick();
  ASSERT_FALSE(fired.empty());
  EXPECT_TRUE(fired.rbegin()->second) << "held, it fires on";
  mouse(g, Button::Left, false);
}

// A drag on a scoreboard row ends with its button even when the scoreboard went first (the key
// let go before the button), and when the menu took the keyboard and with it the button's
// release: the cursor's later moves leave that player's volume alone.
TEST(MouseInput, TheVoiceDragEndsThoughTheScoreboardClosedBeforeItsButtonWasLetGo) {
  const PlayerId other{4};
  const std::string client = "00000000000000000000000000000004";
  // The two ways a drag can lose its normal ending: the scoreboard closes first and the button
  // follows, or the button's release does not arrive at all.
  enum class Ends { ButtonAfterTheKey, MenuTookTheKeyboard };
  for (const Ends ends : {Ends::ButtonAfterTheKey, Ends::MenuTookTheKeyboard}) {
    SCOPED_TRACE(ends == Ends::ButtonAfterTheKey ? "button let go after the key" : "the menu took the keyboard");
    TickGame t(false);
    Game& g = t.game;
    g.roster.peer_client_ids[other] = client;
    g.hud.scoreboard_row_hits = {{other, 0.0f, 20.0f, 300.0f, 20.0f}};
    g.controls.tab_held = true;
    g.controls.cursor_screen_pos = {50.0f, 30.0f};
    mouse(g, Button::Left, true);
    ASSERT_TRUE(g.volume_drag.voice_drag);
    // The press was at y 30 and the cursor goes to y 0. Screen y grows downwards, so this is
    // upward movement and raises the volume.
    drag_voice_volume(g.volume_drag, g.settings, g.roster, 0.0f);
    const f32 dragged = g.settings.player_voice_volume(client);
    EXPECT_FLOAT_EQ(dragged, 1.3f) << "30 pixels up";
    if (ends == Ends::ButtonAfterTheKey) {
      send_keys(g, {up(KeyCode::Tab)});
      ASSERT_FALSE(g.controls.tab_held);
      mouse(g, Button::Left, false);
    } else {
      // No release of the button is sent on this path, so this call alone has to end the drag.
      g.let_go_of_held_keys();
    }
    EXPECT_FALSE(g.volume_drag.voice_drag);
    // A drag still alive would take this as 170 pixels below the starting point and lower the
    // volume, so an unchanged value shows that it has ended.
    drag_voice_volume(g.volume_drag, g.settings, g.roster, 200.0f);
    EXPECT_FLOAT_EQ(g.settings.player_voice_volume(client), dragged);
    EXPECT_FALSE(g.controls.input.fire) << "the row's button is not a shot";
  }
}

}  // namespace
}  // namespace varlen::client::tick_test
