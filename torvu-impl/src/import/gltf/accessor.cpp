/*
 * Decodes glTF accessors, typed windows onto binary buffers, into flat or grouped vectors and
 * hands failures back through AccessorResult. Most readers first hold the accessor against the
 * formats they accept, then pass it to one shared decoder, and several regroup its flat output
 * into GLM types. The decoder checks byte ranges against the loaded buffers before reading,
 * converts each component, then lays sparse replacements over the base values. Key times are
 * validated inside their reader, whereas vertex indices need a separate check because only the
 * caller knows the vertex count. Document and buffers are only read, and no state survives a call.
 */
#include "torvu-impl/import/gltf/accessor.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace torvu::gltf {

// Components are copied byte for byte into C types with no swapping. On a big-endian machine the
// bytes 01 00 of a u16 would read as 256 instead of 1.
static_assert(std::endian::native == std::endian::little, "accessor data is read in place as little-endian");

std::string AccessorError::to_string() const { return fmt::format("accessor {}: {}", accessor, message); }

namespace {

// Byte geometry of one element. element_size is the step between tightly packed elements, while
// extent is what the final element needs, so a view may stop right after the last component.
struct ElementLayout {
  usize columns = 1;        // 1 for vectors and scalars
  usize rows = 1;           // components per column
  usize column_stride = 0;  // bytes from one column to the next
  usize element_size = 0;
  usize extent = 0;  // bytes of the last element: no padding after its last column
};

ElementLayout element_layout(const Accessor& accessor) {
  ElementLayout layout;
  const usize size = component_size(accessor.component_type);
  switch (accessor.type) {
    case AccessorType::Mat2:
      layout.columns = layout.rows = 2;
      break;
    case AccessorType::Mat3:
      layout.columns = layout.rows = 3;
      break;
    case AccessorType::Mat4:
      layout.columns = layout.rows = 4;
      break;
    default:
      layout.rows = component_count(accessor.type);
      break;
  }
  // Rounds each matrix column up to a multiple of four bytes. A Mat3 of bytes gives (3 + 3) / 4 *
  // 4 = 4, so its columns start at 0, 4 and 8 and the last ends at 11. A Mat3 of shorts gives (6 +
  // 3) / 4 * 4 = 8.
  layout.column_stride = (layout.rows * size + 3) / 4 * 4;
  // A single column has no successor to align, so its size stays unrounded: a Vec3 of bytes keeps
  // 3.
  if (layout.columns == 1) layout.column_stride = layout.rows * size;
  layout.element_size = element_size(accessor.component_type, accessor.type);
  layout.extent = element_extent(accessor.component_type, accessor.type);
  return layout;
}

// Returns a bare unexpected, which converts to an AccessorResult of whatever value type the
// calling function has.
std::unexpected<AccessorError> accessor_failure(AccessorError::Kind kind, usize accessor,
                                                std::string message) {
  return std::unexpected(AccessorError(kind, accessor, std::move(message)));
}

// The loaded bytes of a buffer view, checked against the buffer as loaded.
AccessorResult<std::span<const u8>> loaded_view(const Document& document, usize view_index, usize accessor,
                                                BufferSpan buffers) {
  // The view index comes from the document, so it is tested before it is used to subscript. The
  // same goes for the buffer index below, which is tested against the buffers passed in.
  if (view_index >= document.buffer_views.size()) {
    return accessor_failure(AccessorError::Kind::OutOfBounds, accessor,
                            fmt::format("buffer view {} does not exist", view_index));
  }
  const BufferView& view = document.buffer_views[view_index];
  if (view.buffer >= buffers.size()) {
    return accessor_failure(AccessorError::Kind::MissingBuffer, accessor,
                            fmt::format("buffer {} is not loaded", view.buffer));
  }
  const BufferBytes& bytes = buffers[view.buffer];
  // Compares by subtraction because byte_offset + byte_length could wrap around and look small.
  // The first test guarantees that the subtraction itself cannot go below zero.
  if (view.byte_offset > bytes.size() || view.byte_length > bytes.size() - view.byte_offset) {
    return accessor_failure(AccessorError::Kind::OutOfBounds, accessor,
                            fmt::format("buffer view {} reaches beyond the {} bytes of buffer {}", view_index,
                                        bytes.size(), view.buffer));
  }
  // The span borrows the loaded bytes without copying them, so it must not outlive the buffers.
  return std::span<const u8>(bytes).subspan(view.byte_offset, view.byte_length);
}

// Calls `f` with a value of the C type of the component type.
template <class F>
decltype(auto) with_component_type(ComponentType type, F&& f) {
  switch (type) {
    case ComponentType::Byte:
      return f(i8{});
    case ComponentType::UnsignedByte:
      return f(u8{});
    case ComponentType::Short:
      return f(i16{});
    case ComponentType::UnsignedShort:
      return f(u16{});
    case ComponentType::UnsignedInt:
      return f(u32{});
    case ComponentType::Float:
      // Float leaves the switch to share the final return, which also gives the function a result
      // for a value outside the listed cases.
      break;
  }
  return f(f32{});
}

template <class C>
f32 component_to_f32(C value, bool normalized) {
  if constexpr (std::is_same_v<C, f32>) {
    return value;
  } else {
    // Without normalisation the number is kept as it is, so 200 becomes 200.0. A u32 above 2^24
    // may round, as f32 has 24 bits of precision: 16777217 becomes 16777216.
    if (!normalized) return static_cast<f32>(value);
    constexpr f32 kMax = static_cast<f32>(std::numeric_limits<C>::max());
    if constexpr (std::is_signed_v<C>) {
      // Signed ranges reach one further below zero than above. For i8, 127 / 127 is 1 but -128 /
      // 127 is about -1.008, so the clamp makes both -128 and -127 come out as -1.
      return std::max(static_cast<f32>(value) / kMax, -1.0f);
    } else {
      // Maps the unsigned range onto 0 to 1: for u8, 0 gives 0, 51 gives 0.2 and 255 gives 1.
      return static_cast<f32>(value) / kMax;
    }
  }
}

// Decodes `count` elements starting at `base` into `out` (components in column order).
template <class C, class Out>
void decode_elements(const u8* base, usize count, usize stride, const ElementLayout& layout, bool normalized,
                     Out* out) {
  // With one column and no gap between elements, source and output have the same layout, and if
  // the types match too, one copy is enough. A Vec3 of floats qualifies at stride 12; interleaved
  // at stride 24 it takes the loop.
  const bool packed = layout.columns == 1 && stride == layout.rows * sizeof(C);
  if constexpr (std::is_same_v<C, Out>) {
    if (packed) {
      std::memcpy(out, base, count * layout.rows * sizeof(C));
      return;
    }
  }
  for (usize i = 0; i < count; ++i) {
    const u8* element = base + i * stride;
    for (usize column = 0; column < layout.columns; ++column) {
      const u8* at = element + column * layout.column_stride;
      for (usize row = 0; row < layout.rows; ++row) {
        C value;
        // Copies through memcpy because the byte address need not be aligned for C; dereferencing
        // a cast pointer there would be undefined behaviour.
        std::memcpy(&value, at + row * sizeof(C), sizeof(C));
        if constexpr (std::is_same_v<Out, f32>) {
          *out++ = component_to_f32(value, normalized);
        } else {
          *out++ = static_cast<Out>(value);
        }
      }
    }
  }
}

// Reads the sparse indices of an accessor, checked to increase strictly and stay below the count.
AccessorResult<std::vector<u32>> sparse_indices(const Document& document, const Accessor& accessor,
                                                usize index, BufferSpan buffers) {
  // The caller must have seen that accessor.sparse is set, as it is dereferenced unchecked.
  const Sparse& sparse = *accessor.sparse;
  auto view = loaded_view(document, sparse.indices.buffer_view, index, buffers);
  if (!view) return std::unexpected(view.error());
  const usize size = component_size(sparse.indices.component_type);
  // Dividing the remaining bytes by the index size avoids a product that could wrap, and it limits
  // the allocation below to what the view can hold. With 10 bytes left and u16 indices, a count of
  // 5 passes and 6 fails.
  if (sparse.indices.byte_offset > view->size() ||
      sparse.count > (view->size() - sparse.indices.byte_offset) / size) {
    return accessor_failure(AccessorError::Kind::OutOfBounds, index,
                            "sparse indices reach beyond their view");
  }
  std::vector<u32> indices(sparse.count);
  // Indices are read as tightly packed scalars, so size serves as both stride and extent; a
  // byte_stride on the view is not consulted.
  const ElementLayout scalar{1, 1, size, size, size};
  with_component_type(sparse.indices.component_type, [&](auto tag) {
    decode_elements<decltype(tag)>(view->data() + sparse.indices.byte_offset, sparse.count, size, scalar,
                                   false, indices.data());
  });
  for (usize i = 0; i < indices.size(); ++i) {
    // This bound is what lets decode_accessor write each replacement into its output without a
    // further check.
    if (indices[i] >= accessor.count) {
      return accessor_failure(
          AccessorError::Kind::InvalidSparse, index,
          fmt::format("sparse index {} is not below the count {}", indices[i], accessor.count));
    }
    // Strict order also rules out duplicates, so no element is replaced twice: 2, 5, 5 fails at
    // the third index.
    if (i > 0 && indices[i] <= indices[i - 1]) {
      return accessor_failure(AccessorError::Kind::InvalidSparse, index, "sparse indices do not increase");
    }
  }
  return indices;
}

// Produces count * components values of Out in one flat vector, whatever the element type. It does
// not judge whether the stored type suits Out; callers that want integers must check that first,
// since a float or negative source would be cast to u32.
template <class Out>
AccessorResult<std::vector<Out>> decode_accessor(const Document& document, usize index, BufferSpan buffers) {
  if (index >= document.accessors.size()) {
    return accessor_failure(AccessorError::Kind::NoSuchAccessor, index, "does not exist");
  }
  const Accessor& accessor = document.accessors[index];
  if (accessor.type == AccessorType::Unknown) {
    return accessor_failure(AccessorError::Kind::WrongFormat, index, "has an unknown type");
  }
  const ElementLayout layout = element_layout(accessor);
  const usize components = component_count(accessor.type);
  std::vector<Out> out;

  if (accessor.buffer_view) {
    auto view = loaded_view(document, *accessor.buffer_view, index, buffers);
    if (!view) return std::unexpected(view.error());
    // Without an explicit stride the elements follow each other directly. A stride below the
    // element size would make neighbours share bytes and is refused.
    const usize stride =
        document.buffer_views[*accessor.buffer_view].byte_stride.value_or(layout.element_size);
    if (stride < layout.element_size) {
      return accessor_failure(AccessorError::Kind::OutOfBounds, index, "elements overlap");
    }
    // The last element must end inside the view; this also bounds the count by the file size.
    const usize available = view->size();
    // Written with subtraction and division so that large counts cannot wrap. With stride 32,
    // extent 12 and 44 bytes available, (44 - 12) / 32 = 1, so two elements fit and a third fails.
    // A count of 0 wraps to the largest usize in count - 1 and is refused too.
    if (accessor.byte_offset > available || layout.extent > available - accessor.byte_offset ||
        accessor.count - 1 > (available - accessor.byte_offset - layout.extent) / stride) {
      return accessor_failure(AccessorError::Kind::OutOfBounds, index, "reaches beyond its buffer view");
    }
    // Sized only after the range check, so a huge count in the document cannot trigger a huge
    // allocation.
    out.resize(accessor.count * components);
    with_component_type(accessor.component_type, [&](auto tag) {
      decode_elements<decltype(tag)>(view->data() + accessor.byte_offset, accessor.count, stride, layout,
                                     accessor.normalized, out.data());
    });
  } else {
    // With no view, no file size limits the count, so the decoded size is capped instead. The cap
    // is divided rather than the count multiplied, to avoid overflow, and max keeps the divisor
    // above zero.
    if (accessor.count > kMaxUnbackedAccessorBytes / std::max<usize>(1, components * sizeof(Out))) {
      return accessor_failure(AccessorError::Kind::TooLarge, index,
                              fmt::format("{} elements without data are too many", accessor.count));
    }
    // An accessor without a view starts as all zeros, and sparse values, if present, then fill in
    // single elements.
    out.assign(accessor.count * components, Out{});
  }

  // Sparse data comes last because it overwrites elements of the base values prepared above.
  if (accessor.sparse) {
    auto indices = sparse_indices(document, accessor, index, buffers);
    if (!indices) return std::unexpected(indices.error());
    const Sparse& sparse = *accessor.sparse;
    auto view = loaded_view(document, sparse.values.buffer_view, index, buffers);
    if (!view) return std::unexpected(view.error());
    // Falls back to 0 when the offset lies past the end, so that the unsigned subtraction cannot
    // wrap; the condition below then reports that case.
    const usize room =
        sparse.values.byte_offset <= view->size() ? view->size() - sparse.values.byte_offset : 0;
    // Same test as for the base data, but with element_size as the step, because replacement
    // values are packed. A sparse count of 0 wraps in count - 1 and is refused.
    if (sparse.values.byte_offset > view->size() || layout.extent > room ||
        sparse.count - 1 > (room - layout.extent) / layout.element_size) {
      return accessor_failure(AccessorError::Kind::OutOfBounds, index,
                              "sparse values reach beyond their view");
    }
    std::vector<Out> values(sparse.count * components);
    with_component_type(accessor.component_type, [&](auto tag) {
      decode_elements<decltype(tag)>(view->data() + sparse.values.byte_offset, sparse.count,
                                     layout.element_size, layout, accessor.normalized, values.data());
    });
    for (usize i = 0; i < indices->size(); ++i) {
      // Moves whole elements. With three components and indices 1 and 4, values 0 to 2 land at 3
      // to 5 of the output and values 3 to 5 at 12 to 14.
      std::copy_n(values.begin() + i * components, components, out.begin() + (*indices)[i] * components);
    }
  }
  return out;
}

// One accepted storage form. Both fields must match, so normalised and plain bytes count as
// different formats.
struct AccessorFormat {
  ComponentType component;
  bool normalized;
};

// Succeeds only if the element type and one of the allowed pairs match. Success also proves that
// the accessor exists, so callers may subscript document.accessors afterwards.
AccessorResult<void> check_accessor_format(const Document& document, usize index, AccessorType type,
                                           std::initializer_list<AccessorFormat> allowed) {
  if (index >= document.accessors.size()) {
    return accessor_failure(AccessorError::Kind::NoSuchAccessor, index, "does not exist");
  }
  const Accessor& accessor = document.accessors[index];
  if (accessor.type == type) {
    for (const AccessorFormat& format : allowed) {
      if (format.component == accessor.component_type && format.normalized == accessor.normalized) return {};
    }
  }
  return accessor_failure(
      AccessorError::Kind::WrongFormat, index,
      fmt::format("{} {}{} cannot be read as {}", accessor_type_name(accessor.type),
                  accessor.normalized ? "normalised " : "", component_type_name(accessor.component_type),
                  accessor_type_name(type)));
}

// Pairs float with false only, so a float accessor flagged as normalised is turned down wherever
// this list is used.
constexpr AccessorFormat kFormatFloat{ComponentType::Float, false};
constexpr AccessorFormat kFormatUnorm8{ComponentType::UnsignedByte, true};
constexpr AccessorFormat kFormatUnorm16{ComponentType::UnsignedShort, true};
constexpr AccessorFormat kFormatSnorm8{ComponentType::Byte, true};
constexpr AccessorFormat kFormatSnorm16{ComponentType::Short, true};

// Reads floats of a checked format and groups them into `T` (a GLM vector or matrix type).
template <class T, usize N>
AccessorResult<std::vector<T>> read_grouped(const Document& document, usize index, BufferSpan buffers,
                                            AccessorType type,
                                            std::initializer_list<AccessorFormat> allowed) {
  if (auto format = check_accessor_format(document, index, type, allowed); !format)
    return std::unexpected(format.error());
  auto flat = decode_accessor<f32>(document, index, buffers);
  if (!flat) return std::unexpected(flat.error());
  std::vector<T> out(flat->size() / N);
  for (usize i = 0; i < out.size(); ++i) {
    const f32* in = flat->data() + i * N;
    if constexpr (N == 2) {
      out[i] = T(in[0], in[1]);
    } else if constexpr (N == 3) {
      out[i] = T(in[0], in[1], in[2]);
    } else if constexpr (N == 4) {
      out[i] = T(in[0], in[1], in[2], in[3]);
    } else {
      // Reached with N = 16. The flat values are in column order and glm::mat4 is subscripted by
      // column, so in[4] to in[7] become column 1 with no transposing.
      for (usize column = 0; column < 4; ++column) {
        out[i][column] =
            glm::vec4(in[column * 4], in[column * 4 + 1], in[column * 4 + 2], in[column * 4 + 3]);
      }
    }
  }
  return out;
}

}  // namespace

