/*
 * Saves and loads the result of a light bake and applies it to the surfaces of a scene. The visit
 * methods run the same path for reading and writing, with lists packed into little-endian blobs
 * and maps stored as numbered items. apply_lightmap works in two passes: it first patches each
 * distinct geometry, then gives the mapped surfaces their own material copies with the lightmap
 * texture bound. A patch is found by the content hash of the geometry as it was before patching,
 * so the hash has to be taken before anything is changed. Nodes are reached through a callback and
 * materials through an interface, so the steps do not depend on how either is stored.
 */
#include "torvu-impl/scene/lightmap.hpp"

#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-material/material.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <unordered_set>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/visitor/visit_blob.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/scene/sky_box.hpp"

namespace torvu {

namespace lightmap_cpp {

constexpr u8 kSecondTexCoordBytes = 2 * sizeof(f32);

// Shifting instead of copying memory fixes the byte order whatever the machine: 0x01020304 becomes
// 04 03 02 01.
void write_u32_le(u8* out, u32 value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<u8>(value >> (8 * i));
}

// The reasons are written as sentence fragments, because apply_lightmap puts the error's text in
// the middle of its warning.
std::unexpected<LightmapPatchError> refuse(std::string reason) {
  return std::unexpected(LightmapPatchError{std::move(reason)});
}

std::string handle_text(Handle<Node> handle) { return fmt::format("{}:{}", handle.index(), handle.generation()); }

// A list as one binary blob of `element_size`-byte little-endian elements. Reading keeps the whole
// elements and ignores trailing bytes.
template <class T, class Encode, class Decode>
VisitResult visit_blob_list(std::string_view name, std::vector<T>& list, usize element_size, Encode encode,
                            Decode decode, Visitor& visitor) {
  std::vector<u8> bytes;
  if (!visitor.is_reading()) {
    // Sized in full up front, so encode can write each element at its own offset i * element_size.
    bytes.resize(list.size() * element_size);
    for (usize i = 0; i < list.size(); ++i) encode(list[i], bytes.data() + i * element_size);
  }
  std::vector<u8> read;
  TORVU_VISIT_TRY(visit_blob_detail::visit_blob(name, bytes, read, 1, visitor));
  if (visitor.is_reading()) {
    // The old list is dropped after the blob was read without error, so a failed read leaves it as
    // it was.
    list.clear();
    list.reserve(read.size() / element_size);
    // The test looks at the end of the element, so decode never reads past the buffer: 30 bytes
    // with 12-byte elements give those at 0 and 12, and the last 6 bytes are left.
    for (usize at = 0; at + element_size <= read.size(); at += element_size) list.push_back(decode(read.data() + at));
  }
  return {};
}

u32 read_u32_le(const u8* in) {
  u32 value = 0;
  // The cast comes before the shift: a u8 would otherwise be promoted to a signed int, and a top
  // byte of 0x80 or more would be shifted into the sign bit.
  for (int i = 0; i < 4; ++i) value |= static_cast<u32>(in[i]) << (8 * i);
  return value;
}
// Stores the bit pattern itself, so a float comes back without any rounding.
void write_f32_le(u8* out, f32 value) { write_u32_le(out, std::bit_cast<u32>(value)); }
f32 read_f32_le(const u8* in) { return std::bit_cast<f32>(read_u32_le(in)); }

// A map saved as "Count" and items "Item0".. holding "Key" and "Value"; reading replaces the map,
// a later item with the same key winning.
template <class K, class V, class H, class VisitValue>
VisitResult visit_keyed_map(std::string_view name, std::unordered_map<K, V, H>& map, VisitValue visit_value,
                            Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 count = static_cast<u32>(map.size());
  TORVU_VISIT_TRY(torvu::visit("Count", count, visitor));
  if (!visitor.is_reading()) {
    u32 i = 0;
    // The item numbers follow the iteration order of the unordered map, so the same map may be
    // written in another order next time. That does no harm, as each item carries its key.
    for (auto& [key, value] : map) {
      auto item = visitor.enter_region(fmt::format("Item{}", i++));
      if (!item) return std::unexpected(std::move(item).error());
      // Keys inside the map are const, while visit needs an object it could also write to.
      K key_copy = key;
      TORVU_VISIT_TRY(torvu::visit("Key", key_copy, visitor));
      TORVU_VISIT_TRY(visit_value("Value", value, visitor));
    }
    return {};
  }
  // From here on a failure leaves the map with just the items read before it, not with its former
  // content.
  map.clear();
  // Each item is a region of its own, so a forged count fails at the first missing item.
  for (u32 i = 0; i < count; ++i) {
    auto item = visitor.enter_region(fmt::format("Item{}", i));
    if (!item) return std::unexpected(std::move(item).error());
    // Key and value are made anew for each item, so nothing of the item before can remain in them.
    K key{};
    TORVU_VISIT_TRY(torvu::visit("Key", key, visitor));
    V value{};
    TORVU_VISIT_TRY(visit_value("Value", value, visitor));
    map.insert_or_assign(key, std::move(value));
  }
  return {};
}

}  // namespace lightmap_cpp

// ---------------------------------------------------------------------------------------------
// Saved form and debug texts

VisitResult LightmapEntry::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(visit_optional_texture("Texture", texture, visitor));
  return torvu::visit("Lights", lights, visitor);
}

