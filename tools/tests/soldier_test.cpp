#include "varlen-tools/soldier.hpp"

#include <gtest/gtest.h>

#include <set>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "support/glb_read_back.hpp"
#include "support/import_helper.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "varlen-tools/glb_writer.hpp"

namespace varlen::tools {
namespace {

namespace gltf = torvu::gltf;
constexpr usize kBones = kSoldierBones.size();

usize bone(std::string_view name) {
  for (usize i = 0; i < kBones; ++i)
    if (kSoldierBones[i] == name) return i;
  ADD_FAILURE() << name;
  return 0;
}

// Model-space rotations and joint positions of a pose.
struct World {
  std::array<glm::quat, kBones> rotation;
  std::array<glm::vec3, kBones> position;
};

World world_of(const SoldierPose& pose) {
  World w;
  const auto& parents = soldier_bone_parents();
  const auto& offsets = soldier_bone_offsets();
  for (usize b = 0; b < kBones; ++b) {
    const int p = parents[b];
    if (p < 0) {
      w.rotation[b] = pose.local_rotations[b];
      w.position[b] = pose.hips_position;
    } else {
      w.rotation[b] = w.rotation[p] * pose.local_rotations[b];
      w.position[b] = w.position[p] + w.rotation[p] * offsets[b];
    }
  }
  return w;
}

std::vector<u8> soldier_bytes() {
  static const std::vector<u8> bytes = [] {
    auto built = build_soldier_glb();
    EXPECT_TRUE(built) << built.error();
    return built ? *built : std::vector<u8>{};
  }();
  return bytes;
}

TEST(Soldier, ImportsWithItsSkinEveryBoneAndEveryClip) {
  test_support::ScratchDataFolder folder;
  std::filesystem::create_directories("data/characters");
  ASSERT_TRUE(write_file_atomically("data/characters/soldier.glb", soldier_bytes()));
  auto imported = test_support::import_model(folder, "data/characters/soldier.glb");
  ASSERT_EQ(imported->error, "");
  EXPECT_EQ(imported->complaints, std::vector<std::string>{});
  const torvu::Graph& graph = imported->scene.graph;
  std::vector<torvu::Handle<torvu::Node>> bones;
  for (std::string_view name : kSoldierBones) {
    const auto h = test_support::find_named(graph, imported->root, name);
    EXPECT_TRUE(h.is_some()) << name;
    bones.push_back(h);
  }
  // The body is skinned: its surfaces name the bones.
  const auto body = test_support::find_named(graph, imported->root, "Soldier_Body");
  const torvu::Mesh* mesh = graph.try_get_as<torvu::Mesh>(body);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->surfaces.get().size(), 4u);
  for (const torvu::Surface& surface : mesh->surfaces.get()) EXPECT_EQ(surface.bones.get(), bones);
  // One animation player holding the 34 clips by name.
  std::set<std::string> names;
  for (auto h : test_support::subtree(graph, imported->root))
    if (const auto* player = graph.try_get_as<torvu::AnimationPlayer>(h))
      for (const auto& animation : player->animations.get().pool) names.insert(std::string(animation.name.as_str()));
  std::set<std::string> expected;
  for (const SoldierClip& clip : soldier_clips()) expected.insert(std::string(clip.name));
  EXPECT_EQ(expected.size(), 34u);
  EXPECT_EQ(names, expected);
}

TEST(Soldier, HasTheSizeFacingAndTriangleCountOfAPlayer) {
  const test_support::ReadBack glb = test_support::read_back(soldier_bytes());
  const gltf::Document& doc = glb.document;
  ASSERT_EQ(doc.meshes.size(), 1u);
  usize triangles = 0;
  glm::vec3 low(1e9f), high(-1e9f);
  for (const gltf::Primitive& p : doc.meshes[0].primitives) {
    ASSERT_TRUE(p.material);
    const auto positions = gltf::read_positions(doc, *p.find("POSITION"), glb.buffers);
    ASSERT_TRUE(positions);
    for (const glm::vec3& v : *positions) {
      low = glm::min(low, v);
      high = glm::max(high, v);
    }
    triangles += doc.accessors[*p.indices].count / 3;
    for (std::string_view stream : {"NORMAL", "TEXCOORD_0", "JOINTS_0", "WEIGHTS_0"}) EXPECT_TRUE(p.find(stream)) << stream;
  }
  EXPECT_GE(triangles, 2000u);
  EXPECT_LE(triangles, 6000u);
  EXPECT_NEAR(low.y, 0.0f, 0.02f);
  EXPECT_NEAR(high.y, 1.82f, 0.03f);
  // The boots point along +Z.
  EXPECT_GT(high.z, 0.15f);
  EXPECT_LT(low.z, -0.1f);
  EXPECT_EQ(doc.skins.size(), 1u);
  EXPECT_EQ(doc.skins[0].joints.size(), kBones);
}

// A level shot at eye height meets the head: the vertices bound wholly to DEF-head span it.
TEST(Soldier, EyeHeightPassesThroughTheHead) {
  const test_support::ReadBack glb = test_support::read_back(soldier_bytes());
  const gltf::Document& doc = glb.document;
  f32 low = 1e9f, high = -1e9f, width = 0.0f;
  for (const gltf::Primitive& p : doc.meshes[0].primitives) {
    const auto positions = *gltf::read_positions(doc, *p.find("POSITION"), glb.buffers);
    const auto joints = *gltf::read_joints(doc, *p.find("JOINTS_0"), glb.buffers);
    const auto weights = *gltf::read_weights(doc, *p.find("WEIGHTS_0"), glb.buffers);
    for (usize i = 0; i < positions.size(); ++i) {
      if (joints[i][0] != bone("DEF-head") || weights[i][0] < 0.999f) continue;
      low = std::min(low, positions[i].y);
      high = std::max(high, positions[i].y);
      if (std::abs(positions[i].y - kSoldierEyeHeight) < 0.03f) width = std::max(width, std::abs(positions[i].x));
    }
  }
  EXPECT_LT(low, kSoldierEyeHeight - 0.08f);
  EXPECT_GT(high, kSoldierEyeHeight + 0.08f);
  EXPECT_GT(width, 0.08f);
}

// Every bone's +Y runs from its joint to the next joint of its chain, in the bind pose.
TEST(Soldier, BonesPointTheirYAxisAlongTheBone) {
  const World w = world_of(soldier_bind_pose());
  const std::pair<std::string_view, std::string_view> chains[] = {
      {"DEF-hips", "DEF-spine"},          {"DEF-spine", "DEF-spine.001"},       {"DEF-spine.003", "DEF-neck"},
      {"DEF-neck", "DEF-head"},           {"DEF-upper_arm.L", "DEF-forearm.L"}, {"DEF-forearm.R", "DEF-hand.R"},
      {"DEF-thigh.L", "DEF-shin.L"},      {"DEF-shin.R", "DEF-foot.R"},         {"DEF-shoulder.L", "DEF-upper_arm.L"},
  };
  for (const auto& [from, to] : chains) {
    const glm::vec3 along = glm::normalize(w.position[bone(to)] - w.position[bone(from)]);
    EXPECT_GT(glm::dot(w.rotation[bone(from)] * glm::vec3(0, 1, 0), along), 0.9999f) << from;
  }
  EXPECT_NEAR(w.position[bone("DEF-foot.L")].y, 0.09f, 1e-5f);
  EXPECT_GT(w.position[bone("DEF-hand.L")].x, 0.5f);  // +X is the left
  EXPECT_LT(w.position[bone("DEF-hand.R")].x, -0.5f);
}

// The stride loops share their phase: at time 0 the left foot is planted ahead in the direction
// of travel, at half the loop the right foot; loops end where they begin.
TEST(Soldier, StrideLoopsShareOneFootPhase) {
  struct Loop {
    std::string_view name;
    glm::vec3 travel;
  };
  const f32 d = 0.70710677f;
  const Loop loops[] = {
      {"Jog_Fwd_Loop", {0, 0, 1}},       {"Jog_Fwd_R_Loop", {-d, 0, d}},    {"Jog_Right_Loop", {-1, 0, 0}},
      {"Jog_Bwd_R_Loop", {-d, 0, -d}},   {"Jog_Bwd_Loop", {0, 0, -1}},      {"Jog_Bwd_L_Loop", {d, 0, -d}},
      {"Jog_Left_Loop", {1, 0, 0}},      {"Jog_Fwd_L_Loop", {d, 0, d}},     {"Walk_Loop", {0, 0, 1}},
      {"Sprint_Loop", {0, 0, 1}},        {"Crouch_Fwd_Loop", {0, 0, 1}},    {"Crouch_Fwd_R_Loop", {-d, 0, d}},
      {"Crouch_Right_Loop", {-1, 0, 0}}, {"Crouch_Bwd_R_Loop", {-d, 0, -d}}, {"Crouch_Bwd_Loop", {0, 0, -1}},
      {"Crouch_Bwd_L_Loop", {d, 0, -d}}, {"Crouch_Left_Loop", {1, 0, 0}},   {"Crouch_Fwd_L_Loop", {d, 0, d}},
  };
  const usize left = bone("DEF-foot.L"), right = bone("DEF-foot.R");
  for (const Loop& loop : loops) {
    SCOPED_TRACE(loop.name);
    f32 duration = 0.0f;
    for (const SoldierClip& c : soldier_clips())
      if (c.name == loop.name) duration = c.duration;
    ASSERT_GT(duration, 0.0f);
    const World start = world_of(soldier_pose(loop.name, 0.0f));
    const World half = world_of(soldier_pose(loop.name, duration / 2));
    const World quarter = world_of(soldier_pose(loop.name, duration * 0.75f));
    // Each foot at the front of its own swing when it is set down: the left at 0, the right at half.
    EXPECT_NEAR(start.position[left].y, 0.09f, 0.01f);
    EXPECT_NEAR(half.position[right].y, 0.09f, 0.01f);
    EXPECT_GT(glm::dot(start.position[left] - half.position[left], loop.travel), 0.2f);
    EXPECT_GT(glm::dot(half.position[right] - start.position[right], loop.travel), 0.2f);
    EXPECT_GT(quarter.position[left].y, 0.12f);  // the left foot swings through
    const SoldierPose a = soldier_pose(loop.name, 0.0f), b = soldier_pose(loop.name, duration);
    for (usize i = 0; i < kBones; ++i) EXPECT_GT(std::abs(glm::dot(a.local_rotations[i], b.local_rotations[i])), 0.99999f);
  }
}

// The aim clips hold the pistol's barrel (the right hand's axis, less the grip's tilt) level, up
// and down by 1.5 rad.
TEST(Soldier, AimClipsReachTheFullPitch) {
  const usize hand = bone("DEF-hand.R");
  const std::pair<std::string_view, f32> aims[] = {{"Pistol_Idle_Loop", 0.0f}, {"Pistol_Aim_Up", 1.5f},
                                                   {"Pistol_Aim_Down", -1.5f}};
  for (const auto& [clip, elevation] : aims) {
    const World w = world_of(soldier_pose(clip, 0.0f));
    const glm::vec3 fingers = w.rotation[hand] * glm::vec3(0, 1, 0);
    const f32 pitch = std::atan2(fingers.y, fingers.z) - 0.18f;
    EXPECT_NEAR(pitch, elevation, 0.02f) << clip;
    // The weapon's top (the hand's +Z) stays on the upper side of the barrel.
    const glm::vec3 top = w.rotation[hand] * glm::vec3(0, 0, 1);
    EXPECT_GT(glm::dot(top, glm::vec3(0, std::cos(elevation), -std::sin(elevation))), 0.9f) << clip;
  }
  // The neutral aim keeps the torso square: the aim twist reads its base heading as zero.
  const World neutral = world_of(soldier_pose("Pistol_Idle_Loop", 0.0f));
  const glm::quat chest = neutral.rotation[bone("DEF-spine.001")];
  EXPECT_NEAR(2 * std::atan2(chest.y, chest.w), 0.0f, 1e-4f);
}

// The far and tiny bodies stand in for the full one at a distance: the same skeleton and reach
// (within a pixel where each is drawn), one primitive, a small part of the triangles.
TEST(Soldier, CoarseBodiesAreTheSameFigureInOnePrimitive) {
  struct Figure {
    usize primitives = 0, triangles = 0, vertices = 0;
    glm::vec3 low{1e9f}, high{-1e9f};
    std::vector<std::string> joints;
  };
  const auto figure = [](const std::vector<u8>& bytes) {
    const test_support::ReadBack glb = test_support::read_back(bytes);
    const gltf::Document& doc = glb.document;
    Figure f;
    EXPECT_EQ(doc.meshes.size(), 1u);
    if (doc.meshes.empty() || doc.skins.empty()) return f;
    for (const gltf::Primitive& p : doc.meshes[0].primitives) {
      ++f.primitives;
      f.triangles += doc.accessors[*p.indices].count / 3;
      const auto positions = *gltf::read_positions(doc, *p.find("POSITION"), glb.buffers);
      f.vertices += positions.size();
      for (const glm::vec3& v : positions) {
        f.low = glm::min(f.low, v);
        f.high = glm::max(f.high, v);
      }
      const auto joints = *gltf::read_joints(doc, *p.find("JOINTS_0"), glb.buffers);
      for (const auto& j : joints)
        for (const auto index : j) EXPECT_LT(index, kBones);
    }
    for (const usize node : doc.skins[0].joints) f.joints.push_back(doc.nodes[node].name.value_or(""));
    return f;
  };
  const Figure full = figure(soldier_bytes());
  const auto far_bytes = build_soldier_far_glb();
  ASSERT_TRUE(far_bytes) << far_bytes.error();
  const Figure far = figure(*far_bytes);
  const auto tiny_bytes = build_soldier_tiny_glb();
  ASSERT_TRUE(tiny_bytes) << tiny_bytes.error();
  const Figure tiny = figure(*tiny_bytes);
  struct Case {
    const char* name;
    const Figure& coarse;
    usize most_triangles, least_triangles;
    f32 reach_within;  // metres: a pixel of a 720-line view where it is drawn (20 m, 40 m)
  };
  const Case cases[] = {
      {"far", far, full.triangles / 4, 300, 0.02f},
      {"tiny", tiny, far.triangles / 2, 100, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.coarse.primitives, 1u);
    EXPECT_LE(c.coarse.triangles, c.most_triangles);
    EXPECT_GE(c.coarse.triangles, c.least_triangles);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(c.coarse.low[axis], full.low[axis], c.reach_within) << axis;
      EXPECT_NEAR(c.coarse.high[axis], full.high[axis], c.reach_within) << axis;
    }
    EXPECT_EQ(c.coarse.joints, full.joints);
  }
  EXPECT_LE(tiny.vertices * 2, far.vertices);
}

TEST(Soldier, BuildsTheSameBytesTwice) {
  const auto again = build_soldier_glb();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, soldier_bytes());
}

}  // namespace
}  // namespace varlen::tools
