/*
 * Works out how many bytes a list of shader properties takes in a std140 uniform block, by walking
 * the list in declaration order and moving one running offset past each member. Sums that would
 * overflow stick at the largest usize, so an absurd max_len gives a huge size and not a small
 * wrapped one.
 */
#include "torvu-graphics/uniform.hpp"

#include <limits>

#include "torvu-graphics/gpu_program.hpp"

namespace torvu {

namespace uniform_cpp {

constexpr usize kSaturated = std::numeric_limits<usize>::max();

usize align_up(usize offset, usize alignment) {
  const usize rem = offset % alignment;
  if (rem == 0) return offset;
  if (offset > kSaturated - alignment) return kSaturated;
  return offset + alignment - rem;
}

usize add(usize a, usize b) { return a > kSaturated - b ? kSaturated : a + b; }

struct Member {
  usize alignment;
  usize size;    // one element
  usize stride;  // an array element
};

template <class T>
constexpr Member member_of() {
  if constexpr (std::is_same_v<T, glm::vec2>) {
    return {8, 8, 16};
  } else if constexpr (std::is_same_v<T, glm::vec3>) {
    return {16, 12, 16};
  } else if constexpr (std::is_same_v<T, glm::vec4>) {
    return {16, 16, 16};
  } else if constexpr (std::is_same_v<T, glm::mat2>) {
    return {16, 32, 32};
  } else if constexpr (std::is_same_v<T, glm::mat3>) {
    return {16, 48, 48};
  } else if constexpr (std::is_same_v<T, glm::mat4>) {
    return {16, 64, 64};
  } else {
    return {4, 4, 16};
  }
}

}  // namespace uniform_cpp

usize property_group_std140_size(std::span<const ShaderProperty> properties) {
  using namespace uniform_cpp;
  usize offset = 0;
  for (const ShaderProperty& property : properties) {
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, ShaderPropertyKind::Color>) {
            offset = add(align_up(offset, 16), 16);
          } else if constexpr (requires { c.max_len; }) {
            // An empty array adds nothing, not even the padding to 16, so the next member is
            // placed as if the array were not there.
            if (c.max_len == 0) return;
            constexpr Member m = member_of<typename decltype(c.value)::value_type>();
            const usize bytes = c.max_len > kSaturated / m.stride ? kSaturated : c.max_len * m.stride;
            offset = add(align_up(offset, 16), bytes);
          } else {
            // A vec3 fills only 12 bytes, so a float after it lands at offset 12 and the pair
            // takes 16. A vec2 after a float moves from 4 to 8.
            constexpr Member m = member_of<std::decay_t<decltype(c.value)>>();
            offset = add(align_up(offset, m.alignment), m.size);
          }
        },
        property.kind.value);
  }
  return align_up(offset, 16);
}

}  // namespace torvu
