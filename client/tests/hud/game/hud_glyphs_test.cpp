// Every character the HUD, the menus, the scoreboard and the console can draw is in a face the UI
// loads: the HUD font and the UI's built-in fonts, each with the fallback face of the data set.
// A character no face maps is drawn as the missing-glyph box.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "client/hud/game/hud_build.hpp"
#include "client/hud/hud_values.hpp"
#include "client/menu/settings_page.hpp"
#include "hud/game/hud_support.hpp"

namespace varlen::client {
namespace hud_glyphs_test {
namespace {

using hud_test::HudRig;

// The text inside the string literals of a C++ source: comments, character literals and code
// are skipped, raw strings are read to their delimiter.
std::string literal_text(std::string_view src) {
  std::string out;
  for (usize i = 0; i < src.size();) {
    if (src.compare(i, 2, "//") == 0) {
      i = src.find('\n', i);
      if (i == std::string_view::npos) break;
    } else if (src.compare(i, 2, "/*") == 0) {
      i = src.find("*/", i + 2);
      if (i == std::string_view::npos) break;
      i += 2;
    } else if (src[i] == 'R' && i + 1 < src.size() && src[i + 1] == '"') {
      const usize open = src.find('(', i + 2);
      if (open == std::string_view::npos) break;
      const std::string close = fmt::format("){}\"", src.substr(i + 2, open - i - 2));
      const usize end = src.find(close, open + 1);
      if (end == std::string_view::npos) break;
      out.append(src.substr(open + 1, end - open - 1)).push_back('\n');
      i = end + close.size();
    } else if (src[i] == '"' || src[i] == '\'') {
      const char quote = src[i++];
      usize start = i;
      while (i < src.size() && src[i] != quote && src[i] != '\n') i += src[i] == '\\' ? 2 : 1;
      if (quote == '"') out.append(src.substr(start, i - start)).push_back('\n');
      ++i;
    } else {
      ++i;
    }
  }
  return out;
}

// The non-ASCII text of every string literal of the client's and the server's sources: the HUD
// lines, the menus, the scoreboard, the console and what the server sends to be shown.
std::string source_literals() {
  const std::filesystem::path root =
      std::filesystem::path(VARLEN_CLIENT_TESTS_DIR).parent_path().parent_path();
  std::string out;
  usize files = 0;
  for (const char* folder : {"client/src", "client/include", "server/src", "game/src"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".inc")) continue;
      std::ifstream file(entry.path(), std::ios::binary);
      std::stringstream bytes;
      bytes << file.rdbuf();
      const std::string text = literal_text(bytes.str());
      for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\n') out.push_back(c);
      ++files;
    }
  }
  EXPECT_GT(files, 500u) << "the sources were not found under " << root;
  return out;
}

std::string shown_missing(std::u32string_view missing) {
  std::string out;
  for (const char32_t c : missing) out += fmt::format(" U+{:04X}", static_cast<u32>(c));
  return out;
}

TEST(HudGlyphs, EveryCharacterTheHudAndTheMenusCanShowIsInALoadedFace) {
  HudRig t({1280, 720});
  ASSERT_TRUE(t.game.hud.hud_font) << "the HUD font of the data set";
  const torvu::Resource<torvu::Font> ui_font = hud_test::default_font(t.ui());

  // The texts the functions make that are never written whole in a literal.
  std::vector<f32> ramp;
  for (int i = 0; i < 8; ++i) ramp.push_back(static_cast<f32>(i));
  const GameSettings settings;
  SettingsPageInput page;
  page.settings = &settings;
  page.selection = SettingsOption::CrosshairEditor;
  std::string menus;
  for (const MenuLine& line : window_settings_page(settings_page_lines(page), 300.0f, page.selection, false))
    menus += line.text + "\n";
  ASSERT_NE(menus.find("▲"), std::string::npos) << menus;
  ASSERT_NE(menus.find("▼"), std::string::npos) << menus;
  ASSERT_NE(menus.find("→"), std::string::npos) << "the crosshair editor's line\n" << menus;

  const struct {
    const char* what;
    std::string text;
  } texts[] = {
      {"marks and arrows", "→ ← ↑ ↓ ▲ ▼ ▶ ★ ● ◉ ✓ · — … ─ ± × °"},
      {"sparkline", hud_sparkline(ramp, ramp.size())},
      {"settings page", menus},
      {"source literals", source_literals()},
  };
  ASSERT_EQ(texts[1].text, "▁▂▃▄▅▆▇█");
  for (const auto& text : texts) {
    SCOPED_TRACE(text.what);
    // Any of these may be drawn in either face: a HUD line, or the chat, console and menus.
    EXPECT_EQ(shown_missing(hud_test::missing_glyphs(*t.game.hud.hud_font, text.text)), "") << "the HUD font";
    EXPECT_EQ(shown_missing(hud_test::missing_glyphs(ui_font, text.text)), "") << "the UI's default font";
  }
}

// What the HUD shows an observer who follows a bot, with the scoreboard, the chat and the console
// open: each text in the face it is drawn in (the chat and the console in the UI's default one).
TEST(HudGlyphs, TheObserversHudAndScoreboardDrawNoMissingGlyph) {
  HudRig t({1280, 720});
  const PlayerId bot{2};
  proto::NetworkPlayer p;
  p.id = bot;
  p.name = "Bot_2";
  p.team = game::Team::Blue;
  p.health = 73.0f;
  p.current_weapon = game::weapon_index(WeaponType::Rifle);
  t.game.remote.remote_players[bot] = p;
  t.game.spectating.observer = true;
  t.game.spectating.director_auto = true;
  t.game.roster.local_team = game::Team::Spectator;
  t.game.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  t.game.spectating.spectated_player_id = bot;
  t.game.match.round_attacker_team = game::Team::Red;
  t.game.match.game_phase = GamePhase::BuyPhase;
  t.game.controls.tab_held = true;
  t.game.chat.chat_messages.push_back({"Bot_1", "go B → ▲ ✓", 10.0f});
  t.game.console.console_open = true;
  t.game.console.console_log = {"] hud_scale → 1.0 · ★ ●"};
  t.step();
  t.step();
  std::string seen;
  usize checked = 0;
  for (const hud_test::DrawnText& text : hud_test::drawn_texts(t.ui())) {
    seen += text.text + "\n";
    ++checked;
    EXPECT_EQ(shown_missing(hud_test::missing_glyphs(text.font, text.text)), "") << text.text;
  }
  EXPECT_GT(checked, 500u);
  EXPECT_NE(seen.find("[AUTO] ▶ Bot_2 (BLUE)"), std::string::npos) << seen;
  EXPECT_NE(seen.find(" · RED HAS C4"), std::string::npos) << seen;
  EXPECT_NE(seen.find("go B → ▲ ✓"), std::string::npos) << seen;
  EXPECT_NE(seen.find("hud_scale → 1.0 · ★ ●"), std::string::npos) << seen;
}

}  // namespace
}  // namespace hud_glyphs_test
}  // namespace varlen::client
