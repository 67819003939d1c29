#pragma once

// The definition texts of the built-in shaders. Each is one text in the program's image, put
// together at compile time from pieces so that GLSL shared by several passes is written once.
#include <algorithm>
#include <array>
#include <string_view>

#include "torvu-core/types.hpp"

namespace torvu::shader_texts {

template <const std::string_view&... Pieces>
struct Join {
  static constexpr auto storage = [] {
    std::array<char, (Pieces.size() + ... + 0) + 1> out{};
    usize at = 0;
    ((std::copy(Pieces.begin(), Pieces.end(), out.begin() + static_cast<std::ptrdiff_t>(at)), at += Pieces.size()),
     ...);
    return out;
  }();
  static constexpr std::string_view value{storage.data(), storage.size() - 1};
};

std::string_view standard();
std::string_view terrain();
std::string_view standard_2d();
std::string_view tile();
std::string_view sprite();
std::string_view widget();
std::string_view particle_system();
std::string_view viewmodel_pbr();

}  // namespace torvu::shader_texts
