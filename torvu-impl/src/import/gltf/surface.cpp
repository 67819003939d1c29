/*
 * Builds the engine's surface data from one glTF primitive. Vertex streams are read first, and
 * which of them are named or readable decides the vertex layout: skinned, static or positions
 * only. The indices, or the plain vertex order, are then turned into triangles, morph targets
 * become sparse offset maps, and normals and tangents are computed last, once vertices and
 * triangles are together. Missing positions or broken skinning data fail the primitive, whereas
 * other unreadable streams are logged and replaced.
 */
#include "torvu-impl/import/gltf/surface.hpp"

#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "torvu-core/log.hpp"

namespace torvu::gltf {

namespace surface_cpp {

// A stream of a primitive: absent (not named), unreadable (named, with the reason) or read.
template <class T>
struct Stream {
  // Set as soon as the primitive lists the attribute, even when reading it fails; this is what
  // separates an absent stream from a broken one.
  bool named = false;
  std::optional<std::vector<T>> values;
  std::string error;

  bool readable() const { return values.has_value(); }
  bool unreadable() const { return named && !values; }
};

// `read` is called with the accessor index only if the primitive names the attribute. A failure is
// kept as text in the stream, so the caller decides whether it is fatal.
template <class T, class Read>
Stream<T> read_stream(const Primitive& primitive, std::string_view name, Read&& read) {
  Stream<T> stream;
  const std::optional<usize> accessor = primitive.find(name);
  if (!accessor) return stream;
  stream.named = true;
  auto values = read(*accessor);
  if (values) {
    stream.values = std::move(*values);
  } else {
    stream.error = values.error().to_string();
  }
  return stream;
}

struct Where {
  usize mesh;
  usize primitive;
};

void warn_unreadable(Where where, std::string_view stream, const std::string& error, std::string_view outcome) {
  Log::warn(fmt::format("glTF: The {} of primitive {} of mesh {} cannot be read ({}); {}.", stream, where.primitive,
                        where.mesh, error, outcome));
}

// False for a stream that was not read, so optional streams can be checked without asking first.
// Longer streams pass, and their extra elements go unused.
template <class T>
bool shorter(const Stream<T>& stream, usize count) {
  return stream.readable() && stream.values->size() < count;
}

template <class V>
std::vector<u8> bytes_of(const std::vector<V>& vertices) {
  std::vector<u8> bytes(vertices.size() * sizeof(V));
  // An empty vector may hand out a null pointer, which memcpy must not be given even for zero
  // bytes.
  if (!bytes.empty()) std::memcpy(bytes.data(), vertices.data(), bytes.size());
  return bytes;
}

ForeignError foreign(const ValidationError& error) { return ForeignError{error.to_string(), error.debug()}; }
ForeignError foreign(const VertexFetchError& error) { return ForeignError{error.to_string(), error.debug()}; }

}  // namespace surface_cpp

// Keeps only the offsets that move something, keyed by vertex index: (0, 0, 0) followed by (0,
// 0.5, 0) gives a single entry with key 1. Values are stored as half floats.
BlendShapeOffsets iter_to_map(std::span<const glm::vec3> offsets) {
  BlendShapeOffsets map;
  const usize count = std::min<usize>(offsets.size(), std::numeric_limits<u32>::max());
  for (usize i = 0; i < count; ++i) {
    const glm::vec3& v = offsets[i];
    // -0.0 == 0.0, and a NaN compares unequal to zero, so it is stored.
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) continue;
    map.emplace(static_cast<u32>(i), HalfVec3{f32_to_f16(v.x), f32_to_f16(v.y), f32_to_f16(v.z)});
  }
  return map;
}

