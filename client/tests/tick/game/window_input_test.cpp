// The HUD on a real SDL window under the virtual X server: the window's size, not a setting,
// decides the HUD's layout, and a resize rebuilds it once. A key pressed on that window reaches
// the player's input and the frames the server gets; keys typed after the team-chat key all reach
// the chat line and the server.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app/hook_ui_support.hpp"
#include "app/x11_client.hpp"
#include "client/config/settings.hpp"
#include "client/state/game_state.hpp"
#include "client/state/local/local_controls.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_host.hpp"
#include "tick/game/window_game.hpp"

namespace varlen::client::tick_test {
namespace {

using namespace std::chrono_literals;

TEST(VarlenWindowHud, AResizeOfARealWindowRebuildsTheHudOnceAtItsNewSize) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  WindowGame w("VarLen HUD", {800, 600}, false);
  TickGame& t = w.t;
  std::vector<WidgetHandle> first, second;
  usize rebuilds_after = 0, turns = 0;
  enum class Step { Build, Resize, Settle } step = Step::Build;
  const auto turn = [&] {
    t.update(0ns);
    switch (step) {
      case Step::Build:
        if (!t.game.hud.hud_created) return false;
        first = t.game.hud.hud_handles;
        w.window->request_inner_size({1024, 768});
        step = Step::Resize;
        return false;
      case Step::Resize:
        if (w.window->inner_size() != glm::uvec2(1024, 768) || t.game.hud.hud_handles == first) return false;
        second = t.game.hud.hud_handles;
        step = Step::Settle;
        return false;
      case Step::Settle:
        // A few more frames at the new size: the HUD stays as it is.
        if (t.game.hud.hud_handles != second) ++rebuilds_after;
        return ++turns == 8;
    }
    return true;
  };
  ASSERT_EQ(w.run(20s, turn, [] { return "the window never reached 1024x768"; }), "");
  EXPECT_GT(first.size(), 500u) << "every line with its outline";
  EXPECT_EQ(second.size(), first.size());
  EXPECT_EQ(ui_container::first(t.e.engine.user_interfaces).screen_size(), glm::vec2(1024, 768));
  EXPECT_EQ(rebuilds_after, 0u) << "rebuilt once";
  torvu::UserInterface& ui = ui_container::first_mut(t.e.engine.user_interfaces).user_interface();
  app_test::settle_ui(ui);
  for (const WidgetHandle old : first) EXPECT_FALSE(app_test::widget_alive(ui, old)) << old.debug();
  for (const WidgetHandle now : second) EXPECT_TRUE(app_test::widget_alive(ui, now)) << now.debug();
}

// The forward key held on the real window, as X delivers a keyboard's press and release to SDL:
// the events the loop hands the client set and clear `input.forward`, and the tick's frame to
// the server carries it.
TEST(VarlenWindowInput, TheForwardKeyHeldOnARealWindowReachesTheInputAndTheServersFrames) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  WindowGame w("VarLen input");
  TickGame& t = w.t;
  enum class Step { Press, Held, Release } step = Step::Press;
  bool forward_when_held = false, forward_after_release = true;
  std::vector<proto::ClientMessage::InputFrames> held_batches;
  const auto turn = [&] {
    switch (step) {
      case Step::Press:
        (void)t.batches();
        w.x.send_key(*w.id, "w", true);
        step = Step::Held;
        return false;
      case Step::Held:
        if (!t.game.controls.input.forward) return false;
        forward_when_held = true;
        t.ticks(2);
        held_batches = t.batches();
        w.x.send_key(*w.id, "w", false);
        step = Step::Release;
        return false;
      case Step::Release:
        if (t.game.controls.input.forward) return false;
        forward_after_release = false;
        return true;
    }
    return true;
  };
  ASSERT_EQ(w.run(20s, turn, [] { return "the key's press or release never arrived"; }), "");
  EXPECT_TRUE(forward_when_held);
  EXPECT_FALSE(forward_after_release);
  ASSERT_FALSE(held_batches.empty());
  ASSERT_FALSE(held_batches.back().frames.empty());
  EXPECT_TRUE(held_batches.back().frames.back().forward) << "the tick's frame to the server";
}

// A key held when the menu or the console takes the keyboard and let go while it has it: the
// release goes to that screen, yet once play resumes the key is up for the game too.
struct HeldThroughScreen {
  const char* held;  // the X key name of the held key
  bool LocalControls::*flag;
  const char* screen;  // the key that opens and closes the screen
  bool (*shown)(const Game&);
};

bool menu_shown(const Game& game) { return game.game_state != GameState::Playing; }
bool console_shown(const Game& game) { return game.console.console_open; }

