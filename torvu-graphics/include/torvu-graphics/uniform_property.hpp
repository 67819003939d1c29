#pragma once

// Writing shader property values into a std140 block: the member of a property group as the
// backend declares it (a scalar, vector, matrix or colour pushed as itself, an array kind as an
// array of its `max_len` elements).
#include <variant>

#include "torvu-graphics/gpu_program.hpp"
#include "torvu-graphics/uniform.hpp"

namespace torvu {

template <class Storage>
UniformBuffer<Storage>& push_property(UniformBuffer<Storage>& buffer, const ShaderPropertyKind& kind) {
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, ShaderPropertyKind::Color>) {
          buffer.push(Color{c.r, c.g, c.b, c.a});
        } else if constexpr (requires { c.max_len; }) {
          buffer.push_slice_with_max_size(c.value, c.max_len);
        } else {
          buffer.push(c.value);
        }
      },
      kind.value);
  return buffer;
}

}  // namespace torvu