// The nested texts are made with the same alternate flag as the outer one, so the whole output
// keeps one style.
std::string LightmapEntry::debug(bool alternate) const {
  std::vector<std::string> light_texts;
  for (const Handle<Node>& light : lights) light_texts.push_back(light.debug(alternate));
  const std::array<debug_text::Field, 2> fields{{
      {"texture", texture ? "Some(" + texture->debug(alternate) + ")" : "None"},
      {"lights", debug_text::list_text(light_texts, alternate)},
  }};
  return debug_text::struct_text("LightmapEntry", fields, alternate);
}

// The three lists are stored without being compared with each other or with a geometry. Whether
// they fit is decided in apply_surface_data_patch, where the geometry is known.
VisitResult SurfaceDataPatch::visit(std::string_view name, Visitor& visitor) {
  using namespace lightmap_cpp;
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("DataId", data_id, visitor));
  // The element size must equal what the encoder writes: 12 bytes for three u32 indices here, 8
  // for two floats and 4 for one index below. A smaller size would let one element overwrite the
  // next and the last one run past the buffer.
  TORVU_VISIT_TRY(visit_blob_list(
      "Triangles", triangles, 12,
      [](const TriangleDefinition& t, u8* out) {
        for (int i = 0; i < 3; ++i) write_u32_le(out + 4 * i, t[i]);
      },
      [](const u8* in) { return TriangleDefinition{{read_u32_le(in), read_u32_le(in + 4), read_u32_le(in + 8)}}; },
      visitor));
  TORVU_VISIT_TRY(visit_blob_list(
      "SecondTexCoords", second_tex_coords, 8,
      [](const glm::vec2& uv, u8* out) {
        write_f32_le(out, uv.x);
        write_f32_le(out + 4, uv.y);
      },
      [](const u8* in) { return glm::vec2(read_f32_le(in), read_f32_le(in + 4)); }, visitor));
  return visit_blob_list(
      "AdditionalVertices", additional_vertices, 4, [](u32 index, u8* out) { write_u32_le(out, index); },
      [](const u8* in) { return read_u32_le(in); }, visitor);
}

std::string SurfaceDataPatch::debug(bool alternate) const {
  const std::array<debug_text::Field, 4> fields{{
      {"data_id", std::to_string(data_id)},
      {"additional_vertices", ReflectRef::of(additional_vertices).debug(alternate)},
      {"triangles", ReflectRef::of(triangles).debug(alternate)},
      {"second_tex_coords", ReflectRef::of(second_tex_coords).debug(alternate)},
  }};
  return debug_text::struct_text("SurfaceDataPatch", fields, alternate);
}

VisitResult Lightmap::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // Older files lack these two; the values then stay as they were.
  const VisitResult texture_name_result = torvu::visit("TextureName", texture_name, visitor);
  const VisitResult location_result = torvu::visit("SecondTexCoordLocation", second_tex_coord_location, visitor);
  // When writing there is no older layout to allow for, so a failure of these two fields is passed
  // on.
  if (!visitor.is_reading()) {
    TORVU_VISIT_TRY(texture_name_result);
    TORVU_VISIT_TRY(location_result);
  }
  // The lambdas bridge two ways of visiting: a vector of entries goes through the free function, a
  // patch through its own method.
  TORVU_VISIT_TRY(lightmap_cpp::visit_keyed_map(
      "Map", map,
      [](std::string_view n, std::vector<LightmapEntry>& entries, Visitor& v) { return torvu::visit(n, entries, v); },
      visitor));
  return lightmap_cpp::visit_keyed_map(
      "Patches", patches, [](std::string_view n, SurfaceDataPatch& patch, Visitor& v) { return patch.visit(n, v); },
      visitor);
}