// Accepts any known element and component type and returns the components ungrouped; normalised
// integers are scaled, others just converted.
AccessorResult<std::vector<f32>> read_accessor_f32(const Document& document, usize accessor,
                                                   BufferSpan buffers) {
  return decode_accessor<f32>(document, accessor, buffers);
}

AccessorResult<std::vector<u32>> read_accessor_u32(const Document& document, usize accessor,
                                                   BufferSpan buffers) {
  // An index past the end skips the format test and goes on to decode_accessor, which reports it
  // as NoSuchAccessor.
  if (accessor < document.accessors.size()) {
    const Accessor& a = document.accessors[accessor];
    const bool unsigned_int = a.component_type == ComponentType::UnsignedByte ||
                              a.component_type == ComponentType::UnsignedShort ||
                              a.component_type == ComponentType::UnsignedInt;
    // Normalised integers stand for fractions, which a u32 result could not hold.
    if (!unsigned_int || a.normalized) {
      return accessor_failure(AccessorError::Kind::WrongFormat, accessor, "is not of unsigned integers");
    }
  }
  return decode_accessor<u32>(document, accessor, buffers);
}

AccessorResult<std::vector<glm::vec3>> read_positions(const Document& document, usize accessor,
                                                      BufferSpan buffers) {
  return read_grouped<glm::vec3, 3>(document, accessor, buffers, AccessorType::Vec3, {kFormatFloat});
}

