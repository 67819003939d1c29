/*
 * Checks the HUD's notice texts and the damage arc geometry by calling the functions on plain
 * values, with no window or game state. The text tests compare the exact wording, line breaks and
 * marks, so a change of wording has to be made here too. Lists are fed longer or shorter than the
 * display expects, and timers are fed negative and NaN values, to pin down the limits. Only
 * age_chat changes its argument; the other functions are judged by what they return.
 */
#include "client/hud/notices.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace varlen::client {
namespace {

TEST(MapVoteText, KeysLabelsCountsAndMarks) {
  std::vector<std::string> maps;
  // Eleven maps are one more than there are digit keys: the tenth gets [0] and the eleventh starts
  // again at [1]. Index 4 is the current map, which is why it reads "Re-match" below.
  for (int i = 0; i < 11; ++i) maps.push_back(i == 4 ? "dust_two" : "map_" + std::to_string(i) + "_baked");
  // Shorter than the map list: maps past the end count as having no votes.
  const std::vector<u32> votes = {3, 0, 1};
  // The set {0, 10} holds the indices of the player's own picks, which get the " <" mark.
  const std::string text = map_vote_text(12.4f, maps, votes, {0, 10}, std::string_view("dust_two"));
  EXPECT_TRUE(text.starts_with("MAP VOTE (12s)\n\n [1] Map 0 (3 votes) <\n [2] Map 1 (0 votes)\n [3] Map 2 (1 votes)\n"))
      << text;
  EXPECT_NE(text.find(" [5] Re-match (0 votes)\n"), std::string::npos) << "not prettified, keeps key and count";
  EXPECT_NE(text.find(" [9] Map 8 (0 votes)\n [0] Map 9 (0 votes)\n [1] Map 10 (0 votes) <\n"), std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with(" <\n\nPress a key for every map you'd play"));
  // Never negative seconds; without a current map nothing is "Re-match".
  EXPECT_TRUE(map_vote_text(-0.3f, maps, {}, {}, std::nullopt).starts_with("MAP VOTE (0s)"));
  EXPECT_TRUE(map_vote_text(NAN, maps, {}, {}, std::nullopt).starts_with("MAP VOTE (0s)"));
  EXPECT_EQ(map_vote_text(3, maps, {}, {}, std::nullopt).find("Re-match"), std::string::npos);

  EXPECT_EQ(current_map_name(std::string("data/maps/dust_two/dust_two.glb")), "dust_two");
  // The map name is the folder that holds the file, so a bare file name gives none. A folder name
  // that is not valid UTF-8 gives none either.
  EXPECT_EQ(current_map_name(std::string("dust.glb")), std::nullopt);
  EXPECT_EQ(current_map_name(std::nullopt), std::nullopt);
  EXPECT_EQ(current_map_name(std::string("data/\xff/x.glb")), std::nullopt);
}

TEST(ReadyPromptText, TheFiveForms) {
  // The numbers are 3 accepted, 6 players and 2 short-start consents. They stay fixed while the
  // loop changes the three flags.
  ReadyState s{false, false, false, 3, 6, 2};
  struct Case {
    RosterStatus status;
    bool observer, ready, consent;
    const char* text;
  };
  const Case cases[] = {
      {RosterFull{}, true, false, false, "Accepted: 3/6"},
      {RosterFull{}, false, false, false, "Press F1 to accept teams\nAccepted: 3/6"},
      {RosterFull{}, false, true, false, "ACCEPTED\nAccepted: 3/6"},
      {RosterShortStart{3}, true, false, false, "3v3 — short-start 2/6 · UNRANKED"},
      {RosterShortStart{2}, false, false, false,
       "WAITING FOR PLAYERS\nShift+F1 to start 2v2 now (UNRANKED)\nAccepted: 3/6 · short-start: 2/6"},
      {RosterShortStart{2}, false, false, true,
       "WAITING FOR PLAYERS\nSTART 2v2 ACCEPTED — UNRANKED\nAccepted: 3/6 · short-start: 2/6"},
      {RosterWaiting{"need 5v5"}, false, false, false, "WAITING FOR PLAYERS\nneed 5v5"},
      {RosterWaiting{"need 5v5"}, true, false, false, "WAITING FOR PLAYERS\nneed 5v5"},
  };
  for (const Case& c : cases) {
    s.observer = c.observer, s.is_ready = c.ready, s.is_short_consent = c.consent;
    EXPECT_EQ(ready_prompt_text(c.status, s), c.text);
  }
}

TEST(ChatAndConsoleText, NewestFiveSystemLinesAndTheLogTail) {
  std::vector<ChatEntry> chat;
  // The list runs newest first, from m7 to m1, so the first five entries are shown. Entry m2 has
  // an empty sender and appears as a system line with "* ".
  for (int i = 7; i >= 1; --i) chat.emplace_back(i == 2 ? "" : "p" + std::to_string(i), "m" + std::to_string(i), 8.0f);
  EXPECT_EQ(chat_history_text(chat), "p7: m7\np6: m6\np5: m5\np4: m4\np3: m3");
  EXPECT_EQ(chat_history_text(std::span(chat).subspan(5)), "* m2\np1: m1");
  // After 0.02 s the times left are about -0.01, 0.01 and 0, so just "b" remains.
  chat = {{"a", "x", 0.01f}, {"b", "y", 0.03f}, {"c", "z", 0.02f}};
  age_chat(chat, 0.02f);
  ASSERT_EQ(chat.size(), 1u) << "0 and below leave";
  EXPECT_EQ(std::get<0>(chat[0]), "b");

  std::vector<std::string> log;
  for (int i = 1; i <= 30; ++i) log.push_back(std::to_string(i));
  const std::string tail = console_log_text(log);
  // Of 30 lines the last 24 are shown, 7 to 30, oldest at the top.
  EXPECT_TRUE(tail.starts_with("7\n8\n"));
  EXPECT_TRUE(tail.ends_with("\n29\n30"));
  EXPECT_EQ(console_log_text(std::span(log).first(2)), "1\n2");
}

TEST(DamageArcs, SixteenTrianglesAroundTheBearingAndAFadingAlpha) {
  const glm::vec2 c(960, 540);
  const auto tris = damage_arc_triangles(1.0f, 1.0f, c, 110, 122);
  // Straight ahead: symmetric about the vertical through the centre, above it.
  EXPECT_NEAR(tris[0][0].x - c.x, -(tris[15][2].x - c.x), 1e-3f);
  // 0.4363323 rad is 25°, half of the arc's 50° span. Corner 0 of the first triangle lies on the
  // inner radius and corner 1 on the outer.
  EXPECT_NEAR(tris[0][0].x, c.x - 110 * std::sin(0.4363323f), 1e-3f);
  EXPECT_NEAR(tris[0][0].y, c.y - 110 * std::cos(0.4363323f), 1e-3f);
  EXPECT_NEAR(tris[0][1].y, c.y - 122 * std::cos(0.4363323f), 1e-3f);
  // Screen y grows downwards. The lowest corners are the inner ends, 110 · cos 25° ≈ 99.7 above
  // the centre, hence the bound of 99.
  for (const auto& t : tris)
    for (const glm::vec2& p : t) EXPECT_LT(p.y, c.y - 99.0f);
  // Segments follow each other: the second triangle ends where the next pair begins.
  EXPECT_NEAR(tris[1][1].x, tris[3][0].x, 1e-3f);
  // A hit from the right (bearing yaw + 90°) sits right of the centre.
  EXPECT_GT(damage_arc_triangles(1.0f + 1.5707964f, 1.0f, c, 110, 122)[8][0].x, c.x + 100);
  // The alpha is 210 · left / 1.5, held between 0 and 210: 0.75 s left gives 105, and 3 s gives no
  // more than 210.
  const std::pair<f32, u8> alphas[] = {{1.5f, 210}, {0.75f, 105}, {3.0f, 210}, {0.0f, 0}, {-1.0f, 0}, {NAN, 0}};
  for (const auto& [left, alpha] : alphas) EXPECT_EQ(damage_arc_alpha(left), alpha) << left;
}

}  // namespace
}  // namespace varlen::client