// Both maps are unordered, so two equal lightmaps may list their items in a different order.
std::string Lightmap::debug(bool alternate) const {
  std::vector<std::pair<std::string, std::string>> map_entries;
  for (const auto& [handle, entries] : map) {
    std::vector<std::string> entry_texts;
    for (const LightmapEntry& entry : entries) entry_texts.push_back(entry.debug(alternate));
    map_entries.emplace_back(handle.debug(alternate), debug_text::list_text(entry_texts, alternate));
  }
  std::vector<std::pair<std::string, std::string>> patch_entries;
  for (const auto& [key, patch] : patches) patch_entries.emplace_back(std::to_string(key), patch.debug(alternate));
  std::string quoted;
  debug_text::append_quoted(quoted, texture_name);
  const std::array<debug_text::Field, 4> fields{{
      {"texture_name", quoted},
      {"second_tex_coord_location", std::to_string(second_tex_coord_location)},
      {"map", debug_text::map_text(map_entries, alternate)},
      {"patches", debug_text::map_text(patch_entries, alternate)},
  }};
  return debug_text::struct_text("Lightmap", fields, alternate);
}

// The result is the key of the saved patches. Changing what is hashed, in which order or how the
// two parts are joined would keep existing patches from being found. The vertex layout is not part
// of it, just the vertex bytes and their count.
u64 surface_data_content_hash(const SurfaceData& data) {
  WordHasher triangles;
  const auto& list = data.geometry_buffer.triangles;
  triangles.write_word(list.size());
  for (const TriangleDefinition& triangle : list) {
    triangles.write_word(3);
    u8 bytes[12];
    // The indices are hashed as little-endian bytes, so the key does not depend on the byte order
    // of the machine.
    for (int i = 0; i < 3; ++i) lightmap_cpp::write_u32_le(bytes + 4 * i, triangle[i]);
    triangles.write_bytes(bytes);
  }
  WordHasher vertices;
  vertices.write_word(data.vertex_buffer.data.size());
  vertices.write_bytes(data.vertex_buffer.data);
  const u64 t = triangles.finish();
  const u64 v = vertices.finish();
  // The two hashes enter in different ways, so swapping them gives another result. The sums wrap
  // around, which is well defined for unsigned numbers.
  return t ^ (v + 0x9e3779b9ull + (t << 6) + (t >> 2));
}