AccessorResult<std::vector<glm::vec3>> read_normals(const Document& document, usize accessor,
                                                    BufferSpan buffers) {
  return read_grouped<glm::vec3, 3>(document, accessor, buffers, AccessorType::Vec3, {kFormatFloat});
}

AccessorResult<std::vector<glm::vec4>> read_tangents(const Document& document, usize accessor,
                                                     BufferSpan buffers) {
  return read_grouped<glm::vec4, 4>(document, accessor, buffers, AccessorType::Vec4, {kFormatFloat});
}

AccessorResult<std::vector<glm::vec2>> read_tex_coords(const Document& document, usize accessor,
                                                       BufferSpan buffers) {
  // Normalised integers arrive as fractions, so a byte of 255 reads as 1.0, the same as a stored
  // float 1.0.
  return read_grouped<glm::vec2, 2>(document, accessor, buffers, AccessorType::Vec2,
                                    {kFormatFloat, kFormatUnorm8, kFormatUnorm16});
}

AccessorResult<std::vector<std::array<u16, 4>>> read_joints(const Document& document, usize accessor,
                                                            BufferSpan buffers) {
  auto format =
      check_accessor_format(document, accessor, AccessorType::Vec4,
                            {{ComponentType::UnsignedByte, false}, {ComponentType::UnsignedShort, false}});
  if (!format) return std::unexpected(format.error());
  auto flat = decode_accessor<u32>(document, accessor, buffers);
  if (!flat) return std::unexpected(flat.error());
  std::vector<std::array<u16, 4>> out(flat->size() / 4);
  for (usize i = 0; i < out.size(); ++i) {
    // The narrowing loses nothing: the format check admitted only u8 and u16, so no value exceeds
    // 65535.
    for (usize c = 0; c < 4; ++c) out[i][c] = static_cast<u16>((*flat)[i * 4 + c]);
  }
  return out;
}

