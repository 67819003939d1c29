#pragma once

// Reads a generated GLB file back with the engine's own document reader, keeping its binary
// chunk for the accessor readers, and its JSON for what the document records leave out
// (node extras).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "torvu-impl/import/gltf/accessor.hpp"
#include "torvu-impl/import/gltf/document.hpp"

namespace varlen::tools::test_support {

struct ReadBack {
  torvu::gltf::Document document;
  torvu::gltf::BufferData buffers;
  nlohmann::json json;
};

inline ReadBack read_back(const std::vector<torvu::u8>& bytes) {
  ReadBack out;
  auto file = torvu::gltf::read_gltf(bytes);
  EXPECT_TRUE(file) << (file ? "" : file.error().to_string());
  if (!file) return out;
  out.document = std::move(file->document);
  if (file->bin) out.buffers.push_back(std::move(*file->bin));
  torvu::u32 length = 0;
  std::memcpy(&length, bytes.data() + 12, 4);
  out.json = nlohmann::json::parse(std::string(reinterpret_cast<const char*>(bytes.data() + 20), length));
  return out;
}

}  // namespace varlen::tools::test_support
