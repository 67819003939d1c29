#pragma once

// The base colour textures of map surfaces, made in code: seeded periodic noise, bricks, planks,
// panels, stains and wear, so that every file of the data set is the same on every run. Each
// texture tiles seamlessly and holds albedo in sRGB (as glTF's base colour textures do), in
// plausible ranges: concrete about 0.35 to 0.55 (linear), dirt and grass darker and saturated,
// team paint in the team's colour.
//
// The kind of a shape follows from its name: its surface tag, refined by words of the name
// ("brick", "drywall", "crate", "door", "container", "curtain", "floor", "red", ...). A shape
// whose description gives a colour, and meshes the game does not draw as surfaces (zones,
// markers, areas, invisible colliders, panes), have none.
#include <optional>
#include <string_view>
#include <vector>

#include "varlen-tools/map_description.hpp"

namespace varlen::tools {

enum class SurfaceKind : u8 {
  ConcreteWall,
  ConcreteGround,
  ConcreteRed,   // concrete with a band of the red team's paint
  ConcreteBlue,  // and of the blue team's
  Brick,
  Drywall,
  Tile,
  Carpet,
  WoodPlanks,
  WoodCrate,
  WoodDoor,
  Plywood,
  Cardboard,
  Curtain,
  Metal,
  Steel,
  MetalCrate,
  ContainerRed,
  ContainerBlue,
  Dirt,
  Grass,
  Mud,
  Sand,
  Foliage,
  Sky,  // the sky dome's gradient, from the zenith (v = 0) to the horizon (v = 1)
};
inline constexpr usize kSurfaceKindCount = static_cast<usize>(SurfaceKind::Sky) + 1;

// How a surface's texture coordinates are laid out.
enum class TextureMapping : u8 {
  World,  // planar in world metres on each flat face, one repeat per `tile_metres`
  Face,   // stretched over each face once (crates, doors, boxes)
  Dome,   // by height on a dome: its top at v = 0, its rim at v = 1
};

struct SurfaceTexture {
  SurfaceKind kind = SurfaceKind::ConcreteWall;
  std::string_view name;  // of the image, e.g. "concrete_wall"
  TextureMapping mapping = TextureMapping::World;
  f32 tile_metres = 1.0f;
  f32 metallic = 0.0f;
  f32 roughness = 0.9f;
  u32 width = 0;
  u32 height = 0;
  // width × height RGB pixels, rows in the order of the v coordinate. The sky's bytes are its
  // light itself (linear), since it is drawn unlit; every other texture is sRGB albedo.
  std::vector<u8> rgb;
  std::vector<u8> png;  // the same pixels as a PNG file
};

// "concrete_wall", "brick", ... (the image names).
std::string_view surface_kind_name(SurfaceKind kind);

// The texture a mesh of this shape is drawn with, or none (drawn flat in its colour).
std::optional<SurfaceKind> surface_kind(const MapShape& shape);

// Made on first use and then shared by every map of the process (threads may ask at once).
const SurfaceTexture& surface_texture(SurfaceKind kind);

// A new texture of that kind, made from scratch.
SurfaceTexture make_surface_texture(SurfaceKind kind);

}  // namespace varlen::tools
