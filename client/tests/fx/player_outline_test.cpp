/*
 * Checks the outline around a player: an additional mesh, called a shell, for each skinned mesh of
 * the character, with the same geometry and bones but a material of its own. Spawning finds the
 * skinned meshes under a root and builds the shells, outline_style turns teams and settings into a
 * colour, thickness and visibility, and refresh writes these to the shells' materials and nodes.
 * Removal deletes the nodes, while the outline record keeps its handles. The real soldier is used
 * once; the other scene tests use small models built in code, where the number of skinned parts is
 * known.
 */
#include "client/fx/player_outline.hpp"

#include <gtest/gtest.h>

#include "support/character_fixture.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-material/material.hpp"
#include "torvu-material/shader.hpp"

namespace varlen::client {
namespace player_outline_test {

using game::f32;
using NodeHandle = torvu::Handle<torvu::Node>;

// Colour and thickness of a shell's material as the renderer would read them.
std::pair<torvu::Color, f32> shell_style(const player_outline::Shell& shell) {
  // The guard has to outlive the material reference taken below, since it holds the lock on the
  // resource's data.
  auto guard = shell.material.untyped.lock();
  // Null unless the resource has loaded.
  auto* ok = guard->state.as_ok();
  EXPECT_NE(ok, nullptr);
  const auto& material = static_cast<const torvu::Material&>(ok->data.get());
  // Both values are copied out, so nothing refers to the material once the lock is released.
  return {*material.property("outlineColor")->as<torvu::Color>(), *material.property("thickness")->as<f32>()};
}

std::vector<NodeHandle> skinned_meshes_under(const torvu::Graph& graph, NodeHandle root) {
  std::vector<NodeHandle> found;
  // Walks the tree depth first with its own stack, the root included. The order found need not
  // match the order of the shells, so callers compare counts and search for partners.
  std::vector<NodeHandle> stack{root};
  while (!stack.empty()) {
    const NodeHandle h = stack.back();
    stack.pop_back();
    for (const NodeHandle child : graph[h].base().children()) stack.push_back(child);
    if (const auto* mesh = graph.try_get_as<torvu::Mesh>(h))
      for (const torvu::Surface& s : mesh->surfaces.get())
        if (!s.bones.get().empty()) {
          found.push_back(h);
          // One surface with bones is enough. Going on would list a mesh with several skinned
          // surfaces more than once and upset the count compared with the shells.
          break;
        }
  }
  return found;
}

// A model built in code: a pivot root with a bone and the given meshes, skinned to the bone or not.
NodeHandle code_model(torvu::Graph& graph, std::initializer_list<bool> skinned) {
  // Nodes are built into the graph first and then linked under the root; an unlinked part would
  // not be found from the root.
  const NodeHandle root = torvu::PivotBuilder(torvu::BaseBuilder().with_name("Model")).build(graph);
  const NodeHandle bone = torvu::PivotBuilder(torvu::BaseBuilder().with_name("Bone")).build(graph);
  (void)graph.link_nodes(bone, root);
  for (const bool with_bones : skinned) {
    std::vector<torvu::Surface> surfaces;
    // The geometry is the same cube either way, so the bone list is the one thing that separates a
    // skinned part from a plain one.
    surfaces.push_back(torvu::SurfaceBuilder(torvu::unit_cube_surface_data())
                           .with_bones(with_bones ? std::vector<NodeHandle>{bone} : std::vector<NodeHandle>{})
                           .build());
    const NodeHandle mesh = torvu::MeshBuilder(torvu::BaseBuilder().with_name("Part")).with_surfaces(std::move(surfaces)).build(graph);
    (void)graph.link_nodes(mesh, root);
  }
  return root;
}

class PlayerOutlineTest : public game::testing::CharacterTest {};

TEST_F(PlayerOutlineTest, TheSoldierGetsOneRedShellPerSkinnedMeshSharingItsGeometryAndSkin) {
  auto c = game::CharacterInstance::spawn(scene, assets(), glm::vec3(0.0f), true);
  // The error exists only when the spawn failed, so it is read only in that case.
  ASSERT_TRUE(c) << (c ? "" : c.error());
  torvu::Graph& graph = scene.graph;
  const std::vector<NodeHandle> skinned = skinned_meshes_under(graph, c->root);
  // With nothing skinned, the comparisons below would have nothing to prove.
  ASSERT_FALSE(skinned.empty());

  const auto outline = player_outline::spawn(graph, c->root);
  ASSERT_TRUE(outline);
  EXPECT_EQ(outline->character_root, c->root);
  ASSERT_EQ(outline->shells.size(), skinned.size());
  for (const player_outline::Shell& shell : outline->shells) {
    const auto* built = graph.try_get_as<torvu::Mesh>(shell.node);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->base.name().as_str(), "PlayerOutlineShell");
    EXPECT_TRUE(built->base.is_enabled());
    EXPECT_EQ(built->render_path.get(), torvu::RenderPath::Forward);
    // Some skinned mesh under the same parent has the very same geometry and bones.
    const NodeHandle parent = built->base.parent();
    // Searches for a source instead of pairing by position, because the two lists may be in
    // different orders.
    const bool matched = std::ranges::any_of(skinned, [&](NodeHandle source) {
      const auto& mesh = *graph.try_get_as<torvu::Mesh>(source);
      // A shared parent lets the shell inherit the same transforms as its source. The surface
      // counts must agree before the loop indexes both lists.
      if (mesh.base.parent() != parent || mesh.surfaces.get().size() != built->surfaces.get().size()) return false;
      for (std::size_t i = 0; i < mesh.surfaces.get().size(); ++i) {
        const torvu::Surface& a = mesh.surfaces.get()[i];
        const torvu::Surface& b = built->surfaces.get()[i];
        // The same bones make the shell bend with the character.
        if (a.data.get() != b.data.get() || a.bones.get() != b.bones.get()) return false;
        // All surfaces of a shell use its one material, so a single write restyles the whole
        // shell.
        if (b.material.get() != shell.material.untyped) return false;
      }
      return true;
    });
    EXPECT_TRUE(matched);
    const auto [colour, thickness] = shell_style(shell);
    EXPECT_EQ(colour, (torvu::Color{255, 80, 80, 255}));
    EXPECT_FLOAT_EQ(thickness, 0.02f);
  }
  player_outline::remove(graph, *outline);
  // The outline still lists its shells after removal, but their handles no longer lead to a node.
  for (const player_outline::Shell& shell : outline->shells) EXPECT_FALSE(graph.try_get_node(shell.node));
}

TEST_F(PlayerOutlineTest, OnlySkinnedMeshesGetShells) {
  torvu::Graph& graph = scene.graph;
  const auto two = player_outline::spawn(graph, code_model(graph, {true, false, true}));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->shells.size(), 2u);
  // With no skinned mesh there is no outline at all, not one with an empty list of shells.
  EXPECT_FALSE(player_outline::spawn(graph, code_model(graph, {false, false})));
}