// The four weights are returned as decoded and are not rescaled to add up to one.
AccessorResult<std::vector<glm::vec4>> read_weights(const Document& document, usize accessor,
                                                    BufferSpan buffers) {
  return read_grouped<glm::vec4, 4>(document, accessor, buffers, AccessorType::Vec4,
                                    {kFormatFloat, kFormatUnorm8, kFormatUnorm16});
}

AccessorResult<std::vector<glm::vec3>> read_offsets(const Document& document, usize accessor,
                                                    BufferSpan buffers) {
  return read_grouped<glm::vec3, 3>(document, accessor, buffers, AccessorType::Vec3, {kFormatFloat});
}

// Stricter than read_accessor_u32, as the accessor must also be scalar. The values are not
// compared with any vertex count, so run check_indices before using them to look up vertices.
AccessorResult<std::vector<u32>> read_indices(const Document& document, usize accessor, BufferSpan buffers) {
  auto format = check_accessor_format(document, accessor, AccessorType::Scalar,
                                      {{ComponentType::UnsignedByte, false},
                                       {ComponentType::UnsignedShort, false},
                                       {ComponentType::UnsignedInt, false}});
  if (!format) return std::unexpected(format.error());
  return decode_accessor<u32>(document, accessor, buffers);
}

// On failure the error's accessor field holds the position in the list, not an accessor index.
// With four vertices, index 3 passes and 4 fails; an empty list passes even with no vertices.
AccessorResult<void> check_indices(std::span<const u32> indices, usize vertex_count) {
  for (usize i = 0; i < indices.size(); ++i) {
    if (indices[i] >= vertex_count) {
      return accessor_failure(
          AccessorError::Kind::IndexOutOfRange, i,
          fmt::format("vertex index {} is not below the vertex count {}", indices[i], vertex_count));
    }
  }
  return {};
}