// All checks come before the first change, so a refused patch leaves the geometry untouched; the
// warning in apply_lightmap relies on this. Keep new checks above the first write.
std::expected<void, LightmapPatchError> apply_surface_data_patch(SurfaceData& data, const SurfaceDataPatch& patch,
                                                                 u8 location) {
  using lightmap_cpp::kSecondTexCoordBytes;
  using lightmap_cpp::refuse;
  VertexBuffer& vertices = data.vertex_buffer;

  // A geometry read from a file is not validated, so nothing below may trust its sizes.
  const usize expected_bytes = static_cast<usize>(vertices.vertex_count) * vertices.vertex_size;
  if (vertices.data.size() != expected_bytes) {
    return refuse(fmt::format("its vertex data holds {} bytes instead of {}", vertices.data.size(), expected_bytes));
  }
  const std::optional<VertexAttribute> existing = vertices.attribute(VertexAttributeUsage::TexCoord1);
  // The vertex size is kept in a u8, so 8 more bytes must still fit: 247 bytes may grow to 255,
  // 248 are refused.
  if (!existing && vertices.vertex_size > std::numeric_limits<u8>::max() - kSecondTexCoordBytes) {
    return refuse(fmt::format("a vertex of {} bytes has no room for a second texture coordinate", vertices.vertex_size));
  }
  // The coordinates are later written at this offset in each vertex. Offset 24 in a 32-byte vertex
  // just fits, while 28 would reach into the next vertex, or past the buffer on the last one.
  if (existing && existing->offset + kSecondTexCoordBytes > vertices.vertex_size) {
    return refuse("its second texture coordinate lies outside the vertex");
  }
  usize count = vertices.vertex_count;
  // The count grows along the way because an added vertex may copy one added before it. With 4
  // vertices, the list 0, 4 is valid: index 4 names the copy made by the first step.
  for (const u32 index : patch.additional_vertices) {
    if (index >= count) return refuse(fmt::format("additional vertex {} names no vertex", index));
    ++count;
  }
  if (count > std::numeric_limits<u32>::max()) return refuse("too many vertices");
  // The patch carries a coordinate for each vertex, the added ones included, and the last loop
  // writes them all without a further bounds check.
  if (count != patch.second_tex_coords.size()) {
    return refuse(fmt::format("the patched geometry has {} vertices but the patch {} second texture coordinates",
                              count, patch.second_tex_coords.size()));
  }

  u8 offset = 0;
  if (existing) {
    offset = existing->offset;
  } else {
    // The new attribute goes behind the existing ones, at an offset equal to the old vertex size,
    // so no other attribute has to move.
    const u8 old_size = vertices.vertex_size;
    offset = old_size;
    const VertexAttribute attribute{VertexAttributeUsage::TexCoord1,
                                    VertexAttributeDataType::F32,
                                    2,
                                    0,
                                    offset,
                                    location,
                                    false};
    // The dense list, the table by usage and the layout hash describe the same layout and must
    // change together. The hash comes last because it is computed from the extended list.
    vertices.dense_layout.push_back(attribute);
    vertices.sparse_layout[static_cast<usize>(VertexAttributeUsage::TexCoord1)] = attribute;
    vertices.layout_hash = VertexBuffer::compute_layout_hash(vertices.dense_layout);
    const u8 new_size = static_cast<u8>(old_size + kSecondTexCoordBytes);
    // Each vertex is copied on its own because the spacing changes: going from 32 to 40 bytes,
    // vertex 2 moves from byte 64 to byte 80. The 8 new bytes stay zero until the coordinates are
    // written below.
    std::vector<u8> widened(static_cast<usize>(vertices.vertex_count) * new_size, 0);
    for (usize v = 0; v < vertices.vertex_count; ++v) {
      std::copy_n(vertices.data.begin() + static_cast<std::ptrdiff_t>(v * old_size), old_size,
                  widened.begin() + static_cast<std::ptrdiff_t>(v * new_size));
    }
    vertices.data = std::move(widened);
    vertices.vertex_size = new_size;
    ++vertices.modifications_counter;
  }

  // The triangles are replaced as a whole, since they may refer to the vertices appended next.
  data.geometry_buffer.triangles = patch.triangles;
  ++data.geometry_buffer.modifications_counter;

  const usize size = vertices.vertex_size;
  // The final size is already known, so the appends below need at most this one reallocation.
  vertices.data.reserve(count * size);
  for (const u32 index : patch.additional_vertices) {
    // Copied through a temporary: appending may move the block the source lies in.
    const std::vector<u8> vertex(vertices.data.begin() + static_cast<std::ptrdiff_t>(index * size),
                                 vertices.data.begin() + static_cast<std::ptrdiff_t>((index + 1) * size));
    vertices.data.insert(vertices.data.end(), vertex.begin(), vertex.end());
    ++vertices.vertex_count;
  }

  // Runs after the appending, so copied vertices lose the coordinates they took over from their
  // source. With 40-byte vertices and offset 32, vertex 2 is written at byte 112. The copy goes
  // through memcpy because that place need not be aligned for a float.
  for (usize v = 0; v < patch.second_tex_coords.size(); ++v) {
    const f32 uv[2] = {patch.second_tex_coords[v].x, patch.second_tex_coords[v].y};
    std::memcpy(vertices.data.data() + v * size + offset, uv, sizeof(uv));
  }
  ++vertices.modifications_counter;
  return {};
}

// The result borrows from the mesh, which must outlive it. The bounding box flag stays null,
// because with a mesh pointer set apply_lightmap invalidates the box through the mesh. A node of
// kind Mesh without that pointer must supply the flag.
LightmapNode LightmapNode::mesh(torvu::Mesh& mesh) {
  return LightmapNode{Kind::Mesh, &mesh.surfaces.get_value_mut_silent(), nullptr, &mesh};
}