TEST(VarlenWindowInput, AKeyLetGoWhileTheMenuOrConsoleHasTheKeyboardIsUpWhenPlayResumes) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  ASSERT_EQ(GameSettings::make_default().key_scoreboard, "Tab");
  ASSERT_EQ(GameSettings::make_default().key_ptt, "KeyF");
  const HeldThroughScreen cases[] = {
      {"Tab", &LocalControls::tab_held, "Escape", menu_shown},
      {"f", &LocalControls::ptt_held, "Escape", menu_shown},
      {"Tab", &LocalControls::tab_held, "grave", console_shown},
      {"f", &LocalControls::ptt_held, "grave", console_shown},
  };
  for (const HeldThroughScreen& c : cases) {
    SCOPED_TRACE(fmt::format("{} held through {}", c.held, c.screen));
    WindowGame w("VarLen held");
    TickGame& t = w.t;
    enum class Step { Hold, Open, LetGoAndClose, Closed } step = Step::Hold;
    bool held_before = false, held_after = true;
    const auto turn = [&] {
      switch (step) {
        case Step::Hold:
          w.x.send_key(*w.id, c.held, true);
          step = Step::Open;
          return false;
        case Step::Open:
          if (!(t.game.controls.*c.flag)) return false;
          held_before = true;
          w.tap(c.screen);
          step = Step::LetGoAndClose;
          return false;
        case Step::LetGoAndClose:
          if (!c.shown(t.game)) return false;
          w.x.send_key(*w.id, c.held, false);
          w.tap(c.screen);
          step = Step::Closed;
          return false;
        case Step::Closed:
          if (c.shown(t.game)) return false;
          held_after = t.game.controls.*c.flag;
          return true;
      }
      return true;
    };
    ASSERT_EQ(w.run(20s, turn, [&] { return fmt::format("stuck before step {}", static_cast<int>(step)); }), "");
    EXPECT_TRUE(held_before);
    EXPECT_FALSE(held_after) << "still held in play though the key is up";
  }
}

// What reached the chat line and the server from keys typed on a real window.
struct ChatTyped {
  std::string failure, line_before_enter;
  bool team_before_enter = false, closed_after_enter = false;
  std::vector<proto::ClientMessage::Chat> chats;
};

// Presses and releases each key of `typed` on a real window as X delivers a keyboard's keys, waits
// for the chat line to read `line`, then sends it with Enter.
ChatTyped type_chat_on_window(const std::vector<const char*>& typed, std::string_view line) {
  ChatTyped out;
  WindowGame w("VarLen chat");
  TickGame& t = w.t;
  for (const char* key : typed)
    if (std::string_view(key).starts_with("dead_") && w.x && !w.x.add_key(key)) out.failure = "no free key code";
  if (!out.failure.empty()) return out;

  usize next = 0;
  bool drained = false, release_next = false, enter_sent = false;
  auto last_sent = std::chrono::steady_clock::now();
  const auto turn = [&] {
    if (!drained) {
      (void)t.sent();
      drained = true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - last_sent < 20ms) return false;
    if (next < typed.size()) {
      w.x.send_key(*w.id, typed[next], !release_next);
      if (release_next) ++next;
      release_next = !release_next;
      last_sent = now;
      return false;
    }
    if (!enter_sent) {
      if (t.game.controls.chat_input_buffer != line) return false;
      out.line_before_enter = t.game.controls.chat_input_buffer;
      out.team_before_enter = t.game.controls.chat_input_team;
      w.tap("Return");
      enter_sent = true;
      return false;
    }
    if (t.game.controls.chat_input_active) return false;
    out.closed_after_enter = true;
    return true;
  };
  out.failure = w.run(30s, turn, [&] {
    return fmt::format("the typed keys never all arrived: the line reads \"{}\"", t.game.controls.chat_input_buffer);
  });
  // A reliable message goes out in an envelope, sent again until acknowledged.
  std::set<u32> envelopes;
  for (const proto::ClientMessage& m : t.sent())
    if (const auto* env = std::get_if<proto::ClientMessage::Reliable>(&m.value); env && envelopes.insert(env->seq).second)
      if (const auto* chat = std::get_if<proto::ClientMessage::Chat>(&env->message->value))
        out.chats.push_back(*chat);
  return out;
}

// Typed as X delivers a keyboard's keys: the team-chat key opens the line without typing itself,
// every key after it lands in the line (a key's text comes from SDL as an event of its own), and
// Enter sends the whole line to the team.
TEST(VarlenWindowInput, KeysTypedAfterTheTeamChatKeyAllReachTheChatLineAndTheServer) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  ASSERT_EQ(GameSettings::make_default().key_team_chat, "KeyU");
  const ChatTyped typed =
      type_chat_on_window({"u", "h", "e", "l", "l", "o", "space", "t", "e", "a", "m"}, "hello team");
  ASSERT_EQ(typed.failure, "");
  EXPECT_EQ(typed.line_before_enter, "hello team");
  EXPECT_TRUE(typed.team_before_enter);
  EXPECT_TRUE(typed.closed_after_enter);
  ASSERT_EQ(typed.chats.size(), 1u);
  EXPECT_EQ(typed.chats[0].text, "hello team");
  EXPECT_TRUE(typed.chats[0].team_only);
}

// A dead key then a letter, composed by the X input method: the accented letter comes from SDL as
// text with no key of its own and still lands in the line and reaches the server.
TEST(VarlenWindowInput, ALetterComposedWithADeadKeyReachesTheChatLineAndTheServer) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  ASSERT_EQ(GameSettings::make_default().key_chat, "KeyT");
  const ChatTyped typed = type_chat_on_window({"t", "c", "a", "f", "dead_acute", "e"}, "caf\u00e9");
  ASSERT_EQ(typed.failure, "");
  EXPECT_FALSE(typed.team_before_enter);
  ASSERT_EQ(typed.chats.size(), 1u);
  EXPECT_EQ(typed.chats[0].text, "caf\u00e9");
}

}  // namespace
}  // namespace varlen::client::tick_test