// Expands a sequence of vertex indices into separate triangles. The values in `s` are copied
// without a range check; build_surface_data checks them against the vertex count.
std::expected<std::vector<TriangleDefinition>, SurfaceDataError> build_triangle_data(PrimitiveMode mode,
                                                                                     std::span<const u32> s) {
  if (s.size() > std::numeric_limits<u32>::max()) return std::unexpected(SurfaceDataError(SurfaceDataError::Kind::Int));
  const u32 n = static_cast<u32>(s.size());
  std::vector<TriangleDefinition> triangles;
  switch (mode) {
    case PrimitiveMode::Triangles:
      // An empty list is refused as well, although 0 is divisible by 3.
      if (n == 0 || n % 3 != 0) {
        return std::unexpected(SurfaceDataError::invalid_vertex_count(GeometryType::Triangles, n));
      }
      triangles.reserve(n / 3);
      for (u32 k = 0; k < n / 3; ++k) triangles.push_back({{s[3 * k], s[3 * k + 1], s[3 * k + 2]}});
      return triangles;
    case PrimitiveMode::TriangleStrip:
      if (n < 3) return std::unexpected(SurfaceDataError::invalid_vertex_count(GeometryType::TriangleStrip, n));
      triangles.reserve(n - 2);
      for (u32 j = 0; j + 2 < n; ++j) {
        // Every second triangle of a strip runs the other way round, so its last two corners are
        // swapped to keep the winding: 0, 1, 2, 3 gives (0, 1, 2) and (1, 3, 2).
        triangles.push_back(j % 2 == 0 ? TriangleDefinition{{s[j], s[j + 1], s[j + 2]}}
                                       : TriangleDefinition{{s[j], s[j + 2], s[j + 1]}});
      }
      return triangles;
    case PrimitiveMode::TriangleFan:
      if (n < 3) return std::unexpected(SurfaceDataError::invalid_vertex_count(GeometryType::TriangleFan, n));
      triangles.reserve(n - 2);
      // The shared first vertex goes last in each triangle: 0, 1, 2, 3 gives (1, 2, 0) and (2, 3,
      // 0).
      for (u32 j = 0; j + 2 < n; ++j) triangles.push_back({{s[j + 1], s[j + 2], s[0]}});
      return triangles;
    default:
      return std::unexpected(SurfaceDataError(SurfaceDataError::Kind::InvalidMode));
  }
}

