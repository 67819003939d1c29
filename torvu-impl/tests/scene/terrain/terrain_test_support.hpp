#pragma once

// Shared by the terrain tests: reading saved terrains back (through temporary files, with the
// constructors a scene reader has), and the heights of a chunk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "torvu-core/visitor/visitor_file.hpp"
#include "torvu-impl/scene/terrain/terrain.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu::terrain_testing {

inline std::shared_ptr<ResourceManager> reader_manager() {
  auto manager =
      std::make_shared<ResourceManager>(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  for (const BuiltInResource<Shader>* shader : built_in_shaders()) manager->add_built_in(*shader);
  manager->add_constructor<Material>();
  manager->add_constructor<Texture>();
  return manager;
}

// `written` saved to a temporary file in one encoding and opened from it for reading.
inline Visitor through_file(const Visitor& written, bool binary) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("terrain_test_" + std::to_string(::getpid()) + (binary ? ".bin" : ".txt"));
  EXPECT_TRUE(binary ? save_binary_to_file(written, path) : save_ascii_to_file(written, path));
  std::ifstream in(path, std::ios::binary);
  std::vector<u8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  auto read = Visitor::load_from_memory(std::span<const u8>(bytes));
  EXPECT_TRUE(read) << read.error().to_string();
  read->blackboard().register_object(reader_manager());
  return std::move(*read);
}

inline Visitor saved(Terrain& terrain) {
  Visitor writer;
  EXPECT_TRUE(terrain.visit("Terrain", writer));
  return writer;
}

inline Terrain starting_terrain(TerrainSettings settings = {}) {
  return TerrainBuilder(BaseBuilder().with_name("Terrain"), std::move(settings)).build_terrain();
}

// Every texel of a texture resource as floats (R32F) or bytes (R8).
inline std::vector<f32> floats_of(const std::optional<Resource<Texture>>& texture) {
  if (!texture) return {};
  return texture->data_ref()->data_of_type_f32().value_or(std::vector<f32>{});
}
inline std::vector<u8> bytes_of(const std::optional<Resource<Texture>>& texture) {
  if (!texture) return {};
  return texture->data_ref()->bytes;
}

inline glm::uvec2 size_of(const Resource<Texture>& texture) {
  const auto [w, h] = texture.data_ref()->rectangle_size();
  return {w, h};
}

// A chunk's height at a height pixel position (the margin at -1).
inline f32 height_at(const Chunk& chunk, i32 x, i32 y) {
  const std::vector<f32> h = floats_of(chunk.heightmap);
  const u32 w = size_of(*chunk.heightmap).x;
  return h.at(static_cast<usize>(y + 1) * w + static_cast<usize>(x + 1));
}

}  // namespace torvu::terrain_testing