TEST(PlayerOutlineStyle, ChoosesTheTeamsColourAndLimitsTheThickness) {
  // The thickness given here is replaced in every case below.
  player_outline::OutlineSettings settings{
      .ally_enabled = false, .enemy_enabled = true, .ally_color = {0, 200, 0}, .enemy_color = {200, 0, 200}, .thickness = 0.2f};
  struct Case {
    bool player_red, local_red;
    f32 thickness;
    torvu::Color colour;
    f32 drawn;
    bool shown;
  };
  // The settings hold three colour components; the style adds full opacity.
  const torvu::Color ally{0, 200, 0, 255}, enemy{200, 0, 200, 255};
  // Equal flags mean an ally, different ones an enemy. Thickness is held between 0.005 and 0.05:
  // 0.2 comes down to 0.05, 0 goes up to 0.005, and 0.03 passes unchanged. Colour and thickness
  // are filled in even when the outline is not shown.
  const Case cases[] = {
      {true, true, 0.2f, ally, 0.05f, false},    // a teammate, ally outline off
      {false, true, 0.0f, enemy, 0.005f, true},  // an opponent, shown through walls
      {false, true, 0.03f, enemy, 0.03f, true},
      // A spectator (not Red) sees Blue players as allies and Red ones as enemies.
      {false, false, 0.02f, ally, 0.02f, false},
      {true, false, 0.02f, enemy, 0.02f, true},
  };
  for (const Case& c : cases) {
    settings.thickness = c.thickness;
    const auto style = player_outline::outline_style(c.player_red, c.local_red, settings);
    EXPECT_EQ(style.color, c.colour) << c.player_red << c.local_red;
    EXPECT_FLOAT_EQ(style.thickness, c.drawn) << c.thickness;
    EXPECT_EQ(style.shown, c.shown) << c.player_red << c.local_red;
  }
}

