#include "varlen-tools/glb_writer.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <tuple>

#include <glm/geometric.hpp>

#include "torvu-core/io.hpp"
#include "torvu-impl/resource/gltf/accessor.hpp"
#include "torvu-impl/resource/gltf/document.hpp"
#include "varlen-tools/map_geometry.hpp"

namespace varlen::tools {
namespace {

namespace gltf = torvu::gltf;

struct ReadBack {
  gltf::Document document;
  gltf::BufferData buffers;
};

ReadBack read_back(const std::vector<u8>& bytes) {
  auto file = gltf::read_gltf(bytes);
  EXPECT_TRUE(file) << (file ? "" : file.error().to_string());
  if (!file) return {};
  ReadBack out{std::move(file->document), {}};
  if (file->bin) out.buffers.push_back(std::move(*file->bin));
  return out;
}

TEST(GlbWriter, DefaultMapReadsBackWithItsNodesMeshesAndBounds) {
  const MapDescription map = default_map();
  const auto bytes = write_map_glb(map);
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  const ReadBack glb = read_back(*bytes);
  const gltf::Document& doc = glb.document;

  EXPECT_EQ(doc.asset.version, "2.0");
  EXPECT_EQ(doc.asset.generator, std::optional<std::string>(std::string(kGeneratorName)));
  ASSERT_EQ(doc.materials.size(), 1u);
  EXPECT_EQ(doc.materials[0].name, std::optional<std::string>(std::string(kDefaultMaterialName)));
  ASSERT_EQ(doc.scenes.size(), 1u);
  EXPECT_EQ(doc.scenes[0].name, std::optional<std::string>(map.name));
  ASSERT_EQ(doc.nodes.size(), map.shapes.size());
  EXPECT_EQ(doc.scenes[0].nodes.size(), map.shapes.size());

  for (usize i = 0; i < map.shapes.size(); ++i) {
    const MapShape& shape = map.shapes[i];
    const gltf::Node& node = doc.nodes[i];
    SCOPED_TRACE(shape.name);
    EXPECT_EQ(node.name, std::optional<std::string>(shape.name));
    EXPECT_TRUE(node.children.empty());
    EXPECT_EQ(node.translation, shape.position);
    const glm::quat q = shape.rotation();
    EXPECT_LT(glm::length(glm::vec4(node.rotation.x - q.x, node.rotation.y - q.y, node.rotation.z - q.z,
                                    node.rotation.w - q.w)),
              1e-6f);
    EXPECT_EQ(node.scale, glm::vec3(1.0f));
    if (shape.kind == ShapeKind::Marker) {
      EXPECT_FALSE(node.mesh);
      continue;
    }
    ASSERT_TRUE(node.mesh);
    const gltf::Mesh& mesh = doc.meshes[*node.mesh];
    EXPECT_EQ(mesh.name, std::optional<std::string>(shape.name));
    ASSERT_EQ(mesh.primitives.size(), 1u);
    const gltf::Primitive& primitive = mesh.primitives[0];
    EXPECT_EQ(primitive.mode, gltf::PrimitiveMode::Triangles);
    EXPECT_EQ(primitive.material, std::optional<usize>(0));

    const auto positions = gltf::read_positions(doc, *primitive.find("POSITION"), glb.buffers);
    const auto normals = gltf::read_normals(doc, *primitive.find("NORMAL"), glb.buffers);
    const auto indices = gltf::read_indices(doc, *primitive.indices, glb.buffers);
    ASSERT_TRUE(positions && normals && indices);
    EXPECT_EQ(positions->size(), shape.kind == ShapeKind::Box ? 24u : 18u);
    EXPECT_EQ(indices->size(), shape.kind == ShapeKind::Box ? 36u : 24u);
    EXPECT_TRUE(gltf::check_indices(*indices, positions->size()));
    ASSERT_EQ(normals->size(), positions->size());
    for (const glm::vec3& n : *normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-6f);

    // The mesh spans the shape's size around the node's origin; the accessor says so too.
    glm::vec3 low(1e30f), high(-1e30f);
    for (const glm::vec3& p : *positions) {
      low = glm::min(low, p);
      high = glm::max(high, p);
    }
    EXPECT_EQ(low, -shape.size * 0.5f);
    EXPECT_EQ(high, shape.size * 0.5f);
    const gltf::Accessor& accessor = doc.accessors[*primitive.find("POSITION")];
    ASSERT_TRUE(accessor.min && accessor.max);
    EXPECT_EQ(*accessor.min, (std::vector<f64>{low.x, low.y, low.z}));
    EXPECT_EQ(*accessor.max, (std::vector<f64>{high.x, high.y, high.z}));
  }
}

// Every face looks outwards along its normal, and the faces close the solid: each edge, taken
// in the direction of its triangle, occurs once, and its reverse once. A collider built from an
// open or inside-out mesh would let players through.
TEST(GlbWriter, ShapeMeshesAreClosedAndFaceOutwards) {
  for (ShapeKind kind : {ShapeKind::Box, ShapeKind::Ramp}) {
    MapShape shape;
    shape.kind = kind;
    shape.size = {4.0f, 2.0f, 3.0f};
    const ShapeGeometry g = shape_geometry(shape);
    SCOPED_TRACE(shape_kind_name(kind));
    using Point = std::tuple<f32, f32, f32>;
    auto key = [&](u32 i) { return Point{g.positions[i].x, g.positions[i].y, g.positions[i].z}; };
    std::map<std::pair<Point, Point>, int> edges;
    glm::vec3 inside(0.0f);
    for (const glm::vec3& p : g.positions) inside += p / static_cast<f32>(g.positions.size());
    ASSERT_EQ(g.indices.size() % 3, 0u);
    for (usize t = 0; t < g.indices.size(); t += 3) {
      const u32 a = g.indices[t], b = g.indices[t + 1], c = g.indices[t + 2];
      const glm::vec3 face = glm::cross(g.positions[b] - g.positions[a], g.positions[c] - g.positions[a]);
      EXPECT_GT(glm::length(face), 0.0f);
      EXPECT_NEAR(glm::dot(glm::normalize(face), g.normals[a]), 1.0f, 1e-5f);
      // Outwards: away from a point inside the (convex) solid.
      EXPECT_GT(glm::dot(face, g.positions[a] - inside), 1e-6f);
      ++edges[{key(a), key(b)}];
      ++edges[{key(b), key(c)}];
      ++edges[{key(c), key(a)}];
    }
    for (const auto& [edge, count] : edges) {
      EXPECT_EQ(count, 1);
      EXPECT_EQ(edges.count({edge.second, edge.first}), 1u);
    }
  }
}

TEST(GlbWriter, RampClimbsAlongX) {
  MapShape ramp;
  ramp.kind = ShapeKind::Ramp;
  ramp.size = {8.0f, 2.0f, 4.0f};
  const ShapeGeometry g = shape_geometry(ramp);
  // Every vertex lies on or under the slope from (-4, -1) to (4, 1).
  for (const glm::vec3& p : g.positions) EXPECT_LE(p.y, -1.0f + (p.x + 4.0f) * 0.25f + 1e-6f);
  const glm::vec3 slope = glm::normalize(glm::vec3(-2.0f, 8.0f, 0.0f));
  EXPECT_EQ(std::ranges::count_if(g.normals, [&](const glm::vec3& n) { return glm::distance(n, slope) < 1e-6f; }), 4);
}

TEST(GlbWriter, MarkersOnlyMapHasNoBuffers) {
  MapDescription map;
  map.shapes.push_back(MapShape{ShapeKind::Marker, "spawn_red_1", {1, 1, 1}, {1, 0, 2}, {0, 0, 0}, 0});
  const auto bytes = write_map_glb(map);
  ASSERT_TRUE(bytes);
  const ReadBack glb = read_back(*bytes);
  EXPECT_TRUE(glb.document.buffers.empty());
  ASSERT_EQ(glb.document.nodes.size(), 1u);
  EXPECT_EQ(glb.document.nodes[0].translation, glm::vec3(1, 0, 2));
}

TEST(GlbWriter, RefusesInvalidMaps) {
  MapDescription map;
  EXPECT_EQ(write_map_glb(map).error(), (MapWriteError{MapWriteError::Kind::Invalid, "the map has no shapes"}));
  map.shapes.push_back(MapShape{ShapeKind::Box, "a", {1, 0, 1}, {0, 0, 0}, {0, 0, 0}, 0});
  EXPECT_EQ(write_map_glb(map).error().to_string(), "box 'a' needs a positive size, got 1 0 1");
}

class GlbFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("varlen-glb-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

TEST_F(GlbFileTest, WritesTheFileAndReportsUnwritablePaths) {
  const MapDescription map = default_map();
  const auto written = write_map_glb_file(map, dir_ / "map.glb");
  ASSERT_TRUE(written) << written.error().to_string();
  const auto on_disk = torvu::io::load_file(dir_ / "map.glb");
  ASSERT_TRUE(on_disk);
  EXPECT_EQ(*on_disk, *write_map_glb(map));
  EXPECT_EQ(*written, on_disk->size());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "map.glb.part"));

  const auto missing = write_map_glb_file(map, dir_ / "no" / "map.glb");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, MapWriteError::Kind::Io);
  EXPECT_TRUE(missing.error().message.starts_with("cannot write " + (dir_ / "no" / "map.glb").string() + ": "))
      << missing.error().message;

  // A directory in the way: the earlier file stays whole and no partial file is left.
  std::filesystem::create_directories(dir_ / "taken.glb");
  EXPECT_FALSE(write_map_glb_file(map, dir_ / "taken.glb"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "taken.glb.part"));
}

}  // namespace
}  // namespace varlen::tools