namespace lightmap_cpp {

class MaterialCopies final : public LightmapMaterials {
 public:
  MaterialResource deep_copy(const MaterialResource& material) const override {
    std::unique_ptr<ResourceData> copy;
    {
      auto guard = material.lock();
      // The clone is made under the lock, and the inner scope releases the lock before the new
      // resource is created.
      if (const ResourceState::Ok* ok = guard->state.as_ok()) copy = ok->data.get().try_clone_box();
    }
    // A material that is not loaded has nothing to copy or bind into.
    if (!copy) return material;
    return UntypedResource::new_embedded(std::move(copy));
  }
  void bind_texture(const MaterialResource& material, const ImmutableString& name,
                    const std::optional<TextureResource>& texture) const override {
    auto guard = material.lock();
    ResourceState::Ok* ok = guard->state.as_ok();
    // The type test has to come before the cast below: any other kind of resource data is left
    // alone, as is a material that is not loaded.
    if (ok == nullptr || ok->data.get().reflect().type_id() != TypeId::of<Material>()) return;
    std::optional<Resource<Texture>> bound;
    // Without a texture the name is still bound, to an empty binding.
    if (texture) bound = Resource<Texture>(*texture);
    static_cast<Material&>(ok->data.get()).bind(name.as_str(), MaterialTextureBinding{std::move(bound)});
  }
};

}  // namespace lightmap_cpp

const LightmapMaterials& material_lightmap_materials() {
  // Created on the first call and shared from then on, which works because the class holds no
  // state.
  static const lightmap_cpp::MaterialCopies materials;
  return materials;
}

void apply_lightmap(const Lightmap& lightmap, FunctionRef<LightmapNode(Handle<Node>)> find_node,
                    const LightmapMaterials& materials) {
  using lightmap_cpp::handle_text;

  // Distinct geometry: surfaces that share one resource are patched once.
  std::vector<SurfaceResource> geometry;
  std::unordered_set<const void*> seen;
  for (const auto& [handle, entries] : lightmap.map) {
    // Nodes are looked up again in the second pass, so no pointer into a node is kept between the
    // passes. The warning for a missing node appears here alone.
    const LightmapNode node = find_node(handle);
    if (node.kind == LightmapNode::Kind::Missing) {
      Log::warn(fmt::format("Lightmap names node {}, which does not exist! Its entries are skipped.", handle_text(handle)));
      continue;
    }
    if (node.kind != LightmapNode::Kind::Mesh) continue;
    for (const Surface& surface : *node.surfaces) {
      // insert reports true just for the first sight of a resource. A second visit would hash
      // geometry that is already patched and look it up under the wrong key.
      if (seen.insert(surface.data.get().untyped.identity()).second) geometry.push_back(surface.data.get());
    }
  }

  for (const SurfaceResource& resource : geometry) {
    UntypedResource::Guard guard = resource.untyped.lock();
    if (!guard->state.is_ok()) {
      // The header is locked: its fields are read through the guard.
      Log::warn(fmt::format("Geometry {} is not loaded, no lightmap patch is applied to it.", guard->uuid.to_string()));
      continue;
    }
    // The guard is moved in, so the lock taken for the state check is held until the patch is done
    // and the state cannot change in between. After this line the header is read through data.
    ResourceDataRef<SurfaceData> data(std::move(guard));
    const u64 hash = surface_data_content_hash(data.get());
    const auto patch = lightmap.patches.find(hash);
    // Geometry without a patch is normal and passes without a warning.
    if (patch == lightmap.patches.end()) continue;
    const auto applied = apply_surface_data_patch(data.get_mut(), patch->second, lightmap.second_tex_coord_location);
    if (!applied) {
      Log::warn(fmt::format("Lightmap patch {} does not fit geometry {}: {}. The geometry is left as it was.", hash,
                            data.header().uuid.to_string(), applied.error().to_string()));
    }
  }

  const ImmutableString texture_name(lightmap.texture_name);
  for (const auto& [handle, entries] : lightmap.map) {
    const LightmapNode node = find_node(handle);
    if (node.kind != LightmapNode::Kind::Mesh) continue;
    // The box is marked as outdated for each mapped mesh, whether or not its geometry was patched.
    if (node.mesh_node != nullptr) {
      node.mesh_node->invalidate_local_bounding_box();
    } else {
      *node.local_bounding_box_dirty = true;
    }
    std::vector<Surface>& surfaces = *node.surfaces;
    // Entries belong to surfaces by position. With 3 entries and 2 surfaces the third entry is
    // ignored; with more surfaces than entries the remaining ones keep their material.
    const usize count = std::min(entries.size(), surfaces.size());
    for (usize i = 0; i < count; ++i) {
      // Each surface gets its own copy: a material shared with other surfaces stays as it is.
      MaterialResource copy = materials.deep_copy(surfaces[i].material.get());
      materials.bind_texture(copy, texture_name, entries[i].texture);
      surfaces[i].material.replace_and_mark(std::move(copy));
    }
  }
}

}  // namespace torvu
