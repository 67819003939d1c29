/*
 * Checks how remote players turn into characters, and characters into ragdolls, frame by frame.
 * Each test writes into the game record of a RemoteCharScene, runs frames, and then looks at the
 * manager, the graph, the outlines or the log. Characters, animation states, outlines and ragdolls
 * are all looked up by player id. An animation state exists only once a frame has handled its
 * player, so a test runs a frame before it sets a velocity.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "client/fx/ragdoll.hpp"
#include "client/scenario/test_input.hpp"
#include "remote_char_support.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/surface.hpp"

namespace varlen::client::remote_char_test {
namespace hand_over {

// The character is dereferenced unchecked, so it must exist when this is called.
glm::vec3 root_position(RemoteCharScene& s, game::u32 id) {
  return s.graph()[s.character(id)->root].base().local_transform().position().get();
}

TEST(RemoteCharacters, LivingPlayersGetCharactersWhereTheyAreDrawnAndTheDeadNone) {
  RemoteCharScene s;
  s.add(2, glm::vec3(4.0f, 0.0f, 1.0f));
  s.add(3, glm::vec3(-4.0f, 0.0f, 1.0f)).is_alive = false;
  s.add(4, glm::vec3(0.0f, 0.0f, 6.0f));
  InterpTrack track = InterpTrack::make();
  // Half a metre off the snapshot's position in x and z, so the check below can tell which of the
  // two placed the character.
  track.rendered.emplace(std::chrono::steady_clock::time_point{}, glm::vec3(4.5f, 0.0f, 1.5f));
  s.g.interp.interp_tracks[PlayerId(2)] = track;
  s.frame();
  ASSERT_NE(s.character(2), nullptr);
  EXPECT_EQ(root_position(s, 2), glm::vec3(4.5f, 0.0f, 1.5f)) << "the drawn position";
  ASSERT_NE(s.character(4), nullptr);
  EXPECT_EQ(root_position(s, 4), glm::vec3(0.0f, 0.0f, 6.0f)) << "no drawn position yet: the snapshot's";
  EXPECT_EQ(s.character(3), nullptr);
  EXPECT_FALSE(s.g.remote_anims.remote_anim_states.contains(PlayerId(3)));
  EXPECT_TRUE(s.g.figures.player_outlines.contains(PlayerId(2)));
  EXPECT_TRUE(s.lines(kRemoteChar).empty()) << "Idle from the start: no transition";

  // The walk the interpolation measured turns into Walking, logged once.
  s.g.remote_anims.remote_anim_states.at(PlayerId(2)).smoothed_velocity = glm::vec3(2.0f, 0.0f, 0.0f);
  s.g.remote.remote_players.at(PlayerId(2)).intent_z = 1;
  // The second frame finds the player already Walking; a single expected line shows that it logs
  // nothing more.
  s.frames(2);
  EXPECT_EQ(s.lines(kRemoteChar),
            std::vector<std::string>{"[ANIMSTATE] pid=2 Idle->Walking v_h=2.00 v_y=0.00 intent=1.00 crouch=false "
                                     "grounded=true reload=false throw=false knife=false"});
  EXPECT_EQ(s.g.remote_anims.remote_anim_states.at(PlayerId(2)).transitions_this_window, 1u);
  EXPECT_EQ(s.character(2)->target_animation, game::AnimationState::Walking);

  // A player who left loses its character, its state and its outline.
  s.g.remote.remote_players.erase(PlayerId(4));
  s.frame();
  EXPECT_EQ(s.character(4), nullptr);
  EXPECT_FALSE(s.g.remote_anims.remote_anim_states.contains(PlayerId(4)));
  EXPECT_FALSE(s.g.figures.player_outlines.contains(PlayerId(4)));
}

// Nine players changing state on every frame would be nine lines a second: all of them share one.
TEST(RemoteCharacters, StateChangesOnEveryFrameAreLoggedOnceASecondForAllPlayers) {
  RemoteCharScene s;
  app_test::ManualInstantClock clock;
  // The clock stands still until advance is called, so however many frames run before that, they
  // all fall within one second of the log limit.
  s.g.run_services.monotonic_clock = clock.fn();
  for (const game::u32 id : {2u, 3u}) s.add(id, glm::vec3(3.0f * static_cast<f32>(id), 0.0f, 1.0f));
  s.frame();
  // Both players get the same input, so both change state in the same frames. Velocity and intent
  // are set together, and two frames follow to let the change happen.
  const auto step = [&](bool walk) {
    for (const game::u32 id : {2u, 3u}) {
      s.g.remote_anims.remote_anim_states.at(PlayerId(id)).smoothed_velocity =
          glm::vec3(walk ? 2.0f : 0.0f, 0.0f, 0.0f);
      s.g.remote.remote_players.at(PlayerId(id)).intent_z = walk ? 1 : 0;
    }
    s.frames(2);
  };
  // Even steps walk and odd ones stand, so the last one, i = 9, leaves both players standing.
  for (int i = 0; i < 10; ++i) step(i % 2 == 0);
  const auto transitions = [&](game::u32 id) {
    return s.g.remote_anims.remote_anim_states.at(PlayerId(id)).transitions_this_window;
  };
  // Read before the clock moves on, so it holds just the changes of the ten steps.
  const game::u32 changes = transitions(2) + transitions(3);
  ASSERT_GE(transitions(2), 5u) << "the state changes back and forth";
  ASSERT_GE(transitions(3), 5u);
  const auto state_lines = [&] {
    std::vector<std::string> out;
    for (const std::string& line : s.lines(kRemoteChar))
      if (line.starts_with("[ANIMSTATE] pid=")) out.push_back(line);
    return out;
  };
  EXPECT_EQ(state_lines().size(), 1u);
  clock.advance(std::chrono::seconds(1));
  // The players stand after the loop, so walking is a change for both of them. The first one
  // handled writes the line.
  step(true);
  const std::vector<std::string> later = state_lines();
  ASSERT_EQ(later.size(), 2u) << "the second player's change in the same frame is held back";
  // One of the earlier changes was logged and the rest were held back. With ten changes for each
  // player, changes is 20 and the new line ends in "(19 more held back)"; the second player's
  // change in this frame comes too late to be counted in it.
  EXPECT_TRUE(later[1].ends_with(fmt::format(" ({} more held back)", changes - 1))) << later[1];
}

// In a host's bot a character follows its player (where it stands, its collider) and nothing
// else: its animation nodes are off, so its bones keep their pose, and it has no outline.
TEST(RemoteCharacters, ACharacterNobodySeesFollowsItsPlayerUnanimated) {
  // The two scenes get the same input and differ only in presents_characters, so any difference
  // between them comes from that flag.
  RemoteCharScene drawn, bot;
  bot.g.presents_characters = false;
  for (RemoteCharScene* s : {&drawn, &bot}) {
    s->add(2, glm::vec3(3.0f, 0.0f, 1.0f)).intent_z = 1;
    s->frame();
    // Set after the first frame, since at() throws while the player has no animation state.
    s->g.remote_anims.remote_anim_states.at(PlayerId(2)).smoothed_velocity = glm::vec3(2.0f, 0.0f, 0.0f);
  }
  const std::vector<NodeHandle> bones = game::enumerate_descendants(bot.graph(), bot.character(2)->root);
  // Without bones the two poses would be empty and equal, and the bot check would pass without
  // testing anything.
  ASSERT_FALSE(bones.empty());
  // Local rotations only, so moving the root does not count as a change of pose through the bones'
  // global transforms.
  const auto pose = [&](RemoteCharScene& s) {
    std::vector<glm::quat> out;
    for (const NodeHandle bone : game::enumerate_descendants(s.graph(), s.character(2)->root))
      out.push_back(s.graph()[bone].base().local_transform().rotation().get());
    return out;
  };
  const std::vector<glm::quat> drawn_before = pose(drawn), bot_before = pose(bot);
  for (RemoteCharScene* s : {&drawn, &bot}) {
    s->g.remote.remote_players.at(PlayerId(2)).position = glm::vec3(5.0f, 0.0f, 2.0f);
    // Half a second at the default step, enough for the drawn character's pose to move away from
    // its first one.
    s->frames(30);
  }
  EXPECT_NE(pose(drawn), drawn_before) << "a drawn character walks";
  EXPECT_EQ(pose(bot), bot_before);
  for (RemoteCharScene* s : {&drawn, &bot}) {
    const game::CharacterInstance& c = *s->character(2);
    const bool shown = s == &drawn;
    // Neither scene has an interpolation track, so both characters stand at the snapshot's
    // position.
    EXPECT_EQ(root_position(*s, 2), glm::vec3(5.0f, 0.0f, 2.0f)) << shown;
    EXPECT_TRUE(s->graph().try_get_node(c.collider_body)) << shown;
    EXPECT_EQ(s->graph()[c.animation_player].base().is_enabled(), shown);
    EXPECT_EQ(s->graph()[c.absm].base().is_enabled(), shown);
    EXPECT_EQ(s->g.figures.player_outlines.contains(PlayerId(2)), shown);
  }
}

TEST(RemoteCharacters, ADeathHandsTheCharacterOverToARagdollThatPlaysOutAndGoes) {
  RemoteCharScene s;
  // Gives the harness a test player, whose record collects the ragdoll spawns and the distance
  // checked below.
  s.g.harness.test_player.emplace();
  s.add(2, glm::vec3(1.0f, 0.0f, 3.0f));
  s.frames(2);
  ASSERT_NE(s.character(2), nullptr);
  // A copy, not a pointer: the hand-over takes the instance out of the manager, and its handles
  // are still needed to see what became of each node.
  const game::CharacterInstance before = *s.character(2);
  // Copied as well, because the outline's entry is erased in the hand-over.
  const auto shells = s.g.figures.player_outlines.at(PlayerId(2)).shells;
  ASSERT_FALSE(shells.empty());

  s.g.queue_remote_ragdoll(PlayerId(2), glm::vec3(0.0f, 0.0f, 1.0f), 4.0f);
  s.frame();
  EXPECT_EQ(s.character(2), nullptr) << "taken out of the manager";
  ASSERT_TRUE(s.g.figures.ragdolls.contains(PlayerId(2)));
  const Ragdoll& r = s.g.figures.ragdolls.at(PlayerId(2));
  EXPECT_EQ(r.bodies.size(), 11u);
  // Ten joints are just enough to connect eleven bodies into one tree without a loop.
  EXPECT_EQ(r.joints.size(), 10u);
  // The ragdoll takes over the same model; no second one is built for it.
  EXPECT_EQ(r.character_root, before.root);
  EXPECT_FALSE(s.g.figures.player_outlines.contains(PlayerId(2)));
  for (const auto& shell : shells) EXPECT_FALSE(s.graph().try_get_node(shell.node));
  EXPECT_FALSE(s.graph().try_get_node(before.collider_body));
  // The animation nodes stay in the graph, switched off, while the collider body and the outline
  // shells are removed.
  EXPECT_FALSE(s.graph()[before.absm].base().is_enabled());
  EXPECT_FALSE(s.graph()[before.animation_player].base().is_enabled());
  ASSERT_EQ(s.g.harness.test_player->ragdoll_spawns.size(), 1u);
  EXPECT_EQ(s.g.harness.test_player->ragdoll_spawns[0], std::pair(PlayerId(2), glm::vec3(1.0f, 0.0f, 3.0f)));

  // Six seconds of frames: it falls, knocks, rests and is removed with its model.
  for (int i = 0; i < 6 * 60 + 2 && s.g.figures.ragdolls.contains(PlayerId(2)); ++i) s.frame();
  // The loop above stops as soon as the ragdoll goes and runs at most 362 frames, about 6.03
  // seconds, so a ragdoll that stays fails here instead of hanging the test.
  EXPECT_FALSE(s.g.figures.ragdolls.contains(PlayerId(2)));
  EXPECT_FALSE(s.graph().try_get_node(before.root));
  const usize impacts = s.count_lines(kRemoteChar, "Ragdoll impact: bank=");
  EXPECT_GE(impacts, 1u);
  // No more impact lines than the ragdoll has bodies.
  EXPECT_LE(impacts, 11u);
  EXPECT_GT(s.g.harness.test_player->ragdoll_max_distance, 0.0f);
}

TEST(RemoteCharacters, HandOverEdgeCases) {
  // A death without a character makes nothing.
  {
    RemoteCharScene s;
    s.add(2);
    // Queued before any frame has run, so the player has no character to hand over. The request is
    // still used up, and no character is built for the player in that frame.
    s.g.queue_remote_ragdoll(PlayerId(2), glm::vec3(1.0f, 0.0f, 0.0f), 5.0f);
    s.frame();
    EXPECT_TRUE(s.g.figures.ragdolls.empty());
    EXPECT_TRUE(s.g.remote_events.pending_ragdolls.empty());
    EXPECT_EQ(s.character(2), nullptr);
  }
  // A respawn drops the ragdoll and builds the character in the same frame; a clear request is
  // served before the frame's deaths; a player who leaves while dead loses the ragdoll.
  {
    RemoteCharScene s;
    s.add(2, glm::vec3(2.0f, 0.0f, 0.0f));
    s.add(3, glm::vec3(-2.0f, 0.0f, 0.0f));
    s.frame();
    s.g.queue_remote_ragdoll(PlayerId(2), glm::vec3(0.0f), 0.0f);
    s.frame();
    ASSERT_TRUE(s.g.figures.ragdolls.contains(PlayerId(2)));
    // Kept to show that the respawn builds a new model and does not take the ragdoll's back.
    const NodeHandle old_root = s.g.figures.ragdolls.at(PlayerId(2)).character_root;
    // This is all a respawn needs: the next frame sees a living player who still has a ragdoll.
    s.g.remote.remote_players.at(PlayerId(2)).is_alive = true;
    s.frame();
    EXPECT_FALSE(s.g.figures.ragdolls.contains(PlayerId(2)));
    EXPECT_FALSE(s.graph().try_get_node(old_root));
    ASSERT_NE(s.character(2), nullptr);
    EXPECT_NE(s.character(2)->root, old_root);
    EXPECT_TRUE(s.g.figures.player_outlines.contains(PlayerId(2)));

    s.g.queue_remote_ragdoll(PlayerId(2), glm::vec3(0.0f), 0.0f);
    s.frame();
    // Set before the death of player 3 is queued, but both wait for the same frame. Were the
    // deaths served first, the clear would take the new ragdoll too.
    s.g.remote_events.pending_clear_ragdolls = true;
    s.g.queue_remote_ragdoll(PlayerId(3), glm::vec3(0.0f), 0.0f);
    s.frame();
    EXPECT_FALSE(s.g.figures.ragdolls.contains(PlayerId(2))) << "cleared";
    EXPECT_TRUE(s.g.figures.ragdolls.contains(PlayerId(3))) << "queued with the clear, made after it";
    EXPECT_FALSE(s.g.remote_events.pending_clear_ragdolls);

    // Player 3 is dead and has only a ragdoll, so this covers leaving without a character.
    s.g.remote.remote_players.erase(PlayerId(3));
    s.frame();
    EXPECT_TRUE(s.g.figures.ragdolls.empty());
  }
  // A wall death thumps once, where it was queued.
  {
    RemoteCharScene s;
    s.g.remote_events.pending_collision_thumps.push_back(glm::vec3(0.0f, 0.9f, 2.0f));
    const usize before = s.g.audio.sound_tracker.total();
    s.frame();
    EXPECT_EQ(s.g.audio.sound_tracker.total(), before + 1);
    EXPECT_TRUE(s.g.remote_events.pending_collision_thumps.empty());
    s.frame();
    // An upper bound, since the total may fall once the thump has ended; what matters is that no
    // second one starts.
    EXPECT_LE(s.g.audio.sound_tracker.total(), before + 1);
  }
}

// Fault: a character without skinned meshes re-parsed the outline shader and warned on every
// frame. It now warns once and waits for a new character.
TEST(RemoteCharacters, ACharacterWithoutSkinnedMeshesIsWarnedAboutOnce) {
  RemoteCharScene s;
  s.add(2);
  s.frame();
  ASSERT_NE(s.character(2), nullptr);
  // Strip the skin off the model and forget its outline.
  for (const auto& shell : s.g.figures.player_outlines.at(PlayerId(2)).shells) s.graph().remove_node(shell.node);
  // With the entry gone, the next frame tries to build the outline again, this time on a model
  // without skin.
  s.g.figures.player_outlines.erase(PlayerId(2));
  // Walks the whole model with an explicit stack, as skinned meshes may sit at any depth below the
  // root.
  std::vector<NodeHandle> stack{s.character(2)->root};
  while (!stack.empty()) {
    const NodeHandle h = stack.back();
    stack.pop_back();
    for (const NodeHandle child : s.graph()[h].base().children()) stack.push_back(child);
    if (auto* mesh = s.graph().try_get_as_mut<torvu::Mesh>(h))
      for (torvu::Surface& surface : mesh->surfaces_mut()) surface.bones.get_mut().clear();
  }
  s.frames(5);
  EXPECT_EQ(s.count_lines("client::player_outline",
                          "PlayerOutline::spawn found no skinned meshes under character root", Level::Warn),
            1u);
  // The entry stays with no shells in it; its presence marks the character as tried, so the later
  // frames do not try again.
  ASSERT_TRUE(s.g.figures.player_outlines.contains(PlayerId(2)));
  EXPECT_TRUE(s.g.figures.player_outlines.at(PlayerId(2)).shells.empty());

  // A new character is tried again (and the soldier has its skin).
  s.g.queue_remote_ragdoll(PlayerId(2), glm::vec3(0.0f), 0.0f);
  // The death takes the stripped model away with the ragdoll, and the respawn below builds a fresh
  // character.
  s.frame();
  s.g.remote.remote_players.at(PlayerId(2)).is_alive = true;
  s.frame();
  ASSERT_TRUE(s.g.figures.player_outlines.contains(PlayerId(2)));
  EXPECT_FALSE(s.g.figures.player_outlines.at(PlayerId(2)).shells.empty());
}

}  // namespace hand_over
}  // namespace varlen::client::remote_char_test
