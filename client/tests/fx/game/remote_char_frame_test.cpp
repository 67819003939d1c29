// Remote characters drawn by the real renderer on llvmpipe, saved as pictures to look at.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "map/game/map_frame_support.hpp"
#include "remote_char_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client::remote_char_test {
namespace frames {

using torvu::u32;

// Builds small lit scenes around the remote character fixture, renders them off screen and saves
// each picture as a PNG. The tests call stage first for camera, light and floor, then add players
// and run frames so that figures exist, and call draw last. One test counts pixels to prove that
// the outline shows through a wall; the other checks animation, nameplate and ragdoll state and
// leaves its pictures for the eye.
class RemoteCharFrame : public torvu::test::GlTest {
 protected:
  // A lit scene without sky, the camera at `eye` looking at `target`.
  void stage(RemoteCharScene& s, glm::vec3 eye, glm::vec3 target) {
    torvu::Scene& scene = s.scene();
    scene.sky_box.get_mut().reset();
    scene.rendering_options.get_mut().environment_lighting_source = torvu::EnvironmentLightingSource::AmbientColor;
    torvu::Graph& graph = scene.graph;
    // The eye and the target must differ, since a zero vector cannot be normalised.
    const glm::vec3 look = glm::normalize(target - eye);
    torvu::Transform& t = graph[s.g.camera].base_mut().local_transform_mut();
    t.set_position(eye);
    // The right factor applies first: pitch about x, then yaw about y. From (0, 1.2, -4) to (0, 1,
    // 0) the look is about (0, -0.05, 1), giving yaw 0 and a pitch of about 2.9 degrees downward.
    t.set_rotation(glm::angleAxis(std::atan2(look.x, look.z), glm::vec3(0, 1, 0)) *
                   glm::angleAxis(std::asin(-look.y), glm::vec3(1, 0, 0)));
    torvu::DirectionalLightBuilder(
        torvu::BaseLightBuilder(torvu::BaseBuilder().with_name("Sun").with_local_transform(
                                    torvu::TransformBuilder()
                                        .with_local_rotation(glm::angleAxis(glm::radians(60.0f), glm::vec3(1, 0, 0)))
                                        .build()))
            .with_intensity(2.0f))
        .build(graph);
    // Centre -0.05 plus half height 0.05 puts the top at y = 0, the height at which the players
    // are placed.
    visible_box(graph, glm::vec3(0.0f, -0.05f, 0.0f), glm::vec3(20.0f, 0.05f, 20.0f), torvu::Color{120, 120, 110, 255});
  }
  // Takes half extents, so the cube is scaled by twice `half`: (2.5, 1.5, 0.1) gives a wall 5
  // wide, 3 high and 0.2 thick. It builds a mesh and no collider, so the box shows in pictures but
  // stops no ragdoll.
  static void visible_box(torvu::Graph& graph, glm::vec3 at, glm::vec3 half, torvu::Color colour) {
    torvu::Material material = torvu::Material::standard();
    material.set_property("diffuseColor", colour);
    const auto resource = torvu::Resource<torvu::Material>::new_embedded(std::move(material));
    std::vector<torvu::Surface> surfaces;
    surfaces.push_back(torvu::SurfaceBuilder(torvu::Resource<torvu::SurfaceData>::new_embedded(
                                                 torvu::make_cube(glm::scale(glm::mat4(1.0f), half * 2.0f))))
                           .with_material(resource.untyped)
                           .build());
    torvu::TransformBuilder t;
    t.with_local_position(at);
    torvu::MeshBuilder(torvu::BaseBuilder().with_name("VisibleBox").with_local_transform(t.build()))
        .with_surfaces(std::move(surfaces))
        .build(graph);
  }
  std::vector<torvu::u8> draw(RemoteCharScene& s, u32 width, u32 height, const std::string& name) {
    // Brings the graph up to date first, so that the picture shows what the test has just changed,
    // at this picture's size.
    s.graph().update(glm::vec2(width, height), 1.0f / 60.0f, {});
    std::string error;
    auto rgba = map_test::render_scenes(server, s.e.engine.scenes.pool, width, height, error);
    // Four bytes per pixel are expected. An empty result fails here with the renderer's error
    // text, and the caller still gets the empty vector back.
    EXPECT_EQ(rgba.size(), usize{width} * height * 4) << error;
    if (!rgba.empty()) {
      // The suffix keeps the GL ES run from overwriting the desktop GL picture.
      EXPECT_NE(map_test::write_png(rgba, width, height, es() ? name + "_es" : name), "");
    }
    return rgba;
  }
};

TEST_F(RemoteCharFrame, TheEnemyOutlineShowsThroughAWall) {
  RemoteCharScene s;
  // Player 2 is Red, so a Blue local team makes that player an enemy, whose outline the setting
  // governs.
  s.g.roster.local_team = game::Team::Blue;
  s.g.settings.enemy_outline_enabled = true;
  s.g.settings.enemy_outline_color = {0, 255, 0};
  stage(s, glm::vec3(0.0f, 1.2f, -4.0f), glm::vec3(0.0f, 1.0f, 0.0f));
  // The wall stands between the camera and the Red player.
  visible_box(s.graph(), glm::vec3(0.0f, 1.5f, -2.0f), glm::vec3(2.5f, 1.5f, 0.1f), torvu::Color{90, 90, 200, 255});
  s.add(2, glm::vec3(0.0f, 0.0f, 0.0f)).rotation = glm::angleAxis(3.14159f, glm::vec3(0, 1, 0));
  s.frames(3);
  ASSERT_TRUE(s.g.figures.player_outlines.contains(PlayerId(2)));
  const auto rgba = draw(s, 64, 64, "remote_outline_through_wall");
  ASSERT_FALSE(rgba.empty());
  usize outline = 0;
  // Counts strongly green pixels by adding each comparison as 0 or 1. The floor is nearly grey and
  // the wall leans to blue, so neither has the outline's high green with low red and blue.
  for (usize i = 0; i < rgba.size(); i += 4) outline += rgba[i] < 60 && rgba[i + 1] > 180 && rgba[i + 2] < 60;
  EXPECT_GT(outline, 40u) << "the green hull drawn over the wall";

  // The same view with the setting off is the control: with no green pixel left, those counted
  // before must have come from the outline.
  s.g.settings.enemy_outline_enabled = false;
  s.frame();
  const auto hidden = draw(s, 64, 64, "remote_outline_off");
  usize left = 0;
  for (usize i = 0; i < hidden.size(); i += 4) left += hidden[i] < 60 && hidden[i + 1] > 180 && hidden[i + 2] < 60;
  EXPECT_EQ(left, 0u);
}

TEST_F(RemoteCharFrame, WalkingAndCrouchedCharactersWithNameplatesAndARagdollAtRest) {
  RemoteCharScene s;
  s.g.match.mode = game::GameMode::Casual;
  stage(s, glm::vec3(0.0f, 2.2f, -5.5f), glm::vec3(0.0f, 1.0f, 0.0f));
  // Half a turn about y, since the camera stands on the negative z side.
  const glm::quat toward_camera = glm::angleAxis(3.14159f, glm::vec3(0, 1, 0));
  auto& walker = s.add(2, glm::vec3(-1.4f, 0.0f, 0.0f));
  walker.name = "Walker";
  walker.rotation = toward_camera;
  walker.intent_z = 1;
  auto& croucher = s.add(3, glm::vec3(0.2f, 0.0f, 0.0f), game::Team::Blue);
  croucher.name = "Crouch\x07er";
  croucher.rotation = toward_camera;
  croucher.is_crouching = true;
  auto& victim = s.add(4, glm::vec3(1.6f, 0.0f, 0.5f));
  victim.name = "Victim";
  // One frame has to run first: it creates the animation state that the next line looks up with
  // at, which throws for a missing key.
  s.frame();
  // The velocity is set by hand because nothing moves this player over a network; -z is the way
  // the walker faces.
  s.g.remote_anims.remote_anim_states.at(PlayerId(2)).smoothed_velocity = glm::vec3(0.0f, 0.0f, -2.0f);
  s.frames(20);
  EXPECT_EQ(s.character(2)->target_animation, game::AnimationState::Walking);
  EXPECT_EQ(s.character(3)->target_animation, game::AnimationState::CrouchIdle);
  EXPECT_EQ(s.g.figures.nameplate_sprites.size(), 3u);
  draw(s, 480, 270, "remote_characters_walking_crouched_nameplates");

  // This only queues the fall; the frames that follow turn it into a ragdoll and remove the
  // nameplate.
  s.g.queue_remote_ragdoll(PlayerId(4), glm::vec3(1.0f, 0.0f, 0.0f), 6.0f);
  s.frames(150);  // 2.5 s: fallen and at rest
  ASSERT_TRUE(s.g.figures.ragdolls.contains(PlayerId(4)));
  EXPECT_FALSE(s.g.figures.nameplate_sprites.contains(PlayerId(4)));
  const Ragdoll& r = s.g.figures.ragdolls.at(PlayerId(4));
  // The first body is read as the pelvis, so this check depends on the order in which the ragdoll
  // lists its bodies.
  const f32 pelvis_height = s.graph()[r.bodies[0]].base().global_position().y;
  // Above 0 means it has not sunk through the floor, and below 0.5 that it is no longer upright.
  EXPECT_GT(pelvis_height, 0.0f);
  EXPECT_LT(pelvis_height, 0.5f) << "lying on the floor";
  draw(s, 480, 270, "remote_ragdoll_at_rest");
}

}  // namespace frames
}  // namespace varlen::client::remote_char_test
