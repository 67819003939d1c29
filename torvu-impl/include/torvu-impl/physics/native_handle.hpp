#pragma once

// How physics nodes name their objects inside a physics engine, and how those objects name the
// nodes back. Shared by the 3D and the 2D worlds.
#include <string>
#include <utility>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/types.hpp"

namespace torvu {

class Node;

// A body, collider or joint of a physics engine: an index and a generation. Both halves all
// ones is the invalid handle, which a node holds while it has no native object.
struct NativeHandle {
  static constexpr u32 kInvalidPart = 0xFFFF'FFFFu;

  u32 index = kInvalidPart;
  u32 generation = kInvalidPart;

  static constexpr NativeHandle invalid() { return NativeHandle{}; }
  constexpr bool is_valid() const { return index != kInvalidPart || generation != kInvalidPart; }

  // Index in the low 32 bits, generation in the high ones (what contact reports carry).
  constexpr u64 to_bits() const { return static_cast<u64>(index) | (static_cast<u64>(generation) << 32); }
  static constexpr NativeHandle from_bits(u64 bits) {
    return NativeHandle{static_cast<u32>(bits & 0xFFFF'FFFFu), static_cast<u32>(bits >> 32)};
  }

  friend constexpr bool operator==(NativeHandle, NativeHandle) = default;
  // "3:1"; "invalid" for the invalid handle.
  std::string to_string() const {
    return is_valid() ? std::to_string(index) + ":" + std::to_string(generation) : "invalid";
  }
};

// The 128-bit user data of a native body or collider: the owning node's handle, its index in
// bits 0 to 31 and its generation in bits 32 to 63, the rest zero.
struct NativeUserData {
  u64 low = 0;
  u64 high = 0;

  static constexpr NativeUserData of_node(Handle<Node> node) {
    return NativeUserData{static_cast<u64>(node.index()) | (static_cast<u64>(node.generation()) << 32), 0};
  }
  constexpr Handle<Node> node() const {
    return Handle<Node>(static_cast<u32>(low & 0xFFFF'FFFFu), static_cast<u32>(low >> 32));
  }

  friend constexpr bool operator==(NativeUserData, NativeUserData) = default;
};

// The native handle a physics node keeps: changeable through a shared reference (synchronisation
// and transform hooks see the node as const), and invalid in copies, so that a copied node makes
// its own native object.
class NativeHandleCell {
 public:
  NativeHandleCell() = default;
  NativeHandleCell(const NativeHandleCell&) {}
  NativeHandleCell& operator=(const NativeHandleCell& other) {
    if (this != &other) value_ = NativeHandle::invalid();
    return *this;
  }
  NativeHandleCell(NativeHandleCell&& other) noexcept : value_(std::exchange(other.value_, NativeHandle::invalid())) {}
  NativeHandleCell& operator=(NativeHandleCell&& other) noexcept {
    if (this != &other) value_ = std::exchange(other.value_, NativeHandle::invalid());
    return *this;
  }

  NativeHandle get() const { return value_; }
  void set(NativeHandle handle) const { value_ = handle; }
  NativeHandle take() const { return std::exchange(value_, NativeHandle::invalid()); }

 private:
  mutable NativeHandle value_;
};

}  // namespace torvu

template <>
struct std::hash<torvu::NativeHandle> {
  std::size_t operator()(torvu::NativeHandle handle) const noexcept { return std::hash<torvu::u64>()(handle.to_bits()); }
};
