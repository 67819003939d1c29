/*
 * Checks how a character's body is coloured and which of its meshes is drawn. The colour formula
 * is tested alone first; the other tests spawn characters, choose a drawing with draw_body, apply
 * update_team_tint and read the diffuse colours back out of the materials in the graph. Much of it
 * concerns sharing: material identities show whether a body has its own material, the shared far
 * one or the shadow one, and colours read from a neighbour show whether a write leaked. Tests that
 * use the far body load it into the assets before drawing with it.
 */
#include "game/character/character_render.hpp"

#include <gtest/gtest.h>

#include "game/character/character_instance.hpp"
#include "support/character_fixture.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-material/material.hpp"

namespace character_render_test {
namespace {

using namespace varlen::game;
using varlen::game::testing::CharacterTest;

// Brightness multiplies the channels and saturation mixes them with their luma. At 64 % red
// becomes 141, 32, 32, so the full tint is about 220, 50, 50; its luma, 0.299·220 + 0.701·50, is
// 100.8, which gives the grey 101. Alpha stays 255 throughout, even at brightness 0.
TEST(CharacterTint, ScalesTheTeamColourBySaturationBrightnessAndOpenness) {
  struct Case {
    bool red;
    f32 openness, saturation, brightness;
    torvu::Color expected;
  };
  const Case cases[] = {
      {true, 1.0f, 1.0f, 1.0f, kRedTeamTint},
      {false, 1.0f, 1.0f, 1.0f, kBlueTeamTint},
      // A ceiling 1.6 m above the head: 64 % brightness.
      {true, 0.2f, 1.0f, 1.0f, {141, 32, 32, 255}},
      // No saturation: the luma grey.
      {true, 1.0f, 0.0f, 1.0f, {101, 101, 101, 255}},
      // Clamped at full channels.
      {false, 1.0f, 1.0f, 4.0f, {200, 255, 255, 255}},
      {true, 1.0f, 1.0f, 0.0f, {0, 0, 0, 255}},
  };
  for (const Case& c : cases) {
    const torvu::Color got = character_tint(c.red, c.openness, c.saturation, c.brightness);
    // The channels are cast to int because a stream would print bytes as characters.
    EXPECT_EQ(got, c.expected) << int(got.r) << " " << int(got.g) << " " << int(got.b);
  }
}

// The diffuse colours of every surface under the root, in visit order.
std::vector<torvu::Color> colours(const torvu::Graph& graph, NodeHandle root, NodeHandle skip) {
  std::vector<torvu::Color> out;
  // A walk with its own stack. The last child is taken first, so the order isn't that of the child
  // lists, but it is the same for the same tree.
  std::vector<NodeHandle> stack{root};
  while (!stack.empty()) {
    const NodeHandle h = stack.back();
    stack.pop_back();
    // Skipping drops the node together with everything below it. An empty handle, passed by
    // several callers, skips nothing.
    if (h == skip) continue;
    // Children are queued before the mesh test, so meshes below plain nodes such as bones are
    // found too.
    for (NodeHandle child : graph.node(h).base().children()) stack.push_back(child);
    const auto* mesh = graph.try_get_as<torvu::Mesh>(h);
    if (!mesh) continue;
    for (const torvu::Surface& s : mesh->surfaces.get()) {
      // The guard has to outlive the reads below, as `m` refers into the locked state. The
      // material must have loaded, since as_ok() is dereferenced without a test.
      auto guard = s.material.get().lock();
      const auto& m = static_cast<const torvu::Material&>(guard->state.as_ok()->data.get());
      const auto* group = m.bindings().at(torvu::ImmutableString(torvu::kMaterialPropertiesGroup)).as_property_group();
      out.push_back(*group->property("diffuseColor")->as<torvu::Color>());
      // Every caller thus also checks that the material still has its normal and diffuse textures,
      // which a tinted copy could have lost.
      EXPECT_TRUE(m.texture("normalTexture").has_value());
      EXPECT_TRUE(m.texture("diffuseTexture").has_value());
    }
  }
  return out;
}

TEST_F(CharacterTest, EachBodyGetsItsOwnTintedMaterialsAndTheTintReachesOnlyIt) {
  auto red = CharacterInstance::spawn(scene, assets(), glm::vec3(0.0f), true);
  auto blue = CharacterInstance::spawn(scene, assets(), glm::vec3(3.0f, 0.0f, 0.0f), false);
  ASSERT_TRUE(red && blue);
  const auto red_colours = colours(scene.graph, red->root, red->weapon);
  // Without a surface the loop below would pass having compared nothing.
  ASSERT_FALSE(red_colours.empty());
  for (torvu::Color c : red_colours) EXPECT_EQ(c, kRedTeamTint);
  for (torvu::Color c : colours(scene.graph, blue->root, blue->weapon)) EXPECT_EQ(c, kBlueTeamTint);
  // Every mesh casts shadows on the deferred path.
  for (NodeHandle h : enumerate_descendants(scene.graph, red->root))
    if (const auto* mesh = scene.graph.try_get_as<torvu::Mesh>(h); mesh && h != red->weapon) {
      EXPECT_TRUE(mesh->base.cast_shadows());
      EXPECT_EQ(mesh->render_path.get(), torvu::RenderPath::Deferred);
    }

  step();
  // Saturation 0 under an open sky gives the luma grey, a colour neither team has, so the blue
  // body's unchanged tint shows that the write stayed within red's materials.
  red->update_team_tint(scene.graph, glm::vec3(0.0f), 0.0f, 1.0f);
  for (torvu::Color c : colours(scene.graph, red->root, red->weapon)) EXPECT_EQ(c, (torvu::Color{101, 101, 101, 255}));
  for (torvu::Color c : colours(scene.graph, blue->root, blue->weapon)) EXPECT_EQ(c, kBlueTeamTint);
}

// A body walking out from under a roof in short steps takes the open sky's tint once it is out,
// and the roof's again when it is back under it.
TEST_F(CharacterTest, TheTintFollowsTheCeilingAsTheBodyWalksInShortSteps) {
  // The roof hangs centred at 3.5 m above the spawn point, low enough to darken the tint of a body
  // below it.
  torvu::TransformBuilder at;
  at.with_local_position({0.0f, 3.5f, 0.0f});
  const NodeHandle roof =
      torvu::RigidBodyBuilder(torvu::BaseBuilder().with_name("Roof").with_local_transform(at.build()))
          .with_body_type(torvu::RigidBodyType::Static)
          .build(scene.graph);
  const NodeHandle slab = torvu::ColliderBuilder(torvu::BaseBuilder().with_name("RoofSlab"))
                              .with_shape(torvu::ColliderShape::cuboid({2.0f, 0.25f, 2.0f}))
                              .build(scene.graph);
  // The slab collider belongs to the static body once it is linked under it, and takes its height
  // from there.
  ASSERT_TRUE(scene.graph.link_nodes(slab, roof));
  auto red = CharacterInstance::spawn(scene, assets(), glm::vec3(0.0f), true);
  ASSERT_TRUE(red);
  step();
  const auto tint = [&] { return colours(scene.graph, red->root, red->weapon).front(); };
  red->update_team_tint(scene.graph, glm::vec3(0.0f), 1.0f, 1.0f);
  // The shade itself isn't pinned to a number; it is kept to be compared with the return under the
  // roof.
  const torvu::Color under = tint();
  EXPECT_NE(under, kRedTeamTint);
  // The position is passed in, so the body's node needn't move. At 0.1 m a step, code that
  // measured the distance from the previous call, and not from where it last looked up, would find
  // no call worth a new look and keep the roof's tint.
  for (f32 x = 0.0f; x <= 4.0f; x += 0.1f)
    red->update_team_tint(scene.graph, glm::vec3(x, 0.0f, 0.0f), 1.0f, 1.0f);
  EXPECT_EQ(tint(), kRedTeamTint);
  // Back in a single jump of about 4 m, which must bring the very same colour as before.
  red->update_team_tint(scene.graph, glm::vec3(0.0f), 1.0f, 1.0f);
  EXPECT_EQ(tint(), under);
}

// Taking the tint on every frame leaves the meshes' boxes as they were, drawn whole or far: a
// box recomputed walks every vertex of the body.
TEST_F(CharacterTest, TakingTheSameTintAgainKeepsEveryMeshBox) {
  assets().load_far_body(*resources);
  ASSERT_TRUE(assets().far_body);
  auto red = CharacterInstance::spawn(scene, assets(), glm::vec3(0.0f), true);
  ASSERT_TRUE(red);
  step();
  FarBodyMaterials far_materials;
  for (const BodyDrawing drawing : {BodyDrawing::Whole, BodyDrawing::Far}) {
    SCOPED_TRACE(static_cast<int>(drawing));
    red->draw_body(scene.graph, assets(), drawing);
    // The first call may write new colours. It comes before the boxes are read, so that the second
    // call has nothing new to write.
    red->update_team_tint(scene.graph, glm::vec3(0.0f), 0.5f, 1.0f, &far_materials);
    // Reading a mesh's box computes it and clears its dirty mark. Without that read, a mark left
    // from the spawn or the drawing change would be taken for the work of the second tint.
    std::vector<const torvu::Mesh*> meshes;
    for (NodeHandle h : enumerate_descendants(scene.graph, red->root))
      if (const auto* mesh = scene.graph.try_get_as<torvu::Mesh>(h)) {
        (void)mesh->local_bounding_box();
        meshes.push_back(mesh);
      }
    ASSERT_GT(meshes.size(), 1u);
    red->update_team_tint(scene.graph, glm::vec3(0.0f), 0.5f, 1.0f, &far_materials);
    for (const torvu::Mesh* mesh : meshes) EXPECT_FALSE(mesh->is_local_bounding_box_dirty()) << mesh->base.name_str();
  }
}

// The far body stands in for the whole one: drawn in its place with a tinted material of its
// own (in the tiny body's fewer vertices where asked), or unseen, casting the shadow in its place
// in its own; bound to the character's own bones.
TEST_F(CharacterTest, FarBodyStandsInForTheWholeBodyOrCastsItsShadow) {
  assets().load_far_body(*resources);
  ASSERT_TRUE(assets().far_body);
  ASSERT_TRUE(assets().tiny_body);
  {
    // The inner block releases the material's lock before draw_body puts the same material to use.
    auto guard = assets().far_shadow_material.lock();
    const auto& m = static_cast<const torvu::Material&>(guard->state.as_ok()->data.get());
    const auto shader = m.shader().data_ref();
    // The shadow material leaves out the pass that would make the body visible and keeps the one
    // that writes it into the sun's shadow.
    EXPECT_TRUE(shader->definition.is_pass_disabled("GBuffer"));
    EXPECT_EQ(shader->definition.find_pass("GBuffer"), nullptr);
    EXPECT_NE(shader->definition.find_pass("DirectionalShadow"), nullptr);
  }
  auto red = CharacterInstance::spawn(scene, assets(), glm::vec3(0.0f), true);
  ASSERT_TRUE(red);
  step();
  // The skinned meshes make up the whole body; the bones test leaves out meshes without bones.
  // They are gathered before the first draw_body call, so the far body, skinned too, can't be
  // among them.
  std::vector<NodeHandle> whole;
  for (NodeHandle h : enumerate_descendants(scene.graph, red->root))
    if (const auto* mesh = scene.graph.try_get_as<torvu::Mesh>(h); mesh && !mesh->surfaces.get().front().bones.get().empty())
      whole.push_back(h);
  ASSERT_FALSE(whole.empty());
  const auto whole_material = scene.graph.try_get_as<torvu::Mesh>(whole.front())->surfaces.get().front().material.get();
  std::optional<torvu::UntypedResource> own_material;
  // What each drawing must show: `shown` is the mesh's visibility flag and `casts` its shadow
  // flag, for the whole meshes and the far one.
  struct Case {
    BodyDrawing drawing;
    bool whole_shown, whole_casts, far_shown, far_casts;
  };
  // The sequence matters, as one character goes through it. Tiny is entered from Far, from the
  // shadow drawing and from a hidden far body, and the closing Far shows that the fuller vertices
  // and the body's own material come back.
  const Case cases[] = {
      {BodyDrawing::Far, false, false, true, false},
      {BodyDrawing::Tiny, false, false, true, false},
      {BodyDrawing::WholeWithFarShadow, true, false, true, true},
      {BodyDrawing::Tiny, false, false, true, false},
      {BodyDrawing::Whole, true, true, false, false},
      {BodyDrawing::WholeWithoutShadow, true, false, false, false},
      {BodyDrawing::Tiny, false, false, true, false},
      {BodyDrawing::Far, false, false, true, false},
  };
  // Filled by the first case, which therefore has to be Far: the tiny body is measured against it
  // and needs at most half as many vertices.
  std::optional<torvu::u32> far_vertices;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.drawing));
    red->draw_body(scene.graph, assets(), c.drawing);
    for (NodeHandle h : whole) {
      EXPECT_EQ(scene.graph[h].base().visibility(), c.whole_shown);
      EXPECT_EQ(scene.graph[h].base().cast_shadows(), c.whole_casts);
    }
    const auto* far = scene.graph.try_get_as<torvu::Mesh>(red->far_body);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(far->base.visibility(), c.far_shown);
    EXPECT_EQ(far->base.cast_shadows(), c.far_casts);
    ASSERT_EQ(far->surfaces.get().size(), 1u);
    const torvu::Surface& surface = far->surfaces.get().front();
    EXPECT_NE(surface.material.get().identity(), whole_material.identity());
    const torvu::u32 vertices = surface.data.get().data_ref()->vertex_buffer.vertex_count;
    if (!far_vertices) far_vertices = vertices;
    if (c.drawing == BodyDrawing::Tiny) {
      EXPECT_LE(vertices * 2, *far_vertices);
    } else if (c.far_shown) {
      EXPECT_EQ(vertices, *far_vertices) << "the far body's own, nearer";
    }
    if (c.far_casts) {
      // When it merely casts the shadow, the mesh uses the material held by the assets, not a
      // copy.
      EXPECT_EQ(surface.material.get().identity(), assets().far_shadow_material.identity());
    } else if (c.far_shown) {
      // Remembered at the first visible case. Later ones must show the same material, so a switch
      // to the shadow material and back doesn't make a new one.
      if (!own_material) own_material = surface.material.get();
      EXPECT_EQ(surface.material.get().identity(), own_material->identity());
      // Switching to the far body doesn't wait for the next tint update: it already has the colour
      // of the whole one.
      EXPECT_EQ(colours(scene.graph, red->far_body, NodeHandle()).front(),
                colours(scene.graph, whole.front(), NodeHandle()).front());
    }
    const auto descendants = enumerate_descendants(scene.graph, red->root);
    ASSERT_EQ(surface.bones.get().size(), 21u);
    // The skin has to follow this character's skeleton; bones from the loaded model would leave
    // the far body out of step with the animation.
    for (NodeHandle bone : surface.bones.get()) EXPECT_NE(std::ranges::find(descendants, bone), descendants.end());
  }
  // Drawn, it takes the body's tint.
  red->update_team_tint(scene.graph, glm::vec3(0.0f), 0.0f, 1.0f);
  for (torvu::Color c : colours(scene.graph, red->far_body, NodeHandle())) EXPECT_EQ(c, (torvu::Color{101, 101, 101, 255}));

  // Without a far body the whole body stands in, casting no shadow far off.
  auto blue = CharacterInstance::spawn(scene, assets(), glm::vec3(3.0f, 0.0f, 0.0f), false);
  ASSERT_TRUE(blue);
  // The far body is removed from a copy, so the fixture's own assets keep theirs.
  CharacterAssets bare = assets();
  bare.far_body.reset();
  blue->draw_body(scene.graph, bare, BodyDrawing::Far);
  EXPECT_TRUE(blue->far_body.is_none());
  for (NodeHandle h : enumerate_descendants(scene.graph, blue->root))
    if (const auto* mesh = scene.graph.try_get_as<torvu::Mesh>(h); mesh && h != blue->weapon) {
      EXPECT_TRUE(mesh->base.visibility());
      // Far is still honoured in part: the whole body stays visible, but its shadow is dropped.
      EXPECT_FALSE(mesh->base.cast_shadows());
    }
}


