#pragma once

// The 35 key bindings in declaration order, written once: the action part of the field name
// (`key_<name>`), the default text, and the settings screen's entry (empty for the overlay
// toggles, which the screen does not offer). The network and area overlays default to F4 and F3,
// in that order; the input overlay to F11, as F9 is the spatial-audio probe's fixed key, which is
// tried before any binding.
#define VARLEN_KEY_BINDINGS(X)                         \
  X(forward, "KeyW", "KeyForward")                     \
  X(backward, "KeyS", "KeyBackward")                   \
  X(left, "KeyA", "KeyLeft")                           \
  X(right, "KeyD", "KeyRight")                         \
  X(jump, "Space", "KeyJump")                          \
  X(crouch, "ControlLeft", "KeyCrouch")                \
  X(walk, "ShiftLeft", "KeyWalk")                      \
  X(reload, "KeyR", "KeyReload")                       \
  X(inspect, "KeyI", "KeyInspect")                     \
  X(buy_menu, "KeyB", "KeyBuyMenu")                    \
  X(chat, "KeyT", "KeyChat")                           \
  X(team_chat, "KeyU", "KeyTeamChat")                  \
  X(scoreboard, "Tab", "KeyScoreboard")                \
  X(primary, "Digit1", "KeyPrimary")                   \
  X(pistol, "Digit2", "KeyPistol")                     \
  X(knife, "Digit3", "KeyKnife")                       \
  X(flashbang, "KeyZ", "KeyFlashbang")                 \
  X(smoke, "KeyX", "KeySmoke")                         \
  X(he, "KeyC", "KeyHe")                               \
  X(molotov, "KeyV", "KeyMolotov")                     \
  X(bomb, "Digit5", "KeyBomb")                         \
  X(quick_switch, "KeyQ", "KeyQuickSwitch")            \
  X(drop, "KeyG", "KeyDrop")                           \
  X(interact, "KeyE", "KeyInteract")                   \
  X(offhand_modifier, "AltLeft", "KeyOffhandModifier") \
  X(ready, "F1", "KeyReady")                           \
  X(team_switch, "F2", "KeyTeamSwitch")                \
  X(net_overlay, "F4", "")                             \
  X(area_overlay, "F3", "")                            \
  X(combat_overlay, "F5", "")                          \
  X(perf_overlay, "F6", "")                            \
  X(player_overlay, "F7", "")                          \
  X(server_overlay, "F8", "")                          \
  X(input_overlay, "F11", "")                          \
  X(ptt, "KeyF", "KeyPtt")
