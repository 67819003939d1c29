// The HUD on a real SDL window under the virtual X server: the window's size, not a setting,
// decides the HUD's layout, and a resize rebuilds it once. A key pressed on that window reaches
// the player's input and the frames the server gets; keys typed after the team-chat key all reach
// the chat line and the server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <cstdlib>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "app/hook_ui_support.hpp"
#include "app/sdl_window_support.hpp"
#include "app/x11_client.hpp"
#include "client/config/settings.hpp"
#include "client/state/game_state.hpp"
#include "client/state/local/local_controls.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_host.hpp"
#include "tick_support.hpp"

namespace varlen::client::tick_test {
namespace {

using namespace std::chrono_literals;

TEST(VarlenWindowHud, AResizeOfARealWindowRebuildsTheHudOnceAtItsNewSize) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  TickGame t(false);
  t.ensure_user_interface();
  auto loop = torvu::make_sdl_event_loop();
  ASSERT_TRUE(loop) << loop.error();

  torvu::Window* window = nullptr;
  std::vector<WidgetHandle> first, second;
  usize rebuilds_after = 0, turns = 0;
  std::string failure;
  enum class Step { Build, Resize, Settle, Done } step = Step::Build;
  auto handler = [&](const torvu::Event&, torvu::ActiveEventLoop& active) {
    active.set_poll();
    if (window == nullptr) {
      window = app_test::open_engine_window(active, t.e, {800, 600}, "VarLen HUD", failure);
      return;
    }
    if (++turns > 20000) {
      failure = "the window never reached 1024x768";
      return active.exit();
    }
    t.update(0ns);
    switch (step) {
      case Step::Build:
        if (!t.game.hud.hud_created) return;
        first = t.game.hud.hud_handles;
        window->request_inner_size({1024, 768});
        step = Step::Resize;
        return;
      case Step::Resize:
        if (window->inner_size() != glm::uvec2(1024, 768) || t.game.hud.hud_handles == first) return;
        second = t.game.hud.hud_handles;
        step = Step::Settle;
        return;
      case Step::Settle:
        // A few more frames at the new size: the HUD stays as it is.
        if (t.game.hud.hud_handles != second) ++rebuilds_after;
        if (turns % 8 == 0) step = Step::Done;
        return;
      case Step::Done:
        return active.exit();
    }
  };
  ASSERT_TRUE((*loop)->run(handler));
  ASSERT_EQ(failure, "");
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
  TickGame t;
  t.ensure_user_interface();
  t.update(0ns);
  app_test::X11Client x;
  ASSERT_TRUE(x);
  auto loop = torvu::make_sdl_event_loop();
  ASSERT_TRUE(loop) << loop.error();

  torvu::Window* window = nullptr;
  std::optional<app_test::X11Client::WindowId> id;
  std::string failure;
  enum class Step { Press, Held, Release, Done } step = Step::Press;
  bool forward_when_held = false, forward_after_release = true;
  std::vector<proto::ClientMessage::InputFrames> held_batches;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  auto handler = [&](const torvu::Event& event, torvu::ActiveEventLoop& active) {
    active.set_poll();
    if (window == nullptr) {
      window = app_test::open_engine_window(active, t.e, {640, 360}, "VarLen input", failure);
      return;
    }
    {
      auto context = t.e.context();
      t.game.on_os_event(event, context);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      failure = "the key's press or release never arrived";
      return active.exit();
    }
    switch (step) {
      case Step::Press:
        id = x.find("VarLen input", ::getpid(), 10.0);
        if (!id) {
          failure = "the window is not on the X server";
          return active.exit();
        }
        (void)t.batches();
        x.send_key(*id, "w", true);
        step = Step::Held;
        return;
      case Step::Held:
        if (!t.game.controls.input.forward) return;
        forward_when_held = true;
        t.ticks(2);
        held_batches = t.batches();
        x.send_key(*id, "w", false);
        step = Step::Release;
        return;
      case Step::Release:
        if (t.game.controls.input.forward) return;
        forward_after_release = false;
        step = Step::Done;
        return;
      case Step::Done:
        return active.exit();
    }
  };
  ASSERT_TRUE((*loop)->run(handler));
  ASSERT_EQ(failure, "");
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
    TickGame t;
    t.ensure_user_interface();
    t.update(0ns);
    app_test::X11Client x;
    ASSERT_TRUE(x);
    auto loop = torvu::make_sdl_event_loop();
    ASSERT_TRUE(loop) << loop.error();

