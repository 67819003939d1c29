/*
 * Turns a map description into the bytes of a binary glTF file and can put them on disk. bake_map
 * validates the map, builds one geometry per shape and, for a baked map, a lightmap; write_map_glb
 * then walks the shapes once and fills a GltfDocument, which to_glb serialises. Geometry and
 * lightmap coordinates are looked up by shape index, so those lists must stay parallel to
 * map.shapes. Surface textures and materials are added when a shape first needs them, so their
 * indices depend on shape order.
 */
#include "varlen-tools/glb_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <fstream>
#include <limits>
#include <system_error>

#include "torvu-core/io.hpp"
#include "varlen-tools/gltf_builder.hpp"
#include "varlen-tools/lightmap.hpp"
#include "varlen-tools/map_geometry.hpp"
#include "varlen-tools/map_rules.hpp"
#include "varlen-tools/png.hpp"
#include "varlen-tools/surface_textures.hpp"

namespace varlen::tools {

namespace glb_writer_detail {

struct TagColor {
  std::string_view tag;
  glm::vec3 color;
};

constexpr TagColor kTagColors[] = {
    {"concrete", {0.50f, 0.50f, 0.48f}}, {"dirt", {0.36f, 0.27f, 0.17f}},   {"wood", {0.52f, 0.35f, 0.19f}},
    {"glass", {0.55f, 0.70f, 0.78f}},    {"metal", {0.55f, 0.56f, 0.58f}},  {"steel", {0.40f, 0.42f, 0.45f}},
    {"tile", {0.72f, 0.70f, 0.64f}},     {"carpet", {0.45f, 0.14f, 0.14f}}, {"sand", {0.76f, 0.66f, 0.45f}},
    {"mud", {0.28f, 0.21f, 0.14f}},      {"grass", {0.25f, 0.45f, 0.16f}},  {"foliage", {0.18f, 0.38f, 0.12f}},
    {"cardboard", {0.62f, 0.48f, 0.30f}},
};

GltfLight::Type light_type(LightType type) {
  switch (type) {
    case LightType::Directional:
      return GltfLight::Type::Directional;
    case LightType::Spot:
      return GltfLight::Type::Spot;
    case LightType::Point:
      break;
  }
  return GltfLight::Type::Point;
}

std::unexpected<MapWriteError> fail(MapWriteError::Kind kind, std::string message) {
  return std::unexpected(MapWriteError{kind, std::move(message)});
}

// Compares exactly with the first normal, so even a rounding difference sends a face down the
// curved path in surface_tex_coords.
bool is_flat(const ShapeGeometry& g, const ShapeFace& face) {
  for (u32 k = 1; k < face.vertex_count; ++k)
    if (g.normals[face.first_vertex + k] != g.normals[face.first_vertex]) return false;
  return true;
}

// The first texture coordinates of a shape drawn with a surface texture. World-mapped flat
// faces are projected in world metres, so that neighbouring shapes continue one another's
// bricks and seams; curved faces keep their own unrolled metres.
std::vector<glm::vec2> surface_tex_coords(const MapShape& shape, const ShapeGeometry& g,
                                          const SurfaceTexture& t) {
  std::vector<glm::vec2> out = g.tex_coords;
  const glm::vec3 half = shape.size * 0.5f;
  if (t.mapping == TextureMapping::Dome) {
    // Height alone picks the row of the image: v runs from 1 at the base to 0 at the top. With
    // half.y = 100, a vertex at y = 25 gets v = 0.75, and points below zero clamp to 1.
    for (usize i = 0; i < out.size(); ++i)
      out[i] = {0.5f, 1.0f - std::clamp(g.positions[i].y / half.y, 0.0f, 1.0f)};
    return out;
  }
  const glm::quat rotation = shape.rotation();
  for (const ShapeFace& face : g.faces) {
    const u32 first = face.first_vertex, end = face.first_vertex + face.vertex_count;
    if (t.mapping == TextureMapping::Face) {
      glm::vec2 low(std::numeric_limits<f32>::max()), high(std::numeric_limits<f32>::lowest());
      for (u32 i = first; i < end; ++i) {
        low = glm::min(low, g.tex_coords[i]);
        high = glm::max(high, g.tex_coords[i]);
      }
      // Fits one copy of the image to the face: u from 2 to 6 becomes 0 to 1, with 4 at 0.5. The
      // lower limit avoids a division by zero when the face has no extent along one axis.
      const glm::vec2 extent = glm::max(high - low, glm::vec2(1e-6f));
      for (u32 i = first; i < end; ++i) out[i] = (g.tex_coords[i] - low) / extent;
      continue;
    }
    if (!is_flat(g, face)) {
      for (u32 i = first; i < end; ++i) out[i] = g.tex_coords[i] / t.tile_metres;
      continue;
    }
    glm::vec3 u, v;
    // The axes come from the normal in world space, so differently rotated shapes whose faces
    // point the same way are projected alike.
    face_plane_axes(glm::normalize(rotation * g.normals[first]), u, v);
    for (u32 i = first; i < end; ++i) {
      // The same rotation and translation that the shape's node gets. With 2 m tiles, a point 5 m
      // along u gets 2.5, and a touching shape carries on from there.
      const glm::vec3 world = shape.position + rotation * g.positions[i];
      out[i] = glm::vec2(glm::dot(world, u), glm::dot(world, v)) / t.tile_metres;
    }
  }
  return out;
}

}  // namespace glb_writer_detail

using namespace glb_writer_detail;

// The role found in the name decides first; roles that imply no look fall through to the surface
// tag, and a missing or unknown tag gives grey. The alpha is an upper limit, because material_for
// takes the smaller of it and the shape's own.
ShapeLook default_look(const MapShape& shape) {
  switch (mesh_role(shape.name)) {
    case MeshRole::KillZone:
      return {"kill_zone", {0.9f, 0.1f, 0.1f}, 0.3f};
    case MeshRole::Glass:
      return {"glass_window", {0.6f, 0.8f, 0.9f}, 0.3f};
    case MeshRole::BombZoneRed:
      return {"bomb_zone_red", {0.9f, 0.2f, 0.2f}, 0.25f};
    case MeshRole::BombZoneBlue:
      return {"bomb_zone_blue", {0.2f, 0.3f, 0.9f}, 0.25f};
    case MeshRole::BombMarker:
      return {"bomb_marker", {0.95f, 0.75f, 0.2f}, 1.0f};
    case MeshRole::InvisibleCollision:
      return {"invisible_col", {1.0f, 1.0f, 1.0f}, 0.1f};
    case MeshRole::SkyDome:
      return {"sky_dome", {0.45f, 0.6f, 0.85f}, 1.0f};
    case MeshRole::Area:
      return {"area", {1.0f, 1.0f, 0.0f}, 0.15f};
    case MeshRole::NoCollisionMarker:
      return {"marker", {0.3f, 1.0f, 0.3f}, 0.2f};
    case MeshRole::VisualOnly:
    case MeshRole::CustomShaderVisual:
    case MeshRole::Collision:
      break;
  }
  if (const auto tag = surface_tag(shape.name)) {
    for (const TagColor& t : kTagColors)
      if (t.tag == *tag) return {std::string(*tag), t.color, 1.0f};
  }
  return {"untagged", {0.5f, 0.5f, 0.5f}, 1.0f};
}

std::expected<BakedMap, MapWriteError> bake_map(MapDescription map) {
  if (auto valid = validate_map(map); !valid) return fail(MapWriteError::Kind::Invalid, valid.error().to_string());
  BakedMap out;
  out.geometry.reserve(map.shapes.size());
  // One entry per shape, even for kinds without a mesh, because write_map_glb indexes this list by
  // shape.
  for (const MapShape& shape : map.shapes) out.geometry.push_back(shape_geometry(shape));
  if (map.baked) out.lightmap = bake_lightmap(map, out.geometry);
  // Moved last, since the geometry loop and bake_lightmap still read the map.
  out.map = std::move(map);
  return out;
}

std::vector<glm::vec2> shape_tex_coords(const MapShape& shape, const ShapeGeometry& geometry) {
  const std::optional<SurfaceKind> surface = surface_kind(shape);
  return surface ? surface_tex_coords(shape, geometry, surface_texture(*surface)) : geometry.tex_coords;
}

std::expected<std::vector<u8>, MapWriteError> write_map_glb(const MapDescription& map) {
  auto baked = bake_map(map);
  if (!baked) return std::unexpected(std::move(baked).error());
  return write_map_glb(*baked);
}

std::expected<std::vector<u8>, MapWriteError> write_map_glb(const BakedMap& baked) {
  const MapDescription& map = baked.map;
  const std::vector<ShapeGeometry>& geometry = baked.geometry;
  const std::optional<Lightmap>& lightmap = baked.lightmap;

  GltfDocument doc;
  doc.generator = std::string(kGeneratorName);
  doc.scene_name = map.name;
  if (lightmap) {
    // Must be the first texture added: material_for refers to the lightmap as texture 0.
    doc.images.push_back({std::string(kLightmapImageName), encode_png(lightmap->width, lightmap->height, 4, lightmap->rgba)});
    doc.textures.push_back({0, false, true});
  }

  // Surface textures join the file on first use.
  std::array<std::optional<usize>, kSurfaceKindCount> texture_of_kind;
  // Remembers the document's texture index per surface kind, so each image is stored once however
  // many shapes use it. With a lightmap present the first surface texture gets index 1, without
  // one 0.
  auto texture_for = [&](const SurfaceTexture& t) -> usize {
    std::optional<usize>& index = texture_of_kind[static_cast<usize>(t.kind)];
    if (!index) {
      doc.images.push_back({std::string(t.name), t.png});
      doc.textures.push_back({doc.images.size() - 1, false, t.mapping != TextureMapping::World});
      index = doc.textures.size() - 1;
    }
    return *index;
  };

  // One material per distinct look, named after the role or tag, in order of first use.
  struct LookKey {
    std::string base;
    std::optional<SurfaceKind> surface;
    glm::vec3 color;
    f32 alpha, metallic, roughness;
    bool operator==(const LookKey&) const = default;
  };
  // Grows in step with doc.materials, so a position in this list is also the material's index in
  // the document.
  std::vector<LookKey> looks;
  auto material_for = [&](const MapShape& shape) -> usize {
    const ShapeLook look = default_look(shape);
    const std::optional<SurfaceKind> surface = surface_kind(shape);
    const SurfaceTexture* texture = surface ? &surface_texture(*surface) : nullptr;
    // glTF multiplies base colour and texture, so a textured shape gets white and its own colour
    // does not split materials. For alpha the smaller value wins: a shape at 1.0 with a look of
    // 0.3 gives 0.3, one at 0.2 stays 0.2.
    const LookKey key{look.material,
                      surface,
                      texture ? glm::vec3(1.0f) : shape.color.value_or(look.color),
                      std::min(shape.alpha, look.alpha),
                      shape.metallic.value_or(texture ? texture->metallic : 0.0f),
                      shape.roughness.value_or(texture ? texture->roughness : 0.9f)};
    for (usize i = 0; i < looks.size(); ++i)
      if (looks[i] == key) return i;
    usize same_base = 0;
    // Counts earlier looks with the same base to keep names apart: "metal", then "metal_2", then
    // "metal_3".
    for (const LookKey& k : looks) same_base += k.base == key.base;
    GltfMaterial material;
    material.name = same_base == 0 ? key.base : fmt::format("{}_{}", key.base, same_base + 1);
    material.base_color = glm::vec4(key.color, key.alpha);
    material.metallic = key.metallic;
    material.roughness = key.roughness;
    material.blend = key.alpha < 1.0f;
    material.double_sided = shape.kind == ShapeKind::Dome;
    if (texture) material.base_color_texture = texture_for(*texture);
    if (surface == SurfaceKind::Sky) {
      // The sky gives its own light: its texture again, as emission.
      material.emissive_texture = material.base_color_texture;
      material.emissive_tex_coord = 0;
      material.emissive = glm::vec3(1.0f);
    } else if (lightmap) {
      // The lightmap rides in the emissive slot for the game's map shader, which binds it as
      // its lightmap. Its factor stays zero: a renderer that takes the slot for emission (the
      // engine's glTF shader samples it with the first coordinates) must not add it.
      material.emissive_texture = 0;
    }
    doc.materials.push_back(std::move(material));
    looks.push_back(key);
    return looks.size() - 1;
  };

  for (usize i = 0; i < map.shapes.size(); ++i) {
    const MapShape& shape = map.shapes[i];
    GltfNode node;
    node.name = shape.name;
    node.translation = shape.position;
    if (shape.rotation_degrees != glm::vec3(0.0f)) node.rotation = shape.rotation();
    // Only a volume carries its size in the node, as half extents: a size of 4 becomes a scale of
    // 2.
    if (shape.kind == ShapeKind::Volume) node.scale = shape.size * 0.5f;
    if (has_mesh(shape.kind)) {
      const ShapeGeometry& g = geometry[i];
      GltfPrimitive primitive;
      primitive.positions = g.positions;
      primitive.normals = g.normals;
      primitive.tex0 = shape_tex_coords(shape, g);
      primitive.indices = g.indices;
      // Without a lightmap tex1 stays empty, and to_glb leaves that attribute out.
      if (lightmap) primitive.tex1 = lightmap->tex1[i];
      primitive.material = material_for(shape);
      doc.meshes.push_back({shape.name, {std::move(primitive)}});
      node.mesh = doc.meshes.size() - 1;
    }
    if (shape.light) {
      const MapLight& l = *shape.light;
      doc.lights.push_back({shape.name, light_type(l.type), l.color, l.intensity, l.range, l.inner_cone, l.outer_cone});
      node.light = doc.lights.size() - 1;
      node.sun_angle = l.sun_angle;
    }
    // Taken before the push, so the count is the index this node is about to get. Every node is a
    // root; the scene has no hierarchy.
    doc.roots.push_back(doc.nodes.size());
    doc.nodes.push_back(std::move(node));
  }

  auto bytes = to_glb(doc);
  if (!bytes) {
    // to_glb reports failures as plain text, so the size limit is recognised by its wording. If
    // that phrase changes there and not here, TooLarge turns into Invalid.
    const bool too_large = bytes.error().find("more than a GLB file can hold") != std::string::npos;
    return fail(too_large ? MapWriteError::Kind::TooLarge : MapWriteError::Kind::Invalid,
                too_large ? bytes.error() : fmt::format("cannot write the map: {}", bytes.error()));
  }
  return std::move(*bytes);
}

// The target is not touched until all the bytes sit in a temporary file beside it, so a failed
// write leaves an existing file as it was.
std::expected<void, std::string> write_file_atomically(const std::filesystem::path& path, std::span<const u8> bytes) {
  auto io_error = [&](std::error_code code) {
    return std::unexpected(fmt::format("cannot write {}: {}", path.string(), torvu::io::io_error_text(code)));
  };
  // "map.glb" gives "map.glb.part" in the same directory, so the rename does not have to cross
  // file systems.
  std::filesystem::path temporary = path;
  temporary += ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return io_error(std::error_code(errno, std::generic_category()));
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a full disk shows in the stream state before the
    // rename.
    out.close();
    if (!out) {
      // Captured before the clean-up, because remove may overwrite errno.
      const std::error_code code(errno, std::generic_category());
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return io_error(code);
    }
  }
  std::error_code code;
  std::filesystem::rename(temporary, path, code);
  if (code) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return io_error(code);
  }
  return {};
}

// Returns the number of bytes written; the disk is not touched unless the whole file was first
// built in memory.
std::expected<usize, MapWriteError> write_map_glb_file(const MapDescription& map, const std::filesystem::path& path) {
  auto bytes = write_map_glb(map);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  if (auto written = write_file_atomically(path, *bytes); !written)
    return fail(MapWriteError::Kind::Io, written.error());
  return bytes->size();
}

}  // namespace varlen::tools
