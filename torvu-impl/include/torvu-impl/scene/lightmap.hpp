#pragma once

// Baked lighting of a scene: per mesh node one lightmap texture per surface, and per surface
// geometry (keyed by a hash of its content) a patch with replacement triangles, vertices to
// duplicate and a second set of texture coordinates. Applying it patches the geometry once per
// shared geometry resource and binds the textures to per-surface copies of the materials.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "torvu-core/function_ref.hpp"
#include "torvu-core/immutable_string.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-impl/scene/surface.hpp"

namespace torvu {

class Mesh;
class Node;

struct LightmapEntry {
  // None binds an empty texture binding.
  std::optional<TextureResource> texture;
  // The lights baked into the texture.
  std::vector<Handle<Node>> lights;

  // "Texture" (optional texture reference) and "Lights" (list of handles).
  VisitResult visit(std::string_view name, Visitor& visitor);
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(LightmapEntry, "torvu_impl::scene::lightmap::LightmapEntry", "torvu-impl",
                reflect_doc(" Lightmap entry."),
                TORVU_FIELD(texture).doc(
                    " Lightmap texture.\n\n A single texture may not hold the surfaces of a mesh with very many "
                    "faces: GPUs commonly limit textures to 8192 x 8192 pixels."),
                TORVU_FIELD(lights).doc(
                    " List of lights that were used to generate this lightmap. This list is used for masking when "
                    "applying dynamic lights for surfaces with light, it prevents double lighting."))
};

struct SurfaceDataPatch {
  u64 data_id = 0;  // the content hash of the geometry it belongs to
  // Vertices to append as copies of the vertex at each index, in order.
  std::vector<u32> additional_vertices;
  std::vector<TriangleDefinition> triangles;
  // One per vertex of the patched geometry.
  std::vector<glm::vec2> second_tex_coords;

  // "DataId", then the lists as binary blobs in the order "Triangles", "SecondTexCoords",
  // "AdditionalVertices"; reading takes the whole elements of a blob and ignores trailing bytes.
  VisitResult visit(std::string_view name, Visitor& visitor);
  std::string debug(bool alternate = false) const;
};

struct Lightmap {
  // The material binding the textures go under.
  std::string texture_name = "lightmapTexture";
  u8 second_tex_coord_location = 6;
  // Per mesh node, one entry per surface in surface order.
  EngineMap<Handle<Node>, std::vector<LightmapEntry>> map;
  std::unordered_map<u64, SurfaceDataPatch> patches;

  // "TextureName", "SecondTexCoordLocation" (both optional on reading), "Map" and "Patches", each
  // map as "Count" and "Item0".. with "Key" and "Value". Reading replaces both maps.
  VisitResult visit(std::string_view name, Visitor& visitor);
  // All four fields.
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(Lightmap, "torvu_impl::scene::lightmap::Lightmap", "torvu-impl",
                reflect_doc(" Lightmap is a texture with precomputed lighting."),
                TORVU_FIELD(texture_name)
                    .doc(" Name of the property this light map is bound to in all materials across all surfaces "
                         "for which the light map was generated."),
                TORVU_FIELD(second_tex_coord_location)
                    .doc(" Location of the second texture coordinate attribute in the vertex buffer of all "
                         "surfaces."),
                TORVU_FIELD(map).doc(" Node handle to lightmap mapping. It is used to quickly get information about "
                                     "lightmaps for any node in scene."))
};

// Two hashes of one multiply-rotate scheme: T over the triangles (their count, then for each the
// word 3 and its 12 bytes), V over the vertex bytes (their length, then the bytes), combined as
// T ^ (V + 0x9e3779b9 + (T << 6) + (T >> 2)).
u64 surface_data_content_hash(const SurfaceData& data);

// Why a patch does not fit its geometry; the geometry is then left as it is.
struct LightmapPatchError {
  std::string reason;
  std::string to_string() const { return reason; }
};

// Applies `patch` to `data`: adds a TexCoord1 attribute when there is none (two f32 at the end
// of each vertex, zeroed, at shader location `location`), replaces the triangles, appends the
// additional vertices and writes the second texture coordinates. Everything is checked first, so
// a patch that does not fit changes nothing.
std::expected<void, LightmapPatchError> apply_surface_data_patch(SurfaceData& data, const SurfaceDataPatch& patch,
                                                                 u8 location);

// What the material library does for lightmap application: copy a surface's material into an
// independent resource, and bind a texture in a copy.
class LightmapMaterials {
 public:
  virtual ~LightmapMaterials() = default;
  virtual MaterialResource deep_copy(const MaterialResource& material) const = 0;
  // When `material` is loaded and holds a material: binds `texture` under `name`, replacing a
  // binding of that name. The resource is locked for the change.
  virtual void bind_texture(const MaterialResource& material, const ImmutableString& name,
                            const std::optional<TextureResource>& texture) const = 0;
};

// A node named by the lightmap, as the graph answers for it: a scene's mesh node, or surfaces
// with a flag of their own.
struct LightmapNode {
  enum class Kind : u8 { Missing, Other, Mesh };
  Kind kind = Kind::Missing;
  std::vector<Surface>* surfaces = nullptr;
  bool* local_bounding_box_dirty = nullptr;
  const torvu::Mesh* mesh_node = nullptr;

  static LightmapNode missing() { return {}; }
  static LightmapNode other() { return LightmapNode{Kind::Other}; }
  static LightmapNode mesh(std::vector<Surface>& surfaces, bool& local_bounding_box_dirty) {
    return LightmapNode{Kind::Mesh, &surfaces, &local_bounding_box_dirty};
  }
  // The surface list itself is not marked modified: only the surfaces' materials change.
  static LightmapNode mesh(torvu::Mesh& mesh);
};

// What the graph applies lightmaps with: copies of `Material` resources, textures bound by name.
const LightmapMaterials& material_lightmap_materials();

// The lightmap's patches and textures applied to the meshes `find_node` answers for. Entries of
// nodes that no longer exist, geometry that is not loaded and patches that do not fit are skipped
// with a WARNING; the rest is applied.
void apply_lightmap(const Lightmap& lightmap, FunctionRef<LightmapNode(Handle<Node>)> find_node,
                    const LightmapMaterials& materials);

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Lightmap)
TORVU_REFLECT_TABLE_ELSEWHERE(LightmapEntry)

}  // namespace torvu
