#pragma once

// Muzzle flashes: a seeded star of glowing spikes in two layers with a short orange light.
#include <vector>

#include "client/fx/effect_mesh.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct FlashParams {
  game::f32 length_scale = 1.0f;
  game::f32 width_scale = 1.0f;
  game::f32 lifetime = 0.0f;  // seconds
  friend bool operator==(const FlashParams&, const FlashParams&) = default;
};
struct MuzzleFlash {
  torvu::Handle<torvu::Node> mesh_handle;
  torvu::Handle<torvu::Node> light_handle;
  torvu::Handle<torvu::Node> follow_node;  // none for the local player's flash
  game::f32 age = 0.0f;
  game::f32 duration = 0.0f;
};

// Appends a three-sided pyramid on the origin pointing along `axis`: 4 vertices, 4 triangles.
void push_spike(std::vector<torvu::StaticVertex>& vertices, std::vector<torvu::TriangleDefinition>& triangles,
                glm::vec3 axis, game::f32 length, game::f32 radius, game::f32 phase);

// One layer of a flash, before it becomes a surface.
struct FlashLayer {
  std::vector<torvu::StaticVertex> vertices;
  std::vector<torvu::TriangleDefinition> triangles;
  torvu::Color color;
  glm::vec3 emission{0.0f};
};
FlashLayer flash_core_layer(game::u32 seed, game::f32 length_scale, game::f32 width_scale);
FlashLayer flash_outer_layer(game::u32 seed, game::f32 length_scale, game::f32 width_scale);
// HSV (hue in degrees, chroma, value) to an opaque colour, each channel truncated.
torvu::Color hsv_colour(game::f32 hue, game::f32 chroma, game::f32 value);
// The turn from +Z onto `direction`; a direction along −Z is half a turn about +Y.
glm::quat flash_rotation(glm::vec3 direction);

EffectMaterial build_flash_material(torvu::Color color, glm::vec3 emission_strength, const EffectTexture& texture);
// The "MuzzleFlash" mesh node: the outer layer's surface, then the core's.
torvu::Handle<torvu::Node> build_flash_mesh(torvu::Graph& graph, glm::vec3 position, glm::vec3 direction,
                                            game::f32 length_scale, game::f32 width_scale, game::u32 seed,
                                            const EffectTexture& texture);
// The flash's point light at `position`.
torvu::Handle<torvu::Node> create_muzzle_flash_effect(torvu::Graph& graph, glm::vec3 position);

// A flash at `position` along `direction`, seeded by the point and the tick.
MuzzleFlash launch_muzzle_flash(torvu::Graph& graph, glm::vec3 position, glm::vec3 direction, const FlashParams& params,
                                game::u64 tick, const EffectTexture& texture,
                                torvu::Handle<torvu::Node> follow_node = {});
// One frame of a flash's life: follows its node, and removes both nodes once its age reaches its
// duration (false then: the record is done).
bool step_muzzle_flash(torvu::Graph& graph, MuzzleFlash& flash, game::f32 dt);

}  // namespace varlen::client
