/*
 * Checks the text names that stand for keys, mouse buttons and wheel steps, and the table of
 * actions those names are bound to. Converters turn an input into text, or into none when it has
 * no name, and `rebind` writes that text into the settings member the field points to. Matching
 * compares plain text, so the exact spelling of a name matters and the long list pins it. That
 * list and the expected defaults are compared by position, which makes their order count too.
 */
#include "client/config/key_bindings.hpp"

#include <gtest/gtest.h>

#include "client/config/settings.hpp"
#include "game/log.hpp"

namespace varlen::client {
namespace key_bindings_test {

namespace log = game::log;

// The key names settings files hold, in the order of the window system's key codes.
constexpr std::string_view kKeyNames[] = {
    "Backquote",
    "Backslash",
    "BracketLeft",
    "BracketRight",
    "Comma",
    "Digit0",
    "Digit1",
    "Digit2",
    "Digit3",
    "Digit4",
    "Digit5",
    "Digit6",
    "Digit7",
    "Digit8",
    "Digit9",
    "Equal",
    "IntlBackslash",
    "IntlRo",
    "IntlYen",
    "KeyA",
    "KeyB",
    "KeyC",
    "KeyD",
    "KeyE",
    "KeyF",
    "KeyG",
    "KeyH",
    "KeyI",
    "KeyJ",
    "KeyK",
    "KeyL",
    "KeyM",
    "KeyN",
    "KeyO",
    "KeyP",
    "KeyQ",
    "KeyR",
    "KeyS",
    "KeyT",
    "KeyU",
    "KeyV",
    "KeyW",
    "KeyX",
    "KeyY",
    "KeyZ",
    "Minus",
    "Period",
    "Quote",
    "Semicolon",
    "Slash",
    "AltLeft",
    "AltRight",
    "Backspace",
    "CapsLock",
    "ContextMenu",
    "ControlLeft",
    "ControlRight",
    "Enter",
    "SuperLeft",
    "SuperRight",
    "ShiftLeft",
    "ShiftRight",
    "Space",
    "Tab",
    "Convert",
    "KanaMode",
    "Lang1",
    "Lang2",
    "Lang3",
    "Lang4",
    "Lang5",
    "NonConvert",
    "Delete",
    "End",
    "Help",
    "Home",
    "Insert",
    "PageDown",
    "PageUp",
    "ArrowDown",
    "ArrowLeft",
    "ArrowRight",
    "ArrowUp",
    "NumLock",
    "Numpad0",
    "Numpad1",
    "Numpad2",
    "Numpad3",
    "Numpad4",
    "Numpad5",
    "Numpad6",
    "Numpad7",
    "Numpad8",
    "Numpad9",
    "NumpadAdd",
    "NumpadBackspace",
    "NumpadClear",
    "NumpadClearEntry",
    "NumpadComma",
    "NumpadDecimal",
    "NumpadDivide",
    "NumpadEnter",
    "NumpadEqual",
    "NumpadHash",
    "NumpadMemoryAdd",
    "NumpadMemoryClear",
    "NumpadMemoryRecall",
    "NumpadMemoryStore",
    "NumpadMemorySubtract",
    "NumpadMultiply",
    "NumpadParenLeft",
    "NumpadParenRight",
    "NumpadStar",
    "NumpadSubtract",
    "Escape",
    "Fn",
    "FnLock",
    "PrintScreen",
    "ScrollLock",
    "Pause",
    "BrowserBack",
    "BrowserFavorites",
    "BrowserForward",
    "BrowserHome",
    "BrowserRefresh",
    "BrowserSearch",
    "BrowserStop",
    "Eject",
    "LaunchApp1",
    "LaunchApp2",
    "LaunchMail",
    "MediaPlayPause",
    "MediaSelect",
    "MediaStop",
    "MediaTrackNext",
    "MediaTrackPrevious",
    "Power",
    "Sleep",
    "AudioVolumeDown",
    "AudioVolumeMute",
    "AudioVolumeUp",
    "WakeUp",
    "Meta",
    "Hyper",
    "Turbo",
    "Abort",
    "Resume",
    "Suspend",
    "Again",
    "Copy",
    "Cut",
    "Find",
    "Open",
    "Paste",
    "Props",
    "Select",
    "Undo",
    "Hiragana",
    "Katakana",
    "F1",
    "F2",
    "F3",
    "F4",
    "F5",
    "F6",
    "F7",
    "F8",
    "F9",
    "F10",
    "F11",
    "F12",
    "F13",
    "F14",
    "F15",
    "F16",
    "F17",
    "F18",
    "F19",
    "F20",
    "F21",
    "F22",
    "F23",
    "F24",
    "F25",
    "F26",
    "F27",
    "F28",
    "F29",
    "F30",
    "F31",
    "F32",
    "F33",
    "F34",
    "F35",
};

TEST(KeyBindings, KeyNamesAreTheEngines) {
  static_assert(std::size(kKeyNames) == 194);
  // This stops the test before the loop, because a table longer than the engine's list would turn
  // indices into key codes that do not exist.
  ASSERT_EQ(torvu::kKeyCodeCount, std::size(kKeyNames));
  for (usize i = 0; i < std::size(kKeyNames); ++i) {
    // The index is the key code: "KeyA" is entry 19, so code 19 has to give "KeyA". A name
    // inserted in the middle shifts each one after it and fails from that point on.
    const auto key = torvu::PhysicalKey::named(static_cast<torvu::KeyCode>(i));
    EXPECT_EQ(key_text(key), kKeyNames[i]) << i;
  }
  // A key known only by its native code has no name and gives none, whatever the kind. `rebind`
  // takes none as no input yet, so pressing such a key while rebinding leaves it waiting.
  EXPECT_EQ(key_text(torvu::PhysicalKey::native(torvu::PhysicalKey::Kind::Unidentified, 0x1234)),
            std::nullopt);
  EXPECT_EQ(key_text(torvu::PhysicalKey::native(torvu::PhysicalKey::Kind::Xkb, 66)), std::nullopt);
}

TEST(KeyBindings, MouseButtonsAndWheelSteps) {
  using K = torvu::MouseButton::Kind;
  // Only the Other kind puts its number into the text: Back with 4 is plain "MouseBack", while
  // Other with 8 is "MouseButton8". The cases run from 0 to 65535, the largest 16-bit number,
  // which is written out in full.
  struct Case {
    torvu::MouseButton button;
    std::string_view text;
  };
  for (const Case& c : {Case{{K::Left, 0}, "MouseLeft"}, Case{{K::Right, 0}, "MouseRight"},
                        Case{{K::Middle, 0}, "MouseMiddle"}, Case{{K::Back, 4}, "MouseBack"},
                        Case{{K::Forward, 5}, "MouseForward"}, Case{{K::Other, 8}, "MouseButton8"},
                        Case{{K::Other, 0}, "MouseButton0"}, Case{{K::Other, 65535}, "MouseButton65535"}})
    EXPECT_EQ(convert_mouse_button_to_string(c.button), c.text);
  // The sign alone decides, so half a step down is a whole "MouseWheelDown", and zero movement is
  // no input at all.
  EXPECT_EQ(wheel_step_text(1.0f), "MouseWheelUp");
  EXPECT_EQ(wheel_step_text(-0.5f), "MouseWheelDown");
  EXPECT_EQ(wheel_step_text(0.0f), std::nullopt);
}

TEST(KeyBindings, DefaultsAndTheFieldsTheScreenOffers) {
  // A default is held both in the field's own text and in the member of a fresh `GameSettings`.
  // Both are compared with this list, so changing one without the other fails. The order here must
  // follow the field table.
  const std::pair<std::string_view, std::string_view> expected[] = {
      {"key_forward", "KeyW"},
      {"key_backward", "KeyS"},
      {"key_left", "KeyA"},
      {"key_right", "KeyD"},
      {"key_jump", "Space"},
      {"key_crouch", "ControlLeft"},
      {"key_walk", "ShiftLeft"},
      {"key_reload", "KeyR"},
      {"key_inspect", "KeyI"},
      {"key_buy_menu", "KeyB"},
      {"key_chat", "KeyT"},
      {"key_team_chat", "KeyU"},
      {"key_scoreboard", "Tab"},
      {"key_primary", "Digit1"},
      {"key_pistol", "Digit2"},
      {"key_knife", "Digit3"},
      {"key_flashbang", "KeyZ"},
      {"key_smoke", "KeyX"},
      {"key_he", "KeyC"},
      {"key_molotov", "KeyV"},
      {"key_bomb", "Digit5"},
      {"key_quick_switch", "KeyQ"},
      {"key_drop", "KeyG"},
      {"key_interact", "KeyE"},
      {"key_offhand_modifier", "AltLeft"},
      {"key_ready", "F1"},
      {"key_team_switch", "F2"},
      {"key_net_overlay", "F4"},
      {"key_area_overlay", "F3"},
      {"key_combat_overlay", "F5"},
      {"key_perf_overlay", "F6"},
      {"key_player_overlay", "F7"},
      {"key_server_overlay", "F8"},
      {"key_input_overlay", "F11"},
      {"key_ptt", "KeyF"},
  };
  const auto fields = key_binding_fields();
  // The loop runs over the fields and indexes `expected` with the same number, so the sizes have
  // to agree before it starts.
  ASSERT_EQ(fields.size(), std::size(expected));
  const GameSettings defaults;
  usize on_screen = 0;
  for (usize i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields[i].key, expected[i].first);
    EXPECT_EQ(fields[i].default_text(), expected[i].second) << fields[i].key;
    EXPECT_EQ(defaults.*(fields[i].member), expected[i].second) << fields[i].key;
    // Overlay keys can be bound in the settings but are not offered on the screen. Seven of the 35
    // names end in "_overlay", which leaves the 28 counted below.
    const bool overlay = fields[i].key.ends_with("_overlay");
    EXPECT_EQ(fields[i].on_settings_screen(), !overlay) << fields[i].key;
    on_screen += fields[i].on_settings_screen() ? 1 : 0;
    // Comparing addresses shows that the lookup returns the table's own entry and not a copy, and
    // that no earlier field has the same key.
    EXPECT_EQ(find_key_binding(fields[i].key), &fields[i]);
  }
  EXPECT_EQ(on_screen, 28u);
  EXPECT_EQ(default_key_net_overlay(), "F4");
  EXPECT_EQ(default_key_area_overlay(), "F3");
  // The lookup takes the settings key, not the screen name, and case counts: "Key_Jump" gives
  // null, so a caller with an unchecked key has to test the pointer first.
  EXPECT_EQ(find_key_binding("key_jump")->screen_name, "KeyJump");
  EXPECT_EQ(find_key_binding("Key_Jump"), nullptr);
}

TEST(KeyBindings, MatchingIsExact) {
  EXPECT_TRUE(binding_matches("KeyW", "KeyW"));
  // Neither case nor blanks at the ends are evened out, and empty text does not match a bound key.
  for (std::string_view text : {"keyw", "W", " KeyW", "KeyW ", ""})
    EXPECT_FALSE(binding_matches("KeyW", text)) << text;
  EXPECT_TRUE(binding_matches("Escape", "Escape"));  // bound by hand in the file: read like any text
}

TEST(KeyBindings, RebindingChangesOnlyTheChosenField) {
  log::CaptureSink sink;
  GameSettings settings;
  const KeyBindingField& reload = *find_key_binding("key_reload");
  // Neither of these two outcomes touches the field or logs a line, which is why the list at the
  // end holds three messages for five calls.
  EXPECT_EQ(rebind(settings, reload, std::nullopt), RebindOutcome::Waiting);
  // Escape cancels and so cannot be bound through `rebind`, although the matcher accepts it as a
  // binding.
  EXPECT_EQ(rebind(settings, reload, "Escape"), RebindOutcome::Cancelled);
  EXPECT_EQ(settings.key_reload, "KeyR");
  EXPECT_EQ(rebind(settings, reload, "KeyE"), RebindOutcome::Rebound);
  EXPECT_EQ(settings.key_reload, "KeyE");
  EXPECT_EQ(settings.key_interact, "KeyE");  // two actions may share an input
  const KeyBindingField& jump = *find_key_binding("key_jump");
  // Wheel steps and mouse buttons arrive as text like the keys, so one path handles all three. The
  // wheel text is an optional and has to be unwrapped, since a zero step has none.
  EXPECT_EQ(rebind(settings, jump, *wheel_step_text(-1.0f)), RebindOutcome::Rebound);
  EXPECT_EQ(rebind(settings, *find_key_binding("key_walk"),
                   convert_mouse_button_to_string({torvu::MouseButton::Kind::Other, 8})),
            RebindOutcome::Rebound);
  EXPECT_EQ(settings.key_jump, "MouseWheelDown");
  EXPECT_EQ(settings.key_walk, "MouseButton8");
  // The messages use the screen name, "KeyReload", and not the settings key "key_reload".
  EXPECT_EQ(sink.messages(log::Level::Info, "client::ui::settings"),
            (std::vector<std::string>{"Rebound KeyReload to KeyE", "Rebound KeyJump to MouseWheelDown",
                                      "Rebound KeyWalk to MouseButton8"}));
}

}  // namespace key_bindings_test
}  // namespace varlen::client
