#pragma once

// The third-person character, data/characters/soldier.glb: a skinned humanoid 1.8 m tall with
// its feet at the origin, facing +Z (+X is its left), built from tapered tubes and ellipsoids
// around a skeleton whose bones point their local +Y from joint to joint, and animated
// procedurally with the 34 clips the character rig looks up by name.
//
// The skeleton ("Armature" at the model's root): DEF-hips, then up the back DEF-spine,
// DEF-spine.001 to DEF-spine.003, DEF-neck, DEF-head; from DEF-spine.003 DEF-shoulder.L/R,
// DEF-upper_arm, DEF-forearm, DEF-hand; from DEF-hips DEF-thigh, DEF-shin, DEF-foot. The bind
// pose holds the arms out sideways.
//
// The stride loops (eight jog directions, walk, sprint and the eight crouched directions) share
// one phase: at time 0 the left foot has just been set down in front (in the direction of
// travel), at half the clip the right foot; the rig sets every stride clip's time to the same
// fraction of its length. The aim clips point the pistol level (Pistol_Idle_Loop), 1.5 rad up
// and 1.5 rad down, so that blending them by the aim pitch reaches the whole range.
#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/types.hpp"

namespace varlen::tools {

using torvu::f32;
using torvu::u8;
using torvu::usize;

// The bones by name, in the order of the model's node list below "Armature".
inline constexpr std::array<std::string_view, 21> kSoldierBones = {
    "DEF-hips",        "DEF-spine",       "DEF-spine.001",   "DEF-spine.002", "DEF-spine.003",
    "DEF-neck",        "DEF-head",        "DEF-shoulder.L",  "DEF-upper_arm.L", "DEF-forearm.L",
    "DEF-hand.L",      "DEF-shoulder.R",  "DEF-upper_arm.R", "DEF-forearm.R", "DEF-hand.R",
    "DEF-thigh.L",     "DEF-shin.L",      "DEF-foot.L",      "DEF-thigh.R",   "DEF-shin.R",
    "DEF-foot.R"};

struct SoldierClip {
  std::string_view name;
  f32 duration;  // seconds
  bool loops;    // the first and last keys are equal
};

// The 34 clips: the 25 locomotion slots and the 9 upper-body clips of the rig.
const std::vector<SoldierClip>& soldier_clips();

// Height of the eyes above the feet; a level line at this height passes through the head.
inline constexpr f32 kSoldierEyeHeight = 1.7f;

// One sampled pose: every bone's rotation relative to its parent (bone order above) and the
// hips' position relative to the model root.
struct SoldierPose {
  std::array<glm::quat, kSoldierBones.size()> local_rotations;
  glm::vec3 hips_position{0.0f};
};

// The bind pose, and the pose of a clip at a time (seconds, wrapped into looping clips and
// clamped into others). An unknown clip gives the bind pose.
SoldierPose soldier_bind_pose();
SoldierPose soldier_pose(std::string_view clip, f32 time);

// The bones' positions relative to their parents in the bind pose (the hips': to the root).
const std::array<glm::vec3, kSoldierBones.size()>& soldier_bone_offsets();
// Each bone's parent index, or -1 for the hips.
const std::array<int, kSoldierBones.size()>& soldier_bone_parents();

// The GLB file.
std::expected<std::vector<u8>, std::string> build_soldier_glb();

// The far body, data/characters/soldier_far.glb: the same armature and skin under one coarse
// primitive of one material, about a seventh of the triangles, no clips. A crowd's distant characters
// are drawn with it.
std::expected<std::vector<u8>, std::string> build_soldier_far_glb();

// The tiny body, data/characters/soldier_tiny.glb: the far body with fewer sides, without the
// helmet, the backpack and every other ring of the torso, under half its triangles. A crowd's
// characters a few pixels tall are drawn with it.
std::expected<std::vector<u8>, std::string> build_soldier_tiny_glb();

}  // namespace varlen::tools
