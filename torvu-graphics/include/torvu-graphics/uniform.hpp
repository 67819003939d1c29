#pragma once

// Std140 uniform blocks (the standard uniform-block layout of OpenGL 3.1+ and OpenGL ES 3.0):
// values and arrays appended in call order, each padded to its base alignment first. Material
// property groups are written member by member in the order of their shader's property list,
// which is also the order of the block the backend declares, so the two agree byte for byte.
//
//   UniformBuffer<StaticUniformStorage<16384>> buffer;
//   buffer.push(world_matrix).push(color).push_slice_with_max_size(std::span(weights), 4);
//   auto block = buffer.finish();  // a view of the bytes, padded to 16; an error when they did not fit
#include <algorithm>
#include <array>
#include <cstring>
#include <expected>
#include <span>
#include <vector>

#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/color.hpp"
#include "torvu-core/types.hpp"
#include "torvu-graphics/error.hpp"

namespace torvu {

struct ShaderProperty;

// The most a material property group (and the renderer's general per-pass blocks) may take.
inline constexpr usize kMaxPropertyGroupBytes = 16384;

// A byte sink of fixed capacity N: holds up to N bytes and never grows; a write that would end
// past the capacity is refused whole (nothing of it is written).
template <usize N>
class StaticUniformStorage {
 public:
  static constexpr usize kCapacity = N;

  bool write_bytes(const void* bytes, usize count) {
    if (count > N - length_) return false;
    std::memcpy(bytes_.data() + length_, bytes, count);
    length_ += count;
    return true;
  }
  bool write_zeros(usize count) {
    if (count > N - length_) return false;
    std::memset(bytes_.data() + length_, 0, count);
    length_ += count;
    return true;
  }
  usize bytes_count() const { return length_; }
  std::span<const u8> bytes() const { return {bytes_.data(), length_}; }

 private:
  std::array<u8, N> bytes_;
  usize length_ = 0;
};

// A growable byte sink (the renderer's uniform memory pages).
class DynamicUniformStorage {
 public:
  bool write_bytes(const void* bytes, usize count) {
    const auto* p = static_cast<const u8*>(bytes);
    bytes_.insert(bytes_.end(), p, p + count);
    return true;
  }
  bool write_zeros(usize count) {
    bytes_.resize(bytes_.size() + count, 0);
    return true;
  }
  usize bytes_count() const { return bytes_.size(); }
  std::span<const u8> bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

 private:
  std::vector<u8> bytes_;
};

// Appends zeros until the length is a multiple of `alignment` (a power of two, not 0).
template <class Storage>
bool push_padding(Storage& storage, usize alignment) {
  const usize rem = storage.bytes_count() & (alignment - 1);
  return rem == 0 || storage.write_zeros(alignment - rem);
}

// Base alignment and encoding of each std140 type.
template <class T>
struct Std140;

template <class T>
struct Std140Scalar {
  static constexpr usize kAlignment = 4;
  template <class S>
  static bool write(const T& value, S& storage) {
    return push_padding(storage, 4) && storage.write_bytes(&value, 4);
  }
};
template <>
struct Std140<f32> : Std140Scalar<f32> {};
template <>
struct Std140<i32> : Std140Scalar<i32> {};
template <>
struct Std140<u32> : Std140Scalar<u32> {};
template <>
struct Std140<bool> {
  static constexpr usize kAlignment = 4;
  template <class S>
  static bool write(const bool& value, S& storage) {
    const u32 v = value ? 1 : 0;
    return push_padding(storage, 4) && storage.write_bytes(&v, 4);
  }
};

// A vec3 takes 12 bytes: a following scalar fills the rest of its 16-byte slot.
template <glm::length_t L>
struct Std140<glm::vec<L, f32, glm::defaultp>> {
  static constexpr usize kAlignment = L == 2 ? 8 : 16;
  template <class S>
  static bool write(const glm::vec<L, f32, glm::defaultp>& value, S& storage) {
    return push_padding(storage, kAlignment) && storage.write_bytes(&value, sizeof(f32) * L);
  }
};

// Column by column; each column of a mat2 or mat3 padded to 16 bytes.
template <glm::length_t C>
struct Std140<glm::mat<C, C, f32, glm::defaultp>> {
  static constexpr usize kAlignment = 16;
  template <class S>
  static bool write(const glm::mat<C, C, f32, glm::defaultp>& value, S& storage) {
    if (!push_padding(storage, 16)) return false;
    if constexpr (C == 4) {
      return storage.write_bytes(&value, 64);
    } else {
      for (glm::length_t c = 0; c < C; ++c) {
        if (!storage.write_bytes(&value[c], sizeof(f32) * C) || !storage.write_zeros(16 - sizeof(f32) * C)) {
          return false;
        }
      }
      return true;
    }
  }
};

// As a vec4 of the channels divided by 255.
template <>
struct Std140<Color> {
  static constexpr usize kAlignment = 16;
  template <class S>
  static bool write(const Color& value, S& storage) {
    const glm::vec4 v(value.r / 255.0f, value.g / 255.0f, value.b / 255.0f, value.a / 255.0f);
    return Std140<glm::vec4>::write(v, storage);
  }
};

template <class Storage>
class UniformBuffer {
 public:
  UniformBuffer() = default;
  explicit UniformBuffer(Storage storage) : storage_(std::move(storage)) {}

  template <class T>
  UniformBuffer& push(const T& value) {
    if (ok_) ok_ = Std140<T>::write(value, storage_);
    return *this;
  }

  // Exactly `max_len` elements of stride 16 (32, 48, 64 for the matrices), starting and
  // ending on a 16-byte boundary: values beyond `max_len` are dropped, missing ones are zeros.
  // A `max_len` of 0 writes nothing, not even padding.
  template <class T>
  UniformBuffer& push_slice_with_max_size(std::span<const T> values, usize max_len) {
    const usize n = std::min(values.size(), max_len);
    for (usize i = 0; i < max_len && ok_; ++i) {
      const T value = i < n ? values[i] : T(0);
      ok_ = push_padding(storage_, 16) && Std140<T>::write(value, storage_) && push_padding(storage_, 16);
    }
    return *this;
  }
  template <class T>
  UniformBuffer& push_slice_with_max_size(const std::vector<T>& values, usize max_len) {
    return push_slice_with_max_size(std::span<const T>(values), max_len);
  }

  usize len() const { return storage_.bytes_count(); }
  bool ok() const { return ok_; }

  // The bytes written, padded to 16 at their end (the block's own base alignment), viewed in
  // place: a fixed storage is as large as its capacity, and a block is finished once a draw.
  // Valid until the next push; an error when a push did not fit into the storage.
  std::expected<std::span<const u8>, FrameworkError> finish() {
    if (ok_) ok_ = push_padding(storage_, 16);
    if (!ok_) {
      return std::unexpected(FrameworkError::custom("uniform data does not fit into its storage"));
    }
    return storage_.bytes();
  }

 private:
  // Not value-initialised: only the bytes written are read, and zeroing the capacity cost as much
  // as the block.
  Storage storage_;
  bool ok_ = true;
};

// The std140 size of a property group's block, padded to 16; saturates instead of overflowing.
usize property_group_std140_size(std::span<const ShaderProperty> properties);

}  // namespace torvu