TEST_F(PlayerOutlineTest, RefreshWritesEveryShellAndSkipsRemovedNodes) {
  torvu::Graph& graph = scene.graph;
  auto outline = player_outline::spawn(graph, code_model(graph, {true, true}));
  ASSERT_TRUE(outline);
  // Only the node goes. The outline still holds the shell's material, so the loop below expects
  // the new style there too, while the enabled flag is checked on the remaining node.
  graph.remove_node(outline->shells[0].node);
  const player_outline::OutlineStyle style{torvu::Color{10, 20, 30, 255}, 0.04f, false};
  player_outline::refresh(graph, *outline, style);
  for (const player_outline::Shell& shell : outline->shells) {
    const auto [colour, thickness] = shell_style(shell);
    EXPECT_EQ(colour, style.color);
    EXPECT_FLOAT_EQ(thickness, 0.04f);
  }
  EXPECT_FALSE(graph[outline->shells[1].node].base().is_enabled());
  // Same colour and thickness as before, so visibility alone changes and must still get through.
  player_outline::refresh(graph, *outline, {style.color, 0.04f, true});
  EXPECT_TRUE(graph[outline->shells[1].node].base().is_enabled());
}

// Refreshed on every frame, the shells hold whatever style came last, back and forth.
TEST_F(PlayerOutlineTest, EachRefreshLeavesTheShellsInItsStyle) {
  torvu::Graph& graph = scene.graph;
  auto outline = player_outline::spawn(graph, code_model(graph, {true, true}));
  ASSERT_TRUE(outline);
  const player_outline::OutlineStyle a{torvu::Color{10, 20, 30, 255}, 0.04f, true};
  const player_outline::OutlineStyle b{torvu::Color{200, 0, 200, 255}, 0.01f, true};
  // The list repeats a style, changes visibility alone, swaps everything, goes back, then changes
  // thickness and visibility under the same colour. A refresh that skipped its work after
  // comparing just some of the fields would leave a stale value at one of these steps.
  const player_outline::OutlineStyle styles[] = {
      a, a, {a.color, a.thickness, false}, b, a, {a.color, 0.02f, false}, b, b};
  for (const player_outline::OutlineStyle& style : styles) {
    player_outline::refresh(graph, *outline, style);
    // Both shells are read after every refresh, so one that lags behind the other is caught at the
    // step where it happens.
    for (const player_outline::Shell& shell : outline->shells) {
      const auto [colour, thickness] = shell_style(shell);
      EXPECT_EQ(colour, style.color);
      EXPECT_FLOAT_EQ(thickness, style.thickness);
      EXPECT_EQ(graph[shell.node].base().is_enabled(), style.shown);
    }
  }
}

}  // namespace player_outline_test
}  // namespace varlen::client
