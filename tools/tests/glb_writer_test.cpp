/*
 * Writes maps described as text to GLB and checks what comes back out. Most tests go from `parsed`
 * through `write_map_glb` to `read_back`, then compare the glTF document with the shapes it was
 * made from or with values worked out from the map text. Others write files to a scratch folder,
 * and the last one loads such a file through the engine's import. Shapes and nodes share one
 * order, so an index into the map's shapes is also an index into the document's nodes.
 */
#include "varlen-tools/glb_writer.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <glm/geometric.hpp>

#include "support/glb_read_back.hpp"
#include "support/import_helper.hpp"
#include "torvu-core/io.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "varlen-tools/map_geometry.hpp"
#include "varlen-tools/surface_textures.hpp"

namespace varlen::tools {
namespace {

namespace gltf = torvu::gltf;
using test_support::read_back;

// The order of the lines matters: the first test picks nodes by number, from 0 for the crate
// through 7 for the sun to 11 for the bomb zone, so a new shape belongs at the end. `baked` in the
// first line is what brings in the lightmap.
constexpr std::string_view kEveryKind = R"(
map kinds baked
box material_wood_crate        size 2 1 3   at 1 0.5 2   rot 0 30 0
ramp material_concrete_ramp    size 4 1 2   at -3 0.5 0
cylinder material_metal_post   size 0.5 3 0.5 at 0 1.5 -4 color 0.1 0.2 0.3 metal 1 rough 0.25
sphere no_col_ball             size 1 1 1   at 0 3 0
dome sky_dome                  size 80 80 80
volume hdri_default            size 20 6 10 at 0 3 0
marker spawn_red_0             at -5 0 0    rot 0 90 0
light directional sun          rot -60 20 0 intensity 1366 sun_angle 0.01
light point lamp               at 0 2 0     color 1 0.5 0.25 intensity 100 range 6
light spot spot                at 0 3 2     rot 90 0 0 intensity 50 cone 0.2 0.4
box glass_window_breakable_1   size 2 1 0.05 at 0 1 5
box bomb_zone_blue_A           size 4 3 4   at 8 1.5 0
)";

// A text that does not parse fails the test without stopping it: the caller gets an empty map,
// which `write_map_glb` then refuses for having no shapes.
MapDescription parsed(std::string_view text) {
  auto map = parse_map_description(text);
  EXPECT_TRUE(map) << map.error().to_string();
  return map ? std::move(*map) : MapDescription{};
}

TEST(GlbWriter, WritesEveryShapeAsANodeWithItsMeshLightAndMaterial) {
  const MapDescription map = parsed(kEveryKind);
  const auto bytes = write_map_glb(map);
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  const test_support::ReadBack glb = read_back(*bytes);
  const gltf::Document& doc = glb.document;

  EXPECT_EQ(doc.asset.generator, std::optional<std::string>(std::string(kGeneratorName)));
  ASSERT_EQ(doc.scenes.size(), 1u);
  EXPECT_EQ(doc.scenes[0].name, std::optional<std::string>("kinds"));
  ASSERT_EQ(doc.nodes.size(), map.shapes.size());
  ASSERT_EQ(doc.scenes[0].nodes.size(), map.shapes.size());
  ASSERT_EQ(doc.lights.size(), 3u);

  for (usize i = 0; i < map.shapes.size(); ++i) {
    const MapShape& shape = map.shapes[i];
    const gltf::Node& node = doc.nodes[i];
    SCOPED_TRACE(shape.name);
    EXPECT_EQ(doc.scenes[0].nodes[i], i);
    EXPECT_EQ(node.name, std::optional<std::string>(shape.name));
    EXPECT_TRUE(node.children.empty());
    EXPECT_EQ(node.translation, shape.position);
    const glm::quat q = shape.rotation();
    // The components are compared one by one, so the sign counts too: q and -q are the same
    // rotation but would fail here.
    EXPECT_LT(glm::length(glm::vec4(node.rotation.x - q.x, node.rotation.y - q.y, node.rotation.z - q.z,
                                    node.rotation.w - q.w)),
              1e-6f);
    // A volume carries its size as node scale, in half extents: size 20 6 10 becomes scale 10 3 5.
    // The other shapes must keep scale 1.
    EXPECT_EQ(node.scale, shape.kind == ShapeKind::Volume ? shape.size * 0.5f : glm::vec3(1.0f));
    EXPECT_EQ(node.light.has_value(), shape.kind == ShapeKind::Light);
    if (!has_mesh(shape.kind)) {
      EXPECT_FALSE(node.mesh);
      continue;
    }
    ASSERT_TRUE(node.mesh);
    const gltf::Mesh& mesh = doc.meshes[*node.mesh];
    EXPECT_EQ(mesh.name, std::optional<std::string>(shape.name));
    ASSERT_EQ(mesh.primitives.size(), 1u);
    const gltf::Primitive& p = mesh.primitives[0];
    ASSERT_TRUE(p.material);
    // Worked out afresh from the shape as the expected result: each vertex stream must have as
    // many entries as there are positions, and the indices must match one for one.
    const ShapeGeometry geometry = shape_geometry(shape);
    for (std::string_view stream : {"POSITION", "NORMAL", "TEXCOORD_0", "TEXCOORD_1"}) {
      ASSERT_TRUE(p.find(stream)) << stream;
      EXPECT_EQ(doc.accessors[*p.find(stream)].count, geometry.positions.size()) << stream;
    }
    // glTF requires the bounds on position accessors, though it leaves them optional on others.
    const gltf::Accessor& positions = doc.accessors[*p.find("POSITION")];
    EXPECT_TRUE(positions.min && positions.max);
    const auto indices = gltf::read_indices(doc, *p.indices, glb.buffers);
    ASSERT_TRUE(indices);
    EXPECT_EQ(*indices, geometry.indices);
    const gltf::Material& material = doc.materials[*p.material];
    ASSERT_TRUE(material.emissive_texture);
    if (shape.kind == ShapeKind::Dome) {
      // The sky shines by itself: its own texture as emission, on the first coordinates.
      ASSERT_TRUE(material.base_color_texture);
      EXPECT_EQ(material.emissive_texture->index, material.base_color_texture->index);
      EXPECT_EQ(material.emissive_texture->tex_coord, 0u);
      EXPECT_EQ(material.emissive_factor, glm::vec3(1.0f));
    } else {
      // Baked maps carry the lightmap in the emissive slot on the second coordinates, for the
      // game's map shader; as emission it adds nothing.
      EXPECT_EQ(material.emissive_texture->index, 0u);
      EXPECT_EQ(material.emissive_texture->tex_coord, 1u);
      EXPECT_EQ(material.emissive_factor, glm::vec3(0.0f));
    }
    // Blending is tied to the look's alpha in both directions: a see-through look must blend and
    // an opaque one must not.
    EXPECT_EQ(material.alpha_mode == gltf::AlphaMode::Blend, default_look(shape).alpha < 1.0f);
    // A surface the name tells is drawn with its texture under a white factor; a shape given a
    // colour, and meshes that are not surfaces, are flat.
    const std::optional<SurfaceKind> kind = surface_kind(shape);
    EXPECT_EQ(material.base_color_texture.has_value(), kind.has_value());
    if (kind) {
      const gltf::Texture& texture = doc.textures[material.base_color_texture->index];
      ASSERT_TRUE(texture.image());
      EXPECT_EQ(doc.images[*texture.image()].name,
                std::optional<std::string>(std::string(surface_kind_name(*kind))));
      EXPECT_EQ(glm::vec3(material.base_color_factor), glm::vec3(1.0f));
    }
  }

  const gltf::Node& sun = doc.nodes[7];
  EXPECT_EQ(doc.lights[*sun.light].type, gltf::LightType::Directional);
  EXPECT_EQ(doc.lights[*sun.light].intensity, 1366.0f);
  // Punctual lights in glTF have no field for the sun's angular size, so it travels in the node's
  // extras. The comparison is exact in double: 0.01 rounded to float and widened again would not
  // be equal.
  EXPECT_EQ(glb.json["nodes"][7]["extras"]["sun_angle"].get<double>(), 0.01);
  const gltf::Light& lamp = doc.lights[*doc.nodes[8].light];
  EXPECT_EQ(lamp.type, gltf::LightType::Point);
  EXPECT_EQ(lamp.color, glm::vec3(1, 0.5f, 0.25f));
  EXPECT_EQ(lamp.range, std::optional<f32>(6.0f));
  const gltf::Light& spot = doc.lights[*doc.nodes[9].light];
  EXPECT_EQ(spot.type, gltf::LightType::Spot);
  EXPECT_EQ(spot.outer_cone_angle, 0.4f);
  // The spot's line gives no range, and that must stay absent rather than turn into a number.
  EXPECT_FALSE(spot.range);

  // Materials by look: the tag's name, a second variant with a suffix, the role's name.
  auto material_of = [&](usize node) {
    // Nothing is checked on the way from node to material, so this is only for nodes with a mesh;
    // the loop above has already asserted that for the ones used below. The material is returned
    // as a copy.
    return doc.materials[*doc.meshes[*doc.nodes[node].mesh].primitives[0].material];
  };
  EXPECT_EQ(material_of(0).name, std::optional<std::string>("wood"));
  EXPECT_EQ(material_of(2).name, std::optional<std::string>("metal"));
  EXPECT_EQ(material_of(2).base_color_factor, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
  EXPECT_EQ(material_of(2).metallic_factor, 1.0f);
  EXPECT_EQ(material_of(10).name, std::optional<std::string>("glass_window"));
  EXPECT_EQ(material_of(11).name, std::optional<std::string>("bomb_zone_blue"));
  EXPECT_TRUE(material_of(4).double_sided);
  // The lightmap first, then one image per surface kind used: wood crate, concrete, sky.
  ASSERT_EQ(doc.images.size(), 4u);
  // The lightmap's place at the front fits the texture index 0 that the loop expects in the
  // emissive slot of baked surfaces.
  EXPECT_EQ(doc.images[0].name, std::optional<std::string>(std::string(kLightmapImageName)));
}

// Surface textures keep their size in metres: walls are mapped in world metres, so that two
// neighbouring boxes continue each other's bricks and seams; a crate is fitted to each face; the
// sky runs from its top (v = 0) to its rim (v = 1).
TEST(GlbWriter, SurfaceTexturesAreLaidOutInWorldMetresOrOverEachFace) {
  const MapDescription map = parsed(R"(
map uv
box material_concrete_wall_a   size 4 3 0.4      at 0 1.5 0
box material_concrete_wall_b   size 4 3 0.4      at 4 1.5 0
box material_wood_crate        size 1.5 1.5 1.5  at 0 0.75 3  rot 0 30 0
dome sky_dome                  size 100 100 100
)");
  const auto bytes = write_map_glb(map);
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  const test_support::ReadBack glb = read_back(*bytes);
  const gltf::Document& doc = glb.document;
  struct Vertex {
    glm::vec3 world, normal;
    glm::vec2 uv;
  };
  // The file holds positions local to the node, so they are rotated and then moved into the world
  // here; scale is left out because boxes and domes have scale 1. If a stream cannot be read the
  // list is empty, and the failed EXPECT has already marked the test.
  auto vertices = [&](usize shape) {
    const gltf::Primitive& p = doc.meshes[*doc.nodes[shape].mesh].primitives[0];
    const auto positions = gltf::read_positions(doc, *p.find("POSITION"), glb.buffers);
    const auto normals = gltf::read_normals(doc, *p.find("NORMAL"), glb.buffers);
    const auto uvs = gltf::read_tex_coords(doc, *p.find("TEXCOORD_0"), glb.buffers);
    EXPECT_TRUE(positions && normals && uvs);
    std::vector<Vertex> out;
    if (!positions || !normals || !uvs) return out;
    const MapShape& s = map.shapes[shape];
    for (usize i = 0; i < positions->size(); ++i)
      out.push_back({s.position + s.rotation() * (*positions)[i], s.rotation() * (*normals)[i], (*uvs)[i]});
    return out;
  };

  // The -Z faces of the two walls: 2.4 m to a repeat, and the same coordinates where they meet.
  const f32 tile = surface_texture(SurfaceKind::ConcreteWall).tile_metres;
  std::vector<Vertex> front;
  for (usize s : {usize(0), usize(1)})
    for (const Vertex& v : vertices(s))
      if (v.normal.z < -0.9f) front.push_back(v);
  // Four corners from each wall. Losing a wall's face, or picking up a side face, would change the
  // count.
  ASSERT_EQ(front.size(), 8u);
  glm::vec2 low(1e9f), high(-1e9f);
  for (const Vertex& v : front) {
    low = glm::min(low, v.uv);
    high = glm::max(high, v.uv);
    // The walls span x from -2 to 2 and from 2 to 6, so they share the two corners at x = 2, and
    // there the coordinates must agree. Every vertex also meets itself, which passes trivially.
    for (const Vertex& w : front)
      if (glm::distance(v.world, w.world) < 1e-4f) {
        EXPECT_LT(glm::distance(v.uv, w.uv), 1e-5f);
      }
  }
  // Together the walls are 8 m wide and 3 m high. At 2.4 m to a repeat that is 3.33 repeats across
  // and 1.25 up; a wall that started its texture anew would make the width come out smaller.
  EXPECT_NEAR(high.x - low.x, 8.0f / tile, 1e-4f);
  EXPECT_NEAR(high.y - low.y, 3.0f / tile, 1e-4f);

  // Every face of the turned crate spans its texture once.
  const std::vector<Vertex> crate = vertices(2);
  // Six faces of four vertices, stored face after face, which is what lets the loop find a corner
  // at `face * 4 + k`.
  ASSERT_EQ(crate.size(), 24u);
  for (usize face = 0; face < 6; ++face) {
    glm::vec2 face_low(1e9f), face_high(-1e9f);
    for (usize k = 0; k < 4; ++k) {
      face_low = glm::min(face_low, crate[face * 4 + k].uv);
      face_high = glm::max(face_high, crate[face * 4 + k].uv);
    }
    // Only the extent is checked, from 0 to 1 both ways; the texture may still be turned or
    // mirrored on a face.
    EXPECT_LT(glm::distance(face_low, glm::vec2(0.0f)), 1e-5f) << face;
    EXPECT_LT(glm::distance(face_high, glm::vec2(1.0f)), 1e-5f) << face;
  }

  for (const Vertex& v : vertices(3)) {
    // The dome's size of 100 gives a radius of 50: the top at y = 50 has v = 0, a point at y = 25
    // has v = 0.5, and the rim at y = 0 has v = 1.
    const f32 height = v.world.y / 50.0f;
    EXPECT_NEAR(v.uv.y, 1.0f - height, 1e-4f);
  }
}

TEST(GlbWriter, UnbakedMapsHaveNoLightmap) {
  // No `map` line with `baked`, so the one image is the floor's own texture and the second
  // coordinates are left out. The marker adds a node but no mesh, so mesh 0 is the floor.
  const auto bytes = write_map_glb(parsed("box material_concrete_floor size 4 1 4\nmarker spawn_red_1\n"));
  ASSERT_TRUE(bytes);
  const test_support::ReadBack glb = read_back(*bytes);
  ASSERT_EQ(glb.document.images.size(), 1u);
  EXPECT_EQ(glb.document.images[0].name, std::optional<std::string>("concrete_ground"));
  const gltf::Primitive& p = glb.document.meshes[0].primitives[0];
  EXPECT_FALSE(p.find("TEXCOORD_1"));
  EXPECT_TRUE(p.find("TEXCOORD_0"));
  EXPECT_FALSE(glb.document.materials[*p.material].emissive_texture);
}

// A marker is a bare node without vertices or images, so there is nothing to put in a binary
// buffer.
TEST(GlbWriter, MapsOfMarkersOnlyHaveNoBuffer) {
  const auto bytes = write_map_glb(parsed("marker spawn_red_1 at 1 2 3\n"));
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  const test_support::ReadBack glb = read_back(*bytes);
  EXPECT_TRUE(glb.document.buffers.empty());
  EXPECT_EQ(glb.document.nodes.size(), 1u);
}

TEST(GlbWriter, RefusesInvalidMapsAndReportsUnwritablePaths) {
  MapDescription empty;
  const auto invalid = write_map_glb(empty);
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error(), (MapWriteError{MapWriteError::Kind::Invalid, "the map has no shapes"}));

  test_support::ScratchDataFolder folder;
  // The folder is not made on the way: a missing one is an Io error that names the path, and no
  // `.part` file may stay behind.
  const auto missing = write_map_glb_file(default_map(), "no/such/folder/map.glb");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, MapWriteError::Kind::Io);
  EXPECT_NE(missing.error().message.find("no/such/folder/map.glb"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("no/such/folder/map.glb.part"));

  const auto written = write_map_glb_file(default_map(), "data/yard.glb");
  ASSERT_TRUE(written) << written.error().to_string();
  auto bytes = torvu::io::load_file("data/yard.glb");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*written, bytes->size());
  // The file must hold the same bytes as a second write in memory, which also requires that
  // writing one map twice gives the same result.
  EXPECT_EQ(*bytes, *write_map_glb(default_map()));
}