// A crowd's far bodies of one colour share one material and batch into one draw; writing a near
// body's tint never reaches the material the far ones share.
TEST_F(CharacterTest, FarBodiesOfOneColourShareAMaterialAndBatch) {
  assets().load_far_body(*resources);
  ASSERT_TRUE(assets().far_body);
  FarBodyMaterials shared;
  std::vector<CharacterInstance> crowd;
  // The first two are red and the third is blue, which gives one pair that must share and one that
  // must not.
  for (int i = 0; i < 3; ++i) {
    auto c = CharacterInstance::spawn(scene, assets(), glm::vec3(3.0f * static_cast<f32>(i), 0.0f, 0.0f), i < 2);
    ASSERT_TRUE(c);
    crowd.push_back(std::move(*c));
  }
  step();
  const auto far_surface = [&](const CharacterInstance& c) -> const torvu::Surface& {
    return scene.graph.try_get_as<torvu::Mesh>(c.far_body)->surfaces.get().front();
  };
  for (CharacterInstance& c : crowd) {
    // Drawing comes before tinting: the far mesh has to be in use when the tint hands it the
    // shared material.
    c.draw_body(scene.graph, assets(), BodyDrawing::Far);
    c.update_team_tint(scene.graph, scene.graph[c.root].base().global_position(), 1.0f, 1.0f, &shared);
    // Sharing a material is half of what one draw needs; the mesh must also ask for dynamic
    // batching.
    EXPECT_EQ(scene.graph.try_get_as<torvu::Mesh>(c.far_body)->batching_mode.get(), torvu::BatchingMode::Dynamic);
  }
  // Identities are compared, not colours, because two separate materials of equal colour wouldn't
  // batch.
  const void* red = far_surface(crowd[0]).material.get().identity();
  EXPECT_EQ(far_surface(crowd[1]).material.get().identity(), red);
  EXPECT_NE(far_surface(crowd[2]).material.get().identity(), red);
  EXPECT_EQ(colours(scene.graph, crowd[0].far_body, NodeHandle()).front(), kRedTeamTint);
  EXPECT_EQ(colours(scene.graph, crowd[2].far_body, NodeHandle()).front(), kBlueTeamTint);

  // The first comes near: drawn whole, in its own material, retinted grey.
  crowd[0].draw_body(scene.graph, assets(), BodyDrawing::Whole);
  // Once the far mesh is no longer shown it leaves batching.
  EXPECT_EQ(scene.graph.try_get_as<torvu::Mesh>(crowd[0].far_body)->batching_mode.get(), torvu::BatchingMode::None);
  // The shared materials are passed again although the body is near, so this is the call that
  // could wrongly write grey into them.
  crowd[0].update_team_tint(scene.graph, glm::vec3(0.0f), 0.0f, 1.0f, &shared);
  usize whole = 0;
  for (NodeHandle h : enumerate_descendants(scene.graph, crowd[0].root))
    if (const auto* mesh = scene.graph.try_get_as<torvu::Mesh>(h);
        mesh && h != crowd[0].far_body && !mesh->surfaces.get().front().bones.get().empty()) {
      ++whole;
      for (torvu::Color c : colours(scene.graph, h, NodeHandle())) EXPECT_EQ(c, (torvu::Color{101, 101, 101, 255}));
    }
  EXPECT_GT(whole, 0u);
  // The second body still uses the shared red, so the grey went into the first body's own
  // materials.
  EXPECT_EQ(colours(scene.graph, crowd[1].far_body, NodeHandle()).front(), kRedTeamTint);
}

}  // namespace
}  // namespace character_render_test