// Has three outcomes: a surface, an empty optional for a primitive that is not made of triangles,
// or an error.
std::expected<std::optional<SurfaceData>, SurfaceDataError> build_surface_data(const Document& document,
                                                                               usize mesh_index, usize primitive_index,
                                                                               const MorphNaming& naming,
                                                                               BufferSpan buffers) {
  using namespace surface_cpp;
  using Kind = SurfaceDataError::Kind;
  // Both indices are used without a check, so the caller must pass ones that exist in the
  // document.
  const Primitive& primitive = document.meshes[mesh_index].primitives[primitive_index];
  const Where where{mesh_index, primitive_index};

  // 1. Topology.
  switch (primitive.mode) {
    case PrimitiveMode::Triangles:
    case PrimitiveMode::TriangleStrip:
    case PrimitiveMode::TriangleFan:
      break;
    default:
      return std::optional<SurfaceData>();
  }

  // 2. Vertex data.
  const auto reader = [&](auto read) {
    // `read` is captured by copy because it is a parameter of the outer lambda and is gone once
    // that returns.
    return [&, read](usize accessor) { return read(document, accessor, buffers); };
  };
  const auto positions = read_stream<glm::vec3>(primitive, "POSITION", reader(read_positions));
  const auto weights = read_stream<glm::vec4>(primitive, "WEIGHTS_0", reader(read_weights));
  const auto normals = read_stream<glm::vec3>(primitive, "NORMAL", reader(read_normals));
  const auto tangents = read_stream<glm::vec4>(primitive, "TANGENT", reader(read_tangents));
  const auto tex0 = read_stream<glm::vec2>(primitive, "TEXCOORD_0", reader(read_tex_coords));
  // Absent and unreadable positions end in the same error, as nothing can stand in for them.
  if (!positions.readable()) return std::unexpected(SurfaceDataError(Kind::MissingPosition));
  const std::vector<glm::vec3>& p = *positions.values;
  if (p.size() > std::numeric_limits<u32>::max()) return std::unexpected(SurfaceDataError(Kind::Int));
  // The number of positions is the vertex count that the other streams, the indices and the blend
  // shapes are measured against.
  const u32 count = static_cast<u32>(p.size());

  if (normals.unreadable()) warn_unreadable(where, "normals", normals.error, "they are computed");
  if (tex0.unreadable()) warn_unreadable(where, "texture coordinates", tex0.error, "(0, 0) is used");
  if (tangents.unreadable()) {
    warn_unreadable(where, "tangents", tangents.error, tex0.named ? "they are computed" : "they are left zero");
  }

  // Naming WEIGHTS_0 is enough to make the primitive skinned; if the weights or joints then cannot
  // be read, that is an error and not a fall back to a static surface.
  const bool skinned = weights.named;
  // Normals are computed for primitives that are drawn textured or whose normals are broken; a
  // primitive with neither is a plain shape and keeps positions only.
  const bool compute_normals = !normals.readable() && (tex0.named || normals.unreadable());
  // Skinned vertices have a normal field in their layout, so they count as having normals even if
  // the file gives none and none are computed.
  const bool has_normals = skinned || normals.readable() || compute_normals;
  // Tangents from the file are dropped when the normals are computed, since they were made for
  // other normals. Without texture coordinates none are computed.
  const bool compute_tangents = has_normals && tex0.named && (compute_normals || !tangents.readable());

  // Each branch below either fills this or returns an error, so it can be dereferenced afterwards.
  std::optional<VertexBuffer> vertex_buffer;
  if (skinned) {
    if (!weights.readable()) return std::unexpected(SurfaceDataError(Kind::MissingBoneWeight));
    const auto joints = read_stream<std::array<u16, 4>>(primitive, "JOINTS_0", reader(read_joints));
    if (!joints.readable()) return std::unexpected(SurfaceDataError(Kind::MissingBoneIndex));
    // This check lets the loop below index the streams without testing each element.
    if (shorter(normals, count) || shorter(tangents, count) || shorter(tex0, count) || shorter(weights, count) ||
        shorter(joints, count)) {
      return std::unexpected(SurfaceDataError(Kind::CountMismatch));
    }
    std::vector<AnimatedVertex> vertices(count);
    for (u32 i = 0; i < count; ++i) {
      AnimatedVertex& v = vertices[i];
      v.position = p[i];
      // The upward normal is a placeholder where normals are computed later, and the final value
      // where they are not.
      v.normal = normals.readable() ? (*normals.values)[i] : glm::vec3(0.0f, 1.0f, 0.0f);
      v.tex_coord = tex0.readable() ? (*tex0.values)[i] : glm::vec2(0.0f);
      v.tangent = tangents.readable() ? (*tangents.values)[i] : glm::vec4(0.0f);
      v.bone_weights = (*weights.values)[i];
      for (usize c = 0; c < 4; ++c) {
        const u16 index = (*joints.values)[i][c];
        // Bone indices are stored in one byte, so joint 256 would wrap to 0 and follow the wrong
        // bone.
        if (index > 255) return std::unexpected(SurfaceDataError(Kind::InvalidBoneIndex));
        v.bone_indices[c] = static_cast<u8>(index);
      }
    }
    auto made = VertexBuffer::new_with_layout(AnimatedVertex::layout(), count, bytes_of(vertices));
    if (!made) return std::unexpected(SurfaceDataError::validation(foreign(made.error())));
    vertex_buffer = std::move(*made);
  } else if (has_normals) {
    const auto tex1 = read_stream<glm::vec2>(primitive, "TEXCOORD_1", reader(read_tex_coords));
    if (tex1.unreadable()) warn_unreadable(where, "second texture coordinates", tex1.error, "(0, 0) is used");
    if (shorter(normals, count) || shorter(tex0, count) || shorter(tangents, count)) {
      return std::unexpected(SurfaceDataError(Kind::CountMismatch));
    }
    std::vector<StaticVertex> vertices(count);
    for (u32 i = 0; i < count; ++i) {
      StaticVertex& v = vertices[i];
      v.position = p[i];
      v.normal = normals.readable() ? (*normals.values)[i] : glm::vec3(0.0f, 1.0f, 0.0f);
      v.tex_coord = tex0.readable() ? (*tex0.values)[i] : glm::vec2(0.0f);
      v.tangent = tangents.readable() ? (*tangents.values)[i] : glm::vec4(0.0f);
      // The second set is not part of the count check above; vertices past its end get (0, 0).
      v.second_tex_coord = tex1.readable() && i < tex1.values->size() ? (*tex1.values)[i] : glm::vec2(0.0f);
    }
    auto made = VertexBuffer::new_with_layout(StaticVertex::layout(), count, bytes_of(vertices));
    if (!made) return std::unexpected(SurfaceDataError::validation(foreign(made.error())));
    vertex_buffer = std::move(*made);
  } else {
    // Reached only when the primitive names neither normals, weights nor a first set of texture
    // coordinates; tangents, if present, are dropped.
    auto made = VertexBuffer::new_with_layout(position_only_layout(), count, bytes_of(p));
    if (!made) return std::unexpected(SurfaceDataError::validation(foreign(made.error())));
    vertex_buffer = std::move(*made);
  }

  // 3. Triangles.
  std::vector<u32> sequence;
  // Stays false when the indices are absent or unreadable; both cases draw the vertices in order.
  bool indexed = false;
  if (primitive.indices) {
    auto indices = read_indices(document, *primitive.indices, buffers);
    if (indices) {
      sequence = std::move(*indices);
      indexed = true;
    } else {
      warn_unreadable(where, "indices", indices.error().to_string(), "the vertices are drawn in order");
    }
  }
  if (!indexed) {
    sequence.resize(count);
    for (u32 i = 0; i < count; ++i) sequence[i] = i;
  }
  auto triangles = build_triangle_data(primitive.mode, sequence);
  if (!triangles) return std::unexpected(triangles.error());
  // Only indices from the file need this check, as the generated sequence runs from 0 to count -
  // 1. It comes before the triangles are used to compute normals or tangents.
  if (indexed && !check_indices(sequence, count)) return std::unexpected(SurfaceDataError(Kind::InvalidIndex));

  // 4. Blend shapes, within what a surface may store: targets that add nothing still take their
  // share of the packed storage.
  if (const u64 storage = blend_shape_storage_bytes(count, primitive.targets.size());
      storage > kMaxBlendShapeStorageBytes) {
    // The limit is tested before any offsets are read, so an oversized set of targets fails
    // without that work.
    return std::unexpected(SurfaceDataError::validation(ForeignError{
        fmt::format("The blend shapes of {} vertices and {} morph targets need {} bytes, more than the {} a "
                    "surface may use",
                    count, primitive.targets.size(), storage, kMaxBlendShapeStorageBytes),
        fmt::format("BlendShapesTooLarge {{ vertices: {}, targets: {} }}", count, primitive.targets.size())}));
  }
  std::vector<InputBlendShapeData> shapes;
  for (usize i = 0; i < primitive.targets.size(); ++i) {
    const MorphTarget& target = primitive.targets[i];
    InputBlendShapeData shape;
    // A target without a name is called by its position, so the third becomes "2".
    shape.shape_name = i < naming.target_names.size() ? naming.target_names[i] : std::to_string(i);
    shape.initial_weight = i < naming.default_weights.size() ? naming.default_weights[i] : 0.0f;
    // An absent or unreadable accessor both give an empty map: that part of the target adds
    // nothing, and the primitive is still built.
    const auto offsets = [&](std::string_view name) {
      const std::optional<usize> accessor = target.find(name);
      if (!accessor) return BlendShapeOffsets{};
      auto values = read_offsets(document, *accessor, buffers);
      return values ? iter_to_map(*values) : BlendShapeOffsets{};
    };
    shape.position_offsets = offsets("POSITION");
    shape.normal_offsets = offsets("NORMAL");
    shape.tangent_offsets = offsets("TANGENT");
    shapes.push_back(std::move(shape));
  }

  // 5. The surface data.
  SurfaceData data(std::move(*vertex_buffer), TriangleBuffer{std::move(*triangles), 0});
  if (!shapes.empty()) data.blend_shapes_container = BlendShapesContainer::from_lists(count, shapes);

  // 6. Normals and tangents the file leaves out.
  if (compute_normals) {
    // Overwrites the placeholder normals set while the vertices were filled in.
    if (auto computed = data.calculate_normals(); !computed) {
      return std::unexpected(SurfaceDataError::fetch(foreign(computed.error())));
    }
  }
  if (compute_tangents) {
    if (auto computed = data.calculate_tangents(); !computed) {
      return std::unexpected(SurfaceDataError::fetch(foreign(computed.error())));
    }
  }
  return std::optional<SurfaceData>(std::move(data));
}

}  // namespace torvu::gltf