AccessorResult<std::vector<glm::mat4>> read_matrices(const Document& document, usize accessor,
                                                     BufferSpan buffers) {
  return read_grouped<glm::mat4, 16>(document, accessor, buffers, AccessorType::Mat4, {kFormatFloat});
}

AccessorResult<std::vector<f32>> read_key_times(const Document& document, usize accessor,
                                                BufferSpan buffers) {
  if (auto format = check_accessor_format(document, accessor, AccessorType::Scalar, {kFormatFloat});
      !format) {
    return std::unexpected(format.error());
  }
  // Tested on the declared count, before decoding, so an overlong track costs no allocation. The
  // subscript relies on the format check having found the accessor.
  if (document.accessors[accessor].count > kMaxAnimationKeys) {
    return accessor_failure(AccessorError::Kind::InvalidKeyTimes, accessor,
                            fmt::format("more than {} keys", kMaxAnimationKeys));
  }
  auto times = decode_accessor<f32>(document, accessor, buffers);
  if (!times) return times;
  if (auto checked = check_key_times(*times); !checked) {
    // Rebuilds the error because check_key_times puts a key's position where the accessor index
    // belongs; only the message is carried over.
    return accessor_failure(AccessorError::Kind::InvalidKeyTimes, accessor, checked.error().message);
  }
  return times;
}

