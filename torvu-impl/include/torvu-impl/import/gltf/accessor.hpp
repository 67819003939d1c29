#pragma once

// Typed reads of glTF accessors from the loaded buffers. Every read checks the accessor's
// format against what the caller asks for, every byte it touches against the bytes actually
// loaded (not only the declared lengths), and sparse indices against the accessor's count;
// integer components marked normalised become fractions as glTF defines them. Results are
// flat lists, one entry per element, with sparse substitutions applied.
#include <array>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/types.hpp"
#include "torvu-impl/import/gltf/document.hpp"

namespace torvu::gltf {

// The loaded byte arrays, by buffer index.
using BufferSpan = std::span<const BufferBytes>;

// Accessors without a buffer view (zeros, possibly with sparse values) are not limited by
// the file's size; this bounds what reading one may allocate.
inline constexpr usize kMaxUnbackedAccessorBytes = usize(256) << 20;
// Longest key list of one animation sampler.
inline constexpr usize kMaxAnimationKeys = usize(1) << 16;

class AccessorError {
 public:
  enum class Kind : u8 {
    NoSuchAccessor,   // the index is beyond the document's accessors
    MissingBuffer,    // a view's buffer is not among the loaded buffers
    OutOfBounds,      // the data reaches beyond the loaded bytes or its view
    WrongFormat,      // type or component type other than the read asks for
    InvalidSparse,    // sparse indices not increasing or not below the count
    TooLarge,         // an accessor without data larger than `kMaxUnbackedAccessorBytes`
    IndexOutOfRange,  // a vertex index not below the vertex count
    InvalidKeyTimes,  // key times negative, not finite, not increasing, or too many
  };

  AccessorError(Kind kind, usize accessor, std::string message)
      : kind(kind), accessor(accessor), message(std::move(message)) {}

  Kind kind;
  usize accessor;  // the accessor read, or the position in a list for list checks
  std::string message;

  friend bool operator==(const AccessorError&, const AccessorError&) = default;
  // "accessor {}: {}".
  std::string to_string() const;
};

template <class T>
using AccessorResult = std::expected<T, AccessorError>;

// Every component of every element as f32: floats as they are, normalised integers as
// fractions (unsigned: v / max, signed: max(v / max, -1)), other integers as their value.
// Components of matrices are listed column by column, without the column padding.
AccessorResult<std::vector<f32>> read_accessor_f32(const Document& document, usize accessor,
                                                   BufferSpan buffers);
// Every component of an accessor of unsigned, not normalised integers, widened.
AccessorResult<std::vector<u32>> read_accessor_u32(const Document& document, usize accessor,
                                                   BufferSpan buffers);

// Vertex streams.
AccessorResult<std::vector<glm::vec3>> read_positions(const Document& document, usize accessor,
                                                      BufferSpan buffers);
AccessorResult<std::vector<glm::vec3>> read_normals(const Document& document, usize accessor,
                                                    BufferSpan buffers);
AccessorResult<std::vector<glm::vec4>> read_tangents(const Document& document, usize accessor,
                                                     BufferSpan buffers);
// Float, or normalised unsigned byte or short pairs.
AccessorResult<std::vector<glm::vec2>> read_tex_coords(const Document& document, usize accessor,
                                                       BufferSpan buffers);
// Unsigned byte or short quadruples.
AccessorResult<std::vector<std::array<u16, 4>>> read_joints(const Document& document, usize accessor,
                                                            BufferSpan buffers);
// Float, or normalised unsigned byte or short quadruples.
AccessorResult<std::vector<glm::vec4>> read_weights(const Document& document, usize accessor,
                                                    BufferSpan buffers);
// Morph-target offsets: float triples.
AccessorResult<std::vector<glm::vec3>> read_offsets(const Document& document, usize accessor,
                                                    BufferSpan buffers);
// Unsigned byte, short or int scalars, widened.
AccessorResult<std::vector<u32>> read_indices(const Document& document, usize accessor, BufferSpan buffers);
// Every index below `vertex_count`; the error names the first position that is not.
AccessorResult<void> check_indices(std::span<const u32> indices, usize vertex_count);

// Skins.
AccessorResult<std::vector<glm::mat4>> read_matrices(const Document& document, usize accessor,
                                                     BufferSpan buffers);

// Animations. Key times are float scalars; `read_key_times` also applies `check_key_times`.
AccessorResult<std::vector<f32>> read_key_times(const Document& document, usize accessor, BufferSpan buffers);
// Finite, not negative, strictly increasing (so no two keys share a time and no key interval
// is zero), and at most `kMaxAnimationKeys` of them.
AccessorResult<void> check_key_times(std::span<const f32> times);
// Translation and scale values: float triples.
AccessorResult<std::vector<glm::vec3>> read_vec3_values(const Document& document, usize accessor,
                                                        BufferSpan buffers);
// Rotation values stored as (x, y, z, w): floats or normalised integers.
AccessorResult<std::vector<glm::quat>> read_rotations(const Document& document, usize accessor,
                                                      BufferSpan buffers);
// Morph weights: float or normalised integer scalars.
AccessorResult<std::vector<f32>> read_weight_values(const Document& document, usize accessor,
                                                    BufferSpan buffers);

}  // namespace torvu::gltf