// Every kind of shape reaches the engine's scene through the real import, with nothing to
// complain about: meshes where the map has meshes, empty nodes for markers and lights.
TEST(GlbWriter, EveryKindOfShapeImportsCleanly) {
  test_support::ScratchDataFolder folder;
  const MapDescription map = parsed(kEveryKind);
  ASSERT_TRUE(write_map_glb_file(map, "data/kinds.glb"));
  auto imported = test_support::import_model(folder, "data/kinds.glb");
  ASSERT_EQ(imported->error, "");
  EXPECT_EQ(imported->complaints, std::vector<std::string>{});
  torvu::Graph& graph = imported->scene.graph;
  // Brings the global transforms up to date from the root down, before the loop reads global
  // positions.
  graph.update_hierarchical_data_for_descendants(graph.root());
  for (const MapShape& shape : map.shapes) {
    const auto h = test_support::find_named(graph, imported->root, shape.name);
    ASSERT_TRUE(h.is_some()) << shape.name;
    // Checked both ways: a lost mesh fails, and so does a mesh on a marker, light or volume that
    // should have none.
    EXPECT_EQ(graph.try_get_as<torvu::Mesh>(h) != nullptr, has_mesh(shape.kind)) << shape.name;
    EXPECT_LT(glm::distance(graph[h].base().global_position(), shape.position), 1e-4f) << shape.name;
  }
}

}  // namespace
}  // namespace varlen::tools