    torvu::Window* window = nullptr;
    std::optional<app_test::X11Client::WindowId> id;
    std::string failure;
    enum class Step { Hold, Open, LetGoAndClose, Closed, Done } step = Step::Hold;
    bool held_before = false, held_after = true;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    auto tap = [&](const char* key) {
      x.send_key(*id, key, true);
      x.send_key(*id, key, false);
    };
    auto handler = [&](const torvu::Event& event, torvu::ActiveEventLoop& active) {
      active.set_poll();
      if (window == nullptr) {
        window = app_test::open_engine_window(active, t.e, {640, 360}, "VarLen held", failure);
        return;
      }
      {
        auto context = t.e.context();
        t.game.on_os_event(event, context);
      }
      if (std::chrono::steady_clock::now() > deadline) {
        failure = fmt::format("stuck before step {}", static_cast<int>(step));
        return active.exit();
      }
      switch (step) {
        case Step::Hold:
          id = x.find("VarLen held", ::getpid(), 10.0);
          if (!id) {
            failure = "the window is not on the X server";
            return active.exit();
          }
          x.send_key(*id, c.held, true);
          step = Step::Open;
          return;
        case Step::Open:
          if (!(t.game.controls.*c.flag)) return;
          held_before = true;
          tap(c.screen);
          step = Step::LetGoAndClose;
          return;
        case Step::LetGoAndClose:
          if (!c.shown(t.game)) return;
          x.send_key(*id, c.held, false);
          tap(c.screen);
          step = Step::Closed;
          return;
        case Step::Closed:
          if (c.shown(t.game)) return;
          held_after = t.game.controls.*c.flag;
          step = Step::Done;
          return;
        case Step::Done:
          return active.exit();
      }
    };
    ASSERT_TRUE((*loop)->run(handler));
    ASSERT_EQ(failure, "");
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
  TickGame t;
  t.ensure_user_interface();
  t.update(0ns);
  app_test::X11Client x;
  if (!x) {
    out.failure = "no X server";
    return out;
  }
  for (const char* key : typed)
    if (std::string_view(key).starts_with("dead_") && !x.add_key(key)) out.failure = "no free key code";
  if (!out.failure.empty()) return out;
  auto loop = torvu::make_sdl_event_loop();
  if (!loop) {
    out.failure = loop.error();
    return out;
  }

  torvu::Window* window = nullptr;
  std::optional<app_test::X11Client::WindowId> id;
  usize next = 0;
  bool release_next = false, enter_sent = false;
  auto last_sent = std::chrono::steady_clock::now();
  const auto deadline = last_sent + 30s;
  auto handler = [&](const torvu::Event& event, torvu::ActiveEventLoop& active) {
    active.set_poll();
    if (window == nullptr) {
      window = app_test::open_engine_window(active, t.e, {640, 360}, "VarLen chat", out.failure);
      return;
    }
    {
      auto context = t.e.context();
      t.game.on_os_event(event, context);
    }
    const auto now = std::chrono::steady_clock::now();
    if (now > deadline) {
      out.failure = fmt::format("the typed keys never all arrived: the line reads \"{}\"",
                                t.game.controls.chat_input_buffer);
      return active.exit();
    }
    if (!id) {
      id = x.find("VarLen chat", ::getpid(), 10.0);
      if (!id) {
        out.failure = "the window is not on the X server";
        return active.exit();
      }
      (void)t.sent();
    }
    if (now - last_sent < 20ms) return;
    if (next < typed.size()) {
      x.send_key(*id, typed[next], !release_next);
      if (release_next) ++next;
      release_next = !release_next;
      last_sent = now;
      return;
    }
    if (!enter_sent) {
      if (t.game.controls.chat_input_buffer != line) return;
      out.line_before_enter = t.game.controls.chat_input_buffer;
      out.team_before_enter = t.game.controls.chat_input_team;
      x.send_key(*id, "Return", true);
      x.send_key(*id, "Return", false);
      enter_sent = true;
      return;
    }
    if (t.game.controls.chat_input_active) return;
    out.closed_after_enter = true;
    active.exit();
  };
  if (auto ran = (*loop)->run(handler); !ran) out.failure = ran.error();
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
