#include <gtest/gtest.h>

#include <filesystem>

#include "client/fx/nameplates.hpp"
#include "client/hud/nameplate.hpp"
#include "remote_char_support.hpp"
#include "torvu-impl/scene/sprite.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client::remote_char_test {
namespace nameplates {

torvu::Color baked_colour(RemoteCharScene& s, game::u32 id) { return s.g.figures.nameplate_baked_keys.at(PlayerId(id)).second; }
const torvu::Sprite& sprite(RemoteCharScene& s, game::u32 id) {
  return *s.graph().try_get_as<torvu::Sprite>(s.g.figures.nameplate_sprites.at(PlayerId(id)));
}

TEST(Nameplates, ACompetitiveTeamIsNumberedInIdOrderWithTheLocalPlayer) {
  RemoteCharScene s;
  s.g.match.mode = game::GameMode::Comp;
  s.g.connection.my_player_id = PlayerId(5);
  for (const game::u32 id : {9u, 3u, 11u, 12u, 13u}) s.add(id, glm::vec3(0.0f, 0.0f, 3.0f));
  s.add(4, glm::vec3(0.0f, 0.0f, 3.0f), game::Team::Blue);
  s.frame();
  EXPECT_EQ(baked_colour(s, 3), nameplate::kPalette[0]);
  EXPECT_EQ(baked_colour(s, 9), nameplate::kPalette[2]) << "5, the local player, took palette 1";
  EXPECT_EQ(baked_colour(s, 13), nameplate::kPalette[0]) << "the sixth of the team";
  EXPECT_FALSE(s.g.figures.nameplate_sprites.contains(PlayerId(4))) << "no plates for opponents";
  EXPECT_EQ(sprite(s, 3).color.get(), (torvu::Color{255, 255, 255, 255}));
  EXPECT_EQ(sprite(s, 3).size.get(), 0.6f);
  EXPECT_EQ(sprite(s, 3).base.name().as_str(), "Nameplate");
  EXPECT_EQ(sprite(s, 3).base.local_transform().position().get(), glm::vec3(0.0f, 2.1f, 3.0f));
  // Five plates made, and a line a second for them.
  EXPECT_EQ(s.count_lines("client::nameplate", "[NAMEPLATE] spawned sprite="), 1u);

  // A spectator numbers Red then Blue and sees everyone's plate.
  s.g.roster.local_team = game::Team::Spectator;
  s.frame();
  EXPECT_TRUE(s.g.figures.nameplate_sprites.contains(PlayerId(4)));
  EXPECT_EQ(baked_colour(s, 4), nameplate::kPalette[0]);
  EXPECT_EQ(baked_colour(s, 9), nameplate::kPalette[1]) << "the local player no longer numbered with Red";
}

TEST(Nameplates, CasualPlatesFadeWithDistanceAndLeaveWithTheirPlayer) {
  RemoteCharScene s;
  s.g.match.mode = game::GameMode::Casual;
  struct Case {
    game::u32 id;
    f32 distance;
    game::u8 opacity;
  };
  const Case cases[] = {{2, 15.0f, 255}, {3, 17.5f, 128}, {4, 20.0f, 0}, {5, 3.0f, 255}};
  for (const Case& c : cases) s.add(c.id, glm::vec3(0.0f, 0.0f, c.distance), c.id == 5 ? game::Team::Blue : game::Team::Red);
  s.frame();
  for (const Case& c : cases) EXPECT_EQ(sprite(s, c.id).color.get().a, c.opacity) << c.distance;
  EXPECT_EQ(baked_colour(s, 2), nameplate::kRedTeamColour);
  EXPECT_EQ(baked_colour(s, 5), nameplate::kBlueTeamColour);

  // Moving nearer keeps the sprite and only writes its tint and place.
  const NodeHandle far = s.g.figures.nameplate_sprites.at(PlayerId(4));
  s.g.remote.remote_players.at(PlayerId(4)).position.z = 10.0f;
  s.frame();
  EXPECT_EQ(s.g.figures.nameplate_sprites.at(PlayerId(4)), far);
  EXPECT_EQ(sprite(s, 4).color.get().a, 255);

  // Followed: no plate; free roaming: a plate. Dead: gone the same frame.
  s.g.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  s.g.spectating.spectated_player_id = PlayerId(2);
  s.frame();
  EXPECT_FALSE(s.g.figures.nameplate_sprites.contains(PlayerId(2)));
  s.g.spectating.spectator_mode = SpectatorMode::FreeRoam;
  s.frame();
  EXPECT_TRUE(s.g.figures.nameplate_sprites.contains(PlayerId(2)));
  const NodeHandle plate = s.g.figures.nameplate_sprites.at(PlayerId(3));
  s.g.remote.remote_players.at(PlayerId(3)).is_alive = false;
  s.frame();
  EXPECT_FALSE(s.g.figures.nameplate_sprites.contains(PlayerId(3)));
  EXPECT_FALSE(s.g.figures.nameplate_baked_keys.contains(PlayerId(3)));
  EXPECT_FALSE(s.graph().try_get_node(plate));
}

// Fault: a missing font file stopped the program at the first remote player. It is now reported
// once and the frame goes on without plates.
TEST(Nameplates, WithoutTheirFontNoPlatesAreDrawnAndTheFaultIsToldOnce) {
  RemoteCharScene s;
  std::filesystem::remove(s.workspace.path() / nameplate::kFontPath);
  s.add(2, glm::vec3(0.0f, 0.0f, 3.0f));
  s.frame();
  s.frame();
  EXPECT_TRUE(s.g.figures.nameplate_sprites.empty());
  EXPECT_EQ(s.count_lines("client::nameplate", "nameplates are not drawn", game::log::Level::Error), 1u);
}

// Fault: the texture cache grew by one texture per distinct name for the whole run, and the names
// are the server's. It now keeps the 128 most recently used.
TEST(Nameplates, TheTextureCacheKeepsTheMostRecentlyUsedNames) {
  RemoteCharScene s;
  s.g.match.mode = game::GameMode::Casual;
  s.add(2, glm::vec3(0.0f, 0.0f, 2.0f)).name = "Keeper";
  s.frame();
  const auto kept = s.g.figures.nameplate_texture_cache.begin()->second;
  for (int i = 0; i < 140; ++i) {
    auto& p = s.g.remote.remote_players[PlayerId(3 + i % 2)];
    p = s.g.remote.remote_players.at(PlayerId(2));
    p.id = PlayerId(3 + i % 2);
    p.name = "Renamed\x1b[31m" + std::to_string(i);
    s.frame();
  }
  EXPECT_EQ(s.g.figures.nameplate_texture_cache.size(), NameplateTextureCache::kCapacity);
  EXPECT_TRUE(s.g.figures.nameplate_texture_cache.contains({"Keeper", nameplate::kRedTeamColour}))
      << "used every frame, so never the least recent";
  EXPECT_FALSE(s.g.figures.nameplate_texture_cache.contains({"Renamed\x1b[31m0", nameplate::kRedTeamColour}));

  // A respawn with the same name and colour draws the cached texture again.
  s.g.remote.remote_players.at(PlayerId(2)).is_alive = false;
  s.frame();
  s.g.remote.remote_players.at(PlayerId(2)).is_alive = true;
  s.frame();
  auto guard = sprite(s, 2).material.get().lock();
  const auto& material = static_cast<const torvu::Material&>(guard->state.as_ok()->data.get());
  EXPECT_EQ(material.texture("diffuseTexture"), kept);
}

TEST(NameplateRules, OpacityNamesAndTheCacheOrder) {
  EXPECT_EQ(nameplate::casual_opacity(15.0f), 255);
  EXPECT_EQ(nameplate::casual_opacity(17.5f), 128);
  EXPECT_EQ(nameplate::casual_opacity(19.99f), 1);
  EXPECT_EQ(nameplate::casual_opacity(20.0f), 0);
  EXPECT_EQ(nameplate::printable_name("A\nB\x7f\tC\xc3\xa9"), "ABC\xc3\xa9");

  NameplateTextureCache cache;
  for (usize i = 0; i < NameplateTextureCache::kCapacity; ++i) cache.insert({std::to_string(i), {}}, {});
  EXPECT_NE(cache.find({"0", {}}), nullptr);  // now the most recent
  cache.insert({"new", {}}, {});
  EXPECT_TRUE(cache.contains({"0", {}}));
  EXPECT_FALSE(cache.contains({"1", {}})) << "the least recent left";
  const NameplateTextureCache copy = cache;
  EXPECT_EQ(copy, cache);
  EXPECT_EQ(copy.size(), NameplateTextureCache::kCapacity);
}

}  // namespace nameplates
}  // namespace varlen::client::remote_char_test