// Can be called on times from any source, so it applies the key limit itself. An empty list
// passes, and the first key need not be zero.
AccessorResult<void> check_key_times(std::span<const f32> times) {
  if (times.size() > kMaxAnimationKeys) {
    return accessor_failure(AccessorError::Kind::InvalidKeyTimes, times.size(),
                            fmt::format("more than {} keys", kMaxAnimationKeys));
  }
  for (usize i = 0; i < times.size(); ++i) {
    if (!std::isfinite(times[i]) || times[i] < 0.0f) {
      return accessor_failure(AccessorError::Kind::InvalidKeyTimes, i,
                              fmt::format("key time {} is negative or not finite", times[i]));
    }
    // Both times are known to be finite here, so this refuses equal or falling neighbours: 0, 0.5,
    // 0.5 fails at position 2. Strict growth keeps the gap between neighbouring keys above zero.
    if (i > 0 && !(times[i] > times[i - 1])) {
      return accessor_failure(AccessorError::Kind::InvalidKeyTimes, i,
                              fmt::format("key time {} does not follow {}", times[i], times[i - 1]));
    }
  }
  return {};
}

AccessorResult<std::vector<glm::vec3>> read_vec3_values(const Document& document, usize accessor,
                                                        BufferSpan buffers) {
  return read_grouped<glm::vec3, 3>(document, accessor, buffers, AccessorType::Vec3, {kFormatFloat});
}

AccessorResult<std::vector<glm::quat>> read_rotations(const Document& document, usize accessor,
                                                      BufferSpan buffers) {
  // Signed formats cover negative components directly, with an i16 of -32767 reading as -1. The
  // quaternions are not brought to unit length here.
  auto values = read_grouped<glm::vec4, 4>(
      document, accessor, buffers, AccessorType::Vec4,
      {kFormatFloat, kFormatSnorm8, kFormatUnorm8, kFormatSnorm16, kFormatUnorm16});
  if (!values) return std::unexpected(values.error());
  std::vector<glm::quat> out;
  out.reserve(values->size());
  // Stored x, y, z, w; glm takes w first.
  for (const glm::vec4& v : *values) out.emplace_back(v.w, v.x, v.y, v.z);
  return out;
}

// Returns one flat list of scalars; how many belong to each key is not known here, so splitting it
// up is left to the caller.
AccessorResult<std::vector<f32>> read_weight_values(const Document& document, usize accessor,
                                                    BufferSpan buffers) {
  if (auto format =
          check_accessor_format(document, accessor, AccessorType::Scalar,
                                {kFormatFloat, kFormatSnorm8, kFormatUnorm8, kFormatSnorm16, kFormatUnorm16});
      !format) {
    return std::unexpected(format.error());
  }
  return decode_accessor<f32>(document, accessor, buffers);
}

}  // namespace torvu::gltf
