#pragma once

// The grenade effects' scene parts: a grenade's mesh and blob shadow, and the shells of the unit
// sphere that blast-radius rings are drawn with, with their shader.
#include <vector>

#include <glm/vec3.hpp>

#include "game/weapon/weapon_type.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-material/material.hpp"

namespace torvu {
class Scene;
class Node;
}  // namespace torvu

namespace varlen::client {

// A grenade's mesh node at `position`; a type that is not a grenade stops the program.
torvu::Handle<torvu::Node> create_grenade_visual_mesh(torvu::Scene& scene, game::WeaponType type,
                                                      glm::vec3 position);
// The shape of a grenade of `type`, as its mesh is made with, or with `coarse` the one a crowd of
// grenades is drawn with: a seventh of the triangles of the round grenade and half of the
// others', for a shape a few pixels across.
torvu::SurfaceData grenade_visual_shape(game::WeaponType type, bool coarse);
// Places a grenade's blob shadow where the sun's ray from it meets the ground, fading over 3 m of
// height; hidden with no sun, a low sun or no ground. Nothing for the empty handle.
void update_grenade_blob_shadow(torvu::Scene& scene, torvu::Handle<torvu::Node> shadow, glm::vec3 position,
                                glm::vec3 sun_dir);

// The soft round 64 × 64 sprite of the grenade and explosion particles: white centre, black rim.
torvu::Resource<torvu::Texture> make_smoke_puff_texture();

// Appends one UV sphere shell of `radius`: (rings + 1) × (segments + 1) vertices, ring i at the
// polar angle iπ/rings, segment j at the azimuth 2πj/segments, `stride` vertices a row; normals
// face outward, or inward (with the triangles wound the other way) for an inner shell. Texture
// coordinates and tangents are zero.
void make_double_shell_sphere(torvu::u32 rings, torvu::u32 segments, torvu::u32 stride, bool inward,
                              std::vector<torvu::StaticVertex>& vertices,
                              std::vector<torvu::TriangleDefinition>& triangles, torvu::f32 radius);

// The blast-radius rings' shader (a colour and an opacity over a see-through, unculled shell) and
// their sphere of two shells, 40 rings of 40 segments each, as embedded resources; either failing
// to build stops the program.
torvu::Resource<torvu::Shader> make_blast_indicator_shader();
torvu::Resource<torvu::SurfaceData> make_blast_indicator_surface();

}  // namespace varlen::client
